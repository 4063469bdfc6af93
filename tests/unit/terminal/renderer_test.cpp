#include "terminal/renderer.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <tuple>
#include <vector>

namespace {

constexpr int kRows = 25;
// Column and row count from 1. The start value 0x26 hides the cursor, so no move to it follows the
// cells and an expected string can end with the last cell.
constexpr CursorState kHidden{1, 1, 0x26, 0x07};

// A terminal of 25 x 80 that has just been cleared, and the screen the program writes into.
class RendererTest : public ::testing::Test {
 protected:
  // The closing Flush uses up what the first render sends only once, the hiding of the cursor
  // (\x1b[?25l). The tests then start with known contents, the default pen and the position at the
  // top left.
  explicit RendererTest(bool utf8 = true, bool mono = false)
      : renderer(utf8, mono), cells(kRows * kScreenCols, Cell{' ', 0x07}) {
    renderer.SetTerminalSize(kRows, kScreenCols);
    renderer.Cleared();
    Flush();
  }

  // Column comes before row and both count from 1: Put(10, 5) writes index 4 * 80 + 9 = 329.
  // Nothing checks the range.
  void Put(int col, int row, std::uint8_t ch, std::uint8_t attr) {
    cells[(row - 1) * kScreenCols + (col - 1)] = {ch, attr};
  }
  // Each byte is one character code of the PC, not UTF-8. Text that runs past column 80 goes on in
  // the next row's cells.
  void PutText(int col, int row, std::string_view text, std::uint8_t attr) {
    for (char c : text) Put(col++, row, static_cast<std::uint8_t>(c), attr);
  }

  // wholeScreenWrites goes in as it stands, so a test announces a whole-screen write by raising it
  // before the call.
  std::string Flush() {
    std::string out;
    renderer.Render(cells, cursor, wholeScreenWrites, out);
    return out;
  }

  Renderer renderer;
  std::vector<Cell> cells;
  CursorState cursor = kHidden;
  std::uint32_t wholeScreenWrites = 0;
};

class MonoRendererTest : public RendererTest {
 protected:
  MonoRendererTest() : RendererTest(true, true) {}
};

class AsciiRendererTest : public RendererTest {
 protected:
  AsciiRendererTest() : RendererTest(false, false) {}
};

// Every SGR parameter the bytes hold.
std::vector<int> SgrParameters(const std::string& out) {
  std::vector<int> params;
  static const std::regex sgr("\x1b\\[([0-9;]*)m");
  for (std::sregex_iterator it(out.begin(), out.end(), sgr), end; it != end; ++it) {
    std::string list = (*it)[1];
    std::size_t start = 0;
    // The <= lets an empty list, or an empty item at the end, still count as one 0: "\x1b[m" gives
    // {0} and "\x1b[0;97;44m" gives {0, 97, 44}.
    while (start <= list.size()) {
      const std::size_t semi = std::min(list.find(';', start), list.size());
      params.push_back(semi == start ? 0 : std::stoi(list.substr(start, semi - start)));
      start = semi + 1;
    }
  }
  return params;
}

// Cells counted from 1 that the bytes address with an absolute move.
std::vector<std::pair<int, int>> AbsoluteMoves(const std::string& out) {
  std::vector<std::pair<int, int>> moves;
  // Row and column may both be left out and then mean 1: "\x1b[H" is 1,1 and "\x1b[25H" is 25,1.
  // Relative moves are not found.
  static const std::regex cup("\x1b\\[(?:([0-9]+)(?:;([0-9]+))?)?H");
  for (std::sregex_iterator it(out.begin(), out.end(), cup), end; it != end; ++it) {
    const int row = (*it)[1].matched ? std::stoi((*it)[1]) : 1;
    const int col = (*it)[2].matched ? std::stoi((*it)[2]) : 1;
    moves.emplace_back(row, col);
  }
  return moves;
}

// A terminal as the renderer expects it (auto-wrap off, a line feed only moves down), erasing in
// the current background as xterm does. It keeps each cell's bytes and the SGR state they were
// written in, and fails the test on any sequence it does not know.
class TerminalModel {
 public:
  // Colours are kept as the SGR codes that set them, with -1 for the terminal's default. Default
  // colours thus differ from an explicit 37 on 40, and a mix-up between them shows in a
  // comparison.
  struct Pen {
    int fg = -1;
    int bg = -1;
    bool bold = false, underline = false, reverse = false, blink = false;
    bool operator==(const Pen&) const = default;
  };
  struct ModelCell {
    std::string glyph = " ";
    Pen pen;
    bool operator==(const ModelCell&) const = default;
  };

  TerminalModel(int rows, int cols)
      : rows_(rows), cols_(cols), bottom_(rows - 1), screen_(rows * cols) {}

