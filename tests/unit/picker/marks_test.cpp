#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/key_codes.h"
#include "picker/choose_file.h"
#include "picker_fixture.h"
#include "platform/choice_marks.h"
#include "platform/screen_kit.h"

namespace {

// C:\WORK lists "..", SUB, NOTES.TXT and README.TXT on row 8 of the shell's window, with marks
// on; the last picture stays on the screen.
class MarksTest : public PickerFixture {
 protected:
  void SetUp() override {
    PickerFixture::SetUp();
    Dir("WORK/SUB");
    File("WORK/NOTES.TXT", 3);
    File("WORK/README.TXT", 4);
    File("WORK/SUB/INNER.TXT");
    PickerSettings.WindowLeft = 5;
    PickerSettings.WindowTop = 3;
    PickerSettings.Columns = 5;
    PickerSettings.ListRows = 15;
    PickerSettings.DetailView = 0;
    PickerSettings.RestoreScreen = 0;
    PickerSettings.AllowMarks = 1;
  }

  Str80 Choose(const std::string& pathAndMask) { return ChooseFile(pathAndMask, code); }

  // The attribute of entry n (from 1) of the first list row.
  std::uint8_t AttrOfEntry(int n) const { return machine.AttrAt((n - 1) * 14 + 7, 8); }
  // The right end of the totals line.
  std::string TotalsRight() const { return machine.TextAt(55, 6, 20); }

  std::int16_t code = -1;
  const std::uint8_t file = ComposeAttribute(15, 0);
  const std::uint8_t bar = ComposeAttribute(0, 3);
  const std::uint8_t marked = ComposeAttribute(14, 1);
  const std::uint8_t markedBar = ComposeAttribute(14, 3);
};

TEST_F(MarksTest, InsMarksTheFileAndMovesTheBarOn) {
  Press(kScanRight, 2);
  Press(kScanIns);
  machine.PressKey(KeyEscape);
  Choose("*.*");
  EXPECT_EQ(code, kGaveUp);
  EXPECT_EQ(AttrOfEntry(3), marked);
  EXPECT_EQ(AttrOfEntry(4), bar);
  EXPECT_EQ(TotalsRight(), "     Marked files: 1");
  EXPECT_EQ(ChoiceMarks(), std::vector<std::string>{"C:\\WORK\\NOTES.TXT"});
  EXPECT_TRUE(machine.tones.empty());
}

TEST_F(MarksTest, InsOnAMarkedFileUnmarksIt) {
  Press(kScanRight, 2);
  Press(kScanIns);
  Press(kScanLeft);
  Press(kScanIns);
  machine.PressKey(KeyEscape);
  Choose("*.*");
  EXPECT_EQ(AttrOfEntry(3), file);
  EXPECT_EQ(AttrOfEntry(4), bar);
  EXPECT_EQ(TotalsRight(), "      Total bytes: 7");
  EXPECT_EQ(ChoiceMarkCount(), 0u);
}

// The bar on a marked file keeps the mark's text colour, so that the user sees what Ins would do.
TEST_F(MarksTest, TheBarOnAMarkedFileShowsTheMark) {
  Press(kScanEnd);
  Press(kScanIns);  // the last entry: the bar stays
  machine.PressKey(KeyEscape);
  Choose("*.*");
  EXPECT_EQ(AttrOfEntry(4), markedBar);
  EXPECT_EQ(ChoiceMarks(), std::vector<std::string>{"C:\\WORK\\README.TXT"});
}

TEST_F(MarksTest, ADirectoryCannotBeMarked) {
  for (int rights : {0, 1}) {
    SCOPED_TRACE(rights == 0 ? ".." : "SUB");
    machine.tones.clear();
    Press(kScanRight, rights);
    Press(kScanIns);
    machine.PressKey(KeyEscape);
    Choose("*.*");
    EXPECT_EQ(machine.tones, (std::vector<RecordedTone>{{800, 200}}));
    EXPECT_EQ(AttrOfEntry(rights + 1), bar);
    EXPECT_EQ(ChoiceMarkCount(), 0u);
  }
}

// The DOS host's picker knows no Ins.
TEST_F(MarksTest, WithoutMarksInsDoesNothing) {
  PickerSettings.AllowMarks = 0;
  Press(kScanRight, 2);
  Press(kScanIns);
  machine.PressKey(KeyEscape);
  Choose("*.*");
  EXPECT_EQ(AttrOfEntry(3), bar);
  EXPECT_EQ(AttrOfEntry(4), file);
  EXPECT_EQ(TotalsRight(), "      Total bytes: 7");
  EXPECT_EQ(ChoiceMarkCount(), 0u);
  EXPECT_TRUE(machine.tones.empty());
}

// A mark is the file's, not the path's: it shows again after another directory, and through
// another way of writing the same directory.
TEST_F(MarksTest, MarksHoldAcrossDirectoriesInTheOrderMarked) {
  Press(kScanRight);
  machine.PressKey(KeyEnter);  // SUB
  Press(kScanRight);
  Press(kScanIns);             // INNER.TXT
  machine.PressKey(KeyEnter);  // the bar stayed on the last entry: a pick
  EXPECT_EQ(Choose("*.*"), "C:\\WORK\\SUB\\INNER.TXT");

  Press(kScanEnd);
  Press(kScanIns);  // README.TXT
  machine.PressKey(KeyEscape);
  Choose("c:\\work\\sub\\..\\*.*");
  EXPECT_EQ(AttrOfEntry(4), markedBar);
  EXPECT_EQ(TotalsRight(), "     Marked files: 2");
  EXPECT_EQ(ChoiceMarks(), (std::vector<std::string>{"C:\\WORK\\SUB\\INNER.TXT",
                                                     "c:\\work\\sub\\..\\README.TXT"}));

  machine.PressKey(KeyEscape);
  Choose("C:\\WORK\\SUB\\*.*");
  EXPECT_EQ(AttrOfEntry(2), marked);
}

}  // namespace
