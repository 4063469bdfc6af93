#include "terminal/renderer.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "strings/cp437.h"

namespace {

constexpr Cell kBlankCell{' ', 0x07};
const std::array<Cell, kScreenCols> kBlankRow = [] {
  std::array<Cell, kScreenCols> row;
  row.fill(kBlankCell);
  return row;
}();

// Curses scrolls blocks of a few rows too; below that the region's setting costs more than the
// cells it saves.
constexpr int kMinScrollRows = 3;
constexpr int kMaxScrollShift = 3;

// The PC's colour order (black, blue, green, cyan, red, magenta, brown, grey) in ANSI's.
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

bool SameCell(Cell a, Cell b) {
  return a.ch == b.ch && a.attr == b.attr;
}

void AppendCsi(std::string& out, int n, char final) {
  out += "\x1b[";
  if (n != 1) out += std::to_string(n);
  out += final;
}

// A shape of at most two scan lines is an underline, anything taller a block (both blinking,
// as the PC's cursor blinks).
int ShapeOf(const CursorState& cursor) {
  const int start = cursor.start & 0x1F;
  const int end = cursor.end & 0x1F;
  return end >= start && end - start < 2 ? 3 : 1;
}

std::string StyleCodes(const Renderer::Style& from, const Renderer::Style& to) {
  std::string codes;
  auto add = [&codes](int code) {
    if (!codes.empty()) codes += ';';
    codes += std::to_string(code);
  };
  if (from.fg != to.fg) add(to.fg < 0 ? 39 : to.fg);
  if (from.bg != to.bg) add(to.bg < 0 ? 49 : to.bg);
  if (from.bold != to.bold) add(to.bold ? 1 : 22);
  if (from.underline != to.underline) add(to.underline ? 4 : 24);
  if (from.reverse != to.reverse) add(to.reverse ? 7 : 27);
  if (from.blink != to.blink) add(to.blink ? 5 : 25);
  return codes;
}

const Cell* RowOf(const std::vector<Cell>& cells, int row) {
  return cells.data() + static_cast<std::size_t>(row) * kScreenCols;
}

bool SameRow(const Cell* a, const Cell* b, int cols) {
  return std::memcmp(a, b, static_cast<std::size_t>(cols) * sizeof(Cell)) == 0;
}

int Differing(const Cell* a, const Cell* b, int cols) {
  if (SameRow(a, b, cols)) return 0;
  int count = 0;
  for (int col = 0; col < cols; ++col) count += SameCell(a[col], b[col]) ? 0 : 1;
  return count;
}

// The region's setting homes the cursor, so the cursor is placed on the line that scrolls. Index
// at the region's bottom line and reverse index at its top line are in every VT100, where the
// Linux console lacks SU and SD.
std::string ScrollSequence(int top, int bottom, int shift) {
  std::string out = "\x1b[" + std::to_string(top + 1) + ';' + std::to_string(bottom + 1) + 'r';
  const int edge = shift > 0 ? bottom : top;
  out += "\x1b[";
  if (edge > 0) out += std::to_string(edge + 1);
  out += 'H';
  for (int i = 0; i < std::abs(shift); ++i) {
    out += '\x1b';
    out += shift > 0 ? 'D' : 'M';
  }
  out += "\x1b[r";
  return out;
}

}  // namespace

Renderer::Renderer(bool utf8, bool monochrome)
    : utf8_(utf8), mono_(monochrome), shown_(kMaxScreenRows * kScreenCols, kBlankCell) {}

void Renderer::SetTerminalSize(int rows, int cols) {
  lastCells_.clear();
  // A terminal may cut, move or keep its lines on a resize.
  known_ = false;
  termRows_ = std::max(rows, 0);
  termCols_ = std::max(cols, 0);
  row_.reset();
  col_.reset();
}

void Renderer::Invalidate() {
  lastCells_.clear();
  repaint_ = true;
}

void Renderer::ContentsUnknown(std::uint32_t wholeScreenWrites) {
  lastCells_.clear();
  unknownSince_ = wholeScreenWrites;
  known_ = false;
  row_.reset();
  col_.reset();
  pen_.reset();
  cursorVisible_.reset();
  cursorShape_.reset();
}

void Renderer::Cleared() {
  lastCells_.clear();
  std::fill(shown_.begin(), shown_.end(), kBlankCell);
  row_ = 0;
  col_ = 0;
  pen_ = Style{};
  unknownSince_.reset();
  known_ = true;
  repaint_ = false;
}

void Renderer::CursorReset(const CursorState& cursor) {
  lastCells_.clear();
  cursorVisible_ = true;
  cursorShape_ = ShapeOf(cursor);
}

void Renderer::CursorLost() {
  lastCells_.clear();
  known_ = false;
  row_.reset();
  col_.reset();
}

// Cells that look the same are kept in one form, so that they compare equal.
Cell Renderer::Shown(Cell cell) const {
  if (mono_ && (cell.attr & 0x77) == 0) return kBlankCell;  // invisible on the monochrome adapter
  if (cell.ch == 0) cell.ch = ' ';
  return cell;
}

