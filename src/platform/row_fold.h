#pragma once

#include <span>
#include <vector>

#include "terminal/cells.h"

// A terminal of 24 rows shows the 25-row screen without its row 24, one of 23 rows without rows
// 24 and 2 too: rows the screen leaves to its background, so that the status row stays on the
// terminal's last row. Rows count from 0 here. A terminal lower still shows what fits of the
// 23-row view; a screen taller than 25 rows is never folded.
constexpr int kMinTerminalRows = 23;

class RowFold {
 public:
  RowFold(int screenRows, int terminalRows);

  // The rows the terminal shows, in their screen's order.
  int ViewRows() const { return static_cast<int>(shown_.size()); }
  // The screen's row on a terminal row; below the view the rows go on one for one.
  int ScreenRowOf(int terminalRow) const;
  // The terminal's row that shows a screen row; -1 for a folded one.
  int TerminalRowOf(int screenRow) const;
  // The cells of the terminal's rows, kScreenCols each: the screen itself when nothing is folded.
  std::span<const Cell> View(std::span<const Cell> screen);

 private:
  int screenRows_;
  std::vector<int> shown_;
  std::vector<Cell> view_;
};
