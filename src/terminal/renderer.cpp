#include "terminal/renderer.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "strings/cp437.h"

namespace {

constexpr Cell kBlankCell{' ', kNormalAttr};

// Curses scrolls blocks of a few rows too; below that the region's setting costs more than the
// cells it saves.
constexpr int kMinScrollRows = 3;
constexpr int kMaxScrollShift = 3;

// The PC's colour order (black, blue, green, cyan, red, magenta, brown, grey) in ANSI's.
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// A character that shows no foreground: only its background and blinking are seen.
bool BlankGlyph(std::uint8_t ch) {
  return ch == ' ' || ch == 0 || ch == 0xFF;
}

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

// The shorter of a reset with the codes from the default and the codes that change.
std::string StyleBytes(const std::optional<Renderer::Style>& from, const Renderer::Style& to) {
  if (from && *from == to) return "";
  const std::string codes = StyleCodes(Renderer::Style{}, to);
  std::string full = codes.empty() ? "\x1b[m" : "\x1b[0;" + codes + 'm';
  if (from) {
    const std::string change = "\x1b[" + StyleCodes(*from, to) + 'm';
    if (change.size() < full.size()) full = change;
  }
  return full;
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

std::size_t CsiLength(int n) {
  return n == 1 ? 3 : 3 + std::to_string(n).size();
}

// What bounds the cursor's relative moves: the region's top and bottom rows, and the left and
// right margins when they are set; and whether the terminal has CHA.
struct Bounds {
  int top;
  int bottom;
  int left;
  int right;
  bool margins;
  bool columnAddress = false;
};

// The shortest bytes that move the cursor: a move to the cell, or one down or up and one along
// the row, relative or (CHA) absolute. A line feed at the region's bottom row scrolls, and a
// relative move that starts inside the region stops at its edge, so neither may cross one. With
// the margins set, a carriage return goes to the left margin or the first column depending on
// the terminal and relative moves stop at the margins: only moves between columns inside them
// are relative, and CHA is left out.
std::string MoveBytes(std::optional<int> fromRow, std::optional<int> fromCol, const Bounds& bounds,
                      int row, int col) {
  if (fromRow && fromCol && *fromRow == row && *fromCol == col) return "";
  std::string best = "\x1b[";
  if (row > 0 || col > 0) best += std::to_string(row + 1);
  if (col > 0) best += ';' + std::to_string(col + 1);
  best += 'H';
  std::optional<std::string> vertical;
  if (fromRow) {
    const int down = row - *fromRow;
    if (down == 0) {
      vertical = "";
    } else if (down == 1 && *fromRow != bounds.bottom) {
      vertical = "\n";
    } else if (down > 0 && !(*fromRow <= bounds.bottom && row > bounds.bottom)) {
      AppendCsi(vertical.emplace(), down, 'B');
    } else if (down < 0 && !(*fromRow >= bounds.top && row < bounds.top)) {
      AppendCsi(vertical.emplace(), -down, 'A');
    }
  }
  if (!vertical) return best;
  std::optional<std::string> horizontal;
  if (fromCol && *fromCol == col) horizontal = "";
  if (!bounds.margins) {
    std::string back = "\r";
    if (col > 0) AppendCsi(back, col, 'C');
    if (!horizontal || back.size() < horizontal->size()) horizontal = back;
  }
  const auto inside = [&bounds](int c) { return c >= bounds.left && c <= bounds.right; };
  if (fromCol && (!bounds.margins || (inside(*fromCol) && inside(col)))) {
    std::string relative;
    const int right = col - *fromCol;
    if (right > 0) {
      AppendCsi(relative, right, 'C');
    } else if (right == -1) {
      relative = "\b";
    } else if (right < 0) {
      AppendCsi(relative, -right, 'D');
    }
    if (!horizontal || relative.size() < horizontal->size()) horizontal = relative;
  }
  if (bounds.columnAddress && !bounds.margins) {
    std::string absolute;
    AppendCsi(absolute, col + 1, 'G');
    if (!horizontal || absolute.size() < horizontal->size()) horizontal = absolute;
  }
  if (horizontal && horizontal->size() + vertical->size() < best.size()) {
    best = *horizontal + *vertical;
  }
  return best;
}

std::string RegionSequence(int top, int bottom) {
  return "\x1b[" + std::to_string(top + 1) + ';' + std::to_string(bottom + 1) + 'r';
}

// Blanks tried for a scroll besides the default one.
constexpr int kBlankCandidates = 2;

// Gaps up to this long between changed cells may be written again rather than moved over.
constexpr int kMaxRewrittenGap = 8;

// Rows that change in at most this many cells, none beside another, and enough of them to try
// sending those cells column by column.
constexpr int kMaxLoneCells = 2;
constexpr std::size_t kMinColumnRows = 3;

// The CP437 glyphs the VT100's graphics have, with the VT100's character for each.
constexpr std::pair<std::uint8_t, char> kVt100Graphics[] = {
    {0xFA, '~'}, {0xC4, 'q'}, {0xB3, 'x'}, {0xDA, 'l'}, {0xBF, 'k'}, {0xC0, 'm'},
    {0xD9, 'j'}, {0xC3, 't'}, {0xB4, 'u'}, {0xC2, 'w'}, {0xC1, 'v'}, {0xC5, 'n'}};

}  // namespace

Renderer::Renderer(bool utf8, bool monochrome, TerminalCapabilities capabilities)
    : utf8_(utf8),
      mono_(monochrome),
      capabilities_(capabilities),
      shown_(kMaxScreenRows * kScreenCols, kBlankCell) {
  // The 7-bit fallback is ASCII already.
  const std::string& map = capabilities_.acsMap;
  if (!utf8_ || capabilities_.acsEnter.empty() || capabilities_.acsExit.empty()) return;
  for (std::size_t i = 0; i + 1 < map.size(); i += 2) {
    const auto shown = static_cast<unsigned char>(map[i + 1]);
    if (shown < 0x21 || shown > 0x7E) continue;
    for (const auto& [code, vt100] : kVt100Graphics) {
      if (map[i] != vt100) continue;
      acs_[code] = static_cast<char>(shown);
      std::string glyph;
      AppendUtf8(glyph, kCp437Glyphs[code]);
      acsGain_[code] = static_cast<std::uint8_t>(glyph.size() - 1);
    }
  }
}

void Renderer::SetTerminalSize(int rows, int cols) {
  lastCells_.clear();
  // A terminal may cut, move or keep its lines on a resize.
  known_ = false;
  // Some terminals reset the region on a resize, others keep or cut it.
  regionInDoubt_ = regionInDoubt_ || ScrollModesSet();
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
  // The terminal's modes were put back before anyone else had it, and again after.
  NoteScrollModesOff();
  row_.reset();
  col_.reset();
  pen_.reset();
  cursorVisible_.reset();
  cursorShape_.reset();
  // Someone else may have designated other sets; the resets shifted back to G0.
  acsEnabled_ = false;
  acsOn_ = false;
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

void Renderer::Release(std::string& out) {
  LeaveAcsFor('A', out);
  if (!ScrollModesSet()) return;
  lastCells_.clear();
  // Setting the margins or the region homes the cursor: it is saved and restored around them.
  out +=
      "\x1b"
      "7";
  if (MarginsSet()) out += "\x1b[s";
  if (marginsMode_) out += "\x1b[?69l";
  out +=
      "\x1b[r\x1b"
      "8";
  NoteScrollModesOff();
}

void Renderer::NoteScrollModesOff() {
  regionTop_ = 0;
  regionBottom_ = -1;
  marginsMode_ = false;
  marginLeft_ = 0;
  marginRight_ = -1;
  regionInDoubt_ = false;
}

void Renderer::ResetMargins(std::string& out) {
  if (!MarginsSet()) return;
  out += "\x1b[s";
  marginLeft_ = 0;
  marginRight_ = -1;
  row_ = 0;
  col_ = 0;
}

// Cells that look the same are kept in one form, so that they compare equal: in colour, blanks
// that differ only in their foreground too, those in the default colours apart (the
// terminal's own background is not black).
Cell Renderer::Shown(Cell cell) const {
  if (mono_ && (cell.attr & (kBackgroundBits | kColourBits)) == 0)
    return kBlankCell;  // invisible on the monochrome adapter
  if (cell.ch == 0) cell.ch = ' ';
  if (!mono_ && BlankGlyph(cell.ch) && (cell.attr & ~kBlinkBit) != kNormalAttr) {
    cell.attr |= kColourBits | kBrightBit;
  }
  return cell;
}

// The pen to write a cell in: its own, or for a blank in colour any pen with the blank's
// background and blinking, of those the one that costs the fewest bytes with the change to the
// next pen the row needs: the terminal's pen with the blank's background, or that next pen.
Renderer::Style Renderer::PenFor(Cell cell, const std::optional<Style>& next) const {
  const Style style = StyleOf(cell.attr);
  if (mono_ || !pen_ || !BlankGlyph(cell.ch)) return style;
  Style kept = *pen_;
  kept.bg = style.bg;
  kept.blink = style.blink;
  const auto cost = [&](const Style& pen) {
    return StyleBytes(pen_, pen).size() + (next ? StyleBytes(pen, *next).size() : 0);
  };
  Style best = cost(kept) <= cost(style) ? kept : style;
  if (next && ShowsAs(cell, *next) && cost(*next) < cost(best)) best = *next;
  return best;
}

// The pen a scroll brings its blank in: one with the blank's background, but the default colours
// exactly, in which a terminal wider than the screen fills its own columns too.
Renderer::Style Renderer::ScrollPen(Cell blank) const {
  return SameCell(blank, kBlankCell) ? StyleOf(blank.attr) : PenFor(blank, std::nullopt);
}

// Whether the cell written in the pen looks as it should.
bool Renderer::ShowsAs(Cell cell, const Style& pen) const {
  const Style style = StyleOf(cell.attr);
  if (style == pen) return true;
  if (mono_ || !BlankGlyph(cell.ch)) return false;
  return pen.bg == style.bg && pen.blink == style.blink && !pen.underline && !pen.reverse;
}

// A blank that erasing in its colours leaves: without bce only the default colours erase.
bool Renderer::Erasable(Cell cell) const {
  if (cell.ch != ' ') return false;
  const Style style = StyleOf(cell.attr);
  if (style.bold || style.underline || style.reverse || style.blink) return false;
  return style == Style{} || capabilities_.backColorErase;
}

Renderer::Style Renderer::StyleOf(std::uint8_t attr) const {
  Style style;
  style.blink = (attr & kBlinkBit) != 0;
  const int fore = attr & kColourBits;
  const int back = (attr & kBackgroundBits) >> 4;
  if (mono_) {
    style.reverse = fore == 0 && back == kColourBits;
    style.underline = !style.reverse && fore == 0x01;
    style.bold = (attr & kBrightBit) != 0;
  } else if ((attr & ~kBlinkBit) != kNormalAttr) {
    style.fg = ((attr & kBrightBit) ? 90 : 30) + kAnsiColour[fore];
    style.bg = 40 + kAnsiColour[back];
  }
  return style;
}

void Renderer::SetStyle(const Style& style, std::string& out) {
  out += StyleSequence(style);
  pen_ = style;
}

std::string Renderer::StyleSequence(const Style& style) const {
  return StyleBytes(pen_, style);
}

// What the alternate character set saves on the cells written from this one on, up to the
// first that it does not show.
int Renderer::AcsSaving(std::span<const Cell> cells, int row, int col, int cols) const {
  int saving = 0;
  for (; col < cols; ++col) {
    if (!Sends(cells, row, col, cols)) continue;
    const std::uint8_t ch = Shown(cells[static_cast<std::size_t>(row) * kScreenCols + col]).ch;
    if (!ShowsInAcs(ch)) break;
    saving += AcsGain(ch);
  }
  return saving;
}

void Renderer::EnterAcsIfShorter(int saving, std::string& out) {
  const std::size_t cost = (acsEnabled_ ? 0 : capabilities_.acsEnable.size()) +
                           capabilities_.acsEnter.size() + capabilities_.acsExit.size();
  if (static_cast<std::size_t>(saving) <= cost) return;
  if (!acsEnabled_) out += capabilities_.acsEnable;
  out += capabilities_.acsEnter;
  acsEnabled_ = true;
  acsOn_ = true;
}

void Renderer::LeaveAcsFor(std::uint8_t ch, std::string& out) {
  if (!acsOn_ || ShowsInAcs(ch)) return;
  out += capabilities_.acsExit;
  acsOn_ = false;
}

// The glyph in the character set the terminal is in: in the alternate one only those it shows.
void Renderer::PutGlyph(std::uint8_t ch, std::string& out) const {
  if (acsOn_) {
    out += acs_[ch] != 0 ? acs_[ch] : ' ';
  } else if (!utf8_) {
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
  out += MoveSequence(row, col);
  row_ = row;
  col_ = col;
}

std::string Renderer::MoveSequence(int row, int col) const {
  const Bounds bounds{regionTop_,   regionBottom_ < 0 ? termRows_ - 1 : regionBottom_,
                      marginLeft_,  marginRight_ < 0 ? termCols_ - 1 : marginRight_,
                      MarginsSet(), capabilities_.columnAddress};
  return MoveBytes(row_, col_, bounds, row, col);
}

void Renderer::Repaint(std::string& out) {
  out += "\x1b[m\x1b[2J";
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
        const int saving =
            gain - static_cast<int>(ScrollSequence(scroll, ScrolledIn(scroll, cols)).size());
        if (saving > bestSaving) {
          best = scroll;
          bestSaving = saving;
        }
      }
    }
  }
  return best;
}