Renderer::Style Renderer::StyleOf(std::uint8_t attr) const {
  Style style;
  style.blink = (attr & 0x80) != 0;
  if (mono_) {
    style.reverse = (attr & 0x77) == 0x70;
    style.underline = !style.reverse && (attr & 0x07) == 0x01;
    style.bold = (attr & 0x08) != 0;
  } else if ((attr & 0x7F) != 0x07) {
    style.fg = ((attr & 0x08) ? 90 : 30) + kAnsiColour[attr & 0x07];
    style.bg = 40 + kAnsiColour[(attr >> 4) & 0x07];
  }
  return style;
}

void Renderer::SetStyle(const Style& style, std::string& out) {
  if (pen_ && *pen_ == style) return;
  std::string full = "\x1b[0";
  const std::string codes = StyleCodes(Style{}, style);
  if (!codes.empty()) full += ';' + codes;
  full += 'm';
  if (pen_) {
    const std::string change = "\x1b[" + StyleCodes(*pen_, style) + 'm';
    if (change.size() < full.size()) full = change;
  }
  out += full;
  pen_ = style;
}

void Renderer::PutGlyph(std::uint8_t ch, std::string& out) {
  if (!utf8_) {
    out += Cp437Fallback(ch);
  } else if (ch == 0) {
    out += ' ';
  } else {
    AppendUtf8(out, kCp437Glyphs[ch]);
  }
}

void Renderer::MoveTo(int row, int col, std::string& out) {
  if (row < 0 || row >= termRows_ || col < 0 || col >= termCols_) return;
  lastCells_.clear();
  Move(row, col, out);
}

void Renderer::Move(int row, int col, std::string& out) {
  if (row_ && col_ && *row_ == row && *col_ == col) return;
  std::string best = "\x1b[";
  if (row > 0 || col > 0) best += std::to_string(row + 1);
  if (col > 0) best += ';' + std::to_string(col + 1);
  best += 'H';
  if (row_) {
    std::string vertical;
    const int down = row - *row_;
    if (down == 1) {
      vertical = "\n";
    } else if (down > 1) {
      AppendCsi(vertical, down, 'B');
    } else if (down < 0) {
      AppendCsi(vertical, -down, 'A');
    }
    std::string horizontal = "\r";
    if (col > 0) AppendCsi(horizontal, col, 'C');
    if (col_) {
      std::string relative;
      const int right = col - *col_;
      if (right > 0) {
        AppendCsi(relative, right, 'C');
      } else if (right == -1) {
        relative = "\b";
      } else if (right < 0) {
        AppendCsi(relative, -right, 'D');
      }
      if (relative.size() < horizontal.size()) horizontal = relative;
    }
    if (horizontal.size() + vertical.size() < best.size()) best = horizontal + vertical;
  }
  out += best;
  row_ = row;
  col_ = col;
}

void Renderer::Repaint(std::string& out) {
  out += "\x1b[0m\x1b[2J";
  pen_ = Style{};
  std::fill(shown_.begin(), shown_.end(), kBlankCell);
  unknownSince_.reset();
  known_ = true;
  repaint_ = false;
}

std::optional<Renderer::Scroll> Renderer::FindScroll(std::span<const Cell> cells, int rows,
                                                     int cols) {
  // A cell equal to the one shown is in its shown form already.
  int changed = 0;
  for (int row = 0; row < rows; ++row) {
    if (!SameRow(&cells[static_cast<std::size_t>(row) * kScreenCols], RowOf(shown_, row), cols)) {
      ++changed;
    }
  }
  if (changed < kMinScrollRows) return std::nullopt;
  want_.resize(static_cast<std::size_t>(rows) * kScreenCols);
  for (std::size_t i = 0; i < want_.size(); ++i) want_[i] = Shown(cells[i]);

  auto matches = [&](int row, int shift) {
    const int from = row + shift;
    return from >= 0 && from < rows && SameRow(RowOf(want_, row), RowOf(shown_, from), cols);
  };
  std::optional<Scroll> best;
  int bestSaving = 0;
  for (int distance = 1; distance <= kMaxScrollShift; ++distance) {
    for (const int shift : {distance, -distance}) {
      for (int row = 0; row < rows;) {
        if (!matches(row, shift)) {
          ++row;
          continue;
        }
        const int first = row;
        while (row < rows && matches(row, shift)) ++row;
        if (row - first < kMinScrollRows) continue;
        Scroll scroll = shift > 0 ? Scroll{first, row - 1 + shift, shift}
                                  : Scroll{first + shift, row - 1, shift};
        int gain = ScrollGain(scroll, cols);
        // A row next to the block may still come closer to its new contents when it moves with
        // the block: the bar's row, which differs only in its colour.
        for (bool widened = true; widened;) {
          widened = false;
          for (const Scroll wider : {Scroll{scroll.top - 1, scroll.bottom, shift},
                                     Scroll{scroll.top, scroll.bottom + 1, shift}}) {
            if (wider.top < 0 || wider.bottom >= rows) continue;
            const int widerGain = ScrollGain(wider, cols);
            if (widerGain > gain) {
              scroll = wider;
              gain = widerGain;
              widened = true;
            }
          }
        }
        // Every cell saved is at least a byte.
        const int saving = gain - static_cast<int>(ScrollCost(scroll));
        if (saving > bestSaving) {
          best = scroll;
          bestSaving = saving;
        }
      }
    }
  }
  return best;
}