  // Position, pen and region carry over from one call to the next, but a CSI sequence must be
  // whole within one call. A failed ASSERT leaves only this function, so the caller goes on with
  // the bytes half played.
  void Feed(const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
      const auto byte = static_cast<unsigned char>(bytes[i]);
      if (byte == 0x1B && i + 1 < bytes.size() && bytes[i + 1] == '[') {
        // The space belongs to the skipped set because of the cursor shape: "\x1b[3 q" splits into
        // the parameters "3 " and the final byte q.
        const std::size_t end = bytes.find_first_not_of("0123456789;? ", i + 2);
        ASSERT_NE(end, std::string::npos) << "unfinished CSI at " << i;
        Csi(bytes.substr(i + 2, end - i - 2), bytes[end]);
        i = end + 1;
      } else if (byte == 0x1B && i + 1 < bytes.size() && bytes[i + 1] == 'D') {
        Index();
        i += 2;
      } else if (byte == 0x1B && i + 1 < bytes.size() && bytes[i + 1] == 'M') {
        ReverseIndex();
        i += 2;
      } else if (byte == 0x1B && i + 1 < bytes.size() && bytes[i + 1] == '7') {
        // Setting a region homes the cursor, so a region change wrapped in ESC 7 and ESC 8 leaves
        // position and pen as they were.
        saved_ = {row_, col_, pen_};
        i += 2;
      } else if (byte == 0x1B && i + 1 < bytes.size() && bytes[i + 1] == '8') {
        std::tie(row_, col_, pen_) = saved_;
        i += 2;
      } else if (byte == '\r') {
        col_ = 0;
        ++i;
      } else if (byte == '\n') {
        Index();
        ++i;
      } else if (byte == '\b') {
        col_ = std::max(col_ - 1, 0);
        ++i;
      } else {
        ASSERT_GE(byte, 0x20) << "control byte " << +byte << " at " << i;
        // The lead byte tells the length of a UTF-8 character, so a glyph of several bytes fills
        // one cell: 0xE2 starts three bytes.
        const std::size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
        At(row_, col_) = {bytes.substr(i, length), pen_};
        // With auto-wrap off the position sticks at the last column, and a further character would
        // overwrite that cell.
        col_ = std::min(col_ + 1, cols_ - 1);
        i += length;
      }
    }
  }

  // Where the screen differs from another one, or nothing.
  std::string Difference(const TerminalModel& other) const {
    // Both models must have the same size, as this one's dimensions index the other's cells. Only
    // the first difference is told; bold, underline, reverse and blink count too, though the text
    // names just glyph and colours.
    for (int row = 0; row < rows_; ++row) {
      for (int col = 0; col < cols_; ++col) {
        const ModelCell mine = Look(screen_[row * cols_ + col]);
        const ModelCell theirs = Look(other.screen_[row * cols_ + col]);
        if (!(mine == theirs)) {
          return "row " + std::to_string(row + 1) + " column " + std::to_string(col + 1) + ": \"" +
                 mine.glyph + "\" fg " + std::to_string(mine.pen.fg) + " bg " +
                 std::to_string(mine.pen.bg) + " instead of \"" + theirs.glyph + "\" fg " +
                 std::to_string(theirs.pen.fg) + " bg " + std::to_string(theirs.pen.bg);
        }
      }
    }
    return "";
  }

 private:
  // What a cell shows: a blank's foreground is not seen, unless it is underlined or reversed.
  static ModelCell Look(ModelCell cell) {
    // A blank written in 97 on 44 looks the same as one erased with background 44, so their
    // foregrounds must not make a difference. The background stays, because it is seen.
    if ((cell.glyph == " " || cell.glyph == "\u00a0") && !cell.pen.underline && !cell.pen.reverse) {
      cell.pen.fg = -1;
      cell.pen.bold = false;
    }
    return cell;
  }

  ModelCell& At(int row, int col) { return screen_[row * cols_ + col]; }
  // Erased cells take the pen's background and no other attribute. A scroll with a coloured pen
  // therefore leaves a coloured row behind, which makes a missing pen reset visible to the tests.
  ModelCell Erased() const { return {" ", Pen{-1, pen_.bg}}; }

  void Csi(const std::string& params, char final) {
    std::vector<int> n;
    for (std::size_t start = 0; start <= params.size();) {
      const std::size_t semi = std::min(params.find(';', start), params.size());
      const std::string item = params.substr(start, semi - start);
      // An empty item or one that starts with a question mark becomes -1, so that stoi never sees
      // it: "?25" gives {-1}.
      n.push_back(item.empty() || !std::isdigit(static_cast<unsigned char>(item[0]))
                      ? -1
                      : std::stoi(item));
      start = semi + 1;
    }
    auto arg = [&n](std::size_t i, int fallback) {
      // A parameter that is absent, empty or 0 takes the fallback, as terminals do: "\x1b[A" and
      // "\x1b[0A" both move one row.
      return i < n.size() && n[i] > 0 ? n[i] : fallback;
    };
    switch (final) {
      case 'H':
        row_ = std::min(arg(0, 1), rows_) - 1;
        col_ = std::min(arg(1, 1), cols_) - 1;
        break;
      case 'A':
        row_ = std::max(row_ - arg(0, 1), 0);
        break;
      case 'B':
        row_ = std::min(row_ + arg(0, 1), rows_ - 1);
        break;
      case 'C':
        col_ = std::min(col_ + arg(0, 1), cols_ - 1);
        break;
      case 'D':
        col_ = std::max(col_ - arg(0, 1), 0);
        break;
      case 'J':
        ASSERT_EQ(params, "2");
        std::fill(screen_.begin(), screen_.end(), Erased());
        break;
      case 'r':
        // Margins are kept from 0 and inclusive: "8;22" gives 7 and 21, and no parameters give the
        // whole screen. A region needs two rows at least, and setting it homes the cursor.
        top_ = arg(0, 1) - 1;
        bottom_ = arg(1, rows_) - 1;
        ASSERT_TRUE(top_ < bottom_ && bottom_ < rows_) << "region " << params;
        row_ = 0;
        col_ = 0;
        break;
      case 'm':
        // An empty list arrives as one -1, which becomes code 0, so "\x1b[m" resets the pen.
        for (int code : n) Sgr(std::max(code, 0));
        break;
      case 'h':
      case 'l':
        // Cursor visibility is accepted but not modelled; another mode fails the test.
        ASSERT_EQ(params, "?25");
        break;
      case 'q':
        ASSERT_EQ(params.back(), ' ');
        break;
      default:
        ADD_FAILURE() << "unknown CSI " << params << final;
    }
  }