// The blank that the rows scrolled in hold: with bce, the one they mostly need, so that those
// cells cost nothing. A terminal wider than the screen fills its columns beyond the screen too
// unless the margins keep them out, and nothing repaints those: they keep the default colours.
Cell Renderer::ScrolledIn(const Scroll& scroll, int cols, std::span<const Cell> besides) const {
  if (!capabilities_.backColorErase || (scroll.right < 0 && termCols_ > kScreenCols)) {
    return kBlankCell;
  }
  const int first = scroll.shift > 0 ? scroll.bottom + 1 - scroll.shift : scroll.top;
  const int last = scroll.shift > 0 ? scroll.bottom : scroll.top - scroll.shift - 1;
  std::array<int, 256> count{};
  for (int row = first; row <= last; ++row) {
    const Cell* want = RowOf(want_, row);
    for (int col = scroll.left; col < cols && (scroll.right < 0 || col <= scroll.right); ++col) {
      if (Erasable(want[col])) ++count[want[col].attr];
    }
  }
  for (const Cell other : besides) count[other.attr] = 0;
  const auto most = std::max_element(count.begin(), count.end());
  if (*most == 0) return kBlankCell;
  return Cell{' ', static_cast<std::uint8_t>(most - count.begin())};
}

// Where a row's cells are once the rows have scrolled: those of the row shift rows below (above
// when shift is negative) between the margins, the blank for rows scrolled in, the row's own
// outside them.
void Renderer::MovedRow(const Scroll& scroll, int row, Cell blank, int cols,
                        std::array<Cell, kScreenCols>& moved) const {
  const int from = row + scroll.shift;
  const Cell* source = from >= scroll.top && from <= scroll.bottom ? RowOf(shown_, from) : nullptr;
  const int right = scroll.right < 0 ? cols - 1 : scroll.right;
  std::copy_n(RowOf(shown_, row), cols, moved.begin());
  if (source != nullptr) {
    std::copy(source + scroll.left, source + right + 1, moved.begin() + scroll.left);
  } else {
    std::fill(moved.begin() + scroll.left, moved.begin() + right + 1, blank);
  }
}

