// The renderer's bytes fed into libvterm: what they leave on a terminal emulator must be the new
// screen exactly, cell by cell and colour by colour, whatever the terminal's capabilities.
#include <gtest/gtest.h>
#include <vterm.h>

#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "terminal/renderer.h"

namespace {

constexpr int kRows = 25;
constexpr CursorState kHidden{1, 1, 0x26, 0x07};

class Emulator {
 public:
  Emulator() : vterm_(vterm_new(kRows, kScreenCols), vterm_free) {
    vterm_set_utf8(vterm_.get(), 1);
    screen_ = vterm_obtain_screen(vterm_.get());
    vterm_screen_reset(screen_, 1);
    // The renderer expects auto-wrap off.
    Feed("\x1b[?7l");
  }

  void Feed(const std::string& bytes) {
    vterm_input_write(vterm_.get(), bytes.data(), bytes.size());
    vterm_screen_flush_damage(screen_);
  }

  // Feeds the bytes and fails the test where one erases or scrolls in a background that is not
  // the default: what a terminal without bce shows differently.
  void FeedWithoutBce(const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
      std::size_t next = i + 1;
      bool erases = false;
      if (bytes[i] == '\x1b' && i + 1 < bytes.size()) {
        if (bytes[i + 1] == 'D' || bytes[i + 1] == 'M') {
          erases = true;
          next = i + 2;
        } else if (bytes[i + 1] == '[') {
          next = bytes.find_first_not_of("0123456789;? ", i + 2) + 1;
          erases = std::string("JKXSTLM@").find(bytes[next - 1]) != std::string::npos;
        }
      }
      if (erases) {
        VTermValue background;
        vterm_state_get_penattr(vterm_obtain_state(vterm_.get()), VTERM_ATTR_BACKGROUND,
                                &background);
        EXPECT_TRUE(VTERM_COLOR_IS_DEFAULT_BG(&background.color))
            << "erases in a colour: " << bytes.substr(i, next - i) << " at " << i;
      }
      Feed(bytes.substr(i, next - i));
      i = next;
    }
  }

  // Where the screen differs from another one, or nothing.
  std::string Difference(const Emulator& other) const {
    for (int row = 0; row < kRows; ++row) {
      for (int col = 0; col < kScreenCols; ++col) {
        const std::string mine = Describe(row, col);
        const std::string theirs = other.Describe(row, col);
        if (mine != theirs) {
          return "row " + std::to_string(row + 1) + " column " + std::to_string(col + 1) + ": " +
                 mine + " instead of " + theirs;
        }
      }
    }
    return "";
  }

  std::string RowText(int row) const {
    std::string text;
    for (int col = 0; col < kScreenCols; ++col) text += Describe(row, col).substr(0, 1);
    return text;
  }

 private:
  static std::string Colour(const VTermColor& colour, bool foreground) {
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) {
      return "default";
    }
    if (VTERM_COLOR_IS_INDEXED(&colour)) return std::to_string(colour.indexed.idx);
    return "rgb";
  }

  // The character (a blank for an empty cell), then the colours and attributes it shows: a
  // blank's foreground is not seen, unless it is underlined or reversed.
  std::string Describe(int row, int col) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row, col}, &cell);
    std::string text =
        cell.chars[0] == 0
            ? " "
            : std::string(1, cell.chars[0] < 0x80 ? static_cast<char>(cell.chars[0]) : '?');
    text += " U+" + std::to_string(cell.chars[0] == 0 ? 0x20 : cell.chars[0]);
    const bool blank = cell.chars[0] == 0 || cell.chars[0] == ' ' || cell.chars[0] == 0xA0;
    if (!blank || cell.attrs.underline || cell.attrs.reverse) {
      text += " fg " + Colour(cell.fg, true);
      if (cell.attrs.bold) text += " bold";
    }
    text += " bg " + Colour(cell.bg, false);
    if (cell.attrs.underline) text += " underline";
    if (cell.attrs.blink) text += " blink";
    if (cell.attrs.reverse) text += " reverse";
    return text;
  }

  std::unique_ptr<VTerm, void (*)(VTerm*)> vterm_;
  VTermScreen* screen_;
};

