#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "e2e/harness/quorvantel_session.h"
#include "e2e/harness/terminal_session.h"
#include "support/scratch_directory.h"

namespace e2e {
namespace {

// 240 entries of names of all lengths: the list scrolls.
void FillWithManyEntries(const ScratchDirectory& directory) {
  for (int i = 0; i < 240; ++i) {
    const std::string number = std::to_string(1000 + i);
    if (i % 7 == 0) {
      directory.AddDirectory("DIR" + number);
    } else if (i % 11 == 0) {
      directory.AddFile("A long name " + number + ".text");
    } else {
      directory.AddFile("file" + number + (i % 3 ? ".txt" : ".c"));
    }
  }
}

// Scrolling the list costs fewer bytes where the terminal can do more (bce, erasing characters,
// left and right margins, which xterm's entry has and libvterm says it knows), and where it
// can only set a scroll region (screen's entry): the picture after every key is the same.
TEST(ScrollingTest, TheListLooksTheSameWhateverTheTerminalCanDo) {
  ScratchDirectory directory;
  FillWithManyEntries(directory);
  std::vector<std::unique_ptr<TerminalSession>> sessions;
  for (const char* term : {"xterm-256color", "screen"}) {
    RunOptions run;
    run.setEnvironment = {{"TERM", term}, {"QUORVANTEL_DRIVES", "D:" + directory.Path()}};
    sessions.push_back(
        std::make_unique<TerminalSession>(QuorvantelOptions(directory.Path(), std::move(run))));
    TerminalSession& session = *sessions.back();
    ASSERT_TRUE(session.Start());
    ASSERT_TRUE(session.WaitFor([&] { return ListWindowShown(session); }, "the list window"));
    ASSERT_TRUE(session.WaitForIdle());
  }
  ASSERT_TRUE(SamePicture(*sessions[0], *sessions[1]));

  std::vector<std::string_view> keys;
  keys.insert(keys.end(), 20, xterm::kDown);
  keys.insert(keys.end(), 2, xterm::kRight);
  keys.insert(keys.end(), 4, xterm::kDown);
  keys.insert(keys.end(), 24, xterm::kUp);
  keys.push_back(xterm::kPgDn);
  keys.insert(keys.end(), 16, xterm::kDown);
  keys.push_back(xterm::kEnd);
  keys.insert(keys.end(), 4, xterm::kUp);
  keys.push_back(xterm::kCtrlHome);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    for (auto& session : sessions) {
      session->Send(keys[i]);
      ASSERT_TRUE(session->WaitForIdle());
    }
    ASSERT_TRUE(SamePicture(*sessions[0], *sessions[1])) << "after key " << i + 1;
  }
  // Both scrolled; only xterm's took the margins.
  for (auto& session : sessions) {
    EXPECT_NE(session->RawOutput().find("\x1b"
                                        "D"),
              std::string::npos);
  }
  EXPECT_NE(sessions[0]->RawOutput().find("\x1b[?69h"), std::string::npos);
  EXPECT_EQ(sessions[1]->RawOutput().find("\x1b[?69h"), std::string::npos);
  for (auto& session : sessions) ASSERT_TRUE(QuitToFarewell(*session));
}

// The program draws 80 columns; a scroll on a wider terminal moves its rows whole, and with bce
// fills what it brings in with the pen it is sent in. Whether or not the terminal has the left
// and right margins, nothing beside the screen may be left in a colour that is never repainted.
TEST(ScrollingTest, AWiderTerminalKeepsItsDefaultColoursBesideTheScreen) {
  ScratchDirectory directory;
  FillWithManyEntries(directory);
  for (const bool margins : {true, false}) {
    SCOPED_TRACE(margins ? "with margins" : "without margins");
    SessionOptions options = QuorvantelOptions(
        directory.Path(), {.setEnvironment = {{"QUORVANTEL_DRIVES", "D:" + directory.Path()}},
                           .columns = 100,
                           .rows = 30});
    options.leftRightMargins = margins;
    TerminalSession session(options);
    ASSERT_TRUE(session.Start());
    ASSERT_TRUE(session.WaitFor([&] { return ListWindowShown(session); }, "the list window"));
    ASSERT_TRUE(session.WaitForIdle());

    std::vector<std::string_view> keys;
    keys.insert(keys.end(), 18, xterm::kDown);
    keys.push_back(xterm::kPgDn);
    keys.insert(keys.end(), 18, xterm::kUp);
    for (std::size_t i = 0; i < keys.size(); ++i) {
      session.Send(keys[i]);
      ASSERT_TRUE(session.WaitForIdle());
      for (int row = 1; row <= session.Rows(); ++row) {
        for (int col = 81; col <= session.Columns(); ++col) {
          const CellInfo cell = session.Cell(col, row);
          ASSERT_TRUE(cell.text.empty() || cell.text == " ")
              << "column " << col << " row " << row << " after key " << i + 1;
          ASSERT_EQ(cell.background, kDefaultColour)
              << "column " << col << " row " << row << " after key " << i + 1 << "\n"
              << session.ScreenDump();
        }
      }
    }
    EXPECT_NE(session.RawOutput().find("\x1b"
                                       "D"),
              std::string::npos);
    EXPECT_EQ(session.RawOutput().find("\x1b[?69h") != std::string::npos, margins);
    ASSERT_TRUE(QuitToFarewell(session));
  }
}

}  // namespace
}  // namespace e2e
