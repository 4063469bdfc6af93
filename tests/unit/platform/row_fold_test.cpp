/*
 * Checks how a screen with more rows than the terminal is fitted by leaving out whole rows. A
 * RowFold maps rows both ways, counted from 0, and gives a view of the cells with the folded rows
 * taken out; the helpers turn rows into numbers from 1 to compare with the tables.
 */
#include "platform/row_fold.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The screen's rows, from 1, that a terminal shows top to bottom.
std::vector<int> Shown(int screenRows, int terminalRows) {
  const RowFold fold(screenRows, terminalRows);
  std::vector<int> rows;
  for (int row = 0; row < fold.ViewRows(); ++row) rows.push_back(fold.ScreenRowOf(row) + 1);
  return rows;
}

std::vector<int> Without(int screenRows, std::vector<int> folded) {
  std::vector<int> rows;
  for (int row = 1; row <= screenRows; ++row) {
    if (std::find(folded.begin(), folded.end(), row) == folded.end()) rows.push_back(row);
  }
  return rows;
}

TEST(RowFoldTest, LowerTerminalsFoldRowsOfBackgroundAway) {
  struct Case {
    int screenRows;
    int terminalRows;
    std::vector<int> folded;
  };
  // At most two rows go, 24 first and then 2, so a terminal of 20 rows still gets a view of 23. A
  // screen of 30 rows folds none.
  const std::vector<Case> cases = {
      {25, 30, {}},      {25, 25, {}}, {25, 24, {24}}, {25, 23, {24, 2}},
      {25, 20, {24, 2}}, {30, 24, {}}, {50, 50, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.screenRows << " rows on " << c.terminalRows);
    EXPECT_EQ(Shown(c.screenRows, c.terminalRows), Without(c.screenRows, c.folded));
    const RowFold fold(c.screenRows, c.terminalRows);
    for (int row = 1; row <= c.screenRows; ++row) {
      const bool gone = std::find(c.folded.begin(), c.folded.end(), row) != c.folded.end();
      const int shownOn = fold.TerminalRowOf(row - 1);
      if (gone) {
        EXPECT_EQ(shownOn, -1) << "row " << row;
      } else {
        EXPECT_EQ(fold.ScreenRowOf(shownOn), row - 1) << "row " << row;
      }
    }
  }
}

TEST(RowFoldTest, TheViewHoldsTheShownRowsCells) {
  std::vector<Cell> screen(25 * kScreenCols);
  for (int row = 0; row < 25; ++row) {
    for (int col = 0; col < kScreenCols; ++col) {
      screen[row * kScreenCols + col] = {static_cast<std::uint8_t>('A' + row),
                                         static_cast<std::uint8_t>(col)};
    }
  }
  RowFold whole(25, 25);
  // With nothing folded the view is the caller's own memory, not a copy.
  EXPECT_EQ(whole.View(screen).data(), screen.data());

  RowFold fold(25, 23);
  const auto view = fold.View(screen);
  ASSERT_EQ(view.size(), 23u * kScreenCols);
  for (int row = 0; row < 23; ++row) {
    const char expected = static_cast<char>('A' + fold.ScreenRowOf(row));
    EXPECT_EQ(view[row * kScreenCols].ch, expected) << "terminal row " << row + 1;
    EXPECT_EQ(view[row * kScreenCols + 79].attr, 79);
  }
  // Row 2 is folded, so the second terminal row shows row 3, and the last shows row 25, 'A' + 24.
  EXPECT_EQ(view[1 * kScreenCols].ch, 'C');
  EXPECT_EQ(view[22 * kScreenCols].ch, 'Y');
}

// Mouse reports on a terminal taller than the screen keep their rows.
TEST(RowFoldTest, RowsBelowTheViewGoOnOneForOne) {
  EXPECT_EQ(RowFold(25, 30).ScreenRowOf(27), 27);
  // The last terminal row, 23 from 0, shows row 25 because row 24 is folded.
  EXPECT_EQ(RowFold(25, 24).ScreenRowOf(23), 24);
}

}  // namespace