// The picker's page as the program draws it: a pattern of dots, the window's frame, five columns
// of 15 entries in rows 8 to 22 of a list of `entries` (the last row partly empty), the bar.
std::vector<Cell> Page(int first, int bar, int entries) {
  std::vector<Cell> cells(kRows * kScreenCols, Cell{' ', 0x07});
  auto put = [&cells](int col, int row, std::uint8_t ch, std::uint8_t attr) {
    cells[(row - 1) * kScreenCols + (col - 1)] = {ch, attr};
  };
  auto text = [&put](int col, int row, const std::string& s, std::uint8_t attr) {
    for (char c : s) put(col++, row, static_cast<std::uint8_t>(c), attr);
  };
  text(1, 1, std::string(80, ' '), 0x70);
  for (int row = 2; row <= 24; ++row) text(1, row, std::string(80, '\xFA'), 0x08);
  for (int row = 6; row <= 23; ++row) {
    const char edge = row == 6 || row == 23 ? '\xCD' : ' ';
    text(4, row, std::string(74, edge), 0x1F);
    put(3, row, row == 6 ? 0xC9 : row == 23 ? 0xC8 : 0xBA, 0x1F);
    put(78, row, row == 6 ? 0xBB : row == 23 ? 0xBC : 0xBA, 0x1F);
  }
  for (int line = 0; line < 15; ++line) {
    for (int column = 0; column < 5; ++column) {
      const int entry = first + line * 5 + column;
      if (entry >= entries) continue;
      const std::string name = " FL" + std::to_string(10000 + entry) + ".TXT ";
      text(5 + column * 14, 8 + line, name, entry == bar ? 0x30 : 0x1E);
    }
  }
  text(1, 25, " F1 Help", 0x30);
  return cells;
}

// Rows 3 to 12 of text, or of blanks, in one colour.
std::vector<Cell> Block(std::uint8_t ch, std::uint8_t attr) {
  std::vector<Cell> cells(kRows * kScreenCols, Cell{' ', 0x07});
  for (int row = 2; row < 12; ++row) {
    for (int col = 10; col < 70; ++col) cells[row * kScreenCols + col] = {ch, attr};
  }
  return cells;
}

// What a fresh renderer's full repaint of the cells leaves on a fresh emulator.
std::unique_ptr<Emulator> Painted(const std::vector<Cell>& cells, bool monochrome = false) {
  Renderer fresh(true, monochrome);
  fresh.SetTerminalSize(kRows, kScreenCols);
  fresh.Invalidate();
  std::string out;
  fresh.Render(cells, kHidden, 0, out);
  auto emulator = std::make_unique<Emulator>();
  emulator->Feed(out);
  return emulator;
}

constexpr TerminalCapabilities kXterm{
    .backColorErase = true, .scrollRegion = true, .eraseChars = true, .leftRightMargins = true};
constexpr TerminalCapabilities kBce{
    .backColorErase = true, .scrollRegion = true, .eraseChars = true};
constexpr TerminalCapabilities kNoBce{
    .backColorErase = false, .scrollRegion = true, .eraseChars = true};
constexpr TerminalCapabilities kNoScroll{
    .backColorErase = true, .scrollRegion = false, .eraseChars = false};
constexpr TerminalCapabilities kBare{.scrollRegion = false};
constexpr TerminalCapabilities kXtermRep{.backColorErase = true,
                                         .scrollRegion = true,
                                         .eraseChars = true,
                                         .leftRightMargins = true,
                                         .repeatChar = true};
