#include "picker/dir_list.h"

#include <cstdlib>
#include <limits>
#include <new>

#include "picker/picker_settings.h"
#include "platform/heap.h"
#include "platform/screen_kit.h"
#include "strings/string_helpers.h"

bool OutOfMemory = false;

void ResetDirList() {
  OutOfMemory = false;
}

namespace {

constexpr std::string_view kAllEntries = "*.*";

// Links are heap offsets, with kNoEntry for none.
DirEntry* EntryOf(EntryLink link) {
  return link == kNoEntry ? nullptr : static_cast<DirEntry*>(HeapAddress(link));
}

// The two masks leave 27h: read-only, hidden, system and archive. Directories are left out because
// they have their own pass and would otherwise be listed twice.
std::uint8_t FileListingAttr() {
  return PickerSettings.AttributeMask & 0x37 & 0x2F;
}

// Directories are listed only if the user may change to them or return them.
bool DirectoryPassRuns() {
  const PickerSettingsRecord& s = PickerSettings;
  return (s.AllowDriveMask || s.ReturnDirs) && (s.AttributeMask & 0x37 & 0x10);
}

// Sizes reach 2,147,483,647 each on the host, so the sum stops there rather than wrap negative.
std::int32_t AddSize(std::int32_t total, std::int32_t size) {
  const std::int64_t sum = static_cast<std::int64_t>(total) + size;
  if (sum > std::numeric_limits<std::int32_t>::max())
    return std::numeric_limits<std::int32_t>::max();
  if (sum < std::numeric_limits<std::int32_t>::min())
    return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(sum);
}

// One step towards the end of the display order.
EntryLink Forward(const PickerState& state, const DirEntry& e) {
  // Entries are appended at the tail, so read order follows Next from the head and the reverse
  // order follows Prev from the tail.
  return state.InReadOrder ? e.Next : e.Prev;
}
EntryLink Backward(const PickerState& state, const DirEntry& e) {
  return state.InReadOrder ? e.Prev : e.Next;
}

}  // namespace

std::uint32_t ListingLeavesFree() {
  return ScreenBytes();
}

// Strictly less, so that at least one character of the mask still falls within what a search
// reads.
bool DirectoryFitsSearch(std::string_view dir) {
  return dir.size() < kMaxSearchPath;
}

void RefusalBeep() {
  ToneOn(800);
  DelayMs(200);
  ToneOff();
}

// Both p and c count from 1, with 0 for not found, so p is also the length of the directory part
// with its backslash.
void SplitSpec(PickerState& state) {
  const Str80& pathAndMask = state.Spec;
  const std::size_t p = LastCharPos('\\', pathAndMask);
  const std::size_t colon = pathAndMask.find(':');
  const std::size_t c = colon == std::string::npos ? 0 : colon + 1;

  if (p == 0 && c == 0) {
    state.FileMask = pathAndMask;
    state.Dir = AddBackslash(state.StartDir);
  } else if (p == pathAndMask.size()) {
    state.FileMask = kAllEntries;
    state.Dir = pathAndMask;
  } else if (p == 0 && c == 2) {
    state.FileMask = std::string_view(pathAndMask).substr(2);
    const std::uint8_t upper = UpperText(pathAndMask.substr(0, 1))[0];
    // Drives are numbered from A as 1: 'C' is 67, less 64 gives 3.
    state.Dir = AddBackslash(CurrentDirectory(static_cast<std::uint8_t>(upper - 64)));
  } else {
    // The mask keeps at most 12 characters, the length of a full 8.3 name. In "C:\WORK\*.C" p is
    // 8, which gives the directory "C:\WORK\" and the mask "*.C".
    state.FileMask = std::string_view(pathAndMask).substr(p, 12);
    state.Dir = std::string_view(pathAndMask).substr(0, p);
  }
}

void ReadEntries(PickerState& state) {
  // A new listing may fit where the last one ran out: without this, one large directory would
  // cut every later listing of the run short after its first entry.
  OutOfMemory = false;
  state.Count = 0;
  state.DirCount = 0;
  state.TotalBytes = 0;
  state.ListHead = kNoEntry;
  state.ListTail = kNoEntry;
  state.RememberedIndex = 0;
  state.RememberedEntry = kNoEntry;
  state.ListMark = MarkHeap();
  state.ReadError = kDosOk;
  state.Held = 0;

  if (DirectoryPassRuns()) ReadPass(state, kAllEntries, 0x10);
  ReadPass(state, state.FileMask, FileListingAttr());
  // Memory may run short just as the last entry is read: the listing is whole then.
  if (OutOfMemory) {
    const std::uint32_t held = EntriesHeld(state);
    if (held > state.Count) state.Held = held;
  }
}

// Counts without storing, and so takes no picker heap. Its passes and their conditions must match
// those of ReadEntries, or the count differs from what a full listing would hold.
std::uint32_t EntriesHeld(const PickerState& state) {
  std::uint32_t held = 0;
  const auto pass = [&](std::string_view mask, std::uint8_t attr) {
    FoundEntry found;
    FindFirstEntry(std::string(state.Dir) + std::string(mask), attr, found);
    for (; DosErrorCode == kDosOk; FindNextEntry(found)) {
      if (Listed(found, attr)) ++held;
    }
  };
  if (DirectoryPassRuns()) pass(kAllEntries, 0x10);
  pass(state.FileMask, FileListingAttr());
  return held;
}

