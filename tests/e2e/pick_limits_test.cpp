#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/harness/quorvantel_session.h"
#include "e2e/harness/terminal_session.h"

namespace e2e {
namespace {

class PickLimitsTest : public QuorvantelTest {
 protected:
  // Enters each directory of `levels` from D:\, always the last entry of its listing (the only
  // one at the root, the one after ".." below it).
  testing::AssertionResult WalkDown(const std::vector<std::string>& levels) {
    for (const std::string& level : levels) {
      session_->Send(xterm::kCtrlEnd);
      auto moved = WaitForBar(*session_, ShortViewBar(level == levels[0] ? 6 : 20, 8, level));
      if (!moved) return moved;
      session_->Send(xterm::kEnter);
      auto entered = WaitForBar(*session_, ShortViewBar(6, 8, ".."));
      if (!entered) return entered;
    }
    return testing::AssertionSuccess();
  }
};

// D:\DIR00001\...\X.BAT is 80 characters, one more than a program's path keeps: cut, it would be
// X.BA. Likewise an alias cut into the alias of its neighbour.
TEST_F(PickLimitsTest, APathThatWouldBeCutShortIsRefusedAndRunsNothing) {
  struct Case {
    std::string name;
    int levels;   // DIR00001 and below
    bool extraQ;  // one more level, Q, for a path of 80 with a 12-character name
    std::string shorter;
    std::string longer;  // the host file whose DOS path is 80 characters
    std::string shown;   // its DOS name, the listing's last entry
  };
  const std::vector<Case> cases = {
      {"a name cut to another name", 8, false, "X.BA", "X.BAT", "X.BAT"},
      {"an alias cut to another alias", 7, true, "longname_x.ba", "longname_x.bat", "LONGNA~1.BAT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory directory;
    std::string host;
    std::vector<std::string> levels;
    for (int i = 1; i <= c.levels; ++i) {
      levels.push_back("DIR0000" + std::to_string(i));
      host += levels.back() + "/";
      directory.AddDirectory(host);
    }
    if (c.extraQ) {
      levels.push_back("Q");
      host += "Q/";
      directory.AddDirectory(host);
    }
    directory.AddProgram(host + c.shorter, Marker(directory.Path(), "SHORTER"));
    directory.AddProgram(host + c.longer, Marker(directory.Path(), "LONGER"));

    // No letter is left for a drive of its own: the path grows while it fits.
    session_ = std::make_unique<TerminalSession>(QuorvantelOptions(
        directory.Path(),
        {.setEnvironment = {
             {"QUORVANTEL_DRIVES", "D:" + directory.Path() + NoLetterLeft(directory.Path())}}}));
    ASSERT_TRUE(session_->Start());
    ASSERT_TRUE(WaitForListing(*session_, "D:\\*.*", 0));
    ASSERT_TRUE(WalkDown(levels));

    session_->Send(xterm::kCtrlEnd);
    const Bar bar = ShortViewBar(34, 8, c.shown);
    ASSERT_TRUE(WaitForBar(*session_, bar));
    const long before = Bells(*session_);
    session_->Send(xterm::kEnter);
    ASSERT_TRUE(session_->WaitFor([&] { return Bells(*session_) > before; }, "the refusal beep"));
    EXPECT_EQ(FindBar(*session_), bar) << "the list stays";

    ASSERT_TRUE(QuitToFarewell(*session_));
    EXPECT_EQ(session_->WaitExit(), ExitStatus::Exited(1));
    EXPECT_FALSE(directory.Contents("SHORTER.RAN")) << "the program the cut path names ran";
    EXPECT_FALSE(directory.Contents("LONGER.RAN"));
  }
}

// COMSPEC deep enough that a viewer's path is longer than a program's path may be: cut, it would
// name LIST beside LIST.COM. The viewer is refused with its reason and nothing runs.
TEST_F(PickLimitsTest, AViewerPathThatWouldBeCutShortRunsNothingAndSaysWhy) {
  std::string dos = "D:";
  std::string host;
  for (int i = 1; i <= 8; ++i) {
    host += "DIR0000" + std::to_string(i) + "/";
    dos += "\\DIR0000" + std::to_string(i);
    directory_.AddDirectory(host);
  }
  directory_.AddProgram(host + "LIST", Marker(directory_.Path(), "LIST"));
  directory_.AddProgram(host + "LIST.COM", Marker(directory_.Path(), "LISTCOM"));
  directory_.AddFile("NOTES.TXT", "notes\n");
  ASSERT_TRUE(
      Run({.arguments = {"*.TXT"}, .setEnvironment = {{"COMSPEC", dos + "\\COMMAND.COM"}}}));
  ASSERT_TRUE(WaitForListing(*session_, "D:\\*.TXT", 1));
  session_->Send(xterm::kCtrlEnd);
  ASSERT_TRUE(WaitForBar(*session_, ShortViewBar(20, 8, "NOTES.TXT")));
  session_->Send(xterm::kEnter);
  ASSERT_TRUE(session_->WaitFor([&] { return KeyPromptShown(*session_); }, "the key prompt"));
  const std::string why = "NOTES.TXT: its path is too long to run (more than 79 characters)";
  EXPECT_EQ(session_->Text(1, 1, static_cast<int>(why.size())), why) << session_->ScreenDump();
  session_->Send("x");
  ASSERT_TRUE(WaitForListing(*session_, "D:\\*.TXT", 1));
  ASSERT_TRUE(QuitToFarewell(*session_));
  EXPECT_EQ(session_->WaitExit(), ExitStatus::Exited(1));
  EXPECT_FALSE(directory_.Contents("LIST.RAN")) << "the viewer's path cut short ran";
  EXPECT_FALSE(directory_.Contents("LISTCOM.RAN"));
}

}  // namespace
}  // namespace e2e