// The cells that need no sending once the rows have scrolled, less those that then do.
int Renderer::ScrollGain(const Scroll& scroll, int cols) const {
  const Cell blank = ScrolledIn(scroll, cols);
  std::array<Cell, kScreenCols> moved;
  int gain = 0;
  for (int row = scroll.top; row <= scroll.bottom; ++row) {
    const Cell* want = RowOf(want_, row);
    MovedRow(scroll, row, blank, cols, moved);
    gain += Differing(want, RowOf(shown_, row), cols) - Differing(want, moved.data(), cols);
  }
  return gain;
}

// The scroll between margins that leave out the columns in which none of the rows changes, and
// those beside them that moving leaves as they should be: the window's frame and what lies
// around it. Nothing when that is all of them.
std::optional<Renderer::Scroll> Renderer::Narrowed(const Scroll& scroll, int cols) const {
  if (!capabilities_.leftRightMargins) return std::nullopt;
  int left = cols;
  int right = -1;
  for (int row = scroll.top; row <= scroll.bottom; ++row) {
    const Cell* want = RowOf(want_, row);
    const Cell* own = RowOf(shown_, row);
    for (int col = 0; col < cols; ++col) {
      if (SameCell(want[col], own[col])) continue;
      left = std::min(left, col);
      right = std::max(right, col);
    }
  }
  if (right < 0) return std::nullopt;
  const Cell blank = ScrolledIn(scroll, cols);
  std::vector<std::array<Cell, kScreenCols>> moved(scroll.bottom - scroll.top + 1);
  for (int row = scroll.top; row <= scroll.bottom; ++row) {
    MovedRow(scroll, row, blank, cols, moved[row - scroll.top]);
  }
  const auto neutral = [&](int col) {
    for (int row = scroll.top; row <= scroll.bottom; ++row) {
      if (!SameCell(moved[row - scroll.top][col], RowOf(want_, row)[col])) return false;
    }
    return true;
  };
  while (left > 0 && neutral(left - 1)) --left;
  while (right + 1 < cols && neutral(right + 1)) ++right;
  if (left == 0 && right + 1 >= termCols_) return std::nullopt;
  Scroll narrow = scroll;
  narrow.left = left;
  narrow.right = right;
  return narrow;
}