// The cells that need no sending once the rows have scrolled, less those that then do.
int Renderer::ScrollGain(const Scroll& scroll, int cols) const {
  int gain = 0;
  for (int row = scroll.top; row <= scroll.bottom; ++row) {
    const Cell* want = RowOf(want_, row);
    const int from = row + scroll.shift;
    const Cell* moved =
        from >= scroll.top && from <= scroll.bottom ? RowOf(shown_, from) : kBlankRow.data();
    gain += Differing(want, RowOf(shown_, row), cols) - Differing(want, moved, cols);
  }
  return gain;
}

std::size_t Renderer::ScrollCost(const Scroll& scroll) const {
  const std::size_t reset = pen_ && *pen_ == Style{} ? 0 : std::strlen("\x1b[0m");
  return reset + ScrollSequence(scroll.top, scroll.bottom, scroll.shift).size();
}

void Renderer::SendScroll(const Scroll& scroll, std::string& out) {
  // The lines scrolled in are blanked in the current background.
  SetStyle(Style{}, out);
  out += ScrollSequence(scroll.top, scroll.bottom, scroll.shift);
  // Resetting the region homes the cursor; the next move is absolute all the same.
  row_.reset();
  col_.reset();
  auto rowAt = [this](int row) { return shown_.begin() + row * kScreenCols; };
  if (scroll.shift > 0) {
    std::copy(rowAt(scroll.top + scroll.shift), rowAt(scroll.bottom + 1), rowAt(scroll.top));
    std::fill(rowAt(scroll.bottom + 1 - scroll.shift), rowAt(scroll.bottom + 1), kBlankCell);
  } else {
    std::copy_backward(rowAt(scroll.top), rowAt(scroll.bottom + 1 + scroll.shift),
                       rowAt(scroll.bottom + 1));
    std::fill(rowAt(scroll.top), rowAt(scroll.top - scroll.shift), kBlankCell);
  }
}

void Renderer::Render(std::span<const Cell> cells, const CursorState& cursor,
                      std::uint32_t wholeScreenWrites, std::string& out) {
  if (!lastCells_.empty() && lastCells_.size() == cells.size() &&
      std::memcmp(lastCells_.data(), cells.data(), cells.size_bytes()) == 0 &&
      std::memcmp(&lastCursor_, &cursor, sizeof cursor) == 0 &&
      lastWholeScreenWrites_ == wholeScreenWrites) {
    return;
  }
  lastCells_.assign(cells.begin(), cells.end());
  lastCursor_ = cursor;
  lastWholeScreenWrites_ = wholeScreenWrites;
  const int rows = std::min<int>(cells.size() / kScreenCols, kMaxScreenRows);
  if (unknownSince_ && *unknownSince_ != wholeScreenWrites) repaint_ = true;
  const int drawRows = std::min(rows, termRows_);
  const int drawCols = std::min(kScreenCols, termCols_);
  if (repaint_) {
    Repaint(out);
  } else if (known_) {
    if (const auto scroll = FindScroll(cells, drawRows, drawCols)) SendScroll(*scroll, out);
  }

  for (int row = 0; row < drawRows; ++row) {
    for (int col = 0; col < drawCols; ++col) {
      const std::size_t index = static_cast<std::size_t>(row) * kScreenCols + col;
      const Cell want = Shown(cells[index]);
      if (SameCell(want, shown_[index])) continue;
      Move(row, col, out);
      SetStyle(StyleOf(want.attr), out);
      PutGlyph(want.ch, out);
      shown_[index] = want;
      // At the last column the cursor stays or waits to wrap, depending on the terminal.
      if (col + 1 < termCols_) {
        col_ = col + 1;
      } else {
        col_.reset();
      }
    }
  }

  const int cursorRow = cursor.row - 1;
  const int cursorCol = cursor.col - 1;
  const bool onScreen =
      cursorRow >= 0 && cursorRow < drawRows && cursorCol >= 0 && cursorCol < drawCols;
  const bool visible = onScreen && (cursor.start & kCursorHiddenBit) == 0;
  if (visible) {
    Move(cursorRow, cursorCol, out);
    const int shape = ShapeOf(cursor);
    if (cursorShape_ != shape) {
      out += "\x1b[" + std::to_string(shape) + " q";
      cursorShape_ = shape;
    }
  }
  if (cursorVisible_ != visible) {
    out += visible ? "\x1b[?25h" : "\x1b[?25l";
    cursorVisible_ = visible;
  }
}
