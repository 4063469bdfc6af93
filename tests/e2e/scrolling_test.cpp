#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "e2e/harness/quorvantel_session.h"
#include "e2e/harness/terminal_session.h"
#include "support/scratch_directory.h"

namespace e2e {
namespace {

// Scrolling the list costs fewer bytes where the terminal can do more (bce, erasing characters,
// left and right margins, which xterm's entry has and libvterm says it knows), and where it
// can only set a scroll region (screen's entry): the picture after every key is the same.
TEST(ScrollingTest, TheListLooksTheSameWhateverTheTerminalCanDo) {
  ScratchDirectory directory;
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

}  // namespace
}  // namespace e2e