  // Bright colours are known for the foreground only (90 to 97). A bright background such as 104
  // fails the test.
  void Sgr(int code) {
    if (code == 0)
      pen_ = Pen{};
    else if (code == 1)
      pen_.bold = true;
    else if (code == 22)
      pen_.bold = false;
    else if (code == 4 || code == 24)
      pen_.underline = code == 4;
    else if (code == 5 || code == 25)
      pen_.blink = code == 5;
    else if (code == 7 || code == 27)
      pen_.reverse = code == 7;
    else if (code == 39)
      pen_.fg = -1;
    else if (code == 49)
      pen_.bg = -1;
    else if ((code >= 30 && code <= 37) || (code >= 90 && code <= 97))
      pen_.fg = code;
    else if (code >= 40 && code <= 47)
      pen_.bg = code;
    else
      ADD_FAILURE() << "unknown SGR " << code;
  }

  // Only the sign of shift counts; each call moves the region by one row. The ranges overlap, so
  // moving up copies from the front and moving down from the back, or rows would be overwritten
  // before they are read. With region 8 to 22, moving up puts rows 9 to 22 into 8 to 21 and erases
  // row 22.
  void ScrollRegion(int shift) {
    const auto first = screen_.begin() + top_ * cols_;
    const auto last = screen_.begin() + (bottom_ + 1) * cols_;
    if (shift > 0) {
      std::copy(first + cols_, last, first);
      std::fill(last - cols_, last, Erased());
    } else {
      std::copy_backward(first, last - cols_, last);
      std::fill(first, first + cols_, Erased());
    }
  }
  // Only a cursor right on the bottom margin scrolls. Below the region it just moves down, and on
  // the last row of the screen it stays.
  void Index() {
    if (row_ == bottom_) {
      ScrollRegion(1);
    } else if (row_ < rows_ - 1) {
      ++row_;
    }
  }
  void ReverseIndex() {
    if (row_ == top_) {
      ScrollRegion(-1);
    } else if (row_ > 0) {
      --row_;
    }
  }

  int rows_, cols_;
  int top_ = 0, bottom_;
  int row_ = 0, col_ = 0;
  Pen pen_;
  std::tuple<int, int, Pen> saved_;
  std::vector<ModelCell> screen_;
};

// What a fresh renderer's full repaint of the cells shows.
TerminalModel Painted(const std::vector<Cell>& cells, int rows, int cols) {
  // Invalidate makes this renderer clear the terminal and send all that is not blank, with no
  // scroll involved. The result is the reference for what an incremental update must look like.
  // The cells stay 80 wide even when rows and cols are smaller.
  Renderer fresh(true, false);
  fresh.SetTerminalSize(rows, cols);
  fresh.Invalidate();
  std::string out;
  fresh.Render(cells, kHidden, 0, out);
  TerminalModel model(rows, cols);
  model.Feed(out);
  return model;
}

// The picker's page: a frame on rows of dots, five columns of 15 entries in rows 8 to 22 and the
// bar on one of them (none when bar is negative).
class ScrollingRendererTest : public RendererTest {
 protected:
  void DrawPage(int first, int bar, bool framed = true) {
    std::fill(cells.begin(), cells.end(), Cell{' ', 0x07});
    if (framed) {
      PutText(1, 1, std::string(80, ' '), 0x70);
      // The frame leaves dots in columns 1, 2, 79 and 80. They and the frame's sides are alike in
      // rows 8 to 22, so scrolling whole rows leaves them right.
      for (int row = 2; row <= 24; ++row) PutText(1, row, std::string(80, '\xFA'), 0x08);
      for (int row = 6; row <= 23; ++row) {
        const char edge = row == 6 || row == 23 ? '\xCD' : ' ';
        PutText(4, row, std::string(74, edge), 0x1F);
        Put(3, row, row == 6 ? 0xC9 : row == 23 ? 0xC8 : 0xBA, 0x1F);
        Put(78, row, row == 6 ? 0xBB : row == 23 ? 0xBC : 0xBA, 0x1F);
      }
    }
    for (int line = 0; line < 15; ++line) {
      for (int column = 0; column < 5; ++column) {
        const int entry = first + line * 5 + column;
        PutText(5 + column * 14, 8 + line, Name(entry), entry == bar ? 0x70 : framed ? 0x1E : 0x07);
      }
    }
    // Last of all a coloured cell, so that the pen is not the default one after a flush.
    PutText(1, 25, "F1 Help", 0x30);
    // The letter depends on first (100 gives W, 105 gives B), so this cell is sent for each new
    // page and its colour is the last one set.
    Put(80, 25, static_cast<std::uint8_t>('A' + first % 26), 0x30);
  }
  // Names that differ in most letters, as a directory's do.
  static std::string Name(int entry) {
    // The product scatters neighbouring numbers, and the letters come from bits three apart. Were
    // neighbours alike, few cells would change and a scroll might not pay. For the entries used
    // here a name is 14 characters wide with its blanks, which is the step between columns.
    const unsigned mix = static_cast<unsigned>(entry) * 2654435761u;
    std::string name = " ";
    for (int i = 0; i < 8; ++i) name += static_cast<char>('A' + (mix >> (3 * i)) % 26);
    return name + "." + std::to_string(entry % 1000 + 100) + " ";
  }

  // Bytes must reach the model in the order they were rendered, so a flush that draws on this
  // terminal has to go through here.
  std::string Feed() {
    const std::string out = Flush();
    terminal.Feed(out);
    return out;
  }

