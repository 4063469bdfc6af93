#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "e2e/harness/quorvantel_session.h"
#include "e2e/harness/terminal_session.h"
#include "support/host_helpers.h"

namespace e2e {
namespace {

Bar EntryBar(int n) {
  return ShortViewBar((n - 1) % 5 * 14 + 6, (n - 1) / 5 + 8, MaskedListEntry(n));
}

class MouseTest : public QuorvantelTest {
 protected:
  void SetUp() override { FillMaskedList(directory_); }

  RunOptions Options(std::map<std::string, std::string> environment = {}) const {
    environment["COMSPEC"] = "D:\\VIEWERS\\COMMAND.COM";
    return {.arguments = {"*.TXT"}, .setEnvironment = std::move(environment)};
  }

  testing::AssertionResult Act(std::string_view input, int entry) {
    session_->Send(input);
    auto moved = WaitForBar(*session_, EntryBar(entry));
    if (!moved) return moved;
    return session_->WaitForIdle();
  }
};

TEST_F(MouseTest, MouseSteersTheBarAndItsButtonsPickAndGiveUp) {
  ASSERT_TRUE(RunToList(Options()));
  EXPECT_EQ(session_->PrivateMode(1003), true);
  EXPECT_EQ(session_->PrivateMode(1006), true);
  EXPECT_TRUE(session_->MouseTracking());
  ASSERT_EQ(FindBar(*session_), EntryBar(1));

  // The pointer rests on the cell of column 40, row 13 at every key read; the first report only
  // tells where the mouse is.
  session_->Send(xterm::MouseMotion(40, 13));
  struct Move {
    const char* what;
    int col;
    int row;
    int entry;
  };
  const std::vector<Move> moves = {
      {"three rows down", 40, 16, 6},
      {"five columns right", 45, 16, 7},
      {"five columns left", 40, 16, 6},
      {"three rows up", 40, 13, 1},
  };
  for (const Move& move : moves) {
    SCOPED_TRACE(move.what);
    ASSERT_TRUE(Act(xterm::MouseMotion(move.col, move.row), move.entry));
  }

  // One row down stays inside the dead zone; the key after it arrives as typed.
  ASSERT_TRUE(Act(xterm::MouseMotion(40, 14) + std::string(xterm::kRight), 2));
  ASSERT_TRUE(Act(xterm::kRight, 3));

  // The left button picks like Enter.
  session_->Send(xterm::MousePress(0, 40, 14));
  ASSERT_TRUE(session_->WaitFor([&] { return KeyPromptShown(*session_); }, "the key prompt"));
  EXPECT_EQ(directory_.Contents("VIEWERS/LIST.LOG"), directory_.Path() + "/F01.TXT\n");
  session_->Send(xterm::MouseRelease(0, 40, 14) + "x");
  ASSERT_TRUE(WaitForListing(*session_, "D:\\*.TXT", 9));
  EXPECT_EQ(FindBar(*session_), EntryBar(1));

  // The right button gives up like Escape.
  session_->Send(xterm::MousePress(2, 40, 14));
  ASSERT_TRUE(session_->WaitFor([&] { return FarewellShown(*session_); }, "the farewell"));
  EXPECT_EQ(session_->WaitExit(), ExitStatus::Exited(1));
  EXPECT_TRUE(TerminalAsFound(*session_));
}

TEST_F(MouseTest, NoTrackingWhenTheMouseIsTurnedOff) {
  ASSERT_TRUE(RunToList(Options({{"QUORVANTEL_MOUSE", "0"}})));
  EXPECT_EQ(session_->RawOutput().find("\x1b[?1003h"), std::string::npos);
  EXPECT_EQ(session_->RawOutput().find("\x1b[?1006h"), std::string::npos);
  EXPECT_FALSE(session_->MouseTracking());

  // Reports a terminal might still send are swallowed whole: only the key moves the bar.
  ASSERT_TRUE(
      Act(xterm::MouseMotion(40, 13) + xterm::MouseMotion(40, 16) + std::string(xterm::kRight), 2));
  ASSERT_TRUE(QuitToFarewell(*session_));
  EXPECT_TRUE(TerminalAsFound(*session_));
}

// A quick tap can send the press and the release of a click in one read: the driver has the
// button up again before it is polled, and still the click must count.
TEST_F(MouseTest, ClickWhoseReleaseComesWithThePressStillPicks) {
  ASSERT_TRUE(RunToList(Options()));
  ASSERT_TRUE(Act(std::string(xterm::kRight) + std::string(xterm::kRight), 3));
  session_->Send(xterm::MousePress(0, 40, 13) + xterm::MouseRelease(0, 40, 13));
  ASSERT_TRUE(session_->WaitFor([&] { return KeyPromptShown(*session_); }, "the key prompt"));
  EXPECT_EQ(directory_.Contents("VIEWERS/LIST.LOG"), directory_.Path() + "/F01.TXT\n");
  session_->Send("x");
  ASSERT_TRUE(WaitForListing(*session_, "D:\\*.TXT", 9));
  ASSERT_TRUE(QuitToFarewell(*session_));
}

// A user's slow click: the release comes a human moment after the press.
constexpr std::chrono::milliseconds kSlowClick{450};

// Held longer than the key reader's pause, a click still acts once: it enters the directory
// under the bar and goes no further, neither back out through its ".." nor up the tree.
TEST_F(MouseTest, SlowClickEntersTheDirectoryOnce) {
  directory_.AddDirectory("ALPHA/BETA/GAMMA");
  struct Case {
    const char* from;  // the start directory, below the scratch directory
    const char* listed;
  };
  for (const Case& c :
       {Case{"", "D:\\ALPHA\\*.TXT"}, Case{"/ALPHA/BETA/GAMMA", "D:\\ALPHA\\BETA\\*.TXT"}}) {
    SCOPED_TRACE(c.listed);
    RunOptions run = Options({{"QUORVANTEL_DRIVES", "D:" + directory_.Path()}});
    session_ = std::make_unique<TerminalSession>(
        QuorvantelOptions(directory_.Path() + c.from, std::move(run)));
    ASSERT_TRUE(session_->Start());
    ASSERT_TRUE(session_->WaitFor([&] { return ListWindowShown(*session_); }, "the list"));
    ASSERT_TRUE(session_->WaitForIdle());
    session_->Send(xterm::MousePress(0, 40, 13));
    std::this_thread::sleep_for(kSlowClick);
    session_->Send(xterm::MouseRelease(0, 40, 13));
    ASSERT_TRUE(session_->WaitFor([&] { return ListingShown(*session_, c.listed, 0); },
                                  "the directory entered"));
    ASSERT_TRUE(session_->WaitForIdle());
    EXPECT_TRUE(ListingShown(*session_, c.listed, 0));
    ASSERT_TRUE(QuitToFarewell(*session_));
  }
}

// In the D box a mouse button is refused with a beep: a slow right click beeps once, the box
// stays, and Escape then closes only the box.
TEST_F(MouseTest, SlowRightClickInTheDriveBoxBeepsOnce) {
  ASSERT_TRUE(RunToList(Options()));
  session_->Send("d");
  ASSERT_TRUE(session_->WaitFor([&] { return DialogShown(*session_); }, "the D box"));
  ASSERT_TRUE(session_->WaitForIdle());
  const long bells = Bells(*session_);
  session_->Send(xterm::MousePress(2, 40, 13));
  std::this_thread::sleep_for(kSlowClick);
  session_->Send(xterm::MouseRelease(2, 40, 13));
  ASSERT_TRUE(session_->WaitFor([&] { return Bells(*session_) > bells; }, "the beep"));
  ASSERT_TRUE(session_->WaitForIdle());
  EXPECT_EQ(Bells(*session_), bells + 1);
  EXPECT_TRUE(DialogShown(*session_));

  session_->Send(xterm::kEscape);
  ASSERT_TRUE(session_->WaitFor([&] { return !DialogShown(*session_); }, "the box closed"));
  ASSERT_TRUE(session_->WaitForIdle());
  EXPECT_TRUE(session_->Running());
  EXPECT_TRUE(ListingShown(*session_, "D:\\*.TXT", 9));
  ASSERT_TRUE(QuitToFarewell(*session_));
}

// A viewer that reads the terminal in raw mode until q and logs every byte before it, in hex.
std::string ReadingViewer(const std::string& log) {
  return "#!/bin/sh\n"
         "saved=$(stty -g)\n"
         "stty raw -echo\n"
         ": > '" +
         log +
         "'\n"
         "printf 'VIEWER READS'\n"
         "while :; do\n"
         "  c=$(dd bs=1 count=1 2>/dev/null | od -An -tx1 | tr -d ' \\n')\n"
         "  if [ -z \"$c\" ] || [ \"$c\" = 71 ]; then break; fi\n"
         "  printf '%s ' \"$c\" >> '" +
         log +
         "'\n"
         "done\n"
         "stty \"$saved\"\n";
}

// A left click picks a file, whose viewer then reads the terminal. Whenever the release comes,
// the viewer reads none of the click, and the list, once back, waits for the user: the button
// is not taken for held, so that it neither picks again by itself nor swallows Escape.
class MouseHandOverTest : public MouseTest {
 protected:
  enum class Release {
    kInThePause,  // a quick click, released while the key reader pauses
    // A slow click, released before the terminal has taken in what the program wrote since the
    // press (a slow link): to the terminal the mouse is still on.
    kBeforeTheTerminalTakesTheMouseOff,
    kWhileTheViewerRuns,  // a terminal with the mouse off sends no release
  };

