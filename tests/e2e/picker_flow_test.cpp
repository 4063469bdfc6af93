/*
 * Runs the program in a terminal over a directory of three subdirectories and thirty matching
 * files, and compares text, colours and the bar with what the list window should show. EntryName
 * gives the expected order, and ShortBar and DetailBar turn an entry's number into its place and
 * text in the two views. SetUp has to fill the directory before a run starts, since the expected
 * totals, sizes and dates come from it. Press ties a key to the bar it should lead to, and waits
 * for the screen to come to rest before the next check reads it.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/harness/quorvantel_session.h"
#include "e2e/harness/terminal_session.h"

namespace e2e {
namespace {

using palette::kBlack;
using palette::kBlue;
using palette::kBrightWhite;
using palette::kLightGrey;
using palette::kYellow;

// The tests write out what follows from this number: 33 entries with the three directories, 30
// matching files and the byte total. A change here has to be carried through to those literals and
// to the expected key steps.
constexpr int kTextFiles = 30;

// The zero keeps two digits for 1 to 99, so that name order is number order: 9 gives FILE09.TXT,
// which sorts before FILE10.TXT.
std::string TextFileName(int n) {
  return std::string(n < 10 ? "FILE0" : "FILE") + std::to_string(n) + ".TXT";
}

// Takes text and not a char because a line-drawing character is several bytes long in UTF-8; times
// counts characters, not bytes.
std::string Repeated(std::string_view text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// The list of D:\ with the mask *.TXT: the directories first, then the files, each in name order.
std::string EntryName(int n) {
  static const std::vector<std::string> kDirectories = {"ALPHA", "BETA", "GAMMA"};
  if (n <= 3) return kDirectories[n - 1];
  // Entries count from 1 and the directories take the first three, so entry 4 is FILE01.TXT and
  // entry 33, the last, is FILE30.TXT.
  return TextFileName(n - 3);
}

// Entry n of the first page of the shell's short view: five slots of 14 columns from column 6,
// rows from row 8.
Bar ShortBar(int n) {
  // Entry 33: 32 % 5 = 2 gives column 2 * 14 + 6 = 34, and 32 / 5 = 6 gives row 14.
  return ShortViewBar((n - 1) % 5 * 14 + 6, (n - 1) / 5 + 8, EntryName(n));
}

// Entry n of the detailed view, on the page that starts with entry `first`.
Bar DetailBar(int n, int first) {
  const std::string name = EntryName(n);
  const bool directory = n <= 3;
  // SetUp gives file k a size of k * 10 bytes and entry n is file n - 3, so entry 33 shows 300.
  std::string size = directory ? "<DIR>" : std::to_string((n - 3) * 10);
  // The name is padded to 12 columns and the size set right in 8. With the date, the time and the
  // attribute the line is 53 columns long, just the inside of the narrow frame between columns 5
  // and 59. The date and time are the stamp from SetUp, 23:59 written as 11:59p.
  std::string line = " " + name + std::string(12 - name.size(), ' ') +
                     std::string(8 - size.size(), ' ') + size + "    May 01,1993    11:59p  " +
                     (directory ? "    " : "   A") + " ";
  // Entry 33 on the page that starts with 19 is on row 8 + 14 = 22, the last row of the window.
  return Bar{6, 8 + n - first, line};
}

class PickerFlowTest : public QuorvantelTest {
 protected:
  void SetUp() override {
    for (const char* name : {"ALPHA", "BETA", "GAMMA"}) directory_.AddDirectory(name);
    // Gives ALPHA one entry besides "..", for the test that goes into it.
    directory_.AddFile("ALPHA/INNER.TXT", "inner\n");
    for (int n = 1; n <= kTextFiles; ++n) {
      directory_.AddFile(TextFileName(n), std::string(static_cast<size_t>(n) * 10, 'x'));
      directory_.SetStamp(TextFileName(n), 1993, 5, 1, 23, 59);
    }
    // Not matched by the mask, so neither listed nor counted.
    directory_.AddFile("NOTES.DOC", std::string(1000, 'n'));
    directory_.AddFile("SETUP.EXE", std::string(2000, 'e'));
    directory_.AddFile("README", "r\n");
    // The directories are stamped last: creating INNER.TXT in ALPHA changes that directory's
    // modification time, which would undo an earlier stamp.
    for (const char* name : {"ALPHA", "BETA", "GAMMA"}) {
      directory_.SetStamp(name, 1993, 5, 1, 23, 59);
    }
  }

  // Escape, the farewell and exit code 1, from whatever the window looks like.
  testing::AssertionResult EscapeToFarewell() {
    session_->Send(xterm::kEscape);
    auto shown = session_->WaitFor([&] { return FarewellShown(*session_); }, "the farewell");
    if (!shown) return shown;
    if (session_->WaitExit() != ExitStatus::Exited(1)) {
      return testing::AssertionFailure() << "no exit code 1\n" << session_->ScreenDump();
    }
    return testing::AssertionSuccess();
  }

  testing::AssertionResult Press(std::string_view key, const Bar& bar) {
    session_->Send(key);
    auto moved = WaitForBar(*session_, bar);
    if (!moved) return moved;
    // The bar can be in place while other cells are still being drawn, so callers may read the
    // rest of the screen only after this wait.
    return session_->WaitForIdle();
  }
};

// 10 + 20 + ... + 300; the directories count 0 bytes.
constexpr std::string_view kTotalBytes = "Total bytes: 4650";

TEST_F(PickerFlowTest, FirstListShowsFrameHelpTotalsAndTitle) {
  ASSERT_TRUE(RunToList({.arguments = {"*.TXT"}}));
  const TerminalSession& screen = *session_;

  // Two corners and 70 dashes take columns 5 to 76, which leaves columns 6 to 75 for the contents.
  EXPECT_EQ(screen.Text(5, 3, 72), "┌" + Repeated("─", 70) + "┐");
  EXPECT_EQ(screen.CellText(5, 7), "├");
  EXPECT_EQ(screen.CellText(76, 7), "┤");
  EXPECT_EQ(screen.CellText(40, 7), "─");
  EXPECT_EQ(screen.CellText(5, 23), "└");
  EXPECT_EQ(screen.CellText(40, 23), "─");
  EXPECT_EQ(screen.CellText(76, 23), "┘");
  // Row 7 is left out because the dividing line is there, with its own characters at the edges.
  for (int row : {4, 5, 6, 8, 15, 22}) {
    SCOPED_TRACE("row " + std::to_string(row));
    EXPECT_EQ(screen.CellText(5, row), "│");
    EXPECT_EQ(screen.CellText(76, row), "│");
    EXPECT_TRUE(ColoursIn(screen, 5, 5, row, kLightGrey, kBlue));
    EXPECT_TRUE(ColoursIn(screen, 76, 76, row, kLightGrey, kBlue));
  }
  EXPECT_TRUE(ColoursIn(screen, 5, 76, 3, kLightGrey, kBlue));
  EXPECT_TRUE(ColoursIn(screen, 5, 76, 23, kLightGrey, kBlue));
  // No shadow with the shell's box style: the title's dots stay beside and under the window.
  EXPECT_EQ(screen.Text(77, 4, 4), "....");
  EXPECT_EQ(screen.Text(6, 24, 4), "....");

  // The help line, with the keys in KeyFore.
  EXPECT_EQ(screen.Text(6, 4, 70),
            " ◄┘ Select   Space Toggle   Parent Dir" + std::string(20, ' ') + "Drive:\\Mask ");
  // The columns follow from the text above, which starts in column 6: the Enter sign is in 7 and
  // 8, "Space" in 19 to 23. Of "Parent Dir" and "Drive:\Mask" only the first letter is a key, in
  // columns 34 and 64.
  EXPECT_TRUE(ColoursIn(screen, 7, 8, 4, kYellow, kBlue));
  EXPECT_TRUE(ColoursIn(screen, 10, 15, 4, kLightGrey, kBlue));
  EXPECT_TRUE(ColoursIn(screen, 19, 23, 4, kYellow, kBlue));
  EXPECT_TRUE(ColoursIn(screen, 25, 30, 4, kLightGrey, kBlue));
  EXPECT_TRUE(ColoursIn(screen, 34, 34, 4, kYellow, kBlue));
  EXPECT_TRUE(ColoursIn(screen, 35, 43, 4, kLightGrey, kBlue));
  EXPECT_TRUE(ColoursIn(screen, 64, 64, 4, kYellow, kBlue));
  EXPECT_TRUE(ColoursIn(screen, 65, 74, 4, kLightGrey, kBlue));

  EXPECT_EQ(screen.Text(6, 5, 70), " D:\\*.TXT" + std::string(61, ' '));
  EXPECT_TRUE(ColoursIn(screen, 6, 75, 5, kLightGrey, kBlue));

  const std::string totals = " Matching files: 30";
  EXPECT_EQ(screen.Text(6, 6, 70),
            totals + std::string(70 - totals.size() - kTotalBytes.size() - 1, ' ') +
                std::string(kTotalBytes) + " ");
  // The total is 17 characters long, so it starts in column 75 - 17 = 58 and ends in 74, with one
  // blank before the frame.
  EXPECT_EQ(screen.Text(75 - static_cast<int>(kTotalBytes.size()), 6,
                        static_cast<int>(kTotalBytes.size())),
            kTotalBytes);
  EXPECT_TRUE(ColoursIn(screen, 6, 75, 6, kLightGrey, kBlue));

  // Seven rows of entries: directories in DirFore, files in FileFore, the bar on the first.
  EXPECT_EQ(FindBar(screen), ShortBar(1));
  EXPECT_EQ(screen.Text(6, 8, 70),
            " ALPHA         BETA          GAMMA         FILE01.TXT    FILE02.TXT   ");
  // Columns 20 to 47 hold BETA and GAMMA, 48 to 75 the first two files. ALPHA in columns 6 to 19
  // is left out, as the bar covers it with its own colours.
  EXPECT_TRUE(ColoursIn(screen, 20, 47, 8, kYellow, kBlack));
  EXPECT_TRUE(ColoursIn(screen, 48, 75, 8, kBrightWhite, kBlack));
  // 33 entries fill six rows of five and three slots of a seventh, which is row 14; the window's
  // other eight rows stay blank.
  EXPECT_EQ(screen.Text(6, 14, 70),
            " FILE28.TXT    FILE29.TXT    FILE30.TXT" + std::string(31, ' '));
  for (int row = 15; row <= 22; ++row) {
    EXPECT_EQ(screen.Text(6, row, 70), std::string(70, ' ')) << "row " << row;
  }
  EXPECT_TRUE(ColoursIn(screen, 6, 75, 22, kBrightWhite, kBlack));
  ASSERT_TRUE(QuitToFarewell(*session_));
}

TEST_F(PickerFlowTest, EveryNavigationKeyMovesTheBar) {
  ASSERT_TRUE(RunToList({.arguments = {"*.TXT"}}));
  ASSERT_EQ(FindBar(*session_), ShortBar(1));

  struct Step {
    const char* key;
    std::string_view bytes;
    int entry;
  };
  // The steps form a chain: each starts where the one before left the bar. Down and Up move by a
  // row of five entries, while Home and End stay within the row, so from 7 End gives 10 and Home
  // gives 6. The window has room for 15 rows of five, so all 33 entries are on one page and PgDn
  // goes to the last of them.
  const std::vector<Step> steps = {
      {"Down", xterm::kDown, 6},
      {"Right", xterm::kRight, 7},
      {"End", xterm::kEnd, 10},
      {"Home", xterm::kHome, 6},
      {"Left from a row's start", xterm::kLeft, 5},
      {"Down", xterm::kDown, 10},
      {"Up", xterm::kUp, 5},
      {"Ctrl-End", xterm::kCtrlEnd, 33},
      {"Up", xterm::kUp, 28},
      {"Ctrl-Home", xterm::kCtrlHome, 1},
      {"PgDn on the only page", xterm::kPgDn, 33},
      {"PgUp", xterm::kPgUp, 1},
      {"Right", xterm::kRight, 2},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.key);
    ASSERT_TRUE(Press(step.bytes, ShortBar(step.entry)));
  }
  // The entry the bar left is drawn in its own colours again.
  EXPECT_TRUE(ColoursIn(*session_, 6, 19, 8, kYellow, kBlack));
  ASSERT_TRUE(QuitToFarewell(*session_));
}

TEST_F(PickerFlowTest, SpaceSwitchesToTheDetailedViewAndBack) {
  ASSERT_TRUE(RunToList({.arguments = {"*.TXT"}}));
  // Starting from the last entry makes the switch choose a page other than the first: 15 rows hold
  // entries 19 to 33.
  ASSERT_TRUE(Press(xterm::kCtrlEnd, ShortBar(33)));

  // The page that holds the bar ends with the last entry.
  ASSERT_TRUE(Press(" ", DetailBar(33, 19)));
  const TerminalSession& screen = *session_;
  EXPECT_EQ(screen.CellText(5, 3), "┌");
  EXPECT_EQ(screen.CellText(59, 3), "┐");
  EXPECT_EQ(screen.CellText(5, 7), "├");
  EXPECT_EQ(screen.CellText(59, 7), "┤");
  EXPECT_EQ(screen.CellText(5, 23), "└");
  EXPECT_EQ(screen.CellText(59, 23), "┘");
  // Nothing of the wide window is left beside the narrow one.
  for (int row = 3; row <= 23; ++row) {
    EXPECT_EQ(screen.Text(60, row, 21), std::string(21, '.')) << "row " << row;
    EXPECT_TRUE(ColoursIn(screen, 60, 80, row, kBlue, kBlack));
  }
  EXPECT_EQ(screen.Text(47, 4, 11), "Drive:\\Mask");
  // The narrow window has its right edge in column 59, so the total starts in 58 - 17 = 41 and the
  // blank after it is in column 58.
  EXPECT_EQ(screen.Text(58 - static_cast<int>(kTotalBytes.size()), 6,
                        static_cast<int>(kTotalBytes.size()) + 1),
            std::string(kTotalBytes) + " ");
  // The bar is on entry 33, so only the text of entry 19 is compared, to show that the page starts
  // there.
  EXPECT_EQ(screen.Text(6, 8, 53), DetailBar(19, 19).text);

  struct Step {
    const char* key;
    std::string_view bytes;
    Bar bar;
  };
  // From the page 19 to 33 PgUp shows 4 to 18, and from 1 to 15 PgDn shows 16 to 30; in both moves
  // the bar keeps its screen row. End goes to the page from 19 and not from 31, so that the last
  // page is full.
  const std::vector<Step> steps = {
      {"PgUp", xterm::kPgUp, DetailBar(18, 4)},
      {"Home off the first page", xterm::kHome, DetailBar(1, 1)},
      {"PgDn", xterm::kPgDn, DetailBar(16, 16)},
      {"End off the last page", xterm::kEnd, DetailBar(33, 19)},
      {"Up", xterm::kUp, DetailBar(32, 19)},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.key);
    ASSERT_TRUE(Press(step.bytes, step.bar));
  }

  // The bar stays on its entry through the switch: number 32, FILE29.TXT, is now in column 20 of
  // row 14.
  ASSERT_TRUE(Press(" ", ShortBar(32)));
  EXPECT_TRUE(ListingShown(screen, "D:\\*.TXT", 30));
  EXPECT_EQ(screen.Text(6, 8, 14), " ALPHA        ");
  ASSERT_TRUE(QuitToFarewell(*session_));
}

TEST_F(PickerFlowTest, EnterGoesIntoASubdirectoryAndDotDotComesBack) {
  ASSERT_TRUE(RunToList({.arguments = {"*.TXT"}}));
  ASSERT_EQ(FindBar(*session_), ShortBar(1));

  session_->Send(xterm::kEnter);
  // The count of 1 is INNER.TXT alone; ".." is listed but not counted.
  ASSERT_TRUE(WaitForListing(*session_, "D:\\ALPHA\\*.TXT", 1));
  ASSERT_TRUE(WaitForBar(*session_, ShortViewBar(6, 8, "..")));
  EXPECT_EQ(session_->Text(20, 8, 14), " INNER.TXT    ");
  EXPECT_TRUE(ColoursIn(*session_, 20, 33, 8, kBrightWhite, kBlack));
  // A blank second row shows that nothing of the longer list before it was left standing.
  EXPECT_EQ(session_->Text(6, 9, 70), std::string(70, ' '));

  session_->Send(xterm::kEnter);
  ASSERT_TRUE(WaitForListing(*session_, "D:\\*.TXT", 30));
  ASSERT_TRUE(WaitForBar(*session_, ShortBar(1)));
  EXPECT_EQ(session_->Text(6, 14, 42), " FILE28.TXT    FILE29.TXT    FILE30.TXT   ");
  ASSERT_TRUE(QuitToFarewell(*session_));
}

struct TerminalKind {
  const char* name;
  RunOptions run;
  // Whether the run is expected to ask the terminal for mouse reports.
  bool mouse;
};

// Keeps the mask of the other tests and changes only TERM, so that the same listing, cells and
// colours can be expected.
RunOptions Term(const char* term) {
  return {.arguments = {"*.TXT"}, .setEnvironment = {{"TERM", term}}};
}

TEST_F(PickerFlowTest, OtherTerminalsDrawTheWholeWindow) {
  const std::vector<TerminalKind> kinds = {
      {"TERM=linux", Term("linux"), false},
      // GNU screen's TERM: no mouse there, as screen holds a lone Escape back while it is on.
      {"TERM=screen", Term("screen"), false},
      {"TERM=tmux-256color", Term("tmux-256color"), true},
  };
  for (const TerminalKind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    ASSERT_TRUE(RunToList(kind.run));
    const TerminalSession& screen = *session_;
    EXPECT_TRUE(ListingShown(screen, "D:\\*.TXT", 30)) << screen.ScreenDump();
    EXPECT_EQ(screen.Text(5, 3, 3), "┌──");
    EXPECT_EQ(screen.Text(7, 4, 2), "◄┘");
    EXPECT_TRUE(ColoursIn(screen, 5, 76, 3, kLightGrey, kBlue));
    EXPECT_TRUE(ColoursIn(screen, 7, 8, 4, kYellow, kBlue));
    EXPECT_TRUE(ColoursIn(screen, 20, 47, 8, kYellow, kBlack));
    EXPECT_TRUE(ColoursIn(screen, 48, 75, 8, kBrightWhite, kBlack));
    EXPECT_EQ(FindBar(screen), ShortBar(1));
    // The raw output shows whether motion reports were asked for, and the check after it whether
    // tracking is on in the terminal. Where no mouse is expected, neither may be the case.
    EXPECT_EQ(session_->RawOutput().find("\x1b[?1003h") != std::string::npos, kind.mouse);
    EXPECT_EQ(screen.MouseTracking(), kind.mouse);
    ASSERT_TRUE(Press(xterm::kDown, ShortBar(6)));
    ASSERT_TRUE(QuitToFarewell(*session_));
    // Has to come after the farewell, since modes the run switched on may still be set while the
    // list is shown.
    EXPECT_TRUE(TerminalAsFound(screen));
  }
}

TEST_F(PickerFlowTest, SevenBitLocaleDrawsFramesWithPlainCharacters) {
  ASSERT_TRUE(Run({.arguments = {"*.TXT"}, .setEnvironment = {{"LANG", "C"}, {"LC_ALL", "C"}}}));
  // Waits for plain letters and digits, which read the same in this locale, where the frame is
  // drawn with other characters.
  ASSERT_TRUE(session_->WaitFor([&] { return session_->Text(7, 6, 18) == "Matching files: 30"; },
                                "the list window"));
  ASSERT_TRUE(session_->WaitForIdle());
  const TerminalSession& screen = *session_;
  EXPECT_EQ(screen.Text(5, 3, 4), "+---");
  EXPECT_EQ(screen.CellText(76, 3), "+");
  EXPECT_EQ(screen.CellText(5, 4), "|");
  EXPECT_EQ(screen.CellText(76, 4), "|");
  EXPECT_EQ(screen.Text(5, 7, 3), "+--");
  EXPECT_EQ(screen.CellText(76, 7), "+");
  EXPECT_EQ(screen.Text(5, 23, 3), "+--");
  EXPECT_EQ(screen.CellText(76, 23), "+");
  // "Select" is still in column 10, so whatever stands in for the Enter sign takes the same two
  // columns and the help line does not shift.
  EXPECT_EQ(screen.Text(10, 4, 6), "Select");
  EXPECT_EQ(screen.Text(7, 5, 8), "D:\\*.TXT");
  EXPECT_TRUE(ColoursIn(screen, 5, 76, 3, kLightGrey, kBlue));
  EXPECT_EQ(FindBar(screen), ShortBar(1));
  // Read as unsigned char, because where char is signed a byte above 127 would be negative and the
  // comparison would never hold.
  for (unsigned char c : session_->RawOutput()) {
    if (c >= 0x80) {
      ADD_FAILURE() << "a byte " << static_cast<int>(c) << " above 7 bits was sent";
      break;
    }
  }
  ASSERT_TRUE(Press(xterm::kRight, ShortBar(2)));
  ASSERT_TRUE(EscapeToFarewell());
}

// The rows of every absolute cursor move (CSI row ; col H) in `raw`.
std::vector<int> RowsAddressed(std::string_view raw) {
  std::vector<int> rows;
  for (size_t at = raw.find("\x1b["); at != std::string_view::npos;
       at = raw.find("\x1b[", at + 1)) {
    size_t end = at + 2;
    // Takes in the digits and semicolons of the parameters. A private sequence such as ESC [ ?
    // 1003 h stops at once at the question mark, which is not an H, and so is passed over.
    while (end < raw.size() &&
           (std::isdigit(static_cast<unsigned char>(raw[end])) || raw[end] == ';')) {
      ++end;
    }
    if (end >= raw.size() || raw[end] != 'H') continue;
    std::string params(raw.substr(at + 2, end - at - 2));
    // A missing row means row 1, so ESC [ H and ESC [ ; 5 H both give 1. For "12;40" stoi stops at
    // the semicolon and gives 12.
    rows.push_back(params.empty() || params[0] == ';' ? 1 : std::stoi(params));
  }
  return rows;
}

TEST_F(PickerFlowTest, LargerTerminalsUseTheirTopLeftEightyColumnsAndAtMostFiftyRows) {
  struct Size {
    int columns;
    int rows;
  };
  // One size has more than fifty rows, one only extra columns, and one extra columns with exactly
  // fifty rows.
  for (const Size size : {Size{80, 60}, Size{100, 25}, Size{132, 50}}) {
    SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows));
    ASSERT_TRUE(RunToList({.arguments = {"*.TXT"}, .columns = size.columns, .rows = size.rows}));
    const TerminalSession& screen = *session_;
    EXPECT_TRUE(ListingShown(screen, "D:\\*.TXT", 30)) << screen.ScreenDump();
    EXPECT_EQ(FindBar(screen), ShortBar(1));
    EXPECT_EQ(screen.Text(1, 25, 9), " ESC=exit");
    for (int row = 1; row <= size.rows; ++row) {
      // Beside the 25 rows of the picture only the columns from 81 on must be blank, below it the
      // whole row. With 80 columns the upper rows compare empty strings; with 100 they compare 20
      // blanks.
      const int from = row <= 25 ? 81 : 1;
      ASSERT_EQ(screen.Text(from, row, size.columns - from + 1),
                std::string(static_cast<size_t>(size.columns - from + 1), ' '))
          << "row " << row << "\n"
          << screen.ScreenDump();
    }
    // The view switch puts back the whole screen the run started on.
    ASSERT_TRUE(Press(" ", DetailBar(1, 1)));
    EXPECT_EQ(screen.Text(60, 10, 21), std::string(21, '.'));
    // The raw output covers the run from its start, so the first drawing and the view switch are
    // both held to the limit. On the terminal of 60 rows this shows that rows 51 to 60 are not
    // addressed.
    for (int row : RowsAddressed(screen.RawOutput())) {
      EXPECT_LE(row, 50) << "a cursor move to row " << row;
    }
    ASSERT_TRUE(EscapeToFarewell());
    EXPECT_EQ(session_->WaitExit(), ExitStatus::Exited(1));
  }
}

TEST_F(PickerFlowTest, ResizeWhileTheListIsShownRepaintsIt) {
  ASSERT_TRUE(RunToList({.arguments = {"*.TXT"}}));
  // With the bar off the first entry, the checks after the resizes can tell a repaint from a list
  // that started over.
  ASSERT_TRUE(Press(xterm::kDown, ShortBar(6)));

  session_->Resize(100, 30);
  ASSERT_TRUE(WaitForListing(*session_, "D:\\*.TXT", 30));
  EXPECT_EQ(FindBar(*session_), ShortBar(6));
  EXPECT_EQ(session_->Text(1, 2, 80), std::string(80, '.'));

  // Too small to show it all: nothing breaks, and growing back shows every cell again.
  session_->Resize(60, 20);
  // What a terminal this small shows is left open; the run only has to come to rest and still be
  // alive.
  ASSERT_TRUE(session_->WaitForIdle());
  ASSERT_TRUE(session_->Running()) << session_->ScreenDump();
  session_->Resize(80, 25);
  ASSERT_TRUE(WaitForListing(*session_, "D:\\*.TXT", 30));
  EXPECT_EQ(FindBar(*session_), ShortBar(6));
  // Row 25 and columns 68 to 79 were both outside the terminal of 60 by 20, so this text shows
  // that the part cut off is back.
  EXPECT_EQ(session_->Text(68, 25, 12), " Version 1.0");
  EXPECT_EQ(session_->Text(6, 14, 42), " FILE28.TXT    FILE29.TXT    FILE30.TXT   ");

  ASSERT_TRUE(Press(xterm::kRight, ShortBar(7)));
  ASSERT_TRUE(QuitToFarewell(*session_));
  EXPECT_TRUE(TerminalAsFound(*session_));
}

}  // namespace
}  // namespace e2e