// The pen of the blank, the margins and the region unless they are set already, the cursor to the
// line that scrolls (index at the region's bottom line, reverse index at its top line: in every
// VT100, where the Linux console lacks SU and SD). The cursor is left there, at the first column
// that scrolls.
std::string Renderer::ScrollSequence(const Scroll& scroll, Cell blank) const {
  std::string out = StyleSequence(ScrollPen(blank));
  std::optional<int> row = row_;
  std::optional<int> col = col_;
  const bool narrow = scroll.left != 0 || scroll.right != -1;
  if (narrow && !marginsMode_) out += "\x1b[?69h";
  if (scroll.left != marginLeft_ || scroll.right != marginRight_) {
    out += narrow ? "\x1b[" + std::to_string(scroll.left + 1) + ';' +
                        std::to_string(scroll.right + 1) + 's'
                  : std::string("\x1b[s");
    row = 0;
    col = 0;
  }
  int top = regionTop_;
  int bottom = regionBottom_ < 0 ? termRows_ - 1 : regionBottom_;
  if (top != scroll.top || bottom != scroll.bottom) {
    out += scroll.top == 0 && scroll.bottom == termRows_ - 1
               ? std::string("\x1b[r")
               : RegionSequence(scroll.top, scroll.bottom);
    top = scroll.top;
    bottom = scroll.bottom;
    row = 0;
    col = 0;
  }
  const Bounds bounds{top,         bottom,
                      scroll.left, scroll.right < 0 ? termCols_ - 1 : scroll.right,
                      narrow,      capabilities_.columnAddress};
  out += MoveBytes(row, col, bounds, scroll.shift > 0 ? scroll.bottom : scroll.top, scroll.left);
  for (int i = 0; i < std::abs(scroll.shift); ++i) out += scroll.shift > 0 ? "\033D" : "\033M";
  return out;
}

