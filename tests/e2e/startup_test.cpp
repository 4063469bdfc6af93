#include <gtest/gtest.h>
#include <signal.h>
#include <vterm.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "e2e/harness/quorvantel_session.h"
#include "e2e/harness/terminal_session.h"

namespace e2e {
namespace {

// xterm palette indices of the PC colours the title uses.
constexpr int kBlue = 4;
constexpr int kCyan = 6;
constexpr int kBlack = 0;
constexpr int kBrightWhite = 15;

// Both ends of the column range count, and the first cell that differs ends the check. LooksIn
// ignores the foreground of a plain blank, so a run of spaces is judged by its background alone.
testing::AssertionResult ColoursAre(const TerminalSession& session, int fromCol, int toCol, int row,
                                    int fg, int bg) {
  for (int col = fromCol; col <= toCol; ++col) {
    CellInfo cell = session.Cell(col, row);
    if (!LooksIn(cell, fg, bg)) {
      return testing::AssertionFailure()
             << "column " << col << ", row " << row << " has foreground " << cell.foreground
             << " on " << cell.background << ", not " << fg << " on " << bg;
    }
  }
  return testing::AssertionSuccess();
}

RunOptions Sized(int columns, int rows) {
  RunOptions run;
  run.columns = columns;
  run.rows = rows;
  return run;
}

RunOptions WithVariable(const std::string& name, const std::string& value) {
  RunOptions run;
  run.setEnvironment[name] = value;
  return run;
}

// ChildEnvironment erases these names after it has set its own defaults, so even TERM, which it
// sets to xterm-256color, can be missing.
RunOptions WithoutVariable(const std::string& name) {
  RunOptions run;
  run.unsetEnvironment.push_back(name);
  return run;
}

using StartupTest = QuorvantelTest;

TEST_F(StartupTest, TitleScreenStandsInItsColours) {
  // Something to list, so that the program waits at the list and the version reaches the screen.
  directory_.AddFile("README.TXT", "hello\n");
  ASSERT_TRUE(Run());
  ASSERT_TRUE(WaitForTitle(*session_));
  const TerminalSession& screen = *session_;

  // 35 + 10 + 35 fills the 80 columns, with the name in columns 36 to 45.
  EXPECT_EQ(screen.RowText(1), std::string(35, ' ') + "Quorvantel" + std::string(35, ' '));
  EXPECT_TRUE(ColoursAre(screen, 1, 80, 1, kBrightWhite, kBlue));

  const std::string dots(80, '.');
  for (int row = 2; row <= 24; ++row) {
    if (screen.RowText(row) != dots) {
      ADD_FAILURE() << "row " << row << " is \"" << screen.RowText(row) << "\", not all dots";
      break;
    }
  }
  for (int row = 2; row <= 24; ++row) {
    EXPECT_TRUE(ColoursAre(screen, 1, 80, row, kBlue, kBlack));
  }

  // 9 characters and 58 blanks cover columns 1 to 67. The 12 characters of the version take 68 to
  // 79, which leaves column 80 to be checked by itself.
  EXPECT_EQ(screen.Text(1, 25, 67), " ESC=exit" + std::string(58, ' '));
  EXPECT_TRUE(ColoursAre(screen, 1, 67, 25, kBrightWhite, kBlue));
  EXPECT_TRUE(ColoursAre(screen, 80, 80, 25, kBrightWhite, kBlue));
  EXPECT_FALSE(screen.CursorVisible());

  ASSERT_TRUE(session_->WaitForText(68, 25, " Version 1.0"));
  EXPECT_TRUE(ColoursAre(screen, 68, 79, 25, kCyan, kBlue));
  EXPECT_EQ(screen.Text(36, 1, 10), "Quorvantel");
  ASSERT_TRUE(QuitToFarewell(*session_));
}

TEST_F(StartupTest, FarewellLeavesTheTerminalAsFound) {
  directory_.AddFile("README.TXT", "hello\n");
  ASSERT_TRUE(Run());
  ASSERT_TRUE(WaitForTitle(*session_));
  ASSERT_TRUE(QuitToFarewell(*session_));
  const TerminalSession& screen = *session_;

  EXPECT_TRUE(FarewellShown(screen)) << screen.ScreenDump();
  // The background of a blank is compared as well, so a blue bar left behind on an empty row fails
  // here.
  for (int row = 1; row <= screen.Rows(); ++row) {
    EXPECT_TRUE(ColoursAre(screen, 1, screen.Columns(), row, kDefaultColour, kDefaultColour));
  }
  EXPECT_EQ(screen.Cursor(), (CursorPosition{1, 2}));
  // WaitExit reads what is left in the pty once the program has ended, so the terminal's modes are
  // judged after the last byte.
  auto status = session_->WaitExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, ExitStatus::Exited(1));
  EXPECT_TRUE(TerminalAsFound(screen));
}

TEST_F(StartupTest, NoColorSendsNoColour) {
  directory_.AddFile("README.TXT", "hello\n");
  ASSERT_TRUE(Run(WithVariable("NO_COLOR", "1")));
  ASSERT_TRUE(WaitForTitle(*session_));
  // On the monochrome adapter the title's attribute is 0Fh: bright, which is bold.
  EXPECT_TRUE(session_->Cell(36, 1).bold);
  ASSERT_TRUE(QuitToFarewell(*session_));

  EXPECT_EQ(session_->WaitExit(), ExitStatus::Exited(1));
  // RawOutput holds the whole run, so a colour sent at the farewell counts as much as one in the
  // title. Comparing with an empty list makes a failure print the sequences found.
  EXPECT_EQ(ColourSgrSequences(session_->RawOutput()), std::vector<std::string>{});
  EXPECT_TRUE(TerminalAsFound(*session_));
}

// One line, which names the program (this one when given), and nothing drawn: no escape
// sequence at all, the terminal's modes as they were.
void ExpectOneLineAndNothingDrawn(const TerminalSession& session, const std::string& message) {
  const std::string& raw = session.RawOutput();
  // The size is unsigned: with fewer than two bytes, size() - 2 would wrap round to a huge
  // position.
  ASSERT_GE(raw.size(), 2u);
  EXPECT_EQ(raw.substr(raw.size() - 2), "\r\n") << Escaped(raw);
  std::string line = raw.substr(0, raw.size() - 2);
  // The closing CR LF is already cut off, so a CR or LF found here means a second line, and an ESC
  // means a control sequence.
  EXPECT_EQ(line.find_first_of("\x1b\r\n"), std::string::npos) << Escaped(raw);
  if (message.empty()) {
    EXPECT_EQ(line.rfind("quorvantel: ", 0), 0u) << Escaped(raw);
    EXPECT_GT(line.size(), std::string("quorvantel: ").size()) << Escaped(raw);
  } else {
    EXPECT_EQ(line, message);
  }
  EXPECT_EQ(session.TermiosNow(), session.TermiosAtStart());
}

struct RefusedTerminal {
  const char* name;
  RunOptions run;
  std::string message;  // the whole line; empty: any line that names the program
};

// A run in `directory` that ends with status 2 and its one line, having drawn nothing.
void ExpectRefused(const std::string& directory, const RefusedTerminal& refused) {
  SCOPED_TRACE(refused.name);
  TerminalSession session(QuorvantelOptions(directory, refused.run));
  ASSERT_TRUE(session.Start());
  auto status = session.WaitExit();
  // An empty status means that the wait timed out, as when the program accepts the terminal and
  // stays at its screen; the dump then shows that screen.
  ASSERT_TRUE(status.has_value()) << session.ScreenDump();
  EXPECT_EQ(*status, ExitStatus::Exited(2));
  ExpectOneLineAndNothingDrawn(session, refused.message);
}

TEST_F(StartupTest, RefusesATerminalItCannotUse) {
  // 79x25 is one column short, 80x22 one row short, and 72x20 misses both limits.
  const std::vector<RefusedTerminal> cases = {
      {"79x25", Sized(79, 25),
       "quorvantel: needs a terminal of at least 80x23 (this one is 79x25)"},
      {"80x22", Sized(80, 22),
       "quorvantel: needs a terminal of at least 80x23 (this one is 80x22)"},
      {"72x20", Sized(72, 20),
       "quorvantel: needs a terminal of at least 80x23 (this one is 72x20)"},
      {"TERM=dumb", WithVariable("TERM", "dumb"), ""},
      {"TERM unset", WithoutVariable("TERM"), ""},
  };
  for (const RefusedTerminal& refused : cases) ExpectRefused(directory_.Path(), refused);
}

// A bad value of the program's own variables, or a start outside every drive, is refused with
// status 2 before anything is drawn.
TEST_F(StartupTest, RefusesABadSettingBeforeDrawing) {
  directory_.AddFile("README.TXT");
  // The run starts in the parent of this directory, so a drive mapped here does not cover the
  // current directory.
  const std::string elsewhere = directory_.AddDirectory("c");
  const std::vector<RefusedTerminal> cases = {
      {"heap abc", WithVariable("QUORVANTEL_HEAP", "abc"),
       "quorvantel: QUORVANTEL_HEAP=abc is no number of bytes from 0 to 1048576 (1048576 "
       "when unset)"},
      {"heap too large", WithVariable("QUORVANTEL_HEAP", "2000000"),
       "quorvantel: QUORVANTEL_HEAP=2000000 is no number of bytes from 0 to 1048576 (1048576 "
       "when unset)"},
      {"mouse", WithVariable("QUORVANTEL_MOUSE", "off"),
       "quorvantel: QUORVANTEL_MOUSE=off is neither 0 (no mouse) nor 1 (the mouse, as unset)"},
      {"drives", WithVariable("QUORVANTEL_DRIVES", "D:/tmp;E"),
       "quorvantel: QUORVANTEL_DRIVES: \"E\" maps no drive: a letter, a colon and an absolute "
       "path, such as D:/mnt/usb"},
      {"start on no drive", WithVariable("QUORVANTEL_DRIVES", "C:" + elsewhere),
       "quorvantel: the current directory " +
           std::filesystem::canonical(directory_.Path()).string() +
           " lies on no drive: map one on it, or above it, in QUORVANTEL_DRIVES"},
  };
  for (const RefusedTerminal& refused : cases) ExpectRefused(directory_.Path(), refused);
}

RunOptions WithArguments(std::vector<std::string> arguments) {
  RunOptions run;
  run.arguments = std::move(arguments);
  return run;
}

// A mistyped option is told as such, not taken for a viewer after the user has browsed.
TEST_F(StartupTest, RefusesAnUnknownOptionBeforeDrawing) {
  directory_.AddFile("README.TXT");
  const std::vector<RefusedTerminal> cases = {
      {"--hlep", WithArguments({"--hlep"}), "quorvantel: unknown option --hlep (see --help)"},
      {"the first of two", WithArguments({"*.TXT", "--choose-fiel=-", "--vresion"}),
       "quorvantel: unknown option --choose-fiel=- (see --help)"},
      {"before a choice word's own check", WithArguments({"--choose-file", "--choose-dirs=x"}),
       "quorvantel: unknown option --choose-dirs=x (see --help)"},
      {"--", WithArguments({"--"}), "quorvantel: unknown option -- (see --help)"},
      {"a shell without an integration", WithArguments({"--shell=tcsh"}),
       "quorvantel: unknown shell tcsh: --shell takes bash, zsh or fish"},
  };
  for (const RefusedTerminal& refused : cases) ExpectRefused(directory_.Path(), refused);
}

// Feeds the program's output to a fresh terminal of 80x25 byte by byte, and after each byte lets
// `look` see the screen through the character of a cell (column and row from 1).
void Replay(const std::string& raw,
            const std::function<void(const std::function<std::uint32_t(int, int)>&)>& look) {
  VTerm* vt = vterm_new(25, 80);
  vterm_set_utf8(vt, 1);
  VTermScreen* screen = vterm_obtain_screen(vt);
  vterm_screen_enable_altscreen(screen, 1);
  vterm_screen_reset(screen, 1);
  const auto at = [screen](int col, int row) -> std::uint32_t {
    VTermScreenCell cell;
    vterm_screen_get_cell(screen, VTermPos{row - 1, col - 1}, &cell);
    return cell.chars[0] == 0 ? ' ' : cell.chars[0];
  };
  for (const char byte : raw) {
    vterm_input_write(vt, &byte, 1);
    look(at);
  }
  vterm_free(vt);
}

// How the title came onto the terminal: the first letter to show in its first column, and the
// title row's text when the list window's corner first stood.
struct TitleArrival {
  char firstLetter = 0;
  std::string titleAtWindow;
};

TitleArrival ReplayTitle(const std::string& raw) {
  TitleArrival arrival;
  Replay(raw, [&arrival](const auto& at) {
    if (arrival.firstLetter == 0 && at(36, 1) != ' ') {
      arrival.firstLetter = static_cast<char>(at(36, 1));
    }
    if (arrival.titleAtWindow.empty() && at(5, 3) == U'\u250c') {
      for (int col = 36; col <= 45; ++col) arrival.titleAtWindow += static_cast<char>(at(col, 1));
    }
  });
  return arrival;
}

// A script waiting for a pick gets the title whole at once, without clicks, and the list after
// it; the plain mode types the title, which grows from its last letter.
TEST_F(StartupTest, ChooseModesDrawTheTitleWholeAtOnceThePlainModeTypesIt) {
  directory_.AddFile("README.TXT", "hello\n");
  ScratchDirectory out;
  struct Case {
    const char* mode;
    std::vector<std::string> arguments;
    char firstLetter;
  };
  const std::vector<Case> cases = {
      {"--choose-file", {"--choose-file=" + out.Path() + "/pick"}, 'Q'},
      {"--choose-file0", {"--choose-file0=" + out.Path() + "/pick"}, 'Q'},
      {"--choose-dir", {"--choose-dir=" + out.Path() + "/dir"}, 'Q'},
      {"plain", {}, 'l'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    ASSERT_TRUE(Run(WithArguments(c.arguments)));
    TerminalSession& session = *session_;
    ASSERT_TRUE(WaitForListing(session, "D:\\*.*", 1));
    EXPECT_EQ(session.Text(36, 1, 10), "Quorvantel");
    const TitleArrival arrival = ReplayTitle(session.RawOutput());
    EXPECT_EQ(arrival.firstLetter, c.firstLetter) << Escaped(session.RawOutput());
    EXPECT_EQ(arrival.titleAtWindow, "Quorvantel");
    EXPECT_EQ(Bells(session), 0);
    session.Send(xterm::kEscape);
    EXPECT_TRUE(session.WaitExit().has_value());
  }
}

// The first list is drawn over the title screen once: while the directory is read the window's
// frame and the "Reading files" note stand over the dots, and then each cell of the list goes
// from its dot to what the list shows, with no blank between.
TEST_F(StartupTest, TheFirstListIsWrittenOnceOverTheTitleScreen) {
  // Names without a dot, which the title screen's dots would hide.
  for (int i = 1; i <= 12; ++i) directory_.AddFile("FILE" + std::to_string(100 + i));
  ASSERT_TRUE(Run());
  ASSERT_TRUE(WaitForListing(*session_, "D:\\*.*", 12));
  bool noteSeen = false;
  bool noteBeforeNames = false;
  std::map<std::pair<int, int>, std::vector<std::uint32_t>> history;
  Replay(session_->RawOutput(), [&](const auto& at) {
    std::string note;
    for (int col = 7; col <= 19; ++col) note += static_cast<char>(at(col, 8));
    if (note == "Reading files") {
      noteSeen = true;
      noteBeforeNames = noteBeforeNames || at(7, 9) != 'F';
    }
    for (int row = 8; row <= 10; ++row) {
      for (int col = 6; col <= 75; ++col) {
        std::vector<std::uint32_t>& shown = history[{col, row}];
        if (shown.empty() || shown.back() != at(col, row)) shown.push_back(at(col, row));
      }
    }
  });
  EXPECT_TRUE(noteSeen && noteBeforeNames);
  for (const auto& [cell, shown] : history) {
    if (shown.back() == ' ' || cell.second == 8) continue;
    EXPECT_EQ(shown, (std::vector<std::uint32_t>{' ', '.', shown.back()}))
        << "column " << cell.first << ", row " << cell.second;
  }
  ASSERT_TRUE(QuitToFarewell(*session_));
}

// Keys typed while the program starts are kept: P, sent before the list stands, lists the
// parent, which Escape in --choose-dir then writes.
TEST_F(StartupTest, KeysTypedBeforeTheListAreKept) {
  directory_.AddFile("README.TXT");
  const std::string sub = directory_.AddDirectory("SUB");
  ScratchDirectory out;
  RunOptions run;
  run.arguments = {"--choose-dir=" + out.Path() + "/dir"};
  run.setEnvironment["QUORVANTEL_DRIVES"] = "D:" + directory_.Path();
  session_ = std::make_unique<TerminalSession>(QuorvantelOptions(sub, run));
  ASSERT_TRUE(session_->Start());
  session_->Send("p");
  ASSERT_TRUE(WaitForListing(*session_, "D:\\*.*", 1));
  session_->Send(xterm::kEscape);
  EXPECT_EQ(session_->WaitExit(), ExitStatus::Exited(0));
  EXPECT_EQ(out.Contents("dir"), directory_.Path() + "\n");
}

TEST_F(StartupTest, FatalSignalDuringTheTitleLeavesTheTerminalAsFound) {
  for (int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
    SCOPED_TRACE(strsignal(signal));
    TerminalSession session(QuorvantelOptions(directory_.Path()));
    ASSERT_TRUE(session.Start());
    // The frame stands before the title is typed, which takes half a second.
    ASSERT_TRUE(session.WaitForText(1, 25, " ESC=exit"));
    // WaitForText feeds the screen byte by byte and returns at the first match, so the signal is
    // sent as soon as the frame is seen, without waiting for the title.
    session.Signal(signal);
    auto status = session.WaitExit();
    ASSERT_TRUE(status.has_value()) << session.ScreenDump();
    EXPECT_TRUE(TerminalAsFound(session));
  }
}

}  // namespace
}  // namespace e2e
