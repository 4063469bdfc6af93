#include <gtest/gtest.h>

#include <map>
#include <string>

#include "e2e/harness/multiplexer.h"
#include "e2e/harness/quorvantel_session.h"
#include "e2e/harness/terminal_session.h"

namespace e2e {
namespace {

class GnuScreenTest : public QuorvantelTest {
 protected:
  void SetUp() override {
    directory_.AddFile("ONE.TXT", "1");
    directory_.AddDirectory("DOCS");
  }

  // Runs the program inside GNU screen, the directory as D:, until its list is shown.
  testing::AssertionResult RunInsideToList(const Multiplexer& screen) {
    session_ = std::make_unique<TerminalSession>(screen.Around(QuorvantelOptions(
        directory_.Path(), {.setEnvironment = {{"QUORVANTEL_DRIVES", "D:" + directory_.Path()}}})));
    auto started = session_->Start();
    if (!started) return started;
    return session_->WaitFor([&] { return ListingShown(*session_, "D:\\*.*", 1); },
                             "the list inside GNU screen");
  }
};

// GNU screen keeps a lone ESC back while mouse reports are on, until the next key comes with
// it: there the mouse stays off, and Escape arrives as Escape.
TEST_F(GnuScreenTest, EscapeClosesTheDialogAndEndsTheProgram) {
  Multiplexer screen(MultiplexerKind::kGnuScreen, "screen-256color");
  if (const auto missing = screen.Missing()) GTEST_SKIP() << *missing;
  ASSERT_TRUE(RunInsideToList(screen));

  session_->Send("d");
  ASSERT_TRUE(session_->WaitFor([&] { return DialogShown(*session_); }, "the D box"));
  session_->Send(xterm::kEscape);
  ASSERT_TRUE(session_->WaitFor([&] { return ListingShown(*session_, "D:\\*.*", 1); },
                                "the list again, the D box closed by Escape"));
  session_->Send(xterm::kEscape);
  ASSERT_TRUE(session_->WaitFor([&] { return FarewellShown(*session_); }, "the farewell"));
  EXPECT_TRUE(session_->WaitExit());
  // GNU screen hands the program's mouse modes on to its own terminal.
  EXPECT_NE(session_->PrivateMode(1003), true);
  EXPECT_NE(session_->PrivateMode(1000), true);
}

// GNU screen erases in the default colours whatever the entry inside says: with xterm's entry,
// which has bce, blanks in colour are written, not erased, and show their colour.
TEST_F(GnuScreenTest, BlanksInColourShowTheirColourWithXtermsEntry) {
  Multiplexer screen(MultiplexerKind::kGnuScreen, "xterm-256color");
  if (const auto missing = screen.Missing()) GTEST_SKIP() << *missing;
  ASSERT_TRUE(RunInsideToList(screen));
  ASSERT_TRUE(session_->WaitForIdle());
  // The title and status rows' blanks on blue, the list's empty rows on black.
  EXPECT_TRUE(ColoursIn(*session_, 1, 35, 1, palette::kBrightWhite, palette::kBlue));
  EXPECT_TRUE(ColoursIn(*session_, 10, 67, 25, palette::kBrightWhite, palette::kBlue));
  EXPECT_TRUE(ColoursIn(*session_, 6, 75, 12, palette::kBrightWhite, palette::kBlack));
  session_->Send(xterm::kEscape);
  ASSERT_TRUE(session_->WaitFor([&] { return FarewellShown(*session_); }, "the farewell"));
}

// GNU screen is told by STY, or by a TERM of its name outside tmux, which sets such a TERM too.
TEST_F(GnuScreenTest, MouseIsOffUnderGnuScreenAlone) {
  struct Case {
    std::map<std::string, std::string> environment;
    bool mouse;
  };
  const Case cases[] = {
      {{{"TERM", "xterm-256color"}}, true},
      {{{"TERM", "screen-256color"}}, false},
      {{{"TERM", "screen"}}, false},
      {{{"TERM", "xterm-256color"}, {"STY", "1234.pts-0.host"}}, false},
      {{{"TERM", "screen-256color"}, {"TMUX", "/tmp/tmux-0/default,1234,0"}}, true},
      {{{"TERM", "tmux-256color"}, {"TMUX", "/tmp/tmux-0/default,1234,0"}, {"STY", "1.x.y"}},
       false},
  };
  for (const Case& test : cases) {
    std::string what;
    for (const auto& [name, value] : test.environment) what += name + "=" + value + " ";
    SCOPED_TRACE(what);
    ASSERT_TRUE(RunToList({.setEnvironment = test.environment}));
    EXPECT_EQ(session_->MouseTracking(), test.mouse);
    ASSERT_TRUE(QuitToFarewell(*session_));
  }
}

}  // namespace
}  // namespace e2e