// The scroll between margins or not, and the blank it brings in: of those the rows scrolled in
// need most, the one after which the whole screen costs the fewest bytes. It is sent with the
// rows after it, as it was tried.
void Renderer::SendBestScroll(const Scroll& scroll, std::span<const Cell> cells, int rows, int cols,
                              std::string& out) {
  std::vector<Scroll> scrolls = {scroll};
  if (const auto narrow = Narrowed(scroll, cols)) scrolls.push_back(*narrow);
  std::optional<Renderer> best;
  std::string bestOut;
  for (const Scroll& candidate : scrolls) {
    std::vector<Cell> blanks = {kBlankCell};
    if (capabilities_.backColorErase) {
      for (int tries = 0; tries < kBlankCandidates; ++tries) {
        const Cell most = ScrolledIn(candidate, cols, blanks);
        if (std::any_of(blanks.begin(), blanks.end(),
                        [most](Cell c) { return SameCell(c, most); })) {
          break;
        }
        blanks.push_back(most);
      }
    }
    for (const Cell blank : blanks) {
      Renderer trial(*this);
      std::string trialOut;
      trial.SendScroll(candidate, blank, trialOut);
      for (int row = 0; row < rows; ++row) trial.SendRow(cells, row, cols, trialOut);
      if (!best || trialOut.size() < bestOut.size()) {
        best = std::move(trial);
        bestOut = std::move(trialOut);
      }
    }
  }
  *this = std::move(*best);
  out += bestOut;
}

