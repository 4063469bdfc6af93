/*
 * Holds the text screen as an array of cells, with a cursor beside it, and draws text, boxes and
 * fills into that array. Columns and rows count from 1, and ScreenRows bounds what is drawn.
 * Drawing changes memory only; the machine's Present carries it to the terminal. InitScreenKit
 * needs an installed machine and comes before any drawing, since it sets the row count, the
 * segment and the blank cells. Whole screens can be saved to four slots, whose blocks come from
 * the shared heap.
 */
#include "platform/screen_kit.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "platform/heap.h"
#include "platform/machine.h"
#include "platform/sound.h"

std::uint8_t ScreenRows = kMinScreenRows;
std::uint16_t VideoSegment = kColourSegment;

namespace {

constexpr std::uint8_t kBlank = ' ';

// Sized for the tallest screen; a lower one uses the first ScreenRows rows, which lie one after
// another without gaps.
Cell video[kMaxScreenRows * kScreenCols];
CursorState cursor{1, 1, 6, 7};
CursorState startCursor{1, 1, 6, 7};
std::uint32_t wholeScreenWrites = 0;

// A null block means nothing is saved; restoring or disposing of such a slot does nothing.
struct Slot {
  void* block = nullptr;
  CursorState cursor{};
};
std::array<Slot, 4> slots;

bool OnScreen(int col, int row) {
  return col >= 1 && col <= kScreenCols && row >= 1 && row <= ScreenRows;
}

void Poke(int col, int row, std::uint8_t ch, std::uint8_t attr) {
  if (OnScreen(col, row)) CellAt(col, row) = {ch, attr};
}

// Limits are clamped first, so a range wholly off the screen turns empty: columns 81 to 90 become
// 81 to 80, and the loop does not run.
void FillCells(int left, int top, int right, int bottom, std::uint8_t ch, std::uint8_t attr) {
  left = std::max(left, 1);
  right = std::min(right, kScreenCols);
  top = std::max(top, 1);
  bottom = std::min(bottom, static_cast<int>(ScreenRows));
  for (int row = top; row <= bottom; ++row) {
    for (int col = left; col <= right; ++col) CellAt(col, row) = {ch, attr};
  }
}

// Slots count from 1 to 4; another number gives nullptr, which makes the callers return without
// effect.
Slot* SlotOf(int slot) {
  if (slot < 1 || slot > static_cast<int>(slots.size())) return nullptr;
  return &slots[slot - 1];
}

struct BoxChars {
  std::uint8_t topLeft, topRight, bottomLeft, bottomRight, horizontal, vertical;
};

BoxChars BoxStyle(std::uint8_t style) {
  switch (style) {
    case 0:
      return {' ', ' ', ' ', ' ', ' ', ' '};
    case 1:
      return {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3};
    case 2:
      return {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA};
    case 3:
      return {0xD6, 0xB7, 0xD3, 0xBD, 0xC4, 0xBA};
    case 4:
      return {0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xB3};
    // A style above 4 is itself the character of the whole frame: 2Ah draws it in asterisks.
    default:
      return {style, style, style, style, style, style};
  }
}

}  // namespace

Cell* VideoMemory() {
  return video;
}

std::uint16_t ScreenCells() {
  return static_cast<std::uint16_t>(ScreenRows * kScreenCols);
}

std::uint32_t ScreenBytes() {
  return static_cast<std::uint32_t>(ScreenCells()) * sizeof(Cell);
}

// Column 1 of row 2 is index 80. Nothing is checked here, so callers must keep to the screen
// first, as Poke and FillCells do.
Cell& CellAt(int col, int row) {
  return video[(row - 1) * kScreenCols + (col - 1)];
}

const CursorState& Cursor() {
  return cursor;
}

std::uint32_t WholeScreenWrites() {
  return wholeScreenWrites;
}

void NoteWholeScreenWrite() {
  ++wholeScreenWrites;
}

