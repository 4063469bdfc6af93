#include "picker/dir_list.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <limits>
#include <random>
#include <string>
#include <vector>

#include "picker/entry_line.h"
#include "picker/window_layout.h"
#include "picker_fixture.h"
#include "platform/heap.h"
#include "platform/screen_kit.h"
#include "support/host_helpers.h"

namespace {

// Prepares C:\WORK with one subdirectory and four files. Their sizes add up to the 19 bytes
// expected as a total, and README is created first but listed last, so creation order cannot pass
// for the expected order.
class DirList : public PickerFixture {
 protected:
  void SetUp() override {
    PickerFixture::SetUp();
    Dir("WORK/SUB");
    File("WORK/README", 5);
    File("WORK/A.B", 1);
    File("WORK/ABCDEFGH.TXT", 10);
    File("WORK/NOTES.TXT", 3);
    state.Cols = 5;
    ComputeLayout(state);
  }

  // Fills Dir directly, without SplitSpec, so dir must already end in a backslash. The previous
  // listing is not released here.
  void List(const std::string& dir, const std::string& mask) {
    state.Dir = dir;
    state.FileMask = mask;
    ReadEntries(state);
  }

  // Numbers run from 1 to Count and go through EntryAt, so the names come in display order, which
  // is the reverse of the order read when InReadOrder is false.
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (int n = 1; n <= state.Count; ++n) names.push_back(EntryName(*EntryAt(state, n)).str());
    return names;
  }

  // A directory below C:\WORK whose DOS path with its final backslash is `length` characters,
  // holding the subdirectories DIR.EXT and SUBDIR and the files ABCDEFGH.TXT, ABCDEFGH.TX, ABC
  // and A.
  std::string DirectoryOfLength(std::size_t length, char tag) {
    std::string host = "WORK";
    std::string dos = "C:\\WORK\\";
    // The tag begins the first level below WORK and X fills the rest, as in AXXXXXXX. Directories
    // built with different tags therefore share no branch, and none turns up in another's listing.
    std::string part(1, tag);
    // Another level needs at least two characters, a name of one and its backslash.
    while (dos.size() + 1 < length) {
      // For length 67 the path starts at 8 characters, six levels of 9 bring it to 62, and the 5
      // left give a name of 4. With 10 left, a full level would leave a single character, so 7 and
      // then 1 are used.
      const std::size_t left = length - dos.size();
      // Eight characters and the backslash, one fewer where that would leave no room for a name.
      const std::size_t size = left > 9 ? (left - 9 == 1 ? 7 : 8) : left - 1;
      part.resize(size, 'X');
      host += "/" + part;
      dos += part + "\\";
      part = "X";
    }
    EXPECT_EQ(dos.size(), length);
    for (const char* dir : {"/DIR.EXT", "/SUBDIR"}) Dir(host + dir);
    // Each name is a beginning of ABCDEFGH.TXT, so that mask cut to 12, 11, 3 or 1 characters
    // matches exactly one of these files.
    for (const char* file : {"/ABCDEFGH.TXT", "/ABCDEFGH.TX", "/ABC", "/A"}) File(host + file, 1);
    return dos;
  }

  PickerState state;
};

struct SplitCase {
  std::string startDir, pathAndMask, dir, mask;
};