void Renderer::SendScroll(const Scroll& scroll, Cell blank, std::string& out) {
  out += ScrollSequence(scroll, blank);
  pen_ = ScrollPen(blank);
  marginsMode_ = marginsMode_ || scroll.left != 0 || scroll.right != -1;
  marginLeft_ = scroll.left;
  marginRight_ = scroll.right;
  regionTop_ = scroll.top;
  regionBottom_ = scroll.top == 0 && scroll.bottom == termRows_ - 1 ? -1 : scroll.bottom;
  row_ = scroll.shift > 0 ? scroll.bottom : scroll.top;
  col_ = scroll.left;
  const int right = scroll.right < 0 ? kScreenCols - 1 : scroll.right;
  std::vector<std::array<Cell, kScreenCols>> moved(scroll.bottom - scroll.top + 1);
  for (int row = scroll.top; row <= scroll.bottom; ++row) {
    MovedRow(scroll, row, blank, right + 1, moved[row - scroll.top]);
  }
  for (int row = scroll.top; row <= scroll.bottom; ++row) {
    std::copy_n(moved[row - scroll.top].begin(), right + 1, shown_.begin() + row * kScreenCols);
  }
}

bool Renderer::NewBlank(std::span<const Cell> cells, int row, int col, int cols) const {
  if (col < 0 || col >= cols) return false;
  const std::size_t at = static_cast<std::size_t>(row) * kScreenCols + col;
  const Cell want = Shown(cells[at]);
  return BlankGlyph(want.ch) && !SameCell(want, shown_[at]);
}

// Held blanks come in runs: a blank between two words is sent with them, so that a text reads
// whole.
bool Renderer::Held(std::span<const Cell> cells, int row, int col, int cols) const {
  return holdNewBlanks_ && NewBlank(cells, row, col, cols) &&
         (NewBlank(cells, row, col - 1, cols) || NewBlank(cells, row, col + 1, cols));
}

bool Renderer::Sends(std::span<const Cell> cells, int row, int col, int cols) const {
  const std::size_t at = static_cast<std::size_t>(row) * kScreenCols + col;
  return !SameCell(Shown(cells[at]), shown_[at]) && !Held(cells, row, col, cols);
}

bool Renderer::LoneCellsOnly(std::span<const Cell> cells, int row, int cols) const {
  int sent = 0;
  for (int col = 0; col < cols; ++col) {
    if (!Sends(cells, row, col, cols)) continue;
    if (col + 1 < cols && Sends(cells, row, col + 1, cols)) return false;
    if (++sent > kMaxLoneCells) return false;
  }
  return sent > 0;
}

void Renderer::SendColumns(std::span<const Cell> cells, const std::vector<int>& rows, int cols,
                           std::string& out) {
  for (int col = 0; col < cols; ++col) {
    for (const int row : rows) {
      if (!Sends(cells, row, col, cols)) continue;
      const std::size_t at = static_cast<std::size_t>(row) * kScreenCols + col;
      const Cell want = Shown(cells[at]);
      const int marginRight = marginRight_ < 0 ? termCols_ - 1 : marginRight_;
      if (col < marginLeft_ || col > marginRight) ResetMargins(out);
      Move(row, col, out);
      SetStyle(PenFor(want, std::nullopt), out);
      LeaveAcsFor(want.ch, out);
      if (!acsOn_ && acs_[want.ch] != 0) {
        // The saving over the cells still to come in this order.
        int saving = 0;
        bool shown = true;
        for (int next = col; next < cols && shown; ++next) {
          for (const int below : rows) {
            if ((next == col && below < row) || !Sends(cells, below, next, cols)) continue;
            const std::uint8_t ch =
                Shown(cells[static_cast<std::size_t>(below) * kScreenCols + next]).ch;
            shown = ShowsInAcs(ch);
            if (!shown) break;
            saving += AcsGain(ch);
          }
        }
        EnterAcsIfShorter(saving, out);
      }
      PutGlyph(want.ch, out);
      shown_[at] = want;
      if (col + 1 < termCols_ && !(MarginsSet() && col == marginRight)) {
        col_ = col + 1;
      } else {
        col_.reset();
      }
    }
  }
}

