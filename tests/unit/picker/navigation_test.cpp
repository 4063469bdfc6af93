/*
 * Checks how one key moves the bar and the visible page of a file list, in several columns and in
 * the one-column detailed view. A case sets up a page and a current entry, sends its key through
 * Navigate and compares the first, last and current entry that result. The screen is then read
 * back, so the drawing is held to the same answer as the state. Entries count from 1 and run along
 * the rows: with 5 columns, 1 to 5 fill the top row and entry 6 stands below entry 1.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/key_codes.h"
#include "picker/entry_line.h"
#include "picker/listing.h"
#include "picker/window_layout.h"
#include "picker_fixture.h"

namespace {

// {12, 5, 2, 1, 10, KeyRight, 6, 12, 11} starts on a page of 1 to 10 with the bar on 10; stepping
// to 11 moves the page down by one row, to 6 to 12.
struct NavCase {
  int count;
  int cols, rows;  // cols 1 is the detailed view
  int first, current;
  KeyCode key;
  int wantFirst, wantLast, wantCurrent;
};

class Navigation : public PickerFixture {
 protected:
  // The case's page is laid over an already opened state. SetPageLast works from PageFirst and so
  // has to follow it, and RedrawPage comes last to show the final page and bar.
  void Start(PickerState& state, const NavCase& c) {
    PickerSettings.WindowTop = 3;
    PickerSettings.ListRows = static_cast<std::uint8_t>(c.rows);
    PickerSettings.Columns = static_cast<std::uint8_t>(c.cols);
    state.Detail = c.cols == 1;
    state.Cols = static_cast<std::uint8_t>(c.cols);
    ComputeLayout(state);
    SyntheticList(state, c.count);
    DrawFrame(state);
    state.PageFirst = static_cast<std::int16_t>(c.first);
    SetPageLast(state);
    state.Current = static_cast<std::int16_t>(c.current);
    RedrawPage(state);
  }

  // The bar stands on Current, and every other entry of the page shows in its own colours.
  void ExpectPageShown(PickerState& state) {
    const std::uint8_t bar = ComposeAttribute(PickerSettings.BarFore, PickerSettings.BarBack);
    // SyntheticList gives its entries just the archive attribute, so the plain file colour fits
    // the whole page off the bar.
    const std::uint8_t file = ComposeAttribute(PickerSettings.FileFore, PickerSettings.ListBack);
    for (int n = state.PageFirst; n <= state.PageLast; ++n) {
      const auto i = static_cast<std::int16_t>(n);
      // An entry is drawn with a blank on both sides. ColumnOf points at the left one, and the
      // colour is checked on that cell.
      const std::string text = " " + EntryLine(state, *EntryAt(state, i)) + " ";
      EXPECT_EQ(machine.TextAt(ColumnOf(state, i), RowOf(state, i), text.size()), text)
          << "entry " << n;
      EXPECT_EQ(machine.AttrAt(ColumnOf(state, i), RowOf(state, i)),
                n == state.Current ? bar : file)
          << "entry " << n;
    }
  }
};

std::string Describe(const NavCase& c) {
  return std::to_string(c.count) + " entries in " + std::to_string(c.cols) + "x" +
         std::to_string(c.rows) + ", page from " + std::to_string(c.first) + ", bar on " +
         std::to_string(c.current) + ", key " + std::to_string(c.key);
}

// Arrow keys may scroll the page, but the bar stays put when its target does not exist: Down from
// 8 would need entry 13 of 12. MouseLeft and MouseRight stay within a row, so 5 and 6 do not lead
// to one another. Page keys move the bar by a full page and clamp it: with 123 entries in 5x15,
// PgDn from 60 aims at 135 and lands on 123.
TEST_F(Navigation, Commands) {
  // In columns, Home and End go to the ends of the bar's row; in the detailed view they go to the
  // ends of the list.
  const std::vector<NavCase> cases = {
      // 12 entries in 5 columns of 2 rows.
      {12, 5, 2, 1, 10, KeyRight, 6, 12, 11},
      {12, 5, 2, 1, 1, KeyDown, 1, 10, 6},
      {12, 5, 2, 1, 1, MouseDown, 1, 10, 6},
      {12, 5, 2, 1, 6, KeyDown, 6, 12, 11},
      {12, 5, 2, 6, 8, KeyDown, 6, 12, 8},
      {12, 5, 2, 6, 11, KeyUp, 6, 12, 6},
      {12, 5, 2, 6, 7, MouseUp, 1, 10, 2},
      {12, 5, 2, 1, 3, KeyUp, 1, 10, 3},
      {12, 5, 2, 6, 6, KeyLeft, 1, 10, 5},
      {12, 5, 2, 1, 1, KeyLeft, 1, 10, 1},
      {12, 5, 2, 6, 12, KeyRight, 6, 12, 12},
      {12, 5, 2, 6, 11, MouseRight, 6, 12, 12},
      {12, 5, 2, 6, 12, MouseRight, 6, 12, 12},
      {12, 5, 2, 1, 5, MouseRight, 1, 10, 5},
      {12, 5, 2, 1, 3, MouseLeft, 1, 10, 2},
      {12, 5, 2, 1, 6, MouseLeft, 1, 10, 6},
      {12, 5, 2, 1, 3, KeyHome, 1, 10, 1},
      {12, 5, 2, 1, 3, KeyEnd, 1, 10, 5},
      {12, 5, 2, 6, 11, KeyEnd, 6, 12, 12},
      {12, 5, 2, 1, 1, KeyCtrlEnd, 6, 12, 12},
      {12, 5, 2, 1, 4, KeyCtrlEnd, 6, 12, 12},
      {12, 5, 2, 6, 12, KeyCtrlHome, 1, 10, 1},
      {12, 5, 2, 1, 4, KeyCtrlHome, 1, 10, 1},
      {12, 5, 2, 1, 10, KeyPgDn, 6, 12, 12},
      {12, 5, 2, 6, 8, KeyPgDn, 6, 12, 12},
      {12, 5, 2, 6, 12, KeyPgDn, 6, 12, 12},
      {12, 5, 2, 1, 3, KeyPgUp, 1, 10, 1},
      {12, 5, 2, 6, 12, KeyPgUp, 1, 10, 2},
      // 150 entries in 5 columns of 15 rows: the last page is 76 to 150.
      {150, 5, 15, 1, 1, KeyCtrlEnd, 76, 150, 150},
      {150, 5, 15, 1, 1, KeyPgDn, 76, 150, 76},
      {150, 5, 15, 76, 150, KeyPgUp, 1, 75, 75},
      {150, 5, 15, 76, 80, KeyPgUp, 1, 75, 5},
      // 123 entries: the last page is 51 to 123.
      {123, 5, 15, 1, 1, KeyPgDn, 51, 123, 76},
      {123, 5, 15, 1, 60, KeyPgDn, 51, 123, 123},
      {123, 5, 15, 1, 1, KeyCtrlEnd, 51, 123, 123},
      {123, 5, 15, 51, 122, KeyEnd, 51, 123, 123},
      {123, 5, 15, 51, 118, KeyDown, 51, 123, 123},
      {123, 5, 15, 51, 119, KeyDown, 51, 123, 119},
      {123, 5, 15, 51, 121, MouseLeft, 51, 123, 121},
      // The detailed view: one column of 8 rows.
      {20, 1, 8, 1, 1, KeyEnd, 13, 20, 20},
      {20, 1, 8, 1, 5, KeyEnd, 13, 20, 20},
      {20, 1, 8, 13, 15, KeyEnd, 13, 20, 20},
      {20, 1, 8, 13, 20, KeyHome, 1, 8, 1},
      {20, 1, 8, 1, 5, KeyHome, 1, 8, 1},
      {20, 1, 8, 1, 8, KeyDown, 2, 9, 9},
      {20, 1, 8, 1, 8, KeyRight, 2, 9, 9},
      {20, 1, 8, 2, 2, KeyLeft, 1, 8, 1},
      {20, 1, 8, 1, 3, MouseRight, 1, 8, 3},
      {20, 1, 8, 1, 3, MouseLeft, 1, 8, 3},
      {20, 1, 8, 13, 20, KeyPgUp, 5, 12, 12},
      {20, 1, 8, 1, 1, KeyPgDn, 9, 16, 9},
      {20, 1, 8, 9, 12, KeyPgDn, 13, 20, 20},
  };
  for (const NavCase& c : cases) {
    SCOPED_TRACE(Describe(c));
    PickerState state;
    Start(state, c);
    // The result tells that the key was a navigation key, not that something moved: KeyLeft on
    // entry 1 changes nothing and still gives true.
    EXPECT_TRUE(Navigate(state, c.key));
    EXPECT_EQ(state.PageFirst, c.wantFirst);
    EXPECT_EQ(state.PageLast, c.wantLast);
    EXPECT_EQ(state.Current, c.wantCurrent);
    ExpectPageShown(state);
    // Released last, because the page check still reads the entries from the heap.
    ReleaseHeap(state.ListMark);
  }
}

TEST_F(Navigation, EveryKeyLeavesASingleEntryAlone) {
  const std::vector<KeyCode> keys = {KeyDown,     MouseDown,  KeyUp,     MouseUp, KeyRight,
                                     KeyLeft,     MouseRight, MouseLeft, KeyHome, KeyEnd,
                                     KeyCtrlHome, KeyCtrlEnd, KeyPgUp,   KeyPgDn};
  for (const int cols : {5, 1}) {
    for (const KeyCode key : keys) {
      const NavCase c{1, cols, 15, 1, 1, key, 1, 1, 1};
      SCOPED_TRACE(Describe(c));
      PickerState state;
      Start(state, c);
      EXPECT_TRUE(Navigate(state, key));
      EXPECT_EQ(state.PageFirst, 1);
      EXPECT_EQ(state.PageLast, 1);
      EXPECT_EQ(state.Current, 1);
      ReleaseHeap(state.ListMark);
    }
  }
}

TEST_F(Navigation, OtherKeysAreNotNavigation) {
  PickerState state;
  // The last four values are fillers: Start reads neither the key nor the wanted results.
  Start(state, {12, 5, 2, 1, 1, 0, 0, 0, 0});
  for (const KeyCode key : {KeyEnter, KeyEscape, KeySpace, KeyCode('P'), MouseLeftButton}) {
    EXPECT_FALSE(Navigate(state, key)) << "key " << int(key);
  }
}

TEST_F(Navigation, ScrollingToAShortLastRowClearsItsRemains) {
  PickerState state;
  Start(state, {12, 5, 2, 1, 10, 0, 0, 0, 0});
  const int bottom = state.Bottom - 1;
  // The third cell of the bottom row holds entry 8 at first. Without text there to begin with, the
  // blank check below would prove nothing.
  ASSERT_NE(machine.TextAt(state.Left + 29, bottom, 14), std::string(14, ' '));
  Navigate(state, KeyRight);
  EXPECT_EQ(machine.TextAt(state.Left + 1, bottom, 28),
            " F11" + std::string(11, ' ') + "F12" + std::string(10, ' '));
  // Entries 11 and 12 take two cells of 14 columns; the other three, 3 * 14 = 42 columns, must be
  // blank.
  EXPECT_EQ(machine.TextAt(state.Left + 29, bottom, 42), std::string(42, ' '));
}

TEST_F(Navigation, PlacementOnThePage) {
  PickerState state;
  Start(state, {150, 5, 15, 76, 150, 0, 0, 0, 0});
  EXPECT_EQ(ColumnOf(state, 76), state.Left + 1);
  EXPECT_EQ(RowOf(state, 76), state.SepRow + 1);
  // Entry 150 is 74 places after 76: 74 / 5 gives row 14, and the remainder 4 gives the last
  // column.
  EXPECT_EQ(ColumnOf(state, 150), state.Left + 1 + 4 * 14);
  EXPECT_EQ(RowOf(state, 150), state.Bottom - 1);
  EXPECT_EQ(PageEndingAt(state, 150), 76);
  // 123 lies in the row 121 to 125; the page that has this row at its bottom starts 14 rows
  // higher, at 51.
  EXPECT_EQ(PageEndingAt(state, 123), 51);
}

struct ViewCase {
  int count, cols, rows, current;
  int wantFirst, wantLast;
};

// A page starts at a whole number of pages unless that goes past the last page: 80 of 123 would
// give a start of 76, so it falls back to 51, while 75 keeps the page 1 to 75.
TEST_F(Navigation, PageForCurrent) {
  const std::vector<ViewCase> cases = {
      {150, 5, 15, 1, 1, 75},    {150, 5, 15, 75, 1, 75}, {150, 5, 15, 76, 76, 150},
      {123, 5, 15, 80, 51, 123}, {123, 5, 15, 75, 1, 75}, {20, 1, 8, 17, 13, 20},
      {20, 1, 8, 9, 9, 16},      {5, 5, 15, 5, 1, 5},
  };
  for (const ViewCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " entries in " + std::to_string(c.cols) + "x" +
                 std::to_string(c.rows) + ", bar on " + std::to_string(c.current));
    PickerState state;
    Start(state, {c.count, c.cols, c.rows, 1, 1, 0, 0, 0, 0});
    state.Current = static_cast<std::int16_t>(c.current);
    PageForCurrent(state);
    EXPECT_EQ(state.PageFirst, c.wantFirst);
    EXPECT_EQ(state.PageLast, c.wantLast);
    ReleaseHeap(state.ListMark);
  }
}

}  // namespace
