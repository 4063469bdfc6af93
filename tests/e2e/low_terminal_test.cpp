#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "e2e/harness/quorvantel_session.h"
#include "e2e/harness/terminal_session.h"
#include "support/scratch_directory.h"

namespace e2e {
namespace {

constexpr int kScreenRows = 25;

Bar EntryBar(const TerminalSession& session, int n) {
  return ShortViewBar((n - 1) % 5 * 14 + 6, TerminalRowOf(session, (n - 1) / 5 + 8),
                      MaskedListEntry(n));
}

bool MaskDialogShown(const TerminalSession& session) {
  return DialogShown(session) && session.Text(6, TerminalRowOf(session, 4), 9) == "D:\\*.TXT·";
}

// The same run on terminals of 25, 24 and 23 rows, one step at a time; after each the lower
// terminals show the rows of the 25-row one that they keep.
class LowTerminalTest : public testing::Test {
 protected:
  void SetUp() override { FillMaskedList(directory_); }

  TerminalSession& Start(int rows) {
    RunOptions run{.arguments = {"*.TXT"},
                   .setEnvironment = {{"COMSPEC", "D:\\VIEWERS\\COMMAND.COM"},
                                      {"QUORVANTEL_DRIVES", "D:" + directory_.Path()}},
                   .rows = rows};
    sessions_.push_back(
        std::make_unique<TerminalSession>(QuorvantelOptions(directory_.Path(), std::move(run))));
    return *sessions_.back();
  }

  ScratchDirectory directory_;
  std::vector<std::unique_ptr<TerminalSession>> sessions_;
};

TEST_F(LowTerminalTest, RowsOfBackgroundAreFoldedAwayAndTheMouseCountsWithout) {
  for (const int rows : {kScreenRows, 24, 23}) ASSERT_TRUE(Start(rows).Start());

  struct Step {
    const char* what;
    // What is sent, in the rows of the session's own terminal.
    std::function<std::string(const TerminalSession&)> input;
    std::function<bool(const TerminalSession&)> shown;
  };
  const auto row = [](const TerminalSession& session, int screenRow) {
    return TerminalRowOf(session, screenRow);
  };
  const auto bar = [](int entry) {
    return [entry](const TerminalSession& session) {
      return FindBar(session) == EntryBar(session, entry);
    };
  };
  const auto listing = [](const TerminalSession& session) {
    return ListingShown(session, "D:\\*.TXT", 9);
  };
  // The pointer rests on screen row 14 at every key read; the driver moves it by the rows the
  // mouse moved, and two rows up or down move the bar, one does not. Between screen rows 1 and 3
  // lies row 2, between 23 and 25 row 24: on one terminal row apart where they are folded.
  const std::vector<Step> steps = {
      {"the list", {}, listing},
      {"the mouse at screen row 1",
       [&](const TerminalSession& s) { return xterm::MouseMotion(40, row(s, 1)); }, bar(1)},
      {"two rows down, over row 2",
       [&](const TerminalSession& s) { return xterm::MouseMotion(40, row(s, 3)); }, bar(6)},
      {"two rows up, over row 2",
       [&](const TerminalSession& s) { return xterm::MouseMotion(40, row(s, 1)); }, bar(1)},
      {"down to screen row 23",
       [&](const TerminalSession& s) { return xterm::MouseMotion(40, row(s, 23)); }, bar(6)},
      {"two rows down, over row 24, to the status row",
       [&](const TerminalSession& s) { return xterm::MouseMotion(40, row(s, 25)); }, bar(11)},
      {"a click on the status row picks the entry under the bar",
       [&](const TerminalSession& s) { return xterm::MousePress(0, 40, row(s, 25)); },
       KeyPromptShown},
      {"a key after the prompt",
       [&](const TerminalSession& s) { return xterm::MouseRelease(0, 40, row(s, 25)) + "x"; },
       listing},
      {"the D box", [](const TerminalSession&) { return std::string("d"); }, MaskDialogShown},
      {"Escape closes it", [](const TerminalSession&) { return std::string(xterm::kEscape); },
       listing},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    for (auto& session : sessions_) {
      SCOPED_TRACE(testing::Message() << session->Rows() << " rows");
      if (step.input) session->Send(step.input(*session));
      ASSERT_TRUE(session->WaitFor([&] { return step.shown(*session); }, step.what));
      ASSERT_TRUE(session->WaitForIdle());
    }
    for (std::size_t i = 1; i < sessions_.size(); ++i) {
      EXPECT_TRUE(SamePicture(*sessions_[0], *sessions_[i])) << sessions_[i]->Rows() << " rows";
    }
  }
  for (auto& session : sessions_) {
    SCOPED_TRACE(testing::Message() << session->Rows() << " rows");
    session->Send(xterm::kEscape);
    ASSERT_TRUE(session->WaitFor([&] { return FarewellShown(*session); }, "the farewell"));
    EXPECT_EQ(session->WaitExit(), ExitStatus::Exited(1));
    // The shell's prompt comes below the farewell.
    EXPECT_EQ(session->Cursor(), (CursorPosition{1, 2}));
    EXPECT_TRUE(TerminalAsFound(*session));
  }
  // Each run picked F09.TXT once.
  const std::string pick = directory_.Path() + "/F09.TXT\n";
  EXPECT_EQ(directory_.Contents("VIEWERS/LIST.LOG"), pick + pick + pick);
}

// The screen keeps the rows it had at start; the terminal folds as its height asks, shows what
// fits when lower still, and leaves the rows below the screen blank when higher.
TEST_F(LowTerminalTest, AResizeFoldsAsTheNewHeightAsks) {
  TerminalSession& still = Start(kScreenRows);
  TerminalSession& resized = Start(24);
  for (auto& session : sessions_) {
    ASSERT_TRUE(session->Start());
    ASSERT_TRUE(
        session->WaitFor([&] { return ListingShown(*session, "D:\\*.TXT", 9); }, "the list"));
    ASSERT_TRUE(session->WaitForIdle());
  }
  for (const int rows : {23, 20, 30, kScreenRows, 24}) {
    SCOPED_TRACE(testing::Message() << rows << " rows");
    resized.Resize(80, rows);
    ASSERT_TRUE(
        resized.WaitFor([&] { return bool(SamePicture(still, resized)); }, "the list repainted"));
    // And it goes on working there.
    for (auto* session : {&still, &resized}) {
      session->Send(xterm::kRight);
      ASSERT_TRUE(session->WaitForIdle());
    }
    EXPECT_TRUE(SamePicture(still, resized));
  }
  for (auto& session : sessions_) ASSERT_TRUE(QuitToFarewell(*session));
}

}  // namespace
}  // namespace e2e
