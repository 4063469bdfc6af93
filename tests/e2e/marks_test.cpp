#include <memory>
#include <string>
#include <vector>

#include "e2e/harness/quorvantel_session.h"
#include "e2e/harness/terminal_session.h"

namespace e2e {
namespace {

// Marks in the choose modes: Ins marks files to be picked together. The program runs on drive
// D:, a root that lists SUB, A.TXT and B.TXT on row 8; SUB holds C.TXT.
class MarksTest : public testing::Test {
 protected:
  MarksTest() {
    files_.AddFile("A.TXT", "a");
    files_.AddFile("B.TXT", "b");
    files_.AddFile("SUB/C.TXT", "c");
  }

  std::unique_ptr<TerminalSession> Run(std::vector<std::string> arguments,
                                       std::map<std::string, std::string> environment = {}) {
    RunOptions run;
    run.arguments = std::move(arguments);
    run.setEnvironment = std::move(environment);
    run.setEnvironment["QUORVANTEL_DRIVES"] = "D:" + files_.Path();
    return std::make_unique<TerminalSession>(QuorvantelOptions(files_.Path(), run));
  }

  // The count on the totals line, and the rest of that picture read too.
  static testing::AssertionResult WaitForMarked(TerminalSession& session, int count) {
    if (auto shown = session.WaitForText(60, 6, "Marked files: " + std::to_string(count)); !shown) {
      return shown;
    }
    return session.WaitForIdle();
  }

  static std::vector<std::string> Rows(const TerminalSession& session) {
    std::vector<std::string> rows;
    for (int row = 1; row <= session.Rows(); ++row) rows.push_back(session.RowText(row));
    return rows;
  }

  std::string OutPath() const { return out_.Path() + "/pick"; }

  ScratchDirectory files_;
  ScratchDirectory out_;
};

// Three files marked in two directories, one unmarked again: Enter writes the other two in the
// order they were marked, not in the order listed, and not the file under the bar.
TEST_F(MarksTest, EnterWritesTheMarkedFilesInTheOrderMarked) {
  struct Case {
    const char* option;
    char terminator;
  };
  for (const Case& c : {Case{"--choose-file=", '\n'}, Case{"--choose-file0=", '\0'}}) {
    SCOPED_TRACE(c.option);
    auto session = Run({c.option + OutPath()});
    ASSERT_TRUE(session->Start());
    ASSERT_TRUE(WaitForBar(*session, ShortViewBar(6, 8, "SUB")));
    session->Send(xterm::kEnter);
    ASSERT_TRUE(WaitForBar(*session, ShortViewBar(6, 8, "..")));
    session->Send(std::string(xterm::kRight) + std::string(xterm::kIns));  // C.TXT
    ASSERT_TRUE(WaitForMarked(*session, 1));
    // The bar stays on the last entry, in the mark's yellow.
    EXPECT_TRUE(ColoursIn(*session, 21, 25, 8, palette::kYellow, palette::kCyan));
    session->Send(std::string(xterm::kHome) + std::string(xterm::kEnter));
    ASSERT_TRUE(WaitForBar(*session, ShortViewBar(6, 8, "SUB")));
    session->Send(std::string(xterm::kEnd) + std::string(xterm::kIns));  // B.TXT, the last
    ASSERT_TRUE(WaitForMarked(*session, 2));
    session->Send(std::string(xterm::kLeft) + std::string(xterm::kIns));  // A.TXT
    ASSERT_TRUE(WaitForMarked(*session, 3));
    // A marked file stands in yellow on blue.
    EXPECT_TRUE(ColoursIn(*session, 21, 25, 8, palette::kYellow, palette::kBlue));
    session->Send(xterm::kIns);  // B.TXT unmarked
    ASSERT_TRUE(WaitForMarked(*session, 2));
    ASSERT_TRUE(WaitForBar(*session, ShortViewBar(34, 8, "B.TXT")));
    session->Send(xterm::kEnter);
    EXPECT_EQ(session->WaitExit(), ExitStatus::Exited(0));
    EXPECT_EQ(out_.Contents("pick"), files_.Path() + "/SUB/C.TXT" + c.terminator + files_.Path() +
                                         "/A.TXT" + c.terminator);
  }
}

// On the monochrome adapter a marked file is bold and underlined, and the bar on one bold in
// reverse, apart from the files (bold) and the bar (reverse).
TEST_F(MarksTest, MonochromeShowsMarksUnderlined) {
  auto session = Run({"--choose-file=" + OutPath()}, {{"NO_COLOR", "1"}});
  ASSERT_TRUE(session->Start());
  ASSERT_TRUE(session->WaitForText(21, 8, "A.TXT"));
  session->Send(std::string(xterm::kRight) + std::string(xterm::kIns));
  ASSERT_TRUE(WaitForMarked(*session, 1));
  const CellInfo marked = session->Cell(21, 8);
  EXPECT_TRUE(marked.bold && marked.underline && !marked.reverse);
  const CellInfo bar = session->Cell(35, 8);
  EXPECT_TRUE(bar.reverse && !bar.bold && !bar.underline);
  session->Send(xterm::kLeft);
  ASSERT_TRUE(session->WaitFor([&] { return session->Cell(35, 8).bold; }, "B.TXT unbarred"));
  const CellInfo markedBar = session->Cell(21, 8);
  EXPECT_TRUE(markedBar.reverse && markedBar.bold && !markedBar.underline);
  session->Send(xterm::kEscape);
  EXPECT_EQ(session->WaitExit(), ExitStatus::Exited(1));
}

// Without a choose mode Ins is a key the program ignores: no mark, no move, no beep.
TEST_F(MarksTest, InsInThePlainModeChangesNothing) {
  auto session = Run({});
  ASSERT_TRUE(session->Start());
  ASSERT_TRUE(WaitForListing(*session, "D:\\*.*", 2));
  session->Send(std::string(xterm::kRight));
  ASSERT_TRUE(WaitForBar(*session, ShortViewBar(20, 8, "A.TXT")));
  const std::vector<std::string> before = Rows(*session);
  session->Send(std::string(xterm::kIns) + std::string(xterm::kRight));
  ASSERT_TRUE(WaitForBar(*session, ShortViewBar(34, 8, "B.TXT")));
  session->Send(xterm::kLeft);
  ASSERT_TRUE(WaitForBar(*session, ShortViewBar(20, 8, "A.TXT")));
  ASSERT_TRUE(session->WaitForIdle());
  EXPECT_EQ(Rows(*session), before);
  EXPECT_TRUE(ColoursIn(*session, 35, 39, 8, palette::kBrightWhite, palette::kBlack));
  EXPECT_EQ(Bells(*session), 0);
  ASSERT_TRUE(QuitToFarewell(*session));
}

}  // namespace
}  // namespace e2e
