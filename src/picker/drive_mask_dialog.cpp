/*
 * Lets the user edit directory and mask as one text in a box, then lists the result through
 * SplitSpec and ReadDirectory. The screen under the box is kept in a heap block and put back
 * before anything is listed. Escape, or too little heap for that block, leaves the state
 * untouched.
 */
#include "picker/drive_mask_dialog.h"

#include "editor/edit_field.h"
#include "editor/editor_settings.h"
#include "picker/dir_list.h"
#include "picker/listing.h"
#include "picker/picker_settings.h"
#include "platform/heap.h"
#include "platform/screen_kit.h"

namespace {

constexpr std::uint8_t kBoxWidth = 55;  // frames included
constexpr std::uint8_t kFallbackLeft = 11;
constexpr std::uint8_t kFieldWidth = 53;
constexpr std::uint8_t kDoubleRule = 2;

}  // namespace

void DriveMaskDialog(PickerState& state) {
  const std::uint16_t cells = ScreenCells();
  const std::uint32_t size = ScreenBytes();
  if (LargestFreeBlock() < size) return;
  void* screenCopy = AllocateBlock(size);
  if (screenCopy == nullptr) return;

  const Str80 keptDir = state.Dir;
  const Str80 keptMask = state.FileMask;
  CopyFromScreen(screenCopy, cells);

  const PickerSettingsRecord& s = PickerSettings;
  // A box that would pass the right edge takes columns 11 to 65 instead.
  const std::uint8_t x = state.Left + kBoxWidth > kScreenCols ? kFallbackLeft : state.Left;
  DrawFramedBox(x, state.Top, x + kBoxWidth - 1, state.Top + 2, s.FrameFore, s.FrameBack,
                kDoubleRule);
  PutTextCentred(x, x + kBoxWidth, state.Top, s.KeyFore, s.FrameBack, "  Directory of Files  ");

  Str80 text = state.Dir + state.FileMask;
  EditField(x + 1, state.Top + 1, kFieldWidth, "", 0, text);

  CopyToScreen(screenCopy, cells);
  // Goes before ReleaseHeap, which takes the heap back to ListMark.
  FreeBlock(screenCopy, size);
  if (EndKey == KeyEscape) return;

  state.Spec = text;
  SplitSpec(state);
  ReleaseHeap(state.ListMark);
  ReadDirectory(state);
  if (state.Count > 0) return;

  RefusalBeep();
  // SplitSpec and the failed listing have replaced the old ones, so the kept directory is read
  // afresh.
  state.Dir = keptDir;
  state.FileMask = keptMask;
  ReleaseHeap(state.ListMark);
  ReadDirectory(state);
}