  TerminalModel terminal{kRows, kScreenCols};
};

// The scroll regions the bytes set.
std::vector<std::string> Regions(const std::string& out) {
  std::vector<std::string> regions;
  static const std::regex decstbm("\x1b\\[([0-9;]*)r");
  for (std::sregex_iterator it(out.begin(), out.end(), decstbm), end; it != end; ++it) {
    regions.push_back((*it)[1]);
  }
  return regions;
}

TEST_F(ScrollingRendererTest, AScrolledPageIsAScrollAndTheRowsScrolledIn) {
  const struct {
    const char* what;
    bool framed;
    int first, bar, nextFirst, nextBar;
    // Rows scroll up by ESC D on the bottom margin and down by ESC M on the top one, once per row:
    // from 100 to 110 is ten entries, thus two ESC D. The octal \033 is needed before D, which a
    // hex escape would take as a further digit.
    const char* scroll;
  } cases[] = {
      {"Down below the last row", true, 100, 172, 105, 177, "\x1b[8;22r\x1b[22H\033D"},
      {"Up above the first row", true, 105, 107, 100, 102, "\x1b[8;22r\x1b[8H\033M"},
      {"two rows up", true, 100, -1, 110, -1, "\x1b[8;22r\x1b[22H\033D\033D"},
      {"three rows down", true, 115, -1, 100, -1, "\x1b[8;22r\x1b[8H\033M\033M\033M"},
      // The blanks of the line scrolled in are not sent: they must be in the default colours.
      {"text on blanks", false, 200, 272, 205, 277, "\x1b[8;22r\x1b[22H\033D"},
  };
  // The model gets these bytes too, so that its region is reset along with the renderer's.
  const auto release = [this] {
    std::string bytes;
    renderer.Release(bytes);
    terminal.Feed(bytes);
    return bytes;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DrawPage(c.first, c.bar, c.framed);
    Feed();
    // A region left from drawing this page or from an earlier case would not be set again, and the
    // expected string below starts with setting it.
    release();
    DrawPage(c.nextFirst, c.nextBar, c.framed);
    const std::string out = Feed();
    // Position 0 makes this a prefix check. The pen reset has to come before the scroll, since the
    // terminal erases the new row in the current background and the last flush ended in attribute
    // 0x30.
    EXPECT_EQ(out.find(std::string("\x1b[m") + c.scroll), 0u) << out;
    EXPECT_EQ(Regions(out).size(), 1u) << out;
    EXPECT_EQ(terminal.Difference(Painted(cells, kRows, kScreenCols)), "");
    // The region stays set for the next scroll, until the terminal is released.
    EXPECT_TRUE(renderer.ScrollModesSet());
    EXPECT_EQ(release(), "\0337\x1b[r\0338");
    // A row that moved with the page is not sent again.
    const int kept = std::max(c.first, c.nextFirst) + 5 * 7 + 1;
    EXPECT_EQ(out.find(Name(kept)), std::string::npos) << out;
    EXPECT_EQ(Flush(), "");
  }
}

TEST_F(ScrollingRendererTest, NoScrollWhereItDoesNotPayOrTheTerminalIsNotKnown) {
  const auto nothing = [] {};
  // A shift of 1 goes from entry 100 to 105, one row up, which does scroll on a known terminal.
  // Only the step run before it can prevent that here.
  const auto page = [this](int shift) { DrawPage(100 + 5 * shift, -1); };
  const struct {
    const char* what;
    std::function<void()> before;
    std::function<void(int)> draw;
  } cases[] = {
      {"a block of two rows", nothing,
       [this](int shift) {
         // The rows A, B, C become B, C, D, so two of them could be had by moving.
         for (int line = 0; line < 3; ++line) {
           PutText(1, 10 + line, std::string(80, static_cast<char>('A' + line + shift)), 0x1E);
         }
       }},
      {"three rows of one cell", nothing,
       [this](int shift) {
         // Each row holds a single character, so a scroll would save next to nothing.
         for (int line = 0; line < 5; ++line) {
           Put(40, 10 + line, static_cast<std::uint8_t>('A' + line + shift), 0x1E);
         }
       }},
      {"after a child program", [this] { renderer.ContentsUnknown(wholeScreenWrites); }, page},
      {"after text behind the renderer's back", [this] { renderer.CursorLost(); }, page},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::fill(cells.begin(), cells.end(), Cell{' ', 0x07});
    // The repaint gives each case known contents to start from, whatever the one before left
    // unknown.
    renderer.Invalidate();
    Flush();
    c.draw(0);
    Flush();
    c.before();
    c.draw(1);
    const std::string out = Flush();
    EXPECT_TRUE(Regions(out).empty()) << out;
  }
}

TEST_F(ScrollingRendererTest, AShrunkTerminalScrollsOnlyItsOwnRows) {
  // The page's entries fill rows 8 to 22, but only those down to 18 exist here. The region must
  // end at row 18 and the line feed come from there; the bar, in row 22, is out of sight.
  constexpr int kShortRows = 18;
  renderer.SetTerminalSize(kShortRows, kScreenCols);
  renderer.Invalidate();
  TerminalModel shortTerminal(kShortRows, kScreenCols);
  DrawPage(100, 172);
  shortTerminal.Feed(Flush());
  DrawPage(105, 177);
  const std::string out = Flush();
  shortTerminal.Feed(out);
  EXPECT_NE(out.find("\x1b[8;18r\x1b[18H\033D"), std::string::npos) << out;
  EXPECT_EQ(shortTerminal.Difference(Painted(cells, kShortRows, kScreenCols)), "");
}

