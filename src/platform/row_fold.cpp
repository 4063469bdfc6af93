/*
 * Works out which rows of a 25-row screen a lower terminal leaves out. The constructor fixes the
 * ascending list of shown rows, and the row mappings and the copying view all read it.
 */
#include "platform/row_fold.h"

#include <algorithm>

namespace {

// From 0, in the order they go as the terminal gets lower.
constexpr int kFoldedRows[] = {23, 1};

}  // namespace

RowFold::RowFold(int screenRows, int terminalRows) : screenRows_(screenRows) {
  // A terminal of 24 rows gives 1 and folds row 23; one of 20 gives 5, cut to 2, and folds row 1
  // as well.
  const int folded =
      screenRows == kMinScreenRows
          ? std::clamp(kMinScreenRows - terminalRows, 0, static_cast<int>(std::size(kFoldedRows)))
          : 0;
  for (int row = 0; row < screenRows; ++row) {
    if (std::find(kFoldedRows, kFoldedRows + folded, row) == kFoldedRows + folded) {
      shown_.push_back(row);
    }
  }
}

int RowFold::ScreenRowOf(int terminalRow) const {
  if (terminalRow >= 0 && terminalRow < ViewRows()) return shown_[terminalRow];
  return terminalRow + screenRows_ - ViewRows();
}

int RowFold::TerminalRowOf(int screenRow) const {
  const auto at = std::lower_bound(shown_.begin(), shown_.end(), screenRow);
  return at != shown_.end() && *at == screenRow ? static_cast<int>(at - shown_.begin()) : -1;
}

std::span<const Cell> RowFold::View(std::span<const Cell> screen) {
  if (ViewRows() == screenRows_) return screen;
  // The returned span points into view_, so the next folded call overwrites it.
  view_.resize(shown_.size() * kScreenCols);
  for (std::size_t row = 0; row < shown_.size(); ++row) {
    std::copy_n(screen.begin() + static_cast<std::ptrdiff_t>(shown_[row]) * kScreenCols,
                kScreenCols, view_.begin() + static_cast<std::ptrdiff_t>(row) * kScreenCols);
  }
  return view_;
}
