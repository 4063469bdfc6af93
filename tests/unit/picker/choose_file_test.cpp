#include "picker/choose_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "picker/dir_list.h"
#include "picker_fixture.h"
#include "platform/heap.h"
#include "platform/screen_kit.h"

namespace {

// Drive C holds AAA and WORK; WORK, the current directory, holds SUB, NOTES.TXT and README.TXT.
// The window as the shell sets it: column 5, row 3, 5 columns of 15 rows, short view.
class ChooseFileTest : public PickerFixture {
 protected:
  void SetUp() override {
    PickerFixture::SetUp();
    Dir("AAA");
    Dir("WORK/SUB");
    File("WORK/NOTES.TXT", 3);
    File("WORK/README.TXT", 4);
    PickerSettings.WindowLeft = 5;
    PickerSettings.WindowTop = 3;
    PickerSettings.Columns = 5;
    PickerSettings.ListRows = 15;
    PickerSettings.DetailView = 0;
    FillRect(1, 1, 80, ScreenRows, 2, 0, '.');
    SetCursorPos(10, 20);
    SetCursorShape(6, 7);
    before = Screen();
    cursorBefore = Cursor();
  }

  std::vector<std::uint8_t> Screen() const {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(VideoMemory());
    return {bytes, bytes + ScreenRows * kScreenCols * sizeof(Cell)};
  }

  void ExpectScreenAndCursorAsBefore() {
    EXPECT_TRUE(Screen() == before) << "the screen was not put back";
    const CursorState& c = Cursor();
    EXPECT_EQ(c.col, cursorBefore.col);
    EXPECT_EQ(c.row, cursorBefore.row);
    EXPECT_EQ(c.start, cursorBefore.start);
    EXPECT_EQ(c.end, cursorBefore.end);
  }

  Str80 Choose(const std::string& pathAndMask) { return ChooseFile(pathAndMask, code); }

  // Short-view entries side by side, as a list row shows them.
  static std::string Slots(const std::vector<std::string>& names) {
    std::string row;
    for (const std::string& name : names) row += " " + name + std::string(13 - name.size(), ' ');
    return row;
  }

  // A directory below C:\WORK whose DOS path with its final backslash is 76 characters, with
  // the subdirectory D: its own listing takes *.* whole, D's only "*" of it.
  std::string DeepDir() {
    std::string dos = "C:\\WORK\\";
    for (int i = 0; i < 7; ++i) dos += "LEVEL00" + std::to_string(i) + "\\";
    dos += "LAST\\";
    Dir(kDeepHost + "/D");
    EXPECT_EQ(dos.size(), 76u);
    return dos;
  }

  // In the deep directory holding DD: Enter on DD, two entries after "..", then Escape.
  void EnterDdThenLeave(const std::string& deep) {
    PickerSettings.RestoreScreen = 0;
    Press(kScanRight, 2);
    machine.PressKey(KeyEnter);
    machine.PressKey(KeyEscape);
    Choose(deep + "*.*");
  }

  // Every letter after C: mapped: a directory beyond a DOS path can have no drive of its own.
  void NoLetterLeft() {
    for (char letter = 'D'; letter <= 'Y'; ++letter) machine.fs.MapDrive(letter, temp.Path());
  }

  const std::string kDeepHost =
      "WORK/LEVEL000/LEVEL001/LEVEL002/LEVEL003/LEVEL004/LEVEL005/LEVEL006/LAST";

