#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "e2e/harness/quorvantel_session.h"
#include "e2e/harness/terminal_session.h"

namespace e2e {
namespace {

// Every cell's text and attributes, to tell whether anything on the screen changed.
std::vector<std::string> Picture(const TerminalSession& session) {
  std::vector<std::string> rows;
  for (int row = 1; row <= session.Rows(); ++row) {
    std::string line;
    for (int col = 1; col <= session.Columns(); ++col) {
      const CellInfo cell = Seen(session.Cell(col, row));
      line += cell.text + "/" + std::to_string(cell.foreground) + "/" +
              std::to_string(cell.background) + (cell.bold ? "b" : "") + (cell.reverse ? "r" : "") +
              (cell.underline ? "u" : "") + " ";
    }
    rows.push_back(line);
  }
  return rows;
}

// A program that sets every mode a full-screen program may leave behind, then ends without
// putting any back: scroll region, origin mode, insert mode, the line-drawing set in G0 and G1
// shifted in, application keypad and cursor keys, mouse reports and their encodings, bracketed
// paste, a hidden cursor, screen reverse video and a colour.
constexpr std::string_view kModeSetter =
    "#!/bin/sh\n"
    "printf '\\033[2;3r\\033[?6h\\033[4h\\033(0\\033)0\\016\\033=\\033[?1h'\n"
    "printf '\\033[?1000h\\033[?1002h\\033[?1003h\\033[?1005h\\033[?1006h\\033[?1015h'\n"
    "printf '\\033[?2004h\\033[?25l\\033[?5h\\033[7;31m'\n";

class ChildModesTest : public QuorvantelTest {};

TEST_F(ChildModesTest, TheListAfterAChildIsTheListBeforeAndTheShellGetsItsModesBack) {
  directory_.AddProgram("MODES.BAT", kModeSetter);
  ASSERT_TRUE(Run());
  ASSERT_TRUE(WaitForListing(*session_, "D:\\*.*", 1));
  ASSERT_TRUE(WaitForBar(*session_, ShortViewBar(6, 8, "MODES.BAT")));
  const std::vector<std::string> before = Picture(*session_);

  session_->Send(xterm::kEnter);
  ASSERT_TRUE(session_->WaitFor([&] { return KeyPromptShown(*session_); }, "the key prompt"));
  const std::size_t childEnded = session_->RawOutput().size();
  session_->Send("x");
  ASSERT_TRUE(WaitForListing(*session_, "D:\\*.*", 1));
  ASSERT_TRUE(WaitForBar(*session_, ShortViewBar(6, 8, "MODES.BAT")));
  const std::vector<std::string> after = Picture(*session_);
  for (std::size_t row = 0; row < before.size(); ++row) {
    EXPECT_EQ(after[row], before[row]) << "row " << row + 1;
  }
  for (int mode : {6, 1, 1000, 1002, 1005, 1015, 2004, 5}) {
    EXPECT_EQ(session_->PrivateMode(mode), false) << "?" << mode << " after the child";
  }

  ASSERT_TRUE(QuitToFarewell(*session_));
  EXPECT_EQ(session_->WaitExit(), ExitStatus::Exited(1));
  EXPECT_TRUE(TerminalAsFound(*session_));
  // What the shell gets at the end, after the farewell line, whatever was put back before.
  const std::string& raw = session_->RawOutput();
  const std::size_t farewell = raw.find("Thanks for using QUORVANTEL!", childEnded);
  ASSERT_NE(farewell, std::string::npos);
  const std::string_view atExit = std::string_view(raw).substr(farewell);
  for (std::string_view reset :
       {"\x1b[?1000l", "\x1b[?1002l", "\x1b[?1003l", "\x1b[?1005l", "\x1b[?1006l", "\x1b[?1015l",
        "\x1b[?2004l", "\x1b[?1l", "\x1b>", "\x1b[4l", "\x1b(B", "\x1b[?5l", "\x1b[r", "\x1b[?25h",
        "\x1b[?7h"}) {
    EXPECT_NE(atExit.find(reset), std::string_view::npos) << Escaped(reset) << " at exit";
  }
}

}  // namespace
}  // namespace e2e