TEST_F(RendererTest, NothingChangedWritesNothing) {
  EXPECT_EQ(Flush(), "");
  PutText(1, 1, "Hello", 0x1F);
  Flush();
  EXPECT_EQ(Flush(), "");
}

TEST_F(RendererTest, RewritingTheSameCellsWritesNothing) {
  PutText(10, 3, "Same", 0x4E);
  Flush();
  PutText(10, 3, "Same", 0x4E);
  EXPECT_EQ(Flush(), "");
}

TEST_F(RendererTest, OneChangedCellIsOneMoveOneColourAndTheCharacter) {
  Put(10, 5, 'X', 0x1F);
  // The sequence names the row first, whereas Put takes the column first. Attribute 0x1F is bright
  // white on blue, 97 and 44.
  EXPECT_EQ(Flush(), "\x1b[5;10H\x1b[97;44mX");
}

TEST_F(RendererTest, ARunOfCellsNeedsNoMovesBetweenThemAndOneColour) {
  PutText(1, 2, "AB", 0x1F);
  Put(3, 2, 'C', 0x4E);
  // A line feed keeps the column, so this one byte leads from the top left to row 2. Writing B
  // leaves the cursor where C belongs.
  EXPECT_EQ(Flush(), "\n\x1b[97;44mAB\x1b[93;41mC");
}

TEST_F(RendererTest, TheSameAttributeAsBeforeSendsNoColour) {
  Put(1, 1, 'A', 0x1F);
  Flush();
  Put(5, 1, 'B', 0x1F);
  // A left the cursor in column 2, three short of column 5.
  EXPECT_EQ(Flush(), "\x1b[3CB");
}

TEST_F(RendererTest, ColoursAreMappedFromThePcOrder) {
  const struct {
    // The PC has blue in the lowest colour bit and red in the third, SGR the reverse, so 1 becomes
    // 34 and 4 becomes 31. Bit 3 picks the bright codes from 90 and bit 7 adds blinking: 0x9E is
    // 93, 44 and 5. Attribute 0x87 needs only the 5, as its colours are the default ones.
    std::uint8_t attr;
    const char* sgr;
  } cases[] = {
      {0x01, "34;40"}, {0x02, "32;40"}, {0x03, "36;40"}, {0x04, "31;40"},   {0x05, "35;40"},
      {0x06, "33;40"}, {0x08, "90;40"}, {0x09, "94;40"}, {0x0B, "96;40"},   {0x0C, "91;40"},
      {0x0E, "93;40"}, {0x0F, "97;40"}, {0x10, "30;44"}, {0x30, "30;46"},   {0x40, "30;41"},
      {0x60, "30;43"}, {0x70, "30;47"}, {0x17, "37;44"}, {0x9E, "93;44;5"}, {0x87, "5"},
  };
  for (const auto& c : cases) {
    // A used renderer would leave out what its pen or contents already hold, so each case takes a
    // new one. Its first render also hides the cursor, hence the tail of the expected string.
    Renderer fresh(true, false);
    fresh.SetTerminalSize(kRows, kScreenCols);
    fresh.Cleared();
    std::vector<Cell> screen(kRows * kScreenCols, Cell{' ', 0x07});
    screen[0] = {'X', c.attr};
    std::string out;
    fresh.Render(screen, kHidden, 0, out);
    EXPECT_EQ(out, std::string("\x1b[") + c.sgr + "mX\x1b[?25l") << "attribute " << +c.attr;
  }
}

TEST_F(RendererTest, NormalAttributeIsTheTerminalsDefaultColours) {
  Put(1, 1, 'A', 0x1F);
  Put(2, 1, 'B', 0x07);
  // Attribute 0x07 is sent as a reset, not as 37;40, so it follows whatever default colours the
  // terminal has.
  EXPECT_EQ(Flush(), "\x1b[97;44mA\x1b[mB");
}

TEST_F(MonoRendererTest, MonochromeAttributesAsTheAdapterShowsThem) {
  const struct {
    // Colours collapse into bold, underline, reverse and blink. In 0x1F the background bits change
    // nothing and only the intensity shows, while 0x01 means underlined.
    std::uint8_t attr;
    const char* sgr;  // nullptr: drawn without any change of attributes
  } cases[] = {
      {0x07, nullptr}, {0x0F, "1"}, {0x70, "7"},   {0x01, "4"},
      {0x09, "1;4"},   {0x87, "5"}, {0xF0, "7;5"}, {0x1F, "1"},
  };
  for (const auto& c : cases) {
    Renderer fresh(true, true);
    fresh.SetTerminalSize(kRows, kScreenCols);
    fresh.Cleared();
    std::vector<Cell> screen(kRows * kScreenCols, Cell{' ', 0x07});
    screen[0] = {'X', c.attr};
    std::string out;
    fresh.Render(screen, kHidden, 0, out);
    const std::string sgr = c.sgr ? std::string("\x1b[") + c.sgr + "m" : "";
    EXPECT_EQ(out, sgr + "X\x1b[?25l") << "attribute " << +c.attr;
  }
}

TEST_F(MonoRendererTest, InvisibleCellsAreBlank) {
  Put(1, 1, 'X', 0x07);
  Flush();
  Put(1, 1, 'X', 0x00);
  // The X left the cursor in column 2, so a carriage return goes back to it and a space covers it.
  EXPECT_EQ(Flush(), "\r ");
  // Attribute 0x08 is invisible as well, and the cell was blank before. What counts is the look of
  // a cell, not its stored bytes.
  Put(2, 1, 'Y', 0x08);
  EXPECT_EQ(Flush(), "");
}