  std::int16_t code = -1;
  std::vector<std::uint8_t> before;
  CursorState cursorBefore{};
  const std::uint8_t bar = ComposeAttribute(0, 3);
};

TEST_F(ChooseFileTest, EscapeGivesUpAndPutsTheScreenBack) {
  machine.PressKey(KeyEscape);
  EXPECT_EQ(Choose("*.*"), "");
  EXPECT_EQ(code, 1);
  ExpectScreenAndCursorAsBefore();
}

TEST_F(ChooseFileTest, RightButtonGivesUp) {
  machine.MouseButtonDown(2);
  machine.MouseButtonUp(2);
  EXPECT_EQ(Choose("*.*"), "");
  EXPECT_EQ(code, 1);
  ExpectScreenAndCursorAsBefore();
}

TEST_F(ChooseFileTest, EnterOnAFileReturnsItsFullPath) {
  machine.PressScan(kScanRight);
  machine.PressScan(kScanRight);
  machine.PressKey(KeyEnter);
  EXPECT_EQ(Choose("*.*"), "C:\\WORK\\NOTES.TXT");
  EXPECT_EQ(code, 0);
  ExpectScreenAndCursorAsBefore();
}

TEST_F(ChooseFileTest, LeftButtonPicksLikeEnter) {
  machine.PressScan(kScanRight);
  machine.PressScan(kScanRight);
  machine.PressScan(kScanRight);
  machine.MouseButtonDown(0);
  machine.MouseButtonUp(0);
  EXPECT_EQ(Choose("C:\\WORK\\*.TXT"), "C:\\WORK\\README.TXT");
  EXPECT_EQ(code, 0);
}

TEST_F(ChooseFileTest, EmptyFirstListingEndsWithoutReadingAKey) {
  PickerSettings.AttributeMask = 0x21;
  machine.PressKey(KeyEscape);
  EXPECT_EQ(Choose("*.XYZ"), "");
  EXPECT_EQ(code, 3);
  EXPECT_FALSE(machine.ScriptEmpty());
  ExpectScreenAndCursorAsBefore();
}

TEST_F(ChooseFileTest, EmptyFirstListingLeavesItsNoteWithoutRestore) {
  PickerSettings.AttributeMask = 0x21;
  PickerSettings.RestoreScreen = 0;
  Choose("*.XYZ");
  EXPECT_EQ(code, 3);
  EXPECT_EQ(machine.TextAt(7, 8, 13), "No files ... ");
}

TEST_F(ChooseFileTest, NoRoomForTheScreenCopy) {
  InitHeap(25 * 160 - 8);
  machine.PressKey(KeyEscape);
  EXPECT_EQ(Choose("*.*"), "");
  EXPECT_EQ(code, 2);
  EXPECT_FALSE(machine.ScriptEmpty());
  ExpectScreenAndCursorAsBefore();
}

// The run's copy of the screen and the room a listing leaves free, then room for the directory
// pass's two entries and no file pass.
TEST_F(ChooseFileTest, AFirstListingCutShortByMemoryIsShownWithItsNoteAndTheRunGoesOn) {
  InitHeap(ScreenBytes() + ListingLeavesFree() + 96);
  PickerSettings.RestoreScreen = 0;
  machine.PressScan(kScanRight);
  machine.PressKey(KeyEnter);  // SUB: a listing that fits
  machine.PressKey(KeyEscape);
  EXPECT_EQ(Choose("*.*"), "");
  EXPECT_EQ(code, 1);
  EXPECT_EQ(LastListedDir, "C:\\WORK\\SUB\\");
  EXPECT_EQ(MarkHeap(), 0u);
}

TEST_F(ChooseFileTest, AFirstListingCutShortByMemorySaysSo) {
  InitHeap(ScreenBytes() + ListingLeavesFree() + 96);
  PickerSettings.RestoreScreen = 0;
  machine.PressKey(KeyEscape);
  Choose("*.*");
  EXPECT_EQ(code, 1);
  EXPECT_EQ(machine.TextAt(6, 8, 28), Slots({"..", "SUB"}));
  EXPECT_EQ(machine.TextAt(7, 6, 17), "Matching files: 0");
  EXPECT_EQ(machine.TextAt(7, 23, 42), " Too little memory: 2 of 4 entries listed ");
}

TEST_F(ChooseFileTest, NoRoomForOneEntryOfTheFirstListing) {
  InitHeap(ScreenBytes() + ListingLeavesFree() + 56);
  machine.PressKey(KeyEscape);
  EXPECT_EQ(Choose("*.*"), "");
  EXPECT_EQ(code, 2);
  EXPECT_EQ(Unlisted.Entries, 4u);
  EXPECT_FALSE(machine.ScriptEmpty());
  ExpectScreenAndCursorAsBefore();
  EXPECT_EQ(MarkHeap(), 0u);
}

TEST_F(ChooseFileTest, ReturnDirsGivesTheDriveForTheParentOfAFirstLevelDirectory) {
  PickerSettings.ReturnDirs = 1;
  machine.PressKey(KeyEnter);
  EXPECT_EQ(Choose("*.*"), "C:");
  EXPECT_EQ(code, 0);
}

TEST_F(ChooseFileTest, ReturnDirsGivesADirectoryWithoutItsBackslash) {
  PickerSettings.ReturnDirs = 1;
  machine.PressScan(kScanRight);
  machine.PressKey(KeyEnter);
  EXPECT_EQ(Choose("*.*"), "C:\\WORK\\SUB");
  EXPECT_EQ(code, 0);
}

TEST_F(ChooseFileTest, EnterOnParentListsItWithTheSameMask) {
  PickerSettings.RestoreScreen = 0;
  machine.PressKey(KeyEnter);  // ".."
  machine.PressKey(KeyEscape);
  Choose("*.TXT");
  EXPECT_EQ(code, 1);
  EXPECT_EQ(machine.TextAt(7, 5, 8), "C:\\*.TXT");
  EXPECT_EQ(machine.TextAt(6, 8, 28), Slots({"AAA", "WORK"}));
  EXPECT_EQ(machine.AttrAt(6, 8), bar);
}

TEST_F(ChooseFileTest, EnterOnADirectoryListsIt) {
  machine.PressScan(kScanRight);
  machine.PressKey(KeyEnter);  // SUB
  machine.PressKey(KeyEnter);  // its ".."
  machine.PressScan(kScanRight);
  machine.PressScan(kScanRight);
  machine.PressKey(KeyEnter);
  EXPECT_EQ(Choose("*.*"), "C:\\WORK\\NOTES.TXT");
  EXPECT_EQ(code, 0);
}

TEST_F(ChooseFileTest, SpaceKeepsTheBarOnItsEntryInBothViews) {
  PickerSettings.RestoreScreen = 0;
  machine.PressScan(kScanRight);
  machine.PressScan(kScanRight);
  machine.PressScan(kScanRight);  // README.TXT, the fourth entry
  machine.PressKey(KeySpace);
  machine.PressKey(KeyEscape);
  Choose("*.*");
  // The detailed view: 55 columns wide, frames included; one entry a row.
  EXPECT_EQ(machine.TextAt(5, 3, 1), "\xDA");
  EXPECT_EQ(machine.TextAt(59, 3, 1), "\xBF");
  EXPECT_EQ(machine.TextAt(60, 3, 1), ".");
  EXPECT_EQ(machine.TextAt(7, 11, 10), "README.TXT");
  EXPECT_EQ(machine.AttrAt(6, 11), bar);
  EXPECT_NE(machine.AttrAt(6, 10), bar);

  machine.PressScan(kScanRight);
  machine.PressScan(kScanRight);
  machine.PressScan(kScanRight);
  machine.PressKey(KeySpace);
  machine.PressKey(KeyEnter);
  PickerSettings.DetailView = 1;
  EXPECT_EQ(Choose("*.*"), "C:\\WORK\\README.TXT");
  // Back in the short view, 5 x 14 + 2 columns wide.
  EXPECT_EQ(machine.TextAt(76, 3, 1), "\xBF");
  EXPECT_EQ(machine.TextAt(49, 8, 10), "README.TXT");
}

TEST_F(ChooseFileTest, SpaceDoesNothingWithoutToggle) {
  PickerSettings.AllowToggle = 0;
  PickerSettings.RestoreScreen = 0;
  machine.PressKey(KeySpace);
  machine.PressKey(KeyEscape);
  Choose("*.*");
  EXPECT_EQ(machine.TextAt(76, 3, 1), "\xBF");
}

TEST_F(ChooseFileTest, ParentKey) {
  struct ParentCase {
    std::string name, pathAndMask;
    std::uint8_t allowDriveMask;
    KeyCode key;
    std::string picked;
  };
  const std::vector<ParentCase> cases = {
      {"P at the root does nothing", "C:\\*.*", 1, 'P', "C:\\WORK"},
      {"P lists the parent", "C:\\WORK\\*.*", 1, 'P', "C:\\AAA"},
      {"lower-case p", "C:\\WORK\\*.*", 1, 'p', "C:\\AAA"},
      {"P needs the drive mask command", "C:\\WORK\\*.*", 0, 'P', "C:"},
  };
  PickerSettings.ReturnDirs = 1;
  for (const ParentCase& c : cases) {
    SCOPED_TRACE(c.name);
    PickerSettings.AllowDriveMask = c.allowDriveMask;
    machine.PressKey(c.key);
    if (c.pathAndMask == "C:\\*.*") machine.PressScan(kScanRight);
    machine.PressKey(KeyEnter);
    EXPECT_EQ(Choose(c.pathAndMask), c.picked);
    EXPECT_EQ(code, 0);
  }
}

TEST_F(ChooseFileTest, ReverseReadOrder) {
  PickerSettings.ReadOrder = 0;
  machine.PressKey(KeyEnter);
  EXPECT_EQ(Choose("*.*"), "C:\\WORK\\README.TXT");
  machine.PressScan(kScanEnd);  // the end of the row: "..", read first, is the last entry
  machine.PressKey(KeyEnter);
  PickerSettings.ReturnDirs = 1;
  EXPECT_EQ(Choose("*.*"), "C:");
}

// Beyond a DOS path Enter lists the directory on a drive of its own, the letter after C:,
// rooted where its path takes at most 32 characters; ".." climbs to that root and no further.
TEST_F(ChooseFileTest, EnterBeyondADosPathListsTheDirectoryOnADriveOfItsOwn) {
  const std::string deep = DeepDir();
  Dir(kDeepHost + "/DD");
  File(kDeepHost + "/DD/INSIDE.TXT");
  EnterDdThenLeave(deep);
  EXPECT_EQ(code, 1);
  EXPECT_TRUE(machine.tones.empty());
  EXPECT_EQ(machine.TextAt(7, 5, 33), "D:\\LEVEL005\\LEVEL006\\LAST\\DD\\*.* ");
  EXPECT_EQ(machine.TextAt(6, 8, 28), Slots({"..", "INSIDE.TXT"}));
  EXPECT_EQ(LastListedDir, "D:\\LEVEL005\\LEVEL006\\LAST\\DD\\");

  // The same root again has the same letter; four ".." reach its root, which has none.
  machine.PressScan(kScanRight);
  machine.PressScan(kScanRight);
  for (int i = 0; i < 5; ++i) machine.PressKey(KeyEnter);
  machine.PressKey(KeyEscape);
  Choose(deep + "*.*");
  EXPECT_EQ(code, 1);
  EXPECT_EQ(machine.TextAt(7, 5, 7), "D:\\*.* ");
  EXPECT_EQ(machine.TextAt(6, 8, 28), Slots({"LEVEL005"}) + std::string(14, ' '));
  EXPECT_EQ(machine.fs.DriveRoot('D'),
            temp.Path() + "/WORK/LEVEL000/LEVEL001/LEVEL002/LEVEL003/LEVEL004");
  EXPECT_FALSE(machine.fs.DriveRoot('E'));
}

// A directory whose host path is longer than Linux takes is listed with its way back, says why
// on the bottom line and beeps. Drive D: is a host directory just short of PATH_MAX, made a
// level at a time as no path reaches its subdirectory.
TEST_F(ChooseFileTest, ADirectoryTooDeepForLinuxSaysWhyAndBeeps) {
  int fd = open(temp.Path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  std::string root = temp.Path();
  const std::string level(250, 'x');
  while (root.size() + 1 + level.size() < PATH_MAX - 1) {
    ASSERT_EQ(mkdirat(fd, level.c_str(), 0755), 0);
    const int next = openat(fd, level.c_str(), O_RDONLY | O_DIRECTORY);
    close(fd);
    ASSERT_GE(next, 0);
    fd = next;
    root += "/" + level;
  }
  const std::string sub(PATH_MAX - root.size(), 's');
  ASSERT_EQ(mkdirat(fd, sub.c_str(), 0755), 0);
  machine.fs.MapDrive('D', root);
  PickerSettings.RestoreScreen = 0;
  machine.PressKey(KeyEnter);  // SSSSSS~1, the root's one entry
  machine.PressKey(KeyEscape);
  Choose("D:\\*.*");
  unlinkat(fd, sub.c_str(), AT_REMOVEDIR);
  close(fd);
  EXPECT_EQ(code, 1);
  EXPECT_EQ(machine.tones, (std::vector<RecordedTone>{{800, 200}}));
  EXPECT_EQ(machine.TextAt(7, 5, 16), "D:\\SSSSSS~1\\*.* ");
  EXPECT_EQ(machine.TextAt(6, 8, 28), Slots({".."}) + std::string(14, ' '));
  EXPECT_EQ(machine.TextAt(7, 23, 48), " Cannot read this directory: too deep for Linux ");
}

// A directory of 79 characters leaves nothing of the search for a mask: it would list nothing
// and end the run, so Enter on it beeps and the listing stays, when no drive of its own is left.
TEST_F(ChooseFileTest, EnterIntoADirectoryTooDeepForTheSearchBeeps) {
  const std::string deep = DeepDir();
  Dir(kDeepHost + "/DD");
  NoLetterLeft();
  EnterDdThenLeave(deep);
  EXPECT_EQ(code, 1);
  EXPECT_EQ(machine.tones, (std::vector<RecordedTone>{{800, 200}}));
  EXPECT_EQ(machine.TextAt(6, 8, 42), Slots({"..", "D", "DD"}));
  EXPECT_EQ(machine.AttrAt(34, 8), bar);
  const std::string title = machine.TextAt(7, 5, 68);
  EXPECT_EQ(title.substr(title.size() - 8), "LAST\\*.*");
}

// The mask of the first pass comes whole from the shell; in a subdirectory the search takes only
// its first 67 characters, where ".TXT" is cut to ".": names without an extension are listed,
// and the title keeps the whole mask.
TEST_F(ChooseFileTest, EnterOnASubdirectoryListsWhatTheCutMaskFinds) {
  const std::string mask = "*" + std::string(65, 'X') + ".TXT";
  File("WORK/SUB/GUIDE.TXT", 1);
  File("WORK/SUB/README", 1);
  PickerSettings.RestoreScreen = 0;
  machine.PressScan(kScanRight);  // SUB
  machine.PressKey(KeyEnter);
  machine.PressKey(KeyEscape);
  Choose(mask);
  EXPECT_EQ(code, 1);
  EXPECT_TRUE(machine.tones.empty());
  EXPECT_EQ(machine.TextAt(6, 8, 28), Slots({"..", "README"}));
  const std::string title = machine.TextAt(7, 5, 68);
  EXPECT_EQ(title.substr(title.size() - 8), "XXXX.TXT");
}

// A first listing is what its search finds: with the mask cut where the directory fits, nothing
// where it leaves no room for a mask or does not fit at all, and never another directory's.
TEST_F(ChooseFileTest, FirstListingTooDeepForTheSearchListsNothing) {
  const std::string deep = DeepDir();
  Dir(kDeepHost + "/D/SUB");
  Dir(kDeepHost + "/DD/SUB");
  Dir(kDeepHost + "/DDD/SUB");
  struct Case {
    std::string dir;
    std::int16_t code;
  };
  const std::vector<Case> cases = {
      {deep + "D\\", 1},
      {deep + "DD\\", 3},
      {deep + "DDD\\", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dir);
    // An empty listing ends the run before any key is read: none is scripted for it.
    if (c.code == 1) machine.PressKey(KeyEscape);
    EXPECT_EQ(Choose(c.dir + "*.*"), "");
    EXPECT_EQ(code, c.code);
  }
}

TEST_F(ChooseFileTest, APickWhosePathWouldBeCutBeeps) {
  const std::string deep = DeepDir();  // 76 characters; its listing: "..", D, LONGDIR1, then files
  Dir("WORK/LEVEL000/LEVEL001/LEVEL002/LEVEL003/LEVEL004/LEVEL005/LEVEL006/LAST/LONGDIR1");
  File("WORK/LEVEL000/LEVEL001/LEVEL002/LEVEL003/LEVEL004/LEVEL005/LEVEL006/LAST/AB");
  File("WORK/LEVEL000/LEVEL001/LEVEL002/LEVEL003/LEVEL004/LEVEL005/LEVEL006/LAST/ABC");
  File("WORK/LEVEL000/LEVEL001/LEVEL002/LEVEL003/LEVEL004/LEVEL005/LEVEL006/LAST/ABCD");
  File("WORK/LEVEL000/LEVEL001/LEVEL002/LEVEL003/LEVEL004/LEVEL005/LEVEL006/LAST/ABCDEFGH.TXT");
  struct PickCase {
    std::string name;
    int rightPresses;
    std::uint8_t returnDirs;
    std::string picked;  // empty: refused with the beep
  };
  const std::vector<PickCase> cases = {
      {"a short file name fits", 3, 0, deep + "AB"},
      {"a file path of 79 characters fits a program path", 4, 0, deep + "ABC"},
      {"a file path of 80 characters would be cut as a program path", 5, 0, ""},
      {"a long file name would be cut", 6, 0, ""},
      {"a returned directory that fits", 1, 1, deep + "D"},
      {"a returned directory that would be cut", 2, 1, ""},
  };
  NoLetterLeft();
  for (const PickCase& c : cases) {
    SCOPED_TRACE(c.name);
    machine.tones.clear();
    PickerSettings.ReturnDirs = c.returnDirs;
    Press(kScanRight, c.rightPresses);
    machine.PressKey(KeyEnter);
    if (c.picked.empty()) machine.PressKey(KeyEscape);
    EXPECT_EQ(Choose(deep + "*.*"), c.picked);
    EXPECT_EQ(code, c.picked.empty() ? 1 : 0);
    EXPECT_EQ(machine.tones.size(), c.picked.empty() ? 1u : 0u);
  }
}

TEST_F(ChooseFileTest, ThePickAfterARefusedCommandStillWorks) {
  const std::string deep = DeepDir();
  Dir(kDeepHost + "/DD");
  NoLetterLeft();
  machine.PressScan(kScanRight);
  machine.PressScan(kScanRight);
  machine.PressKey(KeyEnter);  // refused
  machine.PressScan(kScanLeft);
  machine.PressScan(kScanLeft);
  machine.PressKey(KeyEnter);  // ".." lists LEVEL006
  machine.PressKey(KeyEnter);  // its ".." lists LEVEL005
  machine.PressKey(KeyEscape);
  PickerSettings.RestoreScreen = 0;
  Choose(deep + "*.*");
  EXPECT_EQ(code, 1);
  EXPECT_EQ(machine.tones.size(), 1u);
  EXPECT_EQ(machine.TextAt(6, 8, 28), Slots({"..", "LEVEL006"}));
}

}  // namespace
