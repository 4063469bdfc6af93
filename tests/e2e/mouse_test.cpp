#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/harness/quorvantel_session.h"
#include "e2e/harness/terminal_session.h"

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

}  // namespace
}  // namespace e2e