TEST_F(MonoRendererTest, NoColourIsEverSent) {
  for (int attr = 0; attr < 256; ++attr) {
    // The 256 attributes fill rows 1 to 4; 255 lands in column 16 of row 4.
    Put(1 + attr % 80, 1 + attr / 80, 'M', static_cast<std::uint8_t>(attr));
  }
  const std::string out = Flush();
  for (int param : SgrParameters(out)) {
    EXPECT_TRUE(param == 0 || param == 1 || param == 4 || param == 5 || param == 7 || param == 22 ||
                param == 24 || param == 25 || param == 27)
        << "SGR parameter " << param;
  }
}

TEST_F(RendererTest, CursorMovesAreTheShortest) {
  const struct {
    // MoveTo takes the row first and counts from 0, unlike Put: 20,40 is sent as 21;41. Fewest
    // bytes win: five rows down is "\x1b[5B" with four bytes rather than five line feeds.
    int fromRow, fromCol, toRow, toCol;
    const char* bytes;
  } cases[] = {
      {4, 10, 4, 10, ""},       {4, 10, 4, 11, "\x1b[C"},       {4, 10, 4, 9, "\b"},
      {4, 10, 4, 5, "\x1b[5D"}, {4, 10, 4, 40, "\x1b[30C"},     {4, 10, 5, 10, "\n"},
      {4, 10, 5, 0, "\r\n"},    {4, 10, 3, 10, "\x1b[A"},       {4, 10, 4, 0, "\r"},
      {4, 10, 0, 0, "\x1b[H"},  {4, 10, 20, 40, "\x1b[21;41H"}, {4, 10, 9, 10, "\x1b[5B"},
      {4, 10, 7, 0, "\x1b[8H"}, {4, 10, 5, 11, "\x1b[C\n"},
  };
  for (const auto& c : cases) {
    std::string out;
    // This first move only sets a known starting point, so its bytes are thrown away.
    renderer.MoveTo(c.fromRow, c.fromCol, out);
    out.clear();
    renderer.MoveTo(c.toRow, c.toCol, out);
    EXPECT_EQ(out, c.bytes) << "from " << c.fromRow << "," << c.fromCol << " to " << c.toRow << ","
                            << c.toCol;
  }
}

TEST_F(RendererTest, AnUnknownPositionIsLeftWithAnAbsoluteMove) {
  renderer.CursorLost();
  std::string out;
  renderer.MoveTo(2, 1, out);
  EXPECT_EQ(out, "\x1b[3;2H");
}

TEST_F(RendererTest, AfterTheLastColumnOnlyACarriageReturnIsTrusted) {
  Put(80, 3, 'E', 0x07);
  Put(1, 4, 'N', 0x07);
  // Terminals differ on where the cursor stands after a character in the last column, which makes
  // a relative move unreliable. A carriage return reaches column 1 in either case, and the line
  // feed then goes down.
  EXPECT_EQ(Flush(), "\x1b[3;80HE\r\nN");
}

TEST_F(RendererTest, CursorShapeAndVisibility) {
  const struct {
    // Low lines alone give the underline shape (3), a taller range the block (1). The move and the
    // shape come before the cursor is shown, so it does not appear in the wrong place. A hidden
    // cursor is not even moved.
    std::uint8_t start, end;
    const char* bytes;
  } cases[] = {
      {6, 7, "\x1b[3;5H\x1b[3 q\x1b[?25h"},    // colour underline
      {12, 13, "\x1b[3;5H\x1b[3 q\x1b[?25h"},  // monochrome underline
      {4, 7, "\x1b[3;5H\x1b[1 q\x1b[?25h"},    // half block
      {0, 13, "\x1b[3;5H\x1b[1 q\x1b[?25h"},
      {7, 7, "\x1b[3;5H\x1b[3 q\x1b[?25h"},
      {0x26, 0x07, ""},  // hidden, as the terminal already shows it
  };
  for (const auto& c : cases) {
    Renderer fresh(true, false);
    fresh.SetTerminalSize(kRows, kScreenCols);
    fresh.Cleared();
    std::string out;
    fresh.Render(cells, kHidden, 0, out);
    out.clear();
    fresh.Render(cells, CursorState{5, 3, c.start, c.end}, 0, out);
    EXPECT_EQ(out, c.bytes) << "shape " << +c.start << "-" << +c.end;
    out.clear();
    fresh.Render(cells, CursorState{5, 3, c.start, c.end}, 0, out);
    EXPECT_EQ(out, "") << "shape " << +c.start << "-" << +c.end << " sent again";
  }
}

TEST_F(RendererTest, MovingAVisibleCursorOnlyMovesIt) {
  cursor = {5, 3, 6, 7};
  Flush();
  cursor.col = 6;
  EXPECT_EQ(Flush(), "\x1b[C");
  // Only the hidden bit changes, so neither position nor shape is sent along.
  cursor.start |= kCursorHiddenBit;
  EXPECT_EQ(Flush(), "\x1b[?25l");
}

TEST_F(RendererTest, InvalidateRepaintsEverything) {
  PutText(1, 1, "AB", 0x1F);
  Put(1, 25, 'Z', 0x07);
  Flush();
  renderer.Invalidate();
  // The pen is reset before the erase, which would otherwise fill the screen with the current
  // background. Then only cells other than default blanks are sent; "\x1b[25H" leaves out column
  // 1.
  EXPECT_EQ(Flush(), "\x1b[m\x1b[2J\x1b[H\x1b[97;44mAB\x1b[25H\x1b[mZ");
  EXPECT_EQ(Flush(), "");
}