constexpr TerminalCapabilities kAddressing{.backColorErase = true,
                                           .scrollRegion = true,
                                           .eraseChars = true,
                                           .leftRightMargins = true,
                                           .repeatChar = true,
                                           .columnAddress = true};
constexpr TerminalCapabilities kRepNoBce{
    .backColorErase = false, .scrollRegion = true, .eraseChars = true, .repeatChar = true};

// GNU screen's entry, and xterm's under GNU screen: VT100 graphics in G1 or in G0.
const TerminalCapabilities kScreen{.acsEnable = "\x1b(B\x1b)0",
                                   .acsEnter = "\x0e",
                                   .acsExit = "\x0f",
                                   .acsMap = "``aaffggjjkkllmmnnooqqssttuuvvwwxx~~"};
const TerminalCapabilities kScreenXterm{
    .acsEnter = "\x1b(0", .acsExit = "\x1b(B", .acsMap = "jjkkllmmnnqqttuuvvwwxx~~"};

// A window's single frame with a row of text over dots.
std::vector<Cell> Window() {
  std::vector<Cell> cells(kRows * kScreenCols, Cell{0xFA, 0x08});
  auto row = [&cells](int at, std::uint8_t left, std::uint8_t mid, std::uint8_t right) {
    cells[at * kScreenCols + 4] = {left, 0x17};
    std::fill_n(cells.begin() + at * kScreenCols + 5, 70, Cell{mid, 0x17});
    cells[at * kScreenCols + 75] = {right, 0x17};
  };
  row(2, 0xDA, 0xC4, 0xBF);
  row(3, 0xB3, ' ', 0xB3);
  row(4, 0xC3, 0xC4, 0xB4);
  row(5, 0xB3, ' ', 0xB3);
  row(6, 0xC0, 0xC4, 0xD9);
  for (int col = 6; col < 20; ++col) cells[3 * kScreenCols + col] = {'a', 0x17};
  cells[5 * kScreenCols + 40] = {0xC5, 0x17};
  return cells;
}

// The cells from column `from` to `to` of a row (counted from 0) made one cell.
std::vector<Cell> WithRun(std::vector<Cell> cells, int row, int from, int to, Cell cell) {
  std::fill(cells.begin() + row * kScreenCols + from, cells.begin() + row * kScreenCols + to + 1,
            cell);
  return cells;
}

// Rows of dots, with or without a window's two sides over them on rows 4 to 22.
std::vector<Cell> Sides(bool shown) {
  std::vector<Cell> cells(kRows * kScreenCols, Cell{0xFA, 0x08});
  for (int row = 3; shown && row < 22; ++row) {
    cells[row * kScreenCols + 4] = {0xB3, 0x17};
    cells[row * kScreenCols + 75] = {0xB3, 0x17};
  }
  return cells;
}

// Two runs over a screen, the second a row below and to the left of the first's start.
std::vector<Cell> Steps(std::vector<Cell> cells, int row) {
  return WithRun(WithRun(std::move(cells), row, 30, 39, {'x', 0x1E}), row + 1, 7, 16, {'x', 0x1E});
}