bool Listed(const FoundEntry& found, std::uint8_t passAttr) {
  // A DOS search for directories returns ordinary files as well; the file pass lists those.
  if (passAttr == 0x10 && !IsDirectory(found.Attributes)) return false;
  return found.Name != ".";
}

void ReadPass(PickerState& state, std::string_view mask, std::uint8_t attr) {
  const PickerSettingsRecord& s = PickerSettings;
  // Room for two entries before a pass starts, above the room the listing leaves free.
  if (LargestFreeBlock() < 2 * kDirEntryBytes + ListingLeavesFree()) {
    OutOfMemory = true;
    return;
  }
  PutTextAttr(state.Left + 2, state.SepRow + 1,
              ComposeAttribute(static_cast<std::uint8_t>(s.FileFore + 128), s.ListBack),
              "Reading files");

  FoundEntry found;
  FindFirstEntry(std::string(state.Dir) + std::string(mask), attr, found);
  // The first pass that finds no way in says why: its dots may still be listed.
  if (state.ReadError == kDosOk) {
    if (found.ReadError != kDosOk) {
      state.ReadError = found.ReadError;
    } else if (DosErrorCode != kDosNoMoreFiles) {
      state.ReadError = DosErrorCode;
    }
  }
  if (DosErrorCode != kDosOk) return;
  AppendEntry(state, found, attr);
  while (DosErrorCode == kDosOk && !OutOfMemory) {
    if (LargestFreeBlock() < kDirEntryBytes + ListingLeavesFree()) {
      OutOfMemory = true;
    } else {
      FindNextEntry(found);
      AppendEntry(state, found, attr);
    }
  }
}

void AppendEntry(PickerState& state, const FoundEntry& found, std::uint8_t passAttr) {
  if (DosErrorCode != kDosOk || !Listed(found, passAttr)) return;

  void* block = AllocateBlock(kDirEntryBytes);
  if (block == nullptr) {
    OutOfMemory = true;
    return;
  }
  // Built in place on the picker's heap and dropped in bulk by ReleaseHeap, without a destructor
  // call.
  DirEntry* e = new (block) DirEntry{};
  e->Attr = found.Attributes;
  e->Stamp = found.Stamp;
  e->Size = found.Size;

  const std::string_view name = found.Name;
  const std::size_t dot = name.find('.');
  // ".." is kept whole, as splitting at its first dot would leave an empty name. "README.TXT"
  // becomes "README" and "TXT".
  if (name == ".." || dot == std::string_view::npos) {
    e->Name.Assign(name);
    e->Ext.Assign({});
  } else {
    e->Name.Assign(name.substr(0, dot));
    e->Ext.Assign(name.substr(dot + 1));
  }

  const EntryLink link = HeapOffsetOf(e);
  e->Next = kNoEntry;
  e->Prev = state.ListTail;
  // Count does not include this entry yet, so 0 means there is no tail to link from.
  if (state.Count == 0) {
    state.ListHead = link;
  } else {
    EntryOf(state.ListTail)->Next = link;
  }
  state.ListTail = link;

  state.TotalBytes = AddSize(state.TotalBytes, e->Size);
  ++state.Count;
  if (IsDirectory(e->Attr)) ++state.DirCount;
}

// Positions count from 1 in display order. One outside the list is moved to its nearest end, so
// null is returned only for an empty list.
DirEntry* EntryAt(PickerState& state, std::int16_t n) {
  if (state.Count == 0) return nullptr;
  const int count = state.Count;
  const int target = n < 1 ? 1 : (n > count ? count : n);

  // Walk from the nearest of the first entry, the last one and the one returned last.
  int index = 1;
  // In reverse order the entry read last is shown first, so position 1 is the tail.
  EntryLink link = state.InReadOrder ? state.ListHead : state.ListTail;
  int distance = target - 1;
  if (count - target < distance) {
    index = count;
    link = state.InReadOrder ? state.ListTail : state.ListHead;
    distance = count - target;
  }
  // Makes short moves cheap: for position 90 of 100 with 85 returned last, the distances are 89,
  // 10 and 5, so the walk takes 5 steps.
  if (state.RememberedEntry != kNoEntry && std::abs(target - state.RememberedIndex) < distance) {
    index = state.RememberedIndex;
    link = state.RememberedEntry;
  }

  DirEntry* e = EntryOf(link);
  // At most one of the two loops runs, depending on which side of the target the start lies.
  for (; index < target; ++index) e = EntryOf(Forward(state, *e));
  for (; index > target; --index) e = EntryOf(Backward(state, *e));

  state.RememberedIndex = static_cast<std::int16_t>(target);
  state.RememberedEntry = HeapOffsetOf(e);
  return e;
}

// An empty text becomes a lone backslash.
Str80 AddBackslash(std::string_view s) {
  Str80 result = s;
  if (result.empty() || result.back() != '\\') result += '\\';
  return result;
}

Str80 DropBackslash(std::string_view s) {
  if (!s.empty() && s.back() == '\\') s.remove_suffix(1);
  return s;
}

// "C:\WORK\SUB\" gives "C:\WORK\". A root such as "C:\" has no backslash left after the drop and
// gives an empty text, so callers test for a root first.
Str80 ParentDir(std::string_view s) {
  const Str80 t = DropBackslash(s);
  return t.substr(0, LastCharPos('\\', t));
}

// Relies on Dir ending in a backslash: "C:\" and "WORK" give "C:\WORK\".
Str80 SubDir(const PickerState& state, std::string_view name) {
  return AddBackslash(std::string(state.Dir) + std::string(name));
}