TEST_F(RendererTest, UnknownContentsSendWrittenCellsAndRepaintOnAWholeScreenWrite) {
  PutText(1, 1, "Menu", 0x1F);
  Flush();
  // The count passed in is the mark to compare with: as long as later renders bring the same
  // count, no repaint is due.
  renderer.ContentsUnknown(wholeScreenWrites);

  // Unchanged cells are left as the child program left them; the pen and position are unknown.
  PutText(1, 25, "Key", 0x1F);
  // The leading 0 drops whatever attributes the child left before the colours are set, the move is
  // absolute, and the cursor is hidden again because its visibility is unknown too.
  EXPECT_EQ(Flush(), "\x1b[25H\x1b[0;97;44mKey\x1b[?25l");

  ++wholeScreenWrites;
  const std::string repaint = Flush();
  EXPECT_EQ(repaint.rfind("\x1b[m\x1b[2J", 0), 0u) << repaint;
  EXPECT_NE(repaint.find("Menu"), std::string::npos);
  EXPECT_NE(repaint.find("Key"), std::string::npos);

  // The repaint has made the contents known, so a further whole-screen write with the same cells
  // costs nothing.
  ++wholeScreenWrites;
  EXPECT_EQ(Flush(), "");
}

// A window drawn over rows of dots with its runs of blanks held back: the terminal shows its
// frame and text over the dots, and the next Render, of the same cells, sends the blanks.
TEST_F(RendererTest, HeldBackBlanksAreSentByTheNextRender) {
  TerminalModel terminal(kRows, kScreenCols);
  for (int row = 1; row <= kRows; ++row) PutText(1, row, std::string(80, '.'), 0x01);
  terminal.Feed(Flush());
  std::vector<Cell> held = cells;
  for (int row = 5; row <= 9; ++row) {
    for (int col = 10; col <= 40; ++col) {
      const bool side = col == 10 || col == 40 || row == 5 || row == 9;
      Put(col, row, side ? '#' : ' ', side ? 0x17 : 0x07);
      if (side) held[(row - 1) * kScreenCols + col - 1] = {'#', 0x17};
    }
  }
  // A blank alone, between the frame and a text or between two words, goes with them.
  const std::string note = "Reading files";
  PutText(12, 6, note, 0x8F);
  held[5 * kScreenCols + 10] = {' ', 0x07};
  for (std::size_t i = 0; i < note.size(); ++i) {
    held[5 * kScreenCols + 11 + i] = {static_cast<std::uint8_t>(note[i]), 0x8F};
  }

  std::string out;
  renderer.Render(cells, cursor, wholeScreenWrites, out, true);
  terminal.Feed(out);
  EXPECT_EQ(terminal.Difference(Painted(held, kRows, kScreenCols)), "");
  terminal.Feed(Flush());
  EXPECT_EQ(terminal.Difference(Painted(cells, kRows, kScreenCols)), "");
  EXPECT_EQ(Flush(), "");
}

TEST_F(RendererTest, ClearedTerminalNeedsOnlyTheNonBlankCells) {
  PutText(1, 1, "Old", 0x1F);
  Flush();
  std::fill(cells.begin(), cells.end(), Cell{' ', 0x07});
  // Cleared tells the renderer that the screen is blank already, so the old text needs no
  // overwriting.
  renderer.Cleared();
  EXPECT_EQ(Flush(), "");
}

TEST_F(RendererTest, AShrunkTerminalShowsWhatFits) {
  renderer.SetTerminalSize(20, 60);
  // A sits in the last cell that still fits; the others lie beyond the right edge, the bottom edge
  // or both.
  Put(60, 20, 'A', 0x07);
  Put(61, 5, 'B', 0x07);
  Put(80, 25, 'C', 0x07);
  Put(1, 21, 'D', 0x07);
  cursor = {70, 5, 6, 7};
  const std::string out = Flush();
  EXPECT_NE(out.find('A'), std::string::npos);
  for (char hidden : {'B', 'C', 'D'}) EXPECT_EQ(out.find(hidden), std::string::npos) << hidden;
  for (const auto& [row, col] : AbsoluteMoves(out)) {
    EXPECT_TRUE(row <= 20 && col <= 60) << row << "," << col;
  }

  std::string move;
  // Counted from 0, row 21 and column 61 lie outside 20 by 60, and such moves send nothing.
  renderer.MoveTo(21, 5, move);
  renderer.MoveTo(5, 61, move);
  EXPECT_EQ(move, "");

  renderer.SetTerminalSize(25, 80);
  // Cells outside the small terminal were never sent, so it takes a full repaint to bring them up.
  renderer.Invalidate();
  const std::string grown = Flush();
  for (char shown : {'A', 'B', 'C', 'D'}) EXPECT_NE(grown.find(shown), std::string::npos);
}

TEST_F(RendererTest, NoTerminalAtAllDrawsNothing) {
  renderer.SetTerminalSize(0, 0);
  PutText(1, 1, "Lost", 0x1F);
  cursor = {1, 1, 6, 7};
  EXPECT_EQ(Flush(), "");
}

TEST_F(RendererTest, Utf8GlyphsAreSent) {
  PutText(1, 1, "\xC9\xCD\xBB\xFA\xDB\x11\x01", 0x07);
  EXPECT_EQ(Flush(), "\u2554\u2550\u2557\u00B7\u2588\u25C4\u263A");
  // Code 0 is a blank, as on the PC.
  Put(2, 1, 0x00, 0x07);
  // Seven glyphs left the cursor in column 8. A carriage return and one step right reach column 2.
  EXPECT_EQ(Flush(), "\r\x1b[C ");
}