TEST_F(DirList, SplitSpec) {
  const std::vector<SplitCase> cases = {
      {"C:\\WORK", "*.TXT", "C:\\WORK\\", "*.TXT"},
      {"C:\\", "*.TXT", "C:\\", "*.TXT"},
      {"C:\\WORK", "", "C:\\WORK\\", ""},
      {"C:\\WORK", "C:\\DOS\\", "C:\\DOS\\", "*.*"},
      {"C:\\WORK", "C:\\DOS\\*.COM", "C:\\DOS\\", "*.COM"},
      {"C:\\WORK", "C:\\DOS\\ABCDEFGHIJKLMNOPQRST", "C:\\DOS\\", "ABCDEFGHIJKL"},
      {"C:\\", "C:*.TXT", "C:\\WORK\\", "*.TXT"},
      {"C:\\", "c:", "C:\\WORK\\", ""},
      {"C:\\", "C:ABCDEFGHIJKLMNOPQRST", "C:\\WORK\\", "ABCDEFGHIJKLMNOPQRST"},
      {"C:\\WORK", "\\", "\\", "*.*"},
      {"C:\\WORK", "\\*.TXT", "\\", "*.TXT"},
      {"C:\\WORK", "SUB\\*.TXT", "SUB\\", "*.TXT"},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE("path and mask \"" + c.pathAndMask + "\" from " + c.startDir);
    PickerState s;
    s.StartDir = c.startDir;
    s.Spec = c.pathAndMask;
    SplitSpec(s);
    EXPECT_EQ(s.Dir, c.dir);
    EXPECT_EQ(s.FileMask, c.mask);
  }
}

struct PathCase {
  std::string in, added, dropped, parent;
};

TEST_F(DirList, PathTexts) {
  const std::vector<PathCase> cases = {
      {"C:\\DOS\\UTIL\\", "C:\\DOS\\UTIL\\", "C:\\DOS\\UTIL", "C:\\DOS\\"},
      {"C:\\DOS\\UTIL", "C:\\DOS\\UTIL\\", "C:\\DOS\\UTIL", "C:\\DOS\\"},
      {"C:\\DOS\\", "C:\\DOS\\", "C:\\DOS", "C:\\"},
      {"C:\\", "C:\\", "C:", ""},
      {"", "\\", "", ""},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE("path \"" + c.in + "\"");
    EXPECT_EQ(AddBackslash(c.in), c.added);
    EXPECT_EQ(DropBackslash(c.in), c.dropped);
    // A final backslash makes no difference to the parent, which keeps its own; the root and an
    // empty path have an empty parent.
    EXPECT_EQ(ParentDir(c.in), c.parent);
  }
  state.Dir = "C:\\DOS\\";
  EXPECT_EQ(SubDir(state, "UTIL"), "C:\\DOS\\UTIL\\");
}

// The search takes the first 79 characters of the directory and the mask: the mask is cut, and
// so is the directory pass's *.* where it must be. A directory that leaves nothing for a mask
// lists nothing, and one longer than 79 characters is never cut to another directory or to its
// own entry in its parent.
TEST_F(DirList, LongSearchesAreCutInTheMask) {
  struct Case {
    // What is left of 79 goes to the mask: 67 leaves 12 and keeps it whole, 68 leaves 11 and finds
    // ABCDEFGH.TX. The directory pass is cut the same way. At 77 its *.* becomes "*.", which finds
    // only names without an extension, so DIR.EXT is missing, and the file mask AB matches
    // nothing. At 78 the masks are "*" and A.
    std::size_t dirLength;
    std::vector<std::string> names;
  };
  const std::vector<Case> cases = {
      {67, {"..", "DIR.EXT", "SUBDIR", "ABCDEFGH.TXT"}},
      {68, {"..", "DIR.EXT", "SUBDIR", "ABCDEFGH.TX"}},
      {76, {"..", "DIR.EXT", "SUBDIR", "ABC"}},
      {77, {"..", "SUBDIR"}},
      {78, {"..", "SUBDIR", "A"}},
      {79, {}},
      {80, {}},
  };
  char tag = 'A';
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.dirLength) + " characters of directory");
    const std::string dir = DirectoryOfLength(c.dirLength, tag++);
    List(dir, "ABCDEFGH.TXT");
    EXPECT_EQ(Names(), c.names);
    // One character must remain for the mask, so 78 is the longest directory that fits.
    EXPECT_EQ(DirectoryFitsSearch(dir), c.dirLength < 79);
    ReleaseHeap(state.ListMark);
  }
}