void Renderer::SendRows(std::span<const Cell> cells, int rows, int cols, std::string& out) {
  std::vector<int> lone;
  for (int row = 0; row < rows; ++row) {
    if (LoneCellsOnly(cells, row, cols)) lone.push_back(row);
  }
  if (lone.size() < kMinColumnRows) {
    for (int row = 0; row < rows; ++row) SendRow(cells, row, cols, out);
    return;
  }
  // A few lone cells on each of many rows (a window's sides over an older screen) may cost less
  // column by column, each a step down from the one above: of the two orders the shorter is sent.
  Renderer byColumns(*this);
  std::string rowsOut;
  for (int row = 0; row < rows; ++row) SendRow(cells, row, cols, rowsOut);
  std::string columnsOut;
  for (int row = 0; row < rows; ++row) {
    if (!std::binary_search(lone.begin(), lone.end(), row)) {
      byColumns.SendRow(cells, row, cols, columnsOut);
    }
  }
  byColumns.SendColumns(cells, lone, cols, columnsOut);
  if (columnsOut.size() < rowsOut.size()) {
    *this = std::move(byColumns);
    out += columnsOut;
  } else {
    out += rowsOut;
  }
}

void Renderer::SendRow(std::span<const Cell> cells, int row, int cols, std::string& out) {
  const std::size_t base = static_cast<std::size_t>(row) * kScreenCols;
  // Cells equal to those shown are in their shown form already.
  if (SameRow(&cells[base], &shown_[base], cols)) return;
  // The next cell after a blank that is written and is no blank: the pen it needs.
  int ahead = 0;
  const auto nextPen = [&](int col) -> std::optional<Style> {
    if (mono_) return std::nullopt;
    if (ahead <= col) {
      for (ahead = col + 1; ahead < cols; ++ahead) {
        const Cell next = Shown(cells[base + ahead]);
        if (!BlankGlyph(next.ch) && !SameCell(next, shown_[base + ahead])) break;
      }
    }
    if (ahead >= cols) return std::nullopt;
    return StyleOf(cells[base + ahead].attr);
  };
  for (int col = 0; col < cols; ++col) {
    const Cell want = Shown(cells[base + col]);
    if (SameCell(want, shown_[base + col])) continue;
    if (Held(cells, row, col, cols)) continue;
    // Only cells between the margins are written while they are set.
    const int marginRight = marginRight_ < 0 ? termCols_ - 1 : marginRight_;
    if (col < marginLeft_ || col > marginRight) ResetMargins(out);
    // A run of blanks in one pen: erasing them costs a few bytes whatever their number, and a
    // move over them afterwards. A blank and REP leave the cursor past the run: where the
    // terminal repeats, that costs no more.
    if (capabilities_.eraseChars && !MarginsSet() && Erasable(want)) {
      int last = col;
      for (int end = col; end < cols && SameCell(Shown(cells[base + end]), want); ++end) {
        if (!SameCell(want, shown_[base + end])) last = end;
      }
      const int count = last - col + 1;
      // Where the terminal repeats, ECH pays only for the row's last run, after which the cursor
      // moves on anyway.
      const auto rowsLast = [&] {
        for (int next = last + 1; next < cols; ++next) {
          if (Sends(cells, row, next, cols)) return false;
        }
        return true;
      };
      const std::size_t written =
          count > 1 ? std::min<std::size_t>(count, 1 + CsiLength(count - 1)) : 1;
      if (capabilities_.repeatChar
              ? CsiLength(count) < written && rowsLast()
              : CsiLength(count) + CsiLength(count) < static_cast<std::size_t>(count)) {
        Move(row, col, out);
        SetStyle(PenFor(want, nextPen(last)), out);
        out += "\x1b[" + std::to_string(count) + 'X';
        std::fill(shown_.begin() + base + col, shown_.begin() + base + last + 1, want);
        col = last;
        continue;
      }
    }
    // The cells from the cursor to this one show what they should: when they are all in the pen
    // they have, or in the one this cell needs, writing them again may cost less than moving.
    const Style style = PenFor(want, BlankGlyph(want.ch) ? nextPen(col) : std::nullopt);
    if (row_ == row && col_ && *col_ < col && col - *col_ <= kMaxRewrittenGap &&
        (!MarginsSet() || *col_ >= marginLeft_)) {
      std::string again;
      bool inPen = pen_.has_value();
      bool inStyle = true;
      for (int kept = *col_; kept < col && (inPen || inStyle); ++kept) {
        const Cell cell = shown_[base + kept];
        inPen = inPen && ShowsAs(cell, *pen_);
        inStyle = inStyle && ShowsAs(cell, style);
        if (acsOn_ && !ShowsInAcs(cell.ch)) inPen = inStyle = false;
        PutGlyph(cell.ch, again);
      }
      // The colour this cell needs is sent either way.
      if ((inPen || inStyle) && again.size() < MoveSequence(row, col).size()) {
        SetStyle(inPen ? *pen_ : style, out);
        out += again;
        col_ = col;
      }
    }
    Move(row, col, out);
    SetStyle(style, out);
    LeaveAcsFor(want.ch, out);
    // Into the alternate character set where the run it shows saves more than the switches cost.
    if (!acsOn_ && acs_[want.ch] != 0) EnterAcsIfShorter(AcsSaving(cells, row, col, cols), out);
    std::string glyph;
    PutGlyph(want.ch, glyph);
    out += glyph;
    shown_[base + col] = want;
    // The same cell again up to the last one of the run that changes, never past the right
    // margin or the terminal's last column: REP repeats the character just written, when that is
    // shorter than the characters it stands for.
    if (capabilities_.repeatChar &&
        (!capabilities_.repeatAsciiOnly || static_cast<unsigned char>(glyph[0]) < 0x80)) {
      const int limit = MarginsSet() ? std::min(cols, marginRight + 1) : cols;
      int last = col;
      std::size_t changed = 0;
      for (int next = col + 1; next < limit && SameCell(Shown(cells[base + next]), want); ++next) {
        if (SameCell(want, shown_[base + next])) continue;
        last = next;
        ++changed;
      }
      if (last > col && CsiLength(last - col) < changed * glyph.size()) {
        AppendCsi(out, last - col, 'b');
        std::fill(shown_.begin() + base + col + 1, shown_.begin() + base + last + 1, want);
        col = last;
      }
    }
    // At the last column or the right margin the cursor stays or moves on or waits to wrap,
    // depending on the terminal.
    if (col + 1 < termCols_ && !(MarginsSet() && col == marginRight)) {
      col_ = col + 1;
    } else {
      col_.reset();
    }
  }
}