  void ClickStartsTheViewer(Release release) {
    directory_.AddProgram("VIEWERS/LIST.COM",
                          ReadingViewer(directory_.Path() + "/VIEWERS/READ.LOG"));
    ASSERT_TRUE(RunToList(Options()));
    ASSERT_TRUE(Act(std::string(xterm::kRight) + std::string(xterm::kRight), 3));

    session_->Send(xterm::MousePress(0, 40, 13));
    if (release != Release::kWhileTheViewerRuns) {
      std::this_thread::sleep_for(release == Release::kInThePause ? std::chrono::milliseconds(100)
                                                                  : kSlowClick);
      ASSERT_TRUE(session_->MouseTracking());
      session_->Send(xterm::MouseRelease(0, 40, 13));
    }
    ASSERT_TRUE(session_->WaitForText(1, 1, "VIEWER READS"));
    EXPECT_FALSE(session_->MouseTracking());
    session_->Send("q");
    ASSERT_TRUE(session_->WaitFor([&] { return KeyPromptShown(*session_); }, "the key prompt"));
    EXPECT_EQ(directory_.Contents("VIEWERS/READ.LOG"), "");

    session_->Send("x");
    ASSERT_TRUE(WaitForListing(*session_, "D:\\*.TXT", 9));
    ASSERT_TRUE(session_->WaitForIdle());
    EXPECT_TRUE(ListingShown(*session_, "D:\\*.TXT", 9));
    ASSERT_TRUE(QuitToFarewell(*session_));
    EXPECT_TRUE(TerminalAsFound(*session_));
  }
};

TEST_F(MouseHandOverTest, ReleasedWhileTheReaderPauses) {
  ClickStartsTheViewer(Release::kInThePause);
}

TEST_F(MouseHandOverTest, ReleasedBeforeTheTerminalTakesTheMouseOff) {
  ClickStartsTheViewer(Release::kBeforeTheTerminalTakesTheMouseOff);
}

TEST_F(MouseHandOverTest, ReleasedWhileTheViewerRuns) {
  ClickStartsTheViewer(Release::kWhileTheViewerRuns);
}

// The right button ends the run, and its slow release comes before the terminal has taken in
// the program's last output: what the shell reads next holds none of it.
TEST_F(MouseTest, ARightClickThatEndsTheRunLeavesNothingForTheShell) {
  const std::string reader =
      directory_.AddProgram("READER.SH", ReadingViewer(directory_.Path() + "/VIEWERS/READ.LOG"));
  RunOptions run = Options({{"QUORVANTEL_DRIVES", "D:" + directory_.Path()}});
  SessionOptions options = QuorvantelOptions(directory_.Path(), std::move(run));
  options.program = "/bin/sh";
  options.arguments = {"-c", ShellQuoted(QV_BINARY) + " '*.TXT'; " + ShellQuoted(reader)};
  session_ = std::make_unique<TerminalSession>(std::move(options));
  ASSERT_TRUE(session_->Start());
  ASSERT_TRUE(session_->WaitFor([&] { return ListWindowShown(*session_); }, "the list"));
  ASSERT_TRUE(session_->WaitForIdle());

  session_->Send(xterm::MousePress(2, 40, 13));
  std::this_thread::sleep_for(kSlowClick);
  ASSERT_TRUE(session_->MouseTracking());
  session_->Send(xterm::MouseRelease(2, 40, 13));
  ASSERT_TRUE(session_->WaitForText(1, 2, "VIEWER READS"));
  EXPECT_FALSE(session_->MouseTracking());
  session_->Send("q");
  EXPECT_EQ(session_->WaitExit(), ExitStatus::Exited(0));
  EXPECT_EQ(directory_.Contents("VIEWERS/READ.LOG"), "");
}

}  // namespace
}  // namespace e2e
