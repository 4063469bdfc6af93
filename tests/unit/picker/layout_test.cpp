#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/key_input.h"
#include "picker/picker_settings.h"
#include "picker/picker_state.h"
#include "picker/window_layout.h"
#include "picker_fixture.h"
#include "platform/screen_kit.h"

namespace {

using Layout = PickerFixture;

struct DefaultsCase {
  bool monochrome;
  std::uint8_t frameFore, frameBack, keyFore, listBack, fileFore, dirFore, barFore, barBack;
  std::uint8_t markFore, markBack, markBarFore;
};

// Not built on PickerFixture: the kind of display is an option given when the machine is made, so
// each case makes its own.
class DefaultsTest : public ::testing::TestWithParam<DefaultsCase> {};

TEST_P(DefaultsTest, FollowTheDisplay) {
  const DefaultsCase c = GetParam();
  TestMachineOptions options;
  options.monochrome = c.monochrome;
  TestMachine machine(options);
  StartTestPlatform(machine);
  InitKeyInput();
  PickerSettings.Columns = 2;
  HorizontalThreshold = 1;
  InitPicker();

  const PickerSettingsRecord& s = PickerSettings;
  EXPECT_EQ(s.WindowLeft, 0);
  EXPECT_EQ(s.WindowTop, 0);
  EXPECT_EQ(s.ListRows, 0);
  EXPECT_EQ(s.AttributeMask, 0x31);
  EXPECT_EQ(s.BoxStyle, 1);
  EXPECT_EQ(s.FrameFore, c.frameFore);
  EXPECT_EQ(s.FrameBack, c.frameBack);
  EXPECT_EQ(s.KeyFore, c.keyFore);
  EXPECT_EQ(s.ListBack, c.listBack);
  EXPECT_EQ(s.FileFore, c.fileFore);
  EXPECT_EQ(s.DirFore, c.dirFore);
  EXPECT_EQ(s.BarFore, c.barFore);
  EXPECT_EQ(s.BarBack, c.barBack);
  EXPECT_NE(s.DetailView, 0);
  EXPECT_EQ(s.Columns, 5);
  EXPECT_NE(s.ShowHelp, 0);
  EXPECT_NE(s.RestoreScreen, 0);
  EXPECT_NE(s.AllowToggle, 0);
  EXPECT_EQ(s.ReadOrder, 1);
  EXPECT_NE(s.AllowDriveMask, 0);
  EXPECT_EQ(s.ReturnDirs, 0);
  EXPECT_EQ(s.AllowMarks, 0);
  EXPECT_EQ(s.MarkFore, c.markFore);
  EXPECT_EQ(s.MarkBack, c.markBack);
  EXPECT_EQ(s.MarkBarFore, c.markBarFore);
  EXPECT_EQ(HorizontalThreshold, 3);
}

INSTANTIATE_TEST_SUITE_P(Displays, DefaultsTest,
                         ::testing::Values(DefaultsCase{false, 7, 1, 14, 0, 15, 14, 0, 3, 14, 1,
                                                        14},
                                           DefaultsCase{true, 15, 0, 15, 0, 15, 7, 0, 7, 9, 0, 8}));

TEST_F(Layout, KeyLabelsStartWithTheirTexts) {
  EXPECT_EQ(SpaceLabel, "Space");
  EXPECT_EQ(ParentLabel, "P");
  EXPECT_EQ(DriveLabel, "D");
  // A label holds five characters; a longer text is cut without an error, so Spacebar becomes
  // Space.
  KeyLabel longer = "Spacebar";
  EXPECT_EQ(longer, "Space");
}

// The settings come first, then the expected frame. The separator row equals the top row when
// there is no help area.
struct LayoutCase {
  std::string name;
  std::uint8_t windowLeft, windowTop, listRows, columns;
  bool detail, showHelp;
  int left, right, top, sepRow, bottom, rows;
};

// Right - left is 14 for each column plus 1, so 71 for five, and 54 in the detailed view. Centring
// halves the rest, (80 - 71) / 2 = 4, and a window too far right is moved to end at column 80.
// With help the separator is 4 rows below the top, and the bottom is the separator + rows + 1: 3 +
// 4 + 15 + 1 = 23. A bottom past row 25 moves the window up. A top of 19 gives up the help area,
// while 18 keeps it.
TEST_F(Layout, ComputeLayout) {
  const std::vector<LayoutCase> cases = {
      {"left 5, five columns", 5, 3, 15, 5, false, true, 5, 76, 3, 7, 23, 15},
      {"left 20 moved to fit", 20, 3, 15, 5, false, true, 9, 80, 3, 7, 23, 15},
      {"left 0 centres", 0, 3, 15, 5, false, true, 4, 75, 3, 7, 23, 15},
      {"left 81 centres", 81, 3, 15, 5, false, true, 4, 75, 3, 7, 23, 15},
      {"detailed view centred", 0, 0, 0, 5, true, true, 13, 67, 5, 9, 18, 8},
      {"one column centred", 0, 0, 0, 1, false, true, 32, 47, 5, 9, 18, 8},
      {"left 30 in the detailed view moved", 30, 0, 0, 5, true, true, 26, 80, 5, 9, 18, 8},
      {"rows 0 gives 8", 0, 3, 0, 5, false, true, 4, 75, 3, 7, 16, 8},
      {"rows 24 gives 8", 0, 3, 24, 5, false, true, 4, 75, 3, 7, 16, 8},
      {"rows 23 accepted, moved up", 0, 0, 23, 5, false, false, 4, 75, 1, 1, 25, 23},
      {"top 0 gives 5", 0, 0, 8, 5, false, true, 4, 75, 5, 9, 18, 8},
      {"top 24 gives 5", 0, 24, 8, 5, false, true, 4, 75, 5, 9, 18, 8},
      {"top 23 drops the help and moves up", 0, 23, 8, 5, false, true, 4, 75, 16, 16, 25, 8},
      {"top 19 drops the help", 0, 19, 8, 5, false, true, 4, 75, 16, 16, 25, 8},
      {"top 18 keeps the help, moved up", 0, 18, 8, 5, false, true, 4, 75, 12, 16, 25, 8},
      {"too tall keeps the help", 0, 10, 19, 5, false, true, 4, 75, 1, 5, 25, 19},
      {"no help area", 0, 3, 15, 5, false, false, 4, 75, 3, 3, 19, 15},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    PickerSettings.WindowLeft = c.windowLeft;
    PickerSettings.WindowTop = c.windowTop;
    PickerSettings.ListRows = c.listRows;
    PickerSettings.Columns = c.columns;
    PickerSettings.ShowHelp = c.showHelp;
    PickerState state;
    state.Detail = c.detail;
    state.Cols = c.detail ? 1 : c.columns;
    ComputeLayout(state);
    EXPECT_EQ(state.Left, c.left);
    EXPECT_EQ(state.Right, c.right);
    EXPECT_EQ(state.Top, c.top);
    EXPECT_EQ(state.SepRow, c.sepRow);
    EXPECT_EQ(state.Bottom, c.bottom);
    EXPECT_EQ(state.Rows, c.rows);
  }
}

// Window at column 5, row 3, 5 columns of 15 rows, help on: frame 5..76 x 3..23.
class Frame : public PickerFixture {
 protected:
  void SetUp() override {
    PickerFixture::SetUp();
    PickerSettings.WindowLeft = 5;
    PickerSettings.WindowTop = 3;
    PickerSettings.ListRows = 15;
    PickerSettings.DetailView = 0;
    // A background of x, which the frame and the list do not draw, so a cell still showing it was
    // not touched.
    FillRect(1, 1, 80, ScreenRows, 7, 0, 'x');
  }

