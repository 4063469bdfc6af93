/*
 * Checks the bytes a Renderer sends to bring a terminal in line with a 25 x 80 array of character
 * and attribute cells. The fixture holds the cells, the cursor and a counter of whole-screen
 * writes; a test edits these, calls Flush and looks at the escape sequences that come back. A
 * flush also changes what the renderer takes to be on the terminal, with its pen and position, so
 * the bytes expected depend on the flushes before. Some tables of cases build a new Renderer per
 * case to start from one known state.
 */
#include "platform/renderer.h"

#include <gtest/gtest.h>

#include <regex>
#include <vector>

namespace {

constexpr int kRows = 25;
constexpr CursorState kHidden{1, 1, 0x26, 0x07};

// A terminal of 25 x 80 that has just been cleared, and the screen the program writes into.
class RendererTest : public ::testing::Test {
 protected:
  explicit RendererTest(bool utf8 = true, bool mono = false)
      : renderer(utf8, mono), cells(kRows * kScreenCols, Cell{' ', 0x07}) {
    renderer.SetTerminalSize(kRows, kScreenCols);
    renderer.Cleared();
    // The first render also sends the sequence that hides the cursor. Dropping it here leaves a
    // test with the bytes of its own changes.
    Flush();
  }

  void Put(int col, int row, std::uint8_t ch, std::uint8_t attr) {
    // Columns and rows count from 1 and are not checked: column 80 of row 25 is index 1999, the
    // last cell, while column 81 would land in the next row.
    cells[(row - 1) * kScreenCols + (col - 1)] = {ch, attr};
  }
  void PutText(int col, int row, std::string_view text, std::uint8_t attr) {
    for (char c : text) Put(col++, row, static_cast<std::uint8_t>(c), attr);
  }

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
    // Running on while start equals the size makes an empty list yield one 0, since "\x1b[m" means
    // a reset. "97;44" gives 97 from start 0 and 44 from start 3, then start is 6 and the loop
    // ends.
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
  static const std::regex cup("\x1b\\[(?:([0-9]+)(?:;([0-9]+))?)?H");
  for (std::sregex_iterator it(out.begin(), out.end(), cup), end; it != end; ++it) {
    // A parameter left out means 1, so "\x1b[H" is row 1, column 1 and "\x1b[25H" is row 25,
    // column 1.
    const int row = (*it)[1].matched ? std::stoi((*it)[1]) : 1;
    const int col = (*it)[2].matched ? std::stoi((*it)[2]) : 1;
    moves.emplace_back(row, col);
  }
  return moves;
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
  // The sequence names the row before the column. In 0x1F the low digit 15 is bright white, sent
  // as 97, and the high digit 1 is a blue background, sent as 44.
  EXPECT_EQ(Flush(), "\x1b[5;10H\x1b[97;44mX");
}

TEST_F(RendererTest, ARunOfCellsNeedsNoMovesBetweenThemAndOneColour) {
  PutText(1, 2, "AB", 0x1F);
  Put(3, 2, 'C', 0x4E);
  // The position after clearing is the top left cell, so one line feed reaches row 2. Writing B
  // leaves the cursor where C belongs, and just the colour changes.
  EXPECT_EQ(Flush(), "\n\x1b[97;44mAB\x1b[93;41mC");
}

TEST_F(RendererTest, TheSameAttributeAsBeforeSendsNoColour) {
  Put(1, 1, 'A', 0x1F);
  Flush();
  Put(5, 1, 'B', 0x1F);
  // Writing A left the cursor in column 2, three short of column 5, with the pen already at 0x1F.
  EXPECT_EQ(Flush(), "\x1b[3CB");
}

// The PC has blue in bit 0 and red in bit 2, the terminal the reverse, so 1 becomes 34 and 4
// becomes 31. Bit 3 picks the bright range from 90, and bit 7 adds blink: 0x9E is 93, 44 and 5.
// 0x87 is the normal colours plus blink, so it needs the 5 alone.
TEST_F(RendererTest, ColoursAreMappedFromThePcOrder) {
  const struct {
    std::uint8_t attr;
    const char* sgr;
  } cases[] = {
      {0x01, "34;40"}, {0x02, "32;40"}, {0x03, "36;40"}, {0x04, "31;40"},   {0x05, "35;40"},
      {0x06, "33;40"}, {0x08, "90;40"}, {0x09, "94;40"}, {0x0B, "96;40"},   {0x0C, "91;40"},
      {0x0E, "93;40"}, {0x0F, "97;40"}, {0x10, "30;44"}, {0x30, "30;46"},   {0x40, "30;41"},
      {0x60, "30;43"}, {0x70, "30;47"}, {0x17, "37;44"}, {0x9E, "93;44;5"}, {0x87, "5"},
  };
  for (const auto& c : cases) {
    // A renderer shared between cases would keep the last pen and leave out parameters that are
    // already set.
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
  // 0x07 is sent as a reset, not as 37;40, so the user's own default colours show.
  EXPECT_EQ(Flush(), "\x1b[97;44mA\x1b[0mB");
}

// Foreground 1 underlines, bit 3 is bold, 0x70 is reverse and bit 7 blinks. Other backgrounds have
// no effect: 0x1F gives the same bold as 0x0F.
TEST_F(MonoRendererTest, MonochromeAttributesAsTheAdapterShowsThem) {
  const struct {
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
  // The X has to be overwritten with a space. The Y that follows is also invisible, and its cell
  // already shows a blank, so nothing is sent.
  EXPECT_EQ(Flush(), "\r ");
  Put(2, 1, 'Y', 0x08);
  EXPECT_EQ(Flush(), "");
}

TEST_F(MonoRendererTest, NoColourIsEverSent) {
  for (int attr = 0; attr < 256; ++attr) {
    Put(1 + attr % 80, 1 + attr / 80, 'M', static_cast<std::uint8_t>(attr));
  }
  const std::string out = Flush();
  for (int param : SgrParameters(out)) {
    // 22, 24, 25 and 27 switch off bold, underline, blink and reverse. Colour parameters start at
    // 30.
    EXPECT_TRUE(param == 0 || param == 1 || param == 4 || param == 5 || param == 7 || param == 22 ||
                param == 24 || param == 25 || param == 27)
        << "SGR parameter " << param;
  }
}

TEST_F(RendererTest, CursorMovesAreTheShortest) {
  // MoveTo counts from 0, so 20,40 is sent as 21;41. The choice is by length in bytes: five rows
  // down takes four bytes as "\x1b[5B" against five line feeds, and going to 7,0 takes four as
  // "\x1b[8H" against five for a carriage return and "\x1b[3B".
  const struct {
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
    renderer.MoveTo(c.fromRow, c.fromCol, out);
    // The first move just sets the starting position; its bytes are not under test.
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
  // After a character in column 80 a terminal may hold the cursor there until the next one
  // arrives, so a relative move could start from either place. The carriage return settles the
  // column before the line feed.
  EXPECT_EQ(Flush(), "\x1b[3;80HE\r\nN");
}

TEST_F(RendererTest, CursorShapeAndVisibility) {
  const struct {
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
    // Column comes before row here, so 5, 3 is sent as "\x1b[3;5H". Position and shape go out
    // before the cursor is shown, which keeps it from flashing up elsewhere.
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
  cursor.start |= kCursorHiddenBit;
  EXPECT_EQ(Flush(), "\x1b[?25l");
}

TEST_F(RendererTest, InvalidateRepaintsEverything) {
  PutText(1, 1, "AB", 0x1F);
  Put(1, 25, 'Z', 0x07);
  Flush();
  renderer.Invalidate();
  // The reset precedes the erase because many terminals fill erased cells with the current
  // background. Blanks are not sent after that. The cursor is still known to be hidden, so no
  // sequence for it follows.
  EXPECT_EQ(Flush(), "\x1b[0m\x1b[2J\x1b[H\x1b[97;44mAB\x1b[25H\x1b[0mZ");
  EXPECT_EQ(Flush(), "");
}

TEST_F(RendererTest, UnknownContentsSendWrittenCellsAndRepaintOnAWholeScreenWrite) {
  PutText(1, 1, "Menu", 0x1F);
  Flush();
  // The counter value handed over is the mark to compare with: a later render that sees another
  // value repaints the whole screen.
  renderer.ContentsUnknown(wholeScreenWrites);

  // Unchanged cells are left as the child program left them; the pen and position are unknown.
  PutText(1, 25, "Key", 0x1F);
  // The leading 0 clears attributes that may have been left on, and the cursor is hidden again
  // because its state is unknown too.
  EXPECT_EQ(Flush(), "\x1b[25H\x1b[0;97;44mKey\x1b[?25l");

  ++wholeScreenWrites;
  const std::string repaint = Flush();
  EXPECT_EQ(repaint.rfind("\x1b[0m\x1b[2J", 0), 0u) << repaint;
  EXPECT_NE(repaint.find("Menu"), std::string::npos);
  EXPECT_NE(repaint.find("Key"), std::string::npos);

  // The repaint made the contents known again, so a higher count no longer matters.
  ++wholeScreenWrites;
  EXPECT_EQ(Flush(), "");
}

TEST_F(RendererTest, ClearedTerminalNeedsOnlyTheNonBlankCells) {
  PutText(1, 1, "Old", 0x1F);
  Flush();
  std::fill(cells.begin(), cells.end(), Cell{' ', 0x07});
  // Tells the renderer that the terminal is blank already. It would leave "Old" standing if that
  // were not so.
  renderer.Cleared();
  EXPECT_EQ(Flush(), "");
}

TEST_F(RendererTest, AShrunkTerminalShowsWhatFits) {
  renderer.SetTerminalSize(20, 60);
  Put(60, 20, 'A', 0x07);
  Put(61, 5, 'B', 0x07);
  Put(80, 25, 'C', 0x07);
  Put(1, 21, 'D', 0x07);
  cursor = {70, 5, 6, 7};
  const std::string out = Flush();
  EXPECT_NE(out.find('A'), std::string::npos);
  // B, C and D also end relative moves. The check works because the one visible cell, at row 20
  // and column 60, is reached with an absolute move.
  for (char hidden : {'B', 'C', 'D'}) EXPECT_EQ(out.find(hidden), std::string::npos) << hidden;
  for (const auto& [row, col] : AbsoluteMoves(out)) {
    EXPECT_TRUE(row <= 20 && col <= 60) << row << "," << col;
  }

  std::string move;
  // Counted from 0, these are row 22 and column 62, both outside 20 x 60.
  renderer.MoveTo(21, 5, move);
  renderer.MoveTo(5, 61, move);
  EXPECT_EQ(move, "");

  renderer.SetTerminalSize(25, 80);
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
  // Seven glyphs of two or three bytes each leave the cursor in column 8: the position is counted
  // in cells, not bytes.
  EXPECT_EQ(Flush(), "\r\x1b[C ");
}

TEST_F(AsciiRendererTest, SevenBitFallbackIsSent) {
  PutText(1, 1, "\xC9\xCD\xBB\xFA\xDB\x11\xB3", 0x07);
  EXPECT_EQ(Flush(), "+-+.#<|");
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
        // The search starts behind the escape and its bracket and stops on the final letter, which
        // the loop's own step then passes.
        i = out.find_first_of("@ABCDEFGHJKLMPSTXZhlmq", i + 2);  // skip the CSI sequence
        continue;
      }
      EXPECT_TRUE(byte >= 0x20 || byte == '\r' || byte == '\n' || byte == '\b')
          << (utf8 ? "UTF-8" : "7-bit") << ": byte " << +byte << " at " << i;
    }
  }
}

}  // namespace