void Renderer::Render(std::span<const Cell> cells, const CursorState& cursor,
                      std::uint32_t wholeScreenWrites, std::string& out, bool holdNewBlanks) {
  if (!lastCells_.empty() && lastCells_.size() == cells.size() &&
      std::memcmp(lastCells_.data(), cells.data(), cells.size_bytes()) == 0 &&
      std::memcmp(&lastCursor_, &cursor, sizeof cursor) == 0 &&
      lastWholeScreenWrites_ == wholeScreenWrites) {
    return;
  }
  // The blanks held back are still to be sent, for the same cells too.
  if (holdNewBlanks) {
    lastCells_.clear();
  } else {
    lastCells_.assign(cells.begin(), cells.end());
  }
  holdNewBlanks_ = holdNewBlanks;
  lastCursor_ = cursor;
  lastWholeScreenWrites_ = wholeScreenWrites;
  const int rows = std::min<int>(cells.size() / kScreenCols, kMaxScreenRows);
  if (unknownSince_ && *unknownSince_ != wholeScreenWrites) repaint_ = true;
  const int drawRows = std::min(rows, termRows_);
  const int drawCols = std::min(kScreenCols, termCols_);
  if (regionInDoubt_) {
    Release(out);
    // Where the terminal put the cursor on the resize is not known either.
    row_.reset();
    col_.reset();
  }
  if (repaint_) {
    Repaint(out);
  } else if (known_ && capabilities_.scrollRegion && !holdNewBlanks) {
    if (const auto scroll = FindScroll(cells, drawRows, drawCols)) {
      SendBestScroll(*scroll, cells, drawRows, drawCols, out);
    }
  }
  SendRows(cells, drawRows, drawCols, out);
  holdNewBlanks_ = false;
  // Whoever writes next expects the usual character set.
  LeaveAcsFor('A', out);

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