TEST(RendererOnEmulator, BytesTurnTheOldScreenIntoTheNewOne) {
  // A list of 1,000 entries shows entries 0 to 74 in its first page; the bar in the last row.
  const struct {
    const char* what;
    TerminalCapabilities capabilities;
    std::vector<std::vector<Cell>> screens;  // the first is drawn, then each in turn
    std::optional<bool> scrolls;             // nothing: either way
    const char* sent = "";                   // what the last screen's bytes must hold
  } cases[] = {
      {"Down, bce", kBce, {Page(0, 70, 1000), Page(5, 75, 1000)}, true},
      {"Down, no bce", kNoBce, {Page(0, 70, 1000), Page(5, 75, 1000)}, true},
      {"Up, bce", kBce, {Page(5, 5, 1000), Page(0, 0, 1000)}, true},
      {"Up, no bce", kNoBce, {Page(5, 5, 1000), Page(0, 0, 1000)}, true},
      {"Down, no scroll capability", kNoScroll, {Page(0, 70, 1000), Page(5, 75, 1000)}, false},
      {"Up, no capability at all", kBare, {Page(5, 5, 1000), Page(0, 0, 1000)}, false},
      // Three Downs in a row with the region left set; the last brings in a row of two entries
      // and a blank run in the window's colours.
      {"Down to the end, bce",
       kBce,
       {Page(0, 70, 77), Page(0, 70, 77), Page(5, 75, 77), Page(5, 76, 77)},
       true},
      {"Down to the end, no bce",
       kNoBce,
       {Page(0, 70, 82), Page(5, 75, 82), Page(10, 80, 82)},
       true},
      // Margins keep the frame and what lies around it out of the scroll; the screens after them
      // are written with the margins set or reset as they need.
      {"Down, margins",
       kXterm,
       {Page(0, 70, 1000), Page(5, 75, 1000), Page(10, 80, 1000), Page(10, 81, 1000),
        Page(15, 86, 1000), Block('x', 0x1E)},
       true,
       "\x1b[s"},
      {"Up, margins", kXterm, {Page(10, 10, 1000), Page(5, 5, 1000), Page(0, 0, 1000)}, true},
      {"Down to the end, margins",
       kXterm,
       {Page(0, 70, 77), Page(5, 75, 77), Page(5, 76, 77)},
       true},
      // Runs of blanks are erased in their colours where that is cheaper than sending them.
      {"blanks in colour, bce", kBce, {Block('x', 0x1E), Block(' ', 0x1F)}, {}, "\x1b[60X"},
      {"blanks in colour, no bce", kNoBce, {Block('x', 0x1E), Block(' ', 0x1F)}, {}},
      {"default blanks, no bce", kNoBce, {Block('x', 0x1E), Block(' ', 0x07)}, {}, "\x1b[60X"},
      // A run of one cell is the cell and REP: of a dot to the last column, of a frame's rule in
      // a UTF-8 glyph of three bytes, and of blanks in colour, with or without bce, but for a
      // row's last run with bce (below).
      {"a page, rep", kXtermRep, {Page(0, 70, 1000)}, {}, "\u2550\x1b[73b"},
      {"dots to the last column, rep", kXtermRep, {Page(0, 70, 1000)}, {}, "\u00b7\x1b[79b"},
      {"Down, margins, rep",
       kXtermRep,
       {Page(0, 70, 1000), Page(5, 75, 1000), Page(10, 80, 1000), Block('x', 0x1E)},
       true,
       "x\x1b[59b"},
      // A run that goes on past the right margin stops at it; the margins go before the rest.
      {"a run across the right margin, rep",
       kXtermRep,
       {Page(0, 70, 1000), Page(5, 75, 1000), WithRun(Page(5, 75, 1000), 12, 10, 79, {'x', 0x1E})},
       true,
       "x\x1b[57b\x1b[s"},
      {"blanks in colour, rep, no bce",
       kRepNoBce,
       {Block('x', 0x1E), Block(' ', 0x1F)},
       {},
       " \x1b[59b"},
      // With bce a row's last run of blanks is erased: the cursor moves on from there anyway,
      // and ECH is shorter than a blank and REP.
      {"blanks in colour, rep", kXtermRep, {Block('x', 0x1E), Block(' ', 0x1F)}, {}, "\x1b[60X"},
      // A blank's foreground does not show: blanks in another background keep the pen's.
      {"blanks in another background, rep",
       kXtermRep,
       {Block('x', 0x1E), Block(' ', 0x0F)},
       {},
       "\x1b[40m\x1b[60X"},
      // Lone cells on many rows go column by column, a step down and back from each.
      {"a window's sides", kXtermRep, {Sides(false), Sides(true)}, {}, "\u2502\b\n\u2502"},
      // CHA where it is shorter; not while the margins are set.
      {"column address",
       kAddressing,
       {Steps(Block(' ', 0x07), 5)},
       {},
       "x\x1b[9b\x1b[8G\nx\x1b[9b"},
      // Where the entry has VT100 graphics that GNU screen shows, their runs go as one byte
      // each between the switches; the usual set is back at the end.
      {"dots, GNU screen", kScreen, {Sides(false)}, {}, "\x1b(B\x1b)0\x0e~~~~"},
      {"a window's sides, GNU screen", kScreen, {Sides(false), Sides(true)}, {}, "x\b\nx\b\nx"},
      {"a window, GNU screen", kScreen, {Window()}, {}, "lqqqqq"},
      {"a window over another, GNU screen", kScreen, {Sides(true), Window()}, {}, "\x0f"},
      {"a window, xterm's entry under GNU screen", kScreenXterm, {Window()}, {}, "\x1b(0~~"},
      {"a page, GNU screen", kScreen, {Page(0, 70, 1000)}, {}, "\u2550"},
      {"Down, margins, column address",
       kAddressing,
       {Page(0, 70, 1000), Page(5, 75, 1000), Page(10, 80, 1000), Block('x', 0x1E),
        Steps(Block(' ', 0x07), 5)},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Renderer renderer(true, false, c.capabilities);
    renderer.SetTerminalSize(kRows, kScreenCols);
    renderer.Cleared();
    Emulator terminal;
    bool scrolled = false;
    for (const std::vector<Cell>& screen : c.screens) {
      std::string out;
      renderer.Render(screen, kHidden, 0, out);
      if (c.capabilities.backColorErase) {
        terminal.Feed(out);
      } else {
        terminal.FeedWithoutBce(out);
      }
      EXPECT_EQ(terminal.Difference(*Painted(screen)), "") << out;
      if (&screen == &c.screens.back()) {
        EXPECT_NE(out.find(c.sent), std::string::npos) << out;
      }
      scrolled = scrolled || out.find("\033D") != std::string::npos ||
                 out.find("\033M") != std::string::npos;
    }
    if (c.scrolls) {
      EXPECT_EQ(scrolled, *c.scrolls);
    }
  }
}

// Blanks that differ from those shown in nothing a blank shows, in colour their foreground only,
// are not sent again; in monochrome an underline shows on a blank.
TEST(RendererOnEmulator, BlanksDifferingOnlyInWhatABlankDoesNotShowAreKept) {
  const struct {
    const char* what;
    bool monochrome;
    std::uint8_t before, after;
    bool sent;
  } cases[] = {
      {"another foreground", false, 0x1F, 0x1E, false},
      {"black on black for white on black", false, 0x00, 0x0F, false},
      {"another background", false, 0x1F, 0x2F, true},
      {"black for the default background", false, 0x07, 0x0F, true},
      {"blinking", false, 0x0F, 0x8F, true},
      {"underlined, monochrome", true, 0x07, 0x01, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Renderer renderer(true, c.monochrome, kXtermRep);
    renderer.SetTerminalSize(kRows, kScreenCols);
    renderer.Cleared();
    Emulator terminal;
    std::string out;
    renderer.Render(Block(' ', c.before), kHidden, 0, out);
    terminal.Feed(out);
    out.clear();
    renderer.Render(Block(' ', c.after), kHidden, 0, out);
    terminal.Feed(out);
    EXPECT_EQ(terminal.Difference(*Painted(Block(' ', c.after), c.monochrome)), "") << out;
    EXPECT_EQ(!out.empty(), c.sent) << out;
  }
}

// With bce the line scrolled in arrives in the window's colours, so its blanks cost nothing.
TEST(RendererOnEmulator, BceMakesTheScrolledInLineCheaper) {
  std::size_t bytes[2];
  for (const bool bce : {false, true}) {
    Renderer renderer(true, false, bce ? kXterm : kNoBce);
    renderer.SetTerminalSize(kRows, kScreenCols);
    renderer.Cleared();
    std::string out;
    renderer.Render(Page(0, 70, 1000), kHidden, 0, out);
    out.clear();
    renderer.Render(Page(5, 75, 1000), kHidden, 0, out);
    bytes[bce] = out.size();
  }
  EXPECT_LT(bytes[1], bytes[0]);
}

// A screen of runs (the dots, the rules, the list's blanks) costs fewer bytes with REP, and fewer
// still where REP may follow any character and not only an ASCII one.
TEST(RendererOnEmulator, RepeatMakesRunsCheaper) {
  TerminalCapabilities asciiOnly = kXtermRep;
  asciiOnly.repeatAsciiOnly = true;
  const struct {
    const char* what;
    TerminalCapabilities capabilities;
    bool afterAscii, afterOther;  // REP follows such a character
  } cases[] = {
      {"no rep", kXterm, false, false},
      {"rep after ASCII only", asciiOnly, true, false},
      {"rep", kXtermRep, true, true},
  };
  const std::regex afterAscii("[\\x20-\\x7e]\x1b\\[[0-9]*b");
  const std::regex afterOther("[\\x80-\\xff]\x1b\\[[0-9]*b");
  std::optional<std::size_t> before;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Renderer renderer(true, false, c.capabilities);
    renderer.SetTerminalSize(kRows, kScreenCols);
    renderer.Cleared();
    std::string out;
    renderer.Render(Page(0, 70, 1000), kHidden, 0, out);
    Emulator terminal;
    terminal.Feed(out);
    EXPECT_EQ(terminal.Difference(*Painted(Page(0, 70, 1000))), "") << out;
    EXPECT_EQ(std::regex_search(out, afterAscii), c.afterAscii) << out;
    EXPECT_EQ(std::regex_search(out, afterOther), c.afterOther) << out;
    if (before) {
      EXPECT_LT(out.size(), *before);
    }
    before = out.size();
  }
}

// Before anyone else writes, and when a resize leaves them in doubt, the region and the margins
// go: a line feed on the last row scrolls the whole screen again, and after a release the cursor
// stays where it was.
TEST(RendererOnEmulator, ReleaseAndResizeResetTheRegionAndMargins) {
  for (const bool resized : {false, true}) {
    for (const TerminalCapabilities& capabilities : {kBce, kXterm}) {
      SCOPED_TRACE(std::string(resized ? "resized" : "released") +
                   (capabilities.leftRightMargins ? ", margins" : ""));
      Renderer renderer(true, false, capabilities);
      renderer.SetTerminalSize(kRows, kScreenCols);
      renderer.Cleared();
      Emulator terminal;
      std::string out;
      renderer.Render(Page(0, 70, 1000), kHidden, 0, out);
      renderer.Render(Page(5, 75, 1000), kHidden, 0, out);
      ASSERT_TRUE(renderer.ScrollModesSet()) << out;
      if (resized) {
        renderer.SetTerminalSize(kRows, kScreenCols);
        renderer.Invalidate();
        renderer.Render(Page(5, 75, 1000), kHidden, 0, out);
        terminal.Feed(out);
        EXPECT_EQ(terminal.Difference(*Painted(Page(5, 75, 1000))), "") << out;
        terminal.Feed("\x1b[25;11H");
      } else {
        renderer.MoveTo(24, 10, out);
        renderer.Release(out);
        terminal.Feed(out);
      }
      EXPECT_FALSE(renderer.ScrollModesSet());
      const std::string second = terminal.RowText(1);
      terminal.Feed("X\n");
      EXPECT_EQ(terminal.RowText(23).substr(0, 12), " F1 Help  X ");
      EXPECT_EQ(terminal.RowText(0), second);
    }
  }
}

}  // namespace