  // Works out the position only. The listing's fields stay as a new state has them, and a test
  // that needs counts or a path sets them itself.
  PickerState Laid() {
    PickerState state;
    state.Detail = PickerSettings.DetailView;
    state.Cols = state.Detail ? 1 : PickerSettings.Columns;
    ComputeLayout(state);
    return state;
  }

  char Ch(int col, int row) { return machine.TextAt(col, row, 1)[0]; }
};

struct TeeCase {
  std::uint8_t style;
  char left, right;
  bool shadow;
};

// Styles 5 to 9 are styles 0 to 4 with a shadow. The separator must join the sides: a tee is
// double or single downwards as the side is, and double or single across as the line is. Hence
// style 3 pairs \xC7 with a single line and style 4 pairs \xC6 with a double one.
TEST_F(Frame, TeesAndShadowByStyle) {
  const std::vector<TeeCase> cases = {
      {0, ' ', ' ', false},       {1, '\xC3', '\xB4', false}, {2, '\xCC', '\xB9', false},
      {3, '\xC7', '\xB6', false}, {4, '\xC6', '\xB5', false}, {5, ' ', ' ', true},
      {6, '\xC3', '\xB4', true},  {7, '\xCC', '\xB9', true},  {8, '\xC7', '\xB6', true},
      {9, '\xC6', '\xB5', true},  {42, ' ', ' ', false},
  };
  const std::uint8_t frame = ComposeAttribute(7, 1);
  for (const TeeCase& c : cases) {
    SCOPED_TRACE("style " + std::to_string(c.style));
    FillRect(1, 1, 80, ScreenRows, 7, 0, 'x');
    PickerSettings.BoxStyle = c.style;
    const PickerState state = Laid();
    DrawFrame(state);
    EXPECT_EQ(Ch(5, 7), c.left);
    EXPECT_EQ(Ch(76, 7), c.right);
    EXPECT_EQ(machine.AttrAt(5, 7), frame);
    EXPECT_EQ(machine.AttrAt(76, 7), frame);
    const char rule =
        (c.style == 2 || c.style == 4 || c.style == 7 || c.style == 9) ? '\xCD' : '\xC4';
    EXPECT_EQ(machine.TextAt(6, 7, 70), std::string(70, rule));
    // A number outside 0 to 9 is taken as the character to draw the frame with, and 42 is the code
    // of the asterisk.
    if (c.style == 42) {
      EXPECT_EQ(Ch(5, 3), '*');
    }

    // The shadow lies one column right of the frame, at 77, and one row below it, at 24. It starts
    // one row down and one column in, so (77, 3) and (5, 24) keep the background.
    const std::string shadowRow = machine.TextAt(6, 24, 71);
    if (c.shadow) {
      for (int row = 4; row <= 24; ++row) {
        EXPECT_EQ(Ch(77, row), '\xDB') << "row " << row;
        EXPECT_EQ(machine.AttrAt(77, row), ShadowAttr) << "row " << row;
      }
      EXPECT_EQ(Ch(77, 3), 'x');
      EXPECT_EQ(shadowRow, std::string(71, '\xDB'));
      EXPECT_EQ(Ch(5, 24), 'x');
    } else {
      EXPECT_EQ(Ch(77, 4), 'x');
      EXPECT_EQ(shadowRow, std::string(71, 'x'));
    }
  }
}

// Inside the frame, rows 4 to 6 are the help area, row 7 the separator and rows 8 to 22 the list.
// Column 4 is just outside the left side.
TEST_F(Frame, ClearsHelpAreaInFrameColoursAndListInListColours) {
  const PickerState state = Laid();
  DrawFrame(state);
  EXPECT_EQ(machine.TextAt(6, 4, 70), std::string(70, ' '));
  EXPECT_EQ(machine.AttrAt(6, 4), ComposeAttribute(7, 1));
  EXPECT_EQ(machine.TextAt(6, 8, 70), std::string(70, ' '));
  EXPECT_EQ(machine.AttrAt(6, 22), ComposeAttribute(15, 0));
  EXPECT_EQ(Ch(4, 10), 'x');
}

// A shadow needs both a free column and a free row. With the right side at 80 the row below is
// left out too, although row 24 is free; with the bottom at 25 the column at 77 is left out.
TEST_F(Frame, NoShadowAtTheScreenEdges) {
  PickerSettings.BoxStyle = 6;
  PickerSettings.WindowLeft = 20;  // moved to 9..80
  PickerState state = Laid();
  DrawFrame(state);
  EXPECT_EQ(machine.TextAt(10, 24, 71), std::string(71, 'x'));

  FillRect(1, 1, 80, ScreenRows, 7, 0, 'x');
  PickerSettings.WindowLeft = 5;
  // 5 + 4 + 15 + 1 = 25, so the window fits exactly and is not moved up.
  PickerSettings.WindowTop = 5;  // moved down to the last row
  state = Laid();
  ASSERT_EQ(state.Bottom, 25);
  DrawFrame(state);
  EXPECT_EQ(Ch(77, 10), 'x');
}

// The list starts right below the top line, so row 4 has list colours and row 7 shows the plain
// side where a tee would be.
TEST_F(Frame, NoHelpAreaMeansNoSeparator) {
  PickerSettings.ShowHelp = 0;
  const PickerState state = Laid();
  DrawFrame(state);
  EXPECT_EQ(Ch(5, 7), '\xB3');
  EXPECT_EQ(machine.AttrAt(6, 4), ComposeAttribute(15, 0));
}

TEST_F(Frame, HelpLineAndTotals) {
  PickerState state = Laid();
  state.Dir = "C:\\WORK\\";
  state.FileMask = "*.TXT";
  state.Count = 12;
  state.DirCount = 3;
  state.TotalBytes = 123456;
  DrawFrame(state);
  DrawHelp(state);
  const std::uint8_t text = ComposeAttribute(7, 1);
  const std::uint8_t key = ComposeAttribute(14, 1);
  // Columns are counted from the sides, as the left groups hang on the left edge and Drive:\Mask
  // and the total on the right one.
  const int l = 5, r = 76;

  EXPECT_EQ(machine.TextAt(l + 2, 4, 2), "\x11\xD9");
  EXPECT_EQ(machine.AttrAt(l + 2, 4), key);
  EXPECT_EQ(machine.TextAt(l + 5, 4, 6), "Select");
  EXPECT_EQ(machine.AttrAt(l + 5, 4), text);
  EXPECT_EQ(machine.TextAt(l + 14, 4, 5), "Space");
  EXPECT_EQ(machine.AttrAt(l + 14, 4), key);
  EXPECT_EQ(machine.TextAt(l + 20, 4, 6), "Toggle");
  EXPECT_EQ(machine.AttrAt(l + 20, 4), text);
  EXPECT_EQ(machine.TextAt(l + 29, 4, 10), "Parent Dir");
  EXPECT_EQ(machine.AttrAt(l + 29, 4), key);
  EXPECT_EQ(machine.AttrAt(l + 30, 4), text);
  EXPECT_EQ(machine.TextAt(r - 12, 4, 11), "Drive:\\Mask");
  EXPECT_EQ(machine.AttrAt(r - 12, 4), key);
  EXPECT_EQ(machine.AttrAt(r - 11, 4), text);

  EXPECT_EQ(machine.TextAt(l + 2, 5, 13), "C:\\WORK\\*.TXT");
  EXPECT_EQ(machine.AttrAt(l + 2, 5), text);

  // Directories are in Count but are not files: 12 - 3 = 9. The blank after the number shows that
  // no further digit follows.
  EXPECT_EQ(machine.TextAt(l + 2, 6, 18), "Matching files: 9 ");
  const std::string total = "Total bytes: 123456";
  // The text ends two columns before the right side, under the end of Drive:\Mask: 19 characters
  // from column 56 to 74, then a blank at 75.
  EXPECT_EQ(machine.TextAt(r - 1 - static_cast<int>(total.size()), 6, total.size() + 1),
            total + " ");
}

// Parent Dir moves up from left + 14 + 15 to left + 14, the place Toggle had. The 47 columns from
// its end to the right side must be blank, with nothing left of the drive key.
TEST_F(Frame, HelpLineWithoutToggleOrDriveMask) {
  PickerSettings.AllowToggle = 0;
  PickerSettings.AllowDriveMask = 0;
  PickerState state = Laid();
  DrawFrame(state);
  DrawHelp(state);
  EXPECT_EQ(machine.TextAt(5 + 14, 4, 10), "Parent Dir");
  EXPECT_EQ(machine.TextAt(5 + 24, 4, 47), std::string(47, ' '));
}

// Two columns are too narrow for the whole help. Parent Dir and the total are left out and the
// count gets a shorter label, 7 - 2 = 5 files.
TEST_F(Frame, NarrowShortView) {
  PickerSettings.Columns = 2;
  PickerSettings.WindowLeft = 0;
  PickerState state = Laid();
  state.Count = 7;
  state.DirCount = 2;
  state.TotalBytes = 999;
  DrawFrame(state);
  DrawHelp(state);
  const int l = state.Left;
  EXPECT_EQ(machine.TextAt(l + 2, 4, 2), "\x11\xD9");
  EXPECT_EQ(machine.TextAt(l + 5, 4, 6), "Select");
  EXPECT_EQ(machine.TextAt(l + 2, 6, 8), "Files: 5");
  EXPECT_EQ(machine.RowText(6).find("Total"), std::string::npos);
  EXPECT_EQ(machine.RowText(4).find("Parent"), std::string::npos);
}

// A list that is not what the directory holds says why on the frame's bottom line, in the key
// colour, cut to the window; a whole list leaves the line alone.
TEST_F(Frame, ListingNoteOnTheBottomLine) {
  struct Case {
    const char* name;
    std::uint8_t columns;
    std::uint16_t readError;
    std::uint32_t held;
    std::string note;  // from column left + 2; empty: the frame's line
  };
  // Count is 12 in each case, so 2000 entries held means a short list. When reading failed as
  // well, the read error is the one shown.
  const std::vector<Case> cases = {
      {"whole", 5, 0, 0, ""},
      {"unreadable", 5, kDosAccessDenied, 0, " Cannot read this directory: permission denied "},
      {"unreadable and short", 5, kDosReadFault, 900, " Cannot read this directory: read error "},
      {"short", 5, 0, 2000, " Too little memory: 12 of 2000 entries listed "},
      {"narrow", 1, 0, 2000, " Too little "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PickerSettings.Columns = c.columns;
    PickerState state = Laid();
    state.Count = 12;
    state.ReadError = c.readError;
    state.Held = c.held;
    DrawFrame(state);
    DrawHelp(state);
    // The note may run from left + 2 to right - 2. With one column, right - left is 15, which
    // leaves 12 characters, just enough for the blank, Too little and a blank.
    const int width = state.Right - state.Left - 3;
    const std::string line = machine.TextAt(state.Left + 2, state.Bottom, width);
    if (c.note.empty()) {
      EXPECT_EQ(line, std::string(width, '\xC4'));
      continue;
    }
    EXPECT_EQ(line.substr(0, c.note.size()), c.note);
    // The rest of the bottom line must still be the frame's, so a note may not clear what it does
    // not cover.
    EXPECT_EQ(line.substr(c.note.size()), std::string(width - c.note.size(), '\xC4'));
    EXPECT_EQ(machine.AttrAt(state.Left + 3, state.Bottom), ComposeAttribute(14, 1));
  }
}

struct TitleCase {
  std::string name;
  bool help;
  int extra;  // characters beyond W - 2
};

// A title of up to W - 2 characters is shown whole, where W is right - left. A longer one loses
// its beginning, not its end, so the mask stays readable, and \x11 marks the cut.
TEST_F(Frame, PathTitleCutWithSign) {
  const std::vector<TitleCase> cases = {
      {"help, fits", true, 0},
      {"help, one too long", true, 1},
      {"no help, fits", false, 0},
      {"no help, one too long", false, 1},
      {"no help, far too long", false, 30},
  };
  for (const TitleCase& c : cases) {
    SCOPED_TRACE(c.name);
    FillRect(1, 1, 80, ScreenRows, 7, 0, 'x');
    PickerSettings.ShowHelp = c.help;
    PickerSettings.Columns = 3;  // W = 43
    PickerState state = Laid();
    const int w = state.Right - state.Left;
    std::string path = "C:\\";
    // Neighbouring letters differ, so a cut that is one character off shows up in the comparison.
    // The 3 taken off the length leaves room for the mask.
    for (int i = 0; static_cast<int>(path.size()) < w - 2 + c.extra - 3; ++i) {
      path += static_cast<char>('A' + i % 26);
    }
    state.Dir = path;
    state.FileMask = "*.*";
    ASSERT_EQ(static_cast<int>(state.Dir.size() + 3), w - 2 + c.extra);
    DrawFrame(state);
    DrawPathTitle(state);
    // With help the title stands in the second row of the help area, without it on the top line of
    // the frame.
    const int row = c.help ? state.Top + 2 : state.Top;
    const std::string full = path + "*.*";
    if (c.extra == 0) {
      EXPECT_EQ(machine.TextAt(state.Left + 2, row, full.size()), full);
    } else {
      // With W = 43 the help area shows the sign and the last 39 characters, one column short of
      // the full room, and the frame line shows the sign and the last 40.
      const int keep = c.help ? w - 4 : w - 3;
      const std::string shown = "\x11" + full.substr(full.size() - keep);
      EXPECT_EQ(machine.TextAt(state.Left + 2, row, shown.size()), shown);
      // The character after the title is the frame or the help area, untouched.
      EXPECT_NE(machine.TextAt(state.Left + 2 + shown.size(), row, 1), "*");
    }
  }
}

}  // namespace