TEST_F(AsciiRendererTest, SevenBitFallbackIsSent) {
  PutText(1, 1, "\xC9\xCD\xBB\xFA\xDB\x11\xB3", 0x07);
  // Each code gives exactly one character, so the columns stay aligned.
  EXPECT_EQ(Flush(), "+-+.#<|");
}

// GNU screen's entry: VT100 graphics in G1, shifted in and out.
TerminalCapabilities ScreenEntry() {
  return {.acsEnable = "\x1b(B\x1b)0",
          .acsEnter = "\x0e",
          .acsExit = "\x0f",
          .acsMap = "++,,--..00``aaffgghhiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~"};
}

// A row's glyphs go in the alternate character set only where that is shorter than their UTF-8,
// the switches and, the first time, the set's designation counted; the row ends in the usual
// set. Without the entry's set (xterm's, as the platform gives it), and in the 7-bit fallback,
// the glyphs are as before.
TEST(AltCharsetRendererTest, TheShorterFormOfEachRun) {
  const struct {
    const char* what;
    bool utf8;
    TerminalCapabilities capabilities;
    std::string_view cells;
    std::string sent;
  } cases[] = {
      {"a rule", true, ScreenEntry(), "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xBF",
       "\x1b(B\x1b)0\x0elqqqqqqk\x0f"},
      {"dots", true, ScreenEntry(), "\xFA\xFA\xFA\xFA\xFA\xFA\xFA\xFA\xFA",
       "\x1b(B\x1b)0\x0e~~~~~~~~~\x0f"},
      {"blanks inside, text after", true, ScreenEntry(), "\xC3\xC4\xC4\xC4 \xC4\xB4Hi",
       "\x1b(B\x1b)0\x0etqqq qu\x0fHi"},
      {"too short a run", true, ScreenEntry(), "\xD9\xC0 ab\xC5", "\u2518\u2514 ab\u253C"},
      {"a glyph the set lacks", true, ScreenEntry(), "\xCD\xCD\xCD\xCD\xCD\xCD",
       "\u2550\u2550\u2550\u2550\u2550\u2550"},
      {"xterm",
       true,
       {},
       "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xBF",
       "\u250C\u2500\u2500\u2500\u2500\u2500\u2500\u2510"},
      {"xterm's entry under GNU screen",
       true,
       {.acsEnter = "\x1b(0", .acsExit = "\x1b(B", .acsMap = "jjkkllmmnnqqttuuvvwwxx~~"},
       "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xBF",
       "\x1b(0lqqqqqqk\x1b(B"},
      {"7-bit fallback", false, ScreenEntry(), "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xBF", "+------+"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Renderer renderer(c.utf8, false, c.capabilities);
    renderer.SetTerminalSize(kRows, kScreenCols);
    renderer.Cleared();
    std::vector<Cell> cells(kRows * kScreenCols, Cell{' ', 0x07});
    std::string out;
    renderer.Render(cells, kHidden, 0, out);
    for (std::size_t i = 0; i < c.cells.size(); ++i) {
      cells[i] = {static_cast<std::uint8_t>(c.cells[i]), 0x07};
    }
    out.clear();
    renderer.Render(cells, kHidden, 0, out);
    EXPECT_EQ(out, c.sent);
  }
}

// The set is designated once; after someone else had the terminal, again.
TEST(AltCharsetRendererTest, DesignatedAgainAfterAChild) {
  Renderer renderer(true, false, ScreenEntry());
  renderer.SetTerminalSize(kRows, kScreenCols);
  renderer.Cleared();
  std::vector<Cell> cells(kRows * kScreenCols, Cell{' ', 0x07});
  const auto rule = [&](int row) {
    std::fill_n(cells.begin() + row * kScreenCols, 10, Cell{0xC4, 0x07});
    std::string out;
    renderer.Render(cells, kHidden, 0, out);
    return out;
  };
  EXPECT_EQ(rule(0), "\x1b(B\x1b)0\x0eqqqqqqqqqq\x0f\x1b[?25l");
  EXPECT_EQ(rule(1), "\r\n\x0eqqqqqqqqqq\x0f");
  std::string released;
  renderer.Release(released);
  EXPECT_EQ(released, "");
  renderer.ContentsUnknown(0);
  EXPECT_EQ(rule(2), "\x1b[3H\x1b[m\x1b(B\x1b)0\x0eqqqqqqqqqq\x0f\x1b[?25l");
}

// Control codes in video memory are glyphs, never commands to the terminal.
TEST_F(RendererTest, NoCellEverSendsAControlByte) {
  for (bool utf8 : {true, false}) {
    Renderer fresh(utf8, false);
    fresh.SetTerminalSize(kRows, kScreenCols);
    std::vector<Cell> screen(kRows * kScreenCols, Cell{' ', 0x07});
    for (int code = 0; code < 256; ++code) screen[code] = {static_cast<std::uint8_t>(code), 0x07};
    std::string out;
    fresh.Render(screen, kHidden, 0, out);
    for (std::size_t i = 0; i < out.size(); ++i) {
      const auto byte = static_cast<unsigned char>(out[i]);
      if (byte == 0x1B) {
        // The search starts after ESC and the bracket and stops at the final byte, which the
        // loop's own increment then passes.
        i = out.find_first_of("@ABCDEFGHJKLMPSTXZhlmq", i + 2);  // skip the CSI sequence
        continue;
      }
      // The three control bytes let through are the ones the renderer uses for its own cursor
      // moves.
      EXPECT_TRUE(byte >= 0x20 || byte == '\r' || byte == '\n' || byte == '\b')
          << (utf8 ? "UTF-8" : "7-bit") << ": byte " << +byte << " at " << i;
    }
  }
}

}  // namespace
