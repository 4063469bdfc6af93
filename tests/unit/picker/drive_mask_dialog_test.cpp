#include "picker/drive_mask_dialog.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "editor/editor_settings.h"
#include "picker/choose_file.h"
#include "picker/dir_list.h"
#include "picker/listing.h"
#include "picker/window_layout.h"
#include "picker_fixture.h"
#include "platform/heap.h"
#include "platform/screen_kit.h"

namespace {

constexpr RecordedTone kRefusal{800, 200};
// 61 characters: 7 for C:\WORK and 9 for each of the six levels with its backslash. The room left
// for the mask in ALongMaskIsCutByTheSearch is counted from this length.
const std::string kDeepDos = "C:\\WORK\\LEVEL000\\LEVEL001\\LEVEL002\\LEVEL003\\LEVEL004\\LEVEL005";

// Drive C holds WORK, the current directory, with SUB, LETTER.DOC, NOTES.TXT and README.TXT.
// The window as the shell sets it: column 5, row 3, 5 columns of 15 rows, short view.
class DriveMaskDialogTest : public PickerFixture {
 protected:
  // The base set-up comes first, so that the settings assigned below are the ones the tests run
  // with.
  void SetUp() override {
    PickerFixture::SetUp();
    ResetEditorSettings();
    Dir("WORK/SUB");
    File("WORK/LETTER.DOC", 1);
    File("WORK/NOTES.TXT", 3);
    File("WORK/README.TXT", 4);
    PickerSettings.WindowLeft = 5;
    PickerSettings.WindowTop = 3;
    PickerSettings.Columns = 5;
    PickerSettings.ListRows = 15;
    PickerSettings.DetailView = 0;
  }

  // A run's state with its first listing, as ChooseFile makes it.
  void Open(const std::string& pathAndMask) {
    state.Spec = pathAndMask;
    state.StartDir = CurrentDirectory(0);
    state.Detail = PickerSettings.DetailView;
    // The detailed view has a single column whatever Columns says. Cols and Detail must be set
    // before ComputeLayout, which takes the window's width from them.
    state.Cols = state.Detail ? 1 : PickerSettings.Columns;
    // The mark is taken before ReadDirectory, so that releasing to it gives back what the listing
    // allocated.
    state.RunMark = MarkHeap();
    SplitSpec(state);
    ComputeLayout(state);
    ReadDirectory(state);
  }

  // Copies characters and attributes alike, so comparing two copies also finds a cell whose colour
  // alone changed.
  std::vector<std::uint8_t> Screen() const {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(VideoMemory());
    return {bytes, bytes + ScreenRows * kScreenCols * sizeof(Cell)};
  }

  // Types a new path and mask in place of the one the field starts with, and accepts it.
  void TypePathAndMask(const std::string& pathAndMask) {
    // Empties the field first. The cursor starts behind the old text, so without this key the new
    // text would be added to it.
    machine.PressScan(kScanAltD);
    machine.TypeBytes(pathAndMask);
    machine.PressKey(KeyEnter);
  }

  // The entry names of the listing, in display order.
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    // Entries are numbered from 1 to Count, not from 0.
    for (std::int16_t n = 1; n <= state.Count; ++n) {
      const DirEntry* e = EntryAt(state, n);
      std::string name(e->Name.View());
      // The dot is not stored in the entry. It is added only before an extension, so SUB and the
      // parent entry come out without one.
      if (e->Ext.length > 0) name += "." + std::string(e->Ext.View());
      names.push_back(name);
    }
    return names;
  }

  PickerState state;
};

std::string Rule(int n) {
  return std::string(n, '\xCD');
}