TEST_F(DirList, DirectoriesFirstThenMatchingFilesInTheOrderRead) {
  List("C:\\WORK\\", "*.*");
  EXPECT_EQ(Names(),
            (std::vector<std::string>{"..", "SUB", "A.B", "ABCDEFGH.TXT", "NOTES.TXT", "README"}));
  EXPECT_EQ(state.Count, 6);
  EXPECT_EQ(state.DirCount, 2);
  // The sum of the four files, 1 + 10 + 3 + 5; the directories add nothing.
  EXPECT_EQ(state.TotalBytes, 19);
  const DirEntry& readme = *EntryAt(state, 6);
  EXPECT_EQ(readme.Name.View(), "README");
  EXPECT_EQ(readme.Ext.View(), "");
  EXPECT_EQ(readme.Size, 5);
  const DirEntry& ab = *EntryAt(state, 3);
  EXPECT_EQ(ab.Name.View(), "A");
  EXPECT_EQ(ab.Ext.View(), "B");
  EXPECT_TRUE(IsDirectory(EntryAt(state, 2)->Attr));
}

struct ListingCase {
  std::string name, dir, mask;
  std::uint8_t attributeMask, allowDriveMask, returnDirs;
  std::vector<std::string> names;
};

// Directories have a pass of their own. It needs bit 10h in the attribute mask, and AllowDriveMask
// or ReturnDirs as well; the file mask does not narrow it.
TEST_F(DirList, WhatIsListed) {
  const std::vector<ListingCase> cases = {
      {"mask for files only",
       "C:\\WORK\\",
       "*.TXT",
       0x31,
       1,
       0,
       {"..", "SUB", "ABCDEFGH.TXT", "NOTES.TXT"}},
      {"empty mask keeps the directories", "C:\\WORK\\", "", 0x31, 1, 0, {"..", "SUB"}},
      {"no directory bit", "C:\\WORK\\", "*.TXT", 0x21, 1, 0, {"ABCDEFGH.TXT", "NOTES.TXT"}},
      {"neither drive mask nor directories returned",
       "C:\\WORK\\",
       "*.TXT",
       0x31,
       0,
       0,
       {"ABCDEFGH.TXT", "NOTES.TXT"}},
      {"directories returned",
       "C:\\WORK\\",
       "*.TXT",
       0x31,
       0,
       1,
       {"..", "SUB", "ABCDEFGH.TXT", "NOTES.TXT"}},
      {"the root has no parent entry", "C:\\", "*.*", 0x31, 1, 0, {"WORK"}},
      {"a missing directory lists nothing", "C:\\NOPE\\", "*.*", 0x31, 1, 0, {}},
  };
  for (const ListingCase& c : cases) {
    SCOPED_TRACE(c.name);
    PickerSettings.AttributeMask = c.attributeMask;
    PickerSettings.AllowDriveMask = c.allowDriveMask;
    PickerSettings.ReturnDirs = c.returnDirs;
    List(c.dir, c.mask);
    EXPECT_EQ(Names(), c.names);
    ReleaseHeap(state.ListMark);
  }
}

TEST_F(DirList, ReverseOrderShowsTheLastReadFirst) {
  state.InReadOrder = false;
  List("C:\\WORK\\", "*.*");
  EXPECT_EQ(Names(),
            (std::vector<std::string>{"README", "NOTES.TXT", "ABCDEFGH.TXT", "A.B", "SUB", ".."}));
}

TEST_F(DirList, PathTooLongForTheSearchListsNothing) {
  List("C:\\" + std::string(74, 'A') + "\\", "*.*");
  EXPECT_EQ(state.Count, 0);
  // An empty listing must not be mistaken for a full heap.
  EXPECT_FALSE(OutOfMemory);
}

