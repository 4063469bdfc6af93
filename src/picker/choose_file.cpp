#include "picker/choose_file.h"

#include <array>

#include "input/key_codes.h"
#include "input/key_input.h"
#include "picker/dir_list.h"
#include "picker/drive_mask_dialog.h"
#include "picker/entry_line.h"
#include "picker/listing.h"
#include "picker/picker_settings.h"
#include "picker/window_layout.h"
#include "platform/choice_marks.h"
#include "platform/dos_services.h"
#include "platform/heap.h"
#include "platform/screen_kit.h"

Str80 LastListedDir;

UnlistedRecord Unlisted;

namespace {

// A run takes a copy of the screen and leaves room for the drive and mask box's, besides its
// list and the room for two entries a pass asks for.
std::uint32_t RunHeapBytes(std::uint32_t entries) {
  return ScreenBytes() + ListingLeavesFree() + (entries + 2) * kDirEntryBytes;
}

void NoteUnlisted(const PickerState& state, std::uint32_t entries) {
  Unlisted.Spec = state.Dir + state.FileMask;
  Unlisted.Entries = entries;
  Unlisted.HeapBytes = RunHeapBytes(entries);
  Unlisted.ReadError = state.ReadError;
}

std::uint8_t ColsFor(const PickerState& state) {
  return state.Detail ? 1 : PickerSettings.Columns;
}

// Lists dir in place of the current listing, or beeps and keeps the listing when the directory
// is too deep for any search: its empty listing would end the run. One deeper than the host
// takes a path to is listed with its way back and the note why, and beeps too.
void ListDirectory(PickerState& state, const Str80& dir) {
  if (!DirectoryFitsSearch(dir)) {
    RefusalBeep();
    return;
  }
  state.Dir = dir;
  ReleaseHeap(state.ListMark);
  ReadDirectory(state);
  if (state.ReadError == kDosPathTooDeep) RefusalBeep();
}

// The subdirectory's path, on a drive of its own where it would not fit a DOS path. With no
// letter left it stands as it is while it fits whole; empty when it cannot be listed.
Str80 EnteredDir(const PickerState& state, std::string_view name) {
  const std::size_t length = state.Dir.size() + name.size();
  if (length <= kMaxDirectoryPath) return SubDir(state, name);
  const Str80 fitted = FittedDirectory(std::string(state.Dir) + std::string(name));
  if (DosErrorCode == kDosOk) return AddBackslash(fitted);
  return DosErrorCode == kDosInvalidDrive && length <= Str80::kMax ? SubDir(state, name) : Str80();
}

void SwitchView(PickerState& state) {
  if (!PickerSettings.AllowToggle) return;
  state.Detail = !state.Detail;
  state.Cols = ColsFor(state);
  CopyToScreen(state.ScreenCopy, ScreenCells());
  ComputeLayout(state);
  PageForCurrent(state);
  DrawFrame(state);
  DrawHelp(state);
  RedrawPage(state);
}

void GoParent(PickerState& state) {
  if (!PickerSettings.AllowDriveMask || state.Dir.size() <= 3) return;
  ListDirectory(state, ParentDir(state.Dir));
}

void DriveAndMask(PickerState& state) {
  if (PickerSettings.AllowDriveMask) DriveMaskDialog(state);
}

// Whether a file's path fits what the run service keeps of a program's path: cut, it would name
// another entry.
bool PathFitsPick(const PickerState& state, const Str80& name) {
  return state.Dir.size() + name.size() <= kMaxChildProgram;
}

void PickCurrent(PickerState& state) {
  const DirEntry* e = EntryAt(state, state.Current);
  if (e == nullptr) return;
  const Str80 name = EntryName(*e);

  if (!IsDirectory(e->Attr)) {
    if (!PathFitsPick(state, name)) {
      RefusalBeep();
      return;
    }
    state.PickedPath = state.Dir + name;
    state.Code = kPicked;
    state.Ended = true;
    return;
  }

  Str80 dir = state.Dir;
  if (name != "..") {
    dir = EnteredDir(state, name);
    if (dir.empty()) {
      RefusalBeep();
      return;
    }
  } else if (DropBackslash(state.Dir).size() > 2) {
    dir = ParentDir(state.Dir);
  }

  if (PickerSettings.ReturnDirs) {
    state.Dir = dir;
    state.PickedPath = DropBackslash(dir);
    state.Code = kPicked;
    state.Ended = true;
  } else {
    ListDirectory(state, dir);
  }
}

// Ins: the file under the bar is marked to be picked with the others, or unmarked, and the bar
// goes on to the next entry. A directory is no pick, nor is a path too long to pick.
void MarkCurrent(PickerState& state) {
  if (!PickerSettings.AllowMarks) return;
  const DirEntry* e = EntryAt(state, state.Current);
  if (e == nullptr) return;
  if (IsDirectory(e->Attr) || !PathFitsPick(state, EntryName(*e)) ||
      !ToggleChoiceMark(EntryPath(state, *e))) {
    RefusalBeep();
    return;
  }
  DrawHelp(state);
  if (state.Current < state.Count) {
    NextEntry(state);
  } else {
    DrawBar(state, state.Current);
  }
}

void GiveUp(PickerState& state) {
  state.Code = kGaveUp;
  state.PickedPath.clear();
  state.Ended = true;
}

struct KeyCommand {
  KeyCode key;
  void (*run)(PickerState&);
};

// Keys other than navigation; letters as upper case.
constexpr std::array kCommands = {
    KeyCommand{KeySpace, SwitchView},
    KeyCommand{'P', GoParent},
    KeyCommand{'D', DriveAndMask},
    KeyCommand{KeyEnter, PickCurrent},
    KeyCommand{MouseLeftButton, PickCurrent},
    KeyCommand{KeyIns, MarkCurrent},
    KeyCommand{KeyEscape, GiveUp},
    KeyCommand{MouseRightButton, GiveUp},
};

void RunCommand(PickerState& state, KeyCode key) {
  if (Navigate(state, key)) return;
  for (const KeyCommand& command : kCommands) {
    if (command.key == key) {
      command.run(state);
      return;
    }
  }
}

}  // namespace