TEST_F(DriveMaskDialogTest, BoxOverAWindowAtColumn5) {
  Open("C:\\WORK\\*.TXT");
  ASSERT_EQ(state.Left, 5);
  EXPECT_THROW(DriveMaskDialog(state), ScriptExhausted);  // still open
  // The box is 55 columns wide, 5 to 59: two corners, 16 and 15 line characters, and the 22
  // characters of the title with its blanks.
  EXPECT_EQ(machine.TextAt(5, 3, 55),
            "\xC9" + Rule(16) + "  Directory of Files  " + Rule(15) + "\xBB");
  // Between the sides lie 53 columns of field, here 13 characters of text and 40 filler dots.
  EXPECT_EQ(machine.TextAt(5, 4, 55),
            "\xBA"
            "C:\\WORK\\*.TXT" +
                std::string(40, '\xFA') + "\xBA");
  EXPECT_EQ(machine.TextAt(5, 5, 55), "\xC8" + Rule(53) + "\xBC");
  EXPECT_EQ(machine.AttrAt(5, 3), ComposeAttribute(7, 1));
  EXPECT_EQ(machine.AttrAt(22, 3), ComposeAttribute(14, 1));
  EXPECT_EQ(machine.AttrAt(6, 4), ComposeAttribute(0, 7));
  // The field starts at column 6, so its 13 characters end at column 18.
  EXPECT_EQ(+Cursor().col, 19);  // just after the text
  EXPECT_EQ(+Cursor().row, 4);
  // The window's frame right of the box stays.
  EXPECT_EQ(machine.TextAt(60, 3, 17), std::string(16, '\xC4') + "\xBF");
}

// The window covers columns 32 to 47. A box of 55 columns starting at 32 would end at 86, past
// column 80, so it is moved to 11 and covers 11 to 65.
TEST_F(DriveMaskDialogTest, BoxMovesLeftOverANarrowCentredWindow) {
  PickerSettings.WindowLeft = 0;
  PickerSettings.Columns = 1;
  Open("C:\\WORK\\*.*");
  ASSERT_EQ(state.Left, 32);
  EXPECT_THROW(DriveMaskDialog(state), ScriptExhausted);
  EXPECT_EQ(machine.TextAt(11, 3, 55),
            "\xC9" + Rule(16) + "  Directory of Files  " + Rule(15) + "\xBB");
  EXPECT_EQ(machine.TextAt(11, 4, 55),
            "\xBA"
            "C:\\WORK\\*.*" +
                std::string(42, '\xFA') + "\xBA");
  // The title follows the corner and 16 line characters, 11 + 17 = 28, and opens with two blanks.
  EXPECT_EQ(machine.TextAt(28, 3, 2), "  ");
  EXPECT_EQ(machine.TextAt(30, 3, 9), "Directory");
}

TEST_F(DriveMaskDialogTest, EscapeLeavesEverythingAsItWas) {
  Open("C:\\WORK\\*.*");
  // Moves the bar off the first entry, so that a dialog which listed again, and so went back to
  // entry 1, would be noticed.
  Navigate(state, KeyRight);
  const std::vector<std::uint8_t> before = Screen();
  const std::uint32_t freeBefore = LargestFreeBlock();
  // Changes the field before Escape, which must drop the edit and not only close an untouched box.
  machine.TypeBytes("x");
  machine.PressKey(KeyEscape);
  DriveMaskDialog(state);
  EXPECT_EQ(EndKey, KeyEscape);
  EXPECT_TRUE(Screen() == before) << "the window was not put back";
  EXPECT_EQ(state.Dir, "C:\\WORK\\");
  EXPECT_EQ(state.FileMask, "*.*");
  EXPECT_EQ(state.Current, 2);
  // An equal largest block means the copy of the screen under the box has been given back.
  EXPECT_EQ(LargestFreeBlock(), freeBefore);
  EXPECT_TRUE(machine.tones.empty());
}