void InitScreenKit() {
  ScreenRows = static_cast<std::uint8_t>(
      std::clamp(TheMachine().StartRows(), kMinScreenRows, kMaxScreenRows));
  const bool mono = TheMachine().Monochrome();
  VideoSegment = mono ? kMonoSegment : kColourSegment;
  cursor = mono ? CursorState{1, 1, 12, 13} : CursorState{1, 1, 6, 7};
  // Kept so that ResetTextMode can bring back the cursor of the start.
  startCursor = cursor;
  std::fill(std::begin(video), std::end(video), Cell{kBlank, kNormalAttr});
  // Forgets the slots without freeing their blocks, so this belongs before the first save.
  slots = {};
}

// The foreground fills the low four bits and the background the high four: 14 on 1 gives 1Eh. A
// foreground above 15 would spill into the background.
std::uint8_t ComposeAttribute(std::uint8_t fg, std::uint8_t bg) {
  return static_cast<std::uint8_t>(fg | (bg << 4));
}

// Text runs on through video memory as on the PC: past column 80 it continues on the next row.
void PutTextAttr(std::uint8_t col, std::uint8_t row, std::uint8_t attr, std::string_view text) {
  if (!OnScreen(col, row)) return;
  int offset = (row - 1) * kScreenCols + (col - 1);
  // At most 80 cells are written, and none past the last row. Ten characters from column 75 of row
  // 3 put six there and four at the start of row 4.
  const int end = std::min<int>(ScreenCells(), offset + std::min<int>(text.size(), kScreenCols));
  for (std::size_t i = 0; offset < end; ++i, ++offset) {
    video[offset] = {static_cast<std::uint8_t>(text[i]), attr};
  }
}

void PutText(std::uint8_t col, std::uint8_t row, std::uint8_t fg, std::uint8_t bg,
             std::string_view text) {
  PutTextAttr(col, row, ComposeAttribute(fg, bg), text);
}

void PutTextCentred(std::uint8_t left, std::uint8_t right, std::uint8_t row, std::uint8_t fg,
                    std::uint8_t bg, std::string_view text) {
  const int width = right - left + 1;
  const int length = static_cast<int>(text.size());
  // Eleven characters between columns 1 and 80 start at 1 + 69 / 2 = 35, so an odd spare column
  // falls on the right. Text wider than the range starts at left and runs past right.
  const int col = length < width ? left + (width - length) / 2 : left;
  PutText(static_cast<std::uint8_t>(col), row, fg, bg, text);
}

void TypeTitle(std::uint8_t col, std::uint8_t row, std::uint8_t fg, std::uint8_t bg,
               std::string_view text) {
  // Draws ever longer ends of the text at the same column, "C", "BC", "ABC", so the title slides
  // in from the left. Each step asks for 50 ms of delay, and the call returns only after the last.
  for (std::size_t k = 1; k <= text.size(); ++k) {
    PutText(col, row, fg, bg, text.substr(text.size() - k));
    ToneOn(500);
    DelayMs(20);
    ToneOff();
    DelayMs(30);
  }
}

std::string RepeatChar(std::uint8_t n, char ch) {
  // A count over 80 gives a single character, not a cut run; 0 gives an empty string.
  if (n > kScreenCols) return std::string(1, ch);
  return std::string(n, ch);
}

void ClearRect(std::uint8_t left, std::uint8_t top, std::uint8_t right, std::uint8_t bottom,
               std::uint8_t fg, std::uint8_t bg) {
  FillCells(left, top, right, bottom, kBlank, ComposeAttribute(fg, bg));
}

void FillRect(std::uint8_t left, std::uint8_t top, std::uint8_t right, std::uint8_t bottom,
              std::uint8_t fg, std::uint8_t bg, char ch) {
  FillCells(left, top, right, bottom, static_cast<std::uint8_t>(ch), ComposeAttribute(fg, bg));
}

// Cells of the frame that fall off the screen are left out.
void DrawBox(std::uint8_t left, std::uint8_t top, std::uint8_t right, std::uint8_t bottom,
             std::uint8_t fg, std::uint8_t bg, std::uint8_t style) {
  const BoxChars box = BoxStyle(style);
  const std::uint8_t attr = ComposeAttribute(fg, bg);
  for (int col = left + 1; col < right; ++col) {
    Poke(col, top, box.horizontal, attr);
    Poke(col, bottom, box.horizontal, attr);
  }
  for (int row = top + 1; row < bottom; ++row) {
    Poke(left, row, box.vertical, attr);
    Poke(right, row, box.vertical, attr);
  }
  // The corners come last, so they win where a box is only one column or row wide.
  Poke(left, top, box.topLeft, attr);
  Poke(right, top, box.topRight, attr);
  Poke(left, bottom, box.bottomLeft, attr);
  Poke(right, bottom, box.bottomRight, attr);
}