TEST_F(DirList, AppendEntryRules) {
  // ReadEntries is not called here, so the test takes the mark itself.
  state.ListMark = MarkHeap();
  struct AppendCase {
    std::string name;
    std::uint8_t attr;
    // The attribute the pass searches for. The pass for 10h keeps only entries with the directory
    // bit: FILE.TXT with 20h is dropped, while RODIR with 11h stays although it is read-only too.
    std::uint8_t pass;
    std::uint16_t error;
    bool kept;
  };
  const std::vector<AppendCase> cases = {
      {".", 0x10, 0x10, 0, false},        {"..", 0x10, 0x10, 0, true},
      {"FILE.TXT", 0x20, 0x10, 0, false}, {"FILE.TXT", 0x20, 0x21, 0, true},
      {"RODIR", 0x11, 0x10, 0, true},     {"GONE", 0x20, 0x21, kDosNoMoreFiles, false},
  };
  int count = 0;
  for (const AppendCase& c : cases) {
    SCOPED_TRACE(c.name + " in pass " + std::to_string(c.pass));
    FoundEntry found;
    found.Name = c.name;
    found.Attributes = c.attr;
    // AppendEntry takes the outcome of the search from this global, so it has to be set before
    // each call.
    DosErrorCode = c.error;
    AppendEntry(state, found, c.pass);
    if (c.kept) ++count;
    EXPECT_EQ(state.Count, count);
  }
  DosErrorCode = kDosOk;
  EXPECT_EQ(state.DirCount, 2);  // "..", and the read-only directory
}

TEST_F(DirList, NamesAreCutToEightAndThree) {
  state.ListMark = MarkHeap();
  FoundEntry found;
  // Name and extension are cut separately; cutting the whole text at 12 characters would give
  // ABCDEFGHIJ.K.
  found.Name = "ABCDEFGHIJ.KLMNO";
  DosErrorCode = kDosOk;
  AppendEntry(state, found, 0x21);
  EXPECT_EQ(EntryName(*EntryAt(state, 1)), "ABCDEFGH.KLM");
}

TEST_F(DirList, TotalBytesStopsAtTheLargestSize) {
  state.ListMark = MarkHeap();
  // The second size would bring the sum to 4000000000, beyond the 2147483647 a signed 32-bit
  // number holds. The third shows that the total then stays at the limit.
  for (const std::int32_t size : {2000000000, 2000000000, 5}) {
    FoundEntry found;
    found.Name = "BIG";
    found.Size = size;
    DosErrorCode = kDosOk;
    AppendEntry(state, found, 0x21);
  }
  EXPECT_EQ(state.TotalBytes, std::numeric_limits<std::int32_t>::max());
}

TEST_F(DirList, RunningOutOfMemoryKeepsWhatWasRead) {
  // "..", SUB, then two files leave 16 bytes above the room a listing leaves free.
  InitHeap(ListingLeavesFree() + 144);
  List("C:\\WORK\\", "*.*");
  EXPECT_TRUE(OutOfMemory);
  EXPECT_EQ(Names(), (std::vector<std::string>{"..", "SUB", "A.B", "ABCDEFGH.TXT"}));
  EXPECT_EQ(state.Held, 6u) << "what the directory holds, for the user to see";
  EXPECT_GE(LargestFreeBlock(), ScreenBytes()) << "the drive and mask box's copy of the screen";

  // A new listing that fits is read whole: one large directory does not cut later ones short.
  ReleaseHeap(state.ListMark);
  List("C:\\WORK\\SUB\\", "*.*");
  EXPECT_FALSE(OutOfMemory);
  EXPECT_EQ(Names(), (std::vector<std::string>{".."}));
  EXPECT_EQ(state.Held, 0u);
}

TEST_F(DirList, MemoryRunningShortAtTheLastEntryListsTheWholeDirectory) {
  InitHeap(ListingLeavesFree() + 6 * 32 + 16);
  List("C:\\WORK\\", "*.*");
  EXPECT_EQ(state.Count, 6);
  EXPECT_EQ(state.Held, 0u) << "no note: nothing is missing";
}

TEST_F(DirList, NoPassStartsWithoutRoomForTwoEntries) {
  InitHeap(ListingLeavesFree() + 56);
  List("C:\\WORK\\", "*.*");
  EXPECT_TRUE(OutOfMemory);
  EXPECT_EQ(state.Count, 0);
  EXPECT_EQ(state.Held, 6u);
  PickerSettings.AttributeMask = 0x21;  // no directory pass: the files alone
  List("C:\\WORK\\", "*.TXT");
  EXPECT_EQ(state.Held, 2u);
}