// However many entries the directory holds, its listing leaves the room of the box's copy of the
// screen.
TEST_F(DriveMaskDialogTest, OpensOverAListingCutShortByMemory) {
  InitHeap(ListingLeavesFree() + 96);
  Open("C:\\WORK\\*.*");
  ASSERT_EQ(Names(), (std::vector<std::string>{"..", "SUB"}));
  ASSERT_NE(state.Held, 0u);
  EXPECT_THROW(DriveMaskDialog(state), ScriptExhausted);  // still open
  EXPECT_EQ(machine.TextAt(5, 4, 16),
            "\xBA"
            "C:\\WORK\\*.*"
            "\xFA\xFA\xFA\xFA");
}

TEST_F(DriveMaskDialogTest, NewMaskListsOnlyTheMatchingFiles) {
  Open("C:\\WORK\\*.*");
  // Takes the last character off *.* and leaves *. in the field, so typing doc makes *.doc. The
  // path and mask come back in capitals.
  machine.PressKey(KeyBackspace);
  machine.TypeBytes("doc\r");
  DriveMaskDialog(state);
  EXPECT_EQ(state.Spec, "C:\\WORK\\*.DOC");
  EXPECT_EQ(state.Dir, "C:\\WORK\\");
  EXPECT_EQ(state.FileMask, "*.DOC");
  EXPECT_EQ(Names(), (std::vector<std::string>{"..", "SUB", "LETTER.DOC"}));
  EXPECT_EQ(state.Current, 1);
  EXPECT_EQ(machine.TextAt(7, 5, 13), "C:\\WORK\\*.DOC");
  EXPECT_TRUE(machine.tones.empty());
}

TEST_F(DriveMaskDialogTest, MaskMatchingNoFileStillListsTheSubdirectories) {
  Open("C:\\WORK\\*.*");
  TypePathAndMask("c:\\work\\*.xyz");
  DriveMaskDialog(state);
  EXPECT_EQ(Names(), (std::vector<std::string>{"..", "SUB"}));
  EXPECT_TRUE(machine.tones.empty());
}

TEST_F(DriveMaskDialogTest, MissingDirectoryBeepsAndListsTheOldOneAgain) {
  Open("C:\\WORK\\*.TXT");
  const std::vector<std::uint8_t> before = Screen();
  TypePathAndMask("c:\\nowhere\\*.*");
  DriveMaskDialog(state);
  // Exactly one tone is expected, so a second refusal for the same input would fail here too.
  EXPECT_EQ(machine.tones, std::vector<RecordedTone>{kRefusal});
  EXPECT_EQ(state.Dir, "C:\\WORK\\");
  EXPECT_EQ(state.FileMask, "*.TXT");
  EXPECT_EQ(Names(), (std::vector<std::string>{"..", "SUB", "NOTES.TXT", "README.TXT"}));
  EXPECT_TRUE(Screen() == before) << "the old listing is not shown";
}

// A drive without a mask gives the root directory and an empty mask: README.TXT is left out, and a
// root has no parent entry.
TEST_F(DriveMaskDialogTest, DriveAloneListsOnlyItsSubdirectories) {
  ScratchDirectory floppy;
  floppy.AddDirectory("GAMES");
  floppy.AddFile("README.TXT", "x");
  machine.fs.MapDrive('A', floppy.Path());
  Open("C:\\WORK\\*.*");
  TypePathAndMask("a:");
  DriveMaskDialog(state);
  EXPECT_EQ(state.Dir, "A:\\");
  EXPECT_EQ(state.FileMask, "");
  EXPECT_EQ(Names(), std::vector<std::string>{"GAMES"});
  EXPECT_TRUE(machine.tones.empty());
}