void DrawFramedBox(std::uint8_t left, std::uint8_t top, std::uint8_t right, std::uint8_t bottom,
                   std::uint8_t fg, std::uint8_t bg, std::uint8_t style) {
  DrawBox(left, top, right, bottom, fg, bg, style);
  // A box two columns or rows wide has no inside: its limits cross and nothing is filled.
  FillCells(left + 1, top + 1, right - 1, bottom - 1, kBlank, ComposeAttribute(fg, bg));
}

void DrawDivider(std::uint8_t left, std::uint8_t right, std::uint8_t row, std::uint8_t fg,
                 std::uint8_t bg, std::uint8_t style) {
  const bool doubled = style == 2 || style == 4 || style == 7 || style == 9;
  FillCells(left, row, right, row, doubled ? 0xCD : 0xC4, ComposeAttribute(fg, bg));
}

void ReadCursor(std::uint8_t& col, std::uint8_t& row, std::uint8_t& start, std::uint8_t& end) {
  col = cursor.col;
  row = cursor.row;
  start = cursor.start;
  end = cursor.end;
}

void SetCursorPos(std::uint8_t col, std::uint8_t row) {
  cursor.col = col;
  cursor.row = row;
}

void SetCursorShape(std::uint8_t start, std::uint8_t end) {
  cursor.start = start;
  cursor.end = end;
}

void HalfBlockCursor() {
  if (VideoSegment == kMonoSegment) {
    SetCursorShape(8, 13);
  } else {
    SetCursorShape(4, 7);
  }
}

void UnderlineCursor() {
  if (VideoSegment == kMonoSegment) {
    SetCursorShape(12, 13);
  } else {
    SetCursorShape(6, 7);
  }
}

void HideCursor() {
  // Only the hidden bit is added, so the position stays; SetCursorShape replaces the start value
  // and with it the bit.
  cursor.start |= kCursorHiddenBit;
}

// A slot's first save takes a block and later ones reuse it. Without room the call returns
// silently and the slot stays empty. Dispose of a slot before the heap is released to a mark below
// its block, because the slot would keep the pointer.
void SaveScreenSlot(int slot) {
  Slot* s = SlotOf(slot);
  if (s == nullptr) return;
  if (s->block == nullptr) {
    if (LargestFreeBlock() < ScreenBytes()) return;
    s->block = AllocateBlock(ScreenBytes());
    if (s->block == nullptr) return;
  }
  std::memcpy(s->block, video, ScreenBytes());
  s->cursor = cursor;
}

void RestoreScreenSlot(int slot) {
  Slot* s = SlotOf(slot);
  if (s == nullptr || s->block == nullptr) return;
  // The block stays with the slot, so the same picture can be restored again.
  CopyToScreen(s->block, ScreenCells());
  cursor = s->cursor;
}

void DisposeScreenSlot(int slot) {
  Slot* s = SlotOf(slot);
  if (s == nullptr || s->block == nullptr) return;
  // The size is worked out afresh and must match the one allocated, so ScreenRows may not change
  // while a slot holds a block.
  FreeBlock(s->block, ScreenBytes());
  s->block = nullptr;
}

void ResetTextMode() {
  std::fill(std::begin(video), std::end(video), Cell{kBlank, kNormalAttr});
  cursor = startCursor;
  // The fill above bypasses CopyToScreen, so the write is counted here.
  NoteWholeScreenWrite();
  TheMachine().ResetTerminal();
}

void CopyFromScreen(void* target, std::uint16_t cells) {
  const int count = std::min<int>(cells, ScreenCells());
  std::memcpy(target, video, count * sizeof(Cell));
}

void CopyToScreen(const void* source, std::uint16_t cells) {
  const int count = std::min<int>(cells, ScreenCells());
  std::memcpy(video, source, count * sizeof(Cell));
  // A partial copy, which starts at the top left, is not counted.
  if (count == ScreenCells()) NoteWholeScreenWrite();
}