// Why a listing has nothing of its directory: the DOS error of the search that found no way in.
TEST_F(DirList, ReadErrorSaysWhyTheDirectoryWasNotRead) {
  Dir("WORK/LOCKED");
  File("WORK/LOCKED/SECRET.TXT");
  struct Case {
    std::string dir, mask;
    // A mask that matches no file is no error: *.ZZZ in a directory that can be read leaves
    // kDosOk.
    std::uint16_t error;
    std::vector<std::string> names;
  };
  const std::vector<Case> cases = {
      {"C:\\WORK\\",
       "*.*",
       kDosOk,
       {"..", "LOCKED", "SUB", "A.B", "ABCDEFGH.TXT", "NOTES.TXT", "README"}},
      {"C:\\WORK\\", "*.ZZZ", kDosOk, {"..", "LOCKED", "SUB"}},
      {"C:\\", "*.ZZZ", kDosOk, {"WORK"}},
      {"C:\\NOPE\\", "*.*", kDosPathNotFound, {}},
      {"Q:\\", "*.*", kDosInvalidDrive, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dir + c.mask);
    List(c.dir, c.mask);
    EXPECT_EQ(state.ReadError, c.error);
    EXPECT_EQ(Names(), c.names);
    ReleaseHeap(state.ListMark);
  }
  // Root reads every directory: the unreadable one is listed by a child that gave root up.
  for (const char* passable : {"", "/WORK"}) chmod((temp.Path() + passable).c_str(), 0755);
  // Takes every permission from LOCKED alone. The directories above it can still be passed, so the
  // refusal comes from LOCKED itself.
  chmod((temp.Path() + "/WORK/LOCKED").c_str(), 0);
  // What the child reads stays in its own copy of state, so the error and the names come back as
  // text.
  const std::string seen = AsUnprivileged([&] {
    List("C:\\WORK\\LOCKED\\", "*.*");
    std::string text = std::to_string(state.ReadError) + ":";
    for (const std::string& name : Names()) text += " " + name;
    return text;
  });
  // Restored so that the tree can be removed again: without root's rights, a locked directory that
  // holds a file cannot be emptied.
  chmod((temp.Path() + "/WORK/LOCKED").c_str(), 0755);
  // The parent entry is listed although the directory could not be read, so an error does not
  // imply an empty list.
  EXPECT_EQ(seen, std::to_string(kDosAccessDenied) + ": ..");
}

TEST_F(DirList, EntryAtAgreesWithAWalkFromTheEnd) {
  for (const bool inReadOrder : {true, false}) {
    SCOPED_TRACE(inReadOrder ? "read order" : "reverse order");
    PickerState s;
    s.InReadOrder = inReadOrder;
    SyntheticList(s, 1500);
    // Mixes both ends, the middle, single steps either way and long jumps, so that an answer
    // depending on the call before would show.
    std::vector<int> order = {1, 1500, 750, 751, 749, 2, 1499, 1, 1000, 3};
    // The fixed seed gives the same numbers in every run.
    std::mt19937 random(7);
    for (int i = 0; i < 200; ++i) order.push_back(1 + static_cast<int>(random() % 1500));
    for (const int n : order) {
      const DirEntry* walked =
          static_cast<DirEntry*>(HeapAddress(inReadOrder ? s.ListHead : s.ListTail));
      // Entry 1 is the starting node itself, so entry n takes n - 1 steps, along Next from the
      // head or along Prev from the tail.
      for (int i = 1; i < n; ++i) {
        walked = static_cast<DirEntry*>(HeapAddress(inReadOrder ? walked->Next : walked->Prev));
      }
      // Compares addresses, so another entry with the same contents would not pass.
      EXPECT_EQ(EntryAt(s, static_cast<std::int16_t>(n)), walked) << "entry " << n;
    }
    // Number 0 is answered with the first entry instead of a step outside the list.
    EXPECT_EQ(EntryAt(s, 0), EntryAt(s, 1));
    ReleaseHeap(s.ListMark);
  }
}

}  // namespace