bool SaveScreen(PickerState& state) {
  if (LargestFreeBlock() < ScreenBytes()) return false;
  state.ScreenCopy = static_cast<Cell*>(AllocateBlock(ScreenBytes()));
  if (state.ScreenCopy == nullptr) return false;
  CopyFromScreen(state.ScreenCopy, ScreenCells());
  CursorState& c = state.StartCursor;
  ReadCursor(c.col, c.row, c.start, c.end);
  HideCursor();
  return true;
}

void EndRun(PickerState& state) {
  if (PickerSettings.RestoreScreen) CopyToScreen(state.ScreenCopy, ScreenCells());
  const CursorState& c = state.StartCursor;
  SetCursorPos(c.col, c.row);
  SetCursorShape(c.start, c.end);
  ReleaseHeap(state.RunMark);
}

void KeyLoop(PickerState& state) {
  while (state.Count > 0) {
    RunCommand(state, UpperKey(ReadKeyCode()));
    if (state.Ended) return;
  }
  state.Code = kNothingListed;
}

Str80 ChooseFile(Str80 pathAndMask, std::int16_t& code) {
  PickerState state;
  state.Spec = pathAndMask;
  state.RunMark = MarkHeap();
  OutOfMemory = false;

  state.Detail = PickerSettings.DetailView ? 1 : 0;
  state.InReadOrder = PickerSettings.ReadOrder == 1;
  state.Cols = ColsFor(state);

  state.StartDir = CurrentDirectory(0);
  SplitSpec(state);
  if (!SaveScreen(state)) {
    NoteUnlisted(state, EntriesHeld(state));
    code = kNoMemory;
    return {};
  }

  state.Code = kPicked;
  ComputeLayout(state);
  ReadDirectory(state);
  // A first listing cut short by memory is used as any other, its note saying so; one that found
  // no room for a single entry is not.
  if (state.Count == 0 && state.Held != 0) {
    NoteUnlisted(state, state.Held);
    EndRun(state);
    code = kNoMemory;
    return {};
  }

  KeyLoop(state);
  if (state.Code == kNothingListed) NoteUnlisted(state, 0);
  LastListedDir = state.Dir;
  EndRun(state);
  code = state.Code;
  return state.Code == kPicked ? state.PickedPath : Str80{};
}