// The directory search takes 79 characters of a path with its mask: a long typed mask is cut by
// it and listed without a beep, and the whole mask stays for the title.
TEST_F(DriveMaskDialogTest, ALongMaskIsCutByTheSearch) {
  struct Case {
    const char* name;
    std::string typed;
    std::vector<std::string> names;
  };
  // A bare mask is listed in the current directory, 61 characters and its backslash: 17 are left
  // for the mask. Cut there, ABCDEFGHIJKLMNOP.T matches a name without an extension.
  const std::vector<Case> cases = {
      {"the whole mask fits", "ABCDEFGHIJKLMNO.T", {"..", "ABCDEFGH.T"}},
      {"the mask is cut", "ABCDEFGHIJKLMNOP.T", {"..", "ABCDEFGH"}},
      {"a mask that fills the field",
       "ABCDEFGHIJKLMNOP.T" + std::string(35, 'X'),
       {"..", "ABCDEFGH"}},
  };
  File("WORK/LEVEL000/LEVEL001/LEVEL002/LEVEL003/LEVEL004/LEVEL005/ABCDEFGH", 1);
  File("WORK/LEVEL000/LEVEL001/LEVEL002/LEVEL003/LEVEL004/LEVEL005/ABCDEFGH.T", 1);
  ASSERT_TRUE(machine.fs.SetCurrentDirectory(kDeepDos));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    machine.tones.clear();
    Open("C:\\WORK\\*.TXT");
    TypePathAndMask(c.typed);
    DriveMaskDialog(state);
    EXPECT_EQ(state.Dir, kDeepDos + "\\");
    EXPECT_EQ(state.FileMask, c.typed);
    EXPECT_EQ(Names(), c.names);
    EXPECT_TRUE(machine.tones.empty());
    // Each pass opens a new listing with a new mark, so the old one is released here or the
    // listings would pile up on the heap.
    ReleaseHeap(state.RunMark);
  }
}

// The heap is filled until no block can hold a screen of 160 bytes a row, 4000 for 25 rows. The
// dialog then returns before it reads a key, which is why the queued Enter is still in the script.
TEST_F(DriveMaskDialogTest, NoRoomForTheScreenCopyDoesNothing) {
  Open("C:\\WORK\\*.*");
  const std::vector<std::uint8_t> before = Screen();
  while (LargestFreeBlock() >= ScreenRows * 160u) AllocateBlock(1000);
  machine.PressKey(KeyEnter);
  DriveMaskDialog(state);
  EXPECT_FALSE(machine.ScriptEmpty());
  EXPECT_TRUE(Screen() == before);
  EXPECT_EQ(state.Dir, "C:\\WORK\\");
}

// The D key in the picker's key loop.
class DriveKeyTest : public DriveMaskDialogTest {
 protected:
  // The picker runs out of keys whether or not the dialog came up, so the exception alone tells
  // nothing. The title at column 22, left on the screen by the broken-off run, makes the
  // difference.
  bool DialogOpened() {
    std::int16_t code = -1;
    EXPECT_THROW(ChooseFile("*.*", code), ScriptExhausted);
    return machine.TextAt(22, 3, 22) == "  Directory of Files  ";
  }
};

TEST_F(DriveKeyTest, DOpensTheDialog) {
  machine.PressKey('D');
  EXPECT_TRUE(DialogOpened());
}

TEST_F(DriveKeyTest, LowerCaseDOpensTheDialog) {
  machine.PressKey('d');
  EXPECT_TRUE(DialogOpened());
}

TEST_F(DriveKeyTest, DDoesNothingWhenDriveMaskIsOff) {
  PickerSettings.AllowDriveMask = 0;
  machine.PressKey('D');
  EXPECT_FALSE(DialogOpened());
}

TEST_F(DriveKeyTest, NewListingGoesOnInTheRun) {
  PickerSettings.RestoreScreen = 0;
  machine.PressKey('D');
  machine.PressScan(kScanAltD);
  machine.TypeBytes("*.doc\r");
  machine.PressScan(kScanEnd);  // the last entry
  machine.PressKey(KeyEnter);
  std::int16_t code = -1;
  EXPECT_EQ(ChooseFile("*.*", code), "C:\\WORK\\LETTER.DOC");
  EXPECT_EQ(code, 0);
}

}  // namespace
