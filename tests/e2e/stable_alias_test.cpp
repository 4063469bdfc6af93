#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "e2e/harness/quorvantel_session.h"
#include "e2e/harness/terminal_session.h"

namespace e2e {
namespace {

// The markers the programs leave (*.RAN) are not listed by *.BAT.
class StableAliasTest : public QuorvantelTest {};

// longname_safe.bat is listed as LONGNA~1.BAT. A file created while the list is shown, whose
// host name comes first, would take that alias if the directory were numbered anew: Enter then
// runs what the user never saw.
TEST_F(StableAliasTest, AnAliasOnScreenRunsTheFileItNamedWhenItWasListed) {
  struct Case {
    std::string name;
    bool removeSafe;       // the listed file is gone before Enter
    std::string expected;  // the marker that appears, or none
    std::string relisted;  // the list after the pick: the names and their count
    int files;
  };
  const std::vector<Case> cases = {
      {"a new file beside it", false, "SAFE", "LONGNA~1.BAT  LONGNA~2.BAT", 2},
      {"a new file in its place", true, "", "LONGNA~2.BAT", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory directory;
    directory.AddProgram("longname_safe.bat", Marker(directory.Path(), "SAFE"));
    session_ = std::make_unique<TerminalSession>(QuorvantelOptions(
        directory.Path(), {.arguments = {"*.BAT"},
                           .setEnvironment = {{"QUORVANTEL_DRIVES", "D:" + directory.Path()}}}));
    ASSERT_TRUE(session_->Start());
    ASSERT_TRUE(WaitForListing(*session_, "D:\\*.BAT", 1));
    ASSERT_TRUE(WaitForBar(*session_, ShortViewBar(6, 8, "LONGNA~1.BAT")));

    if (c.removeSafe) {
      ASSERT_EQ(unlink((directory.Path() + "/longname_safe.bat").c_str()), 0);
    }
    directory.AddProgram("longname_aaa.bat", Marker(directory.Path(), "AAA"));
    session_->Send(xterm::kEnter);
    ASSERT_TRUE(session_->WaitFor([&] { return KeyPromptShown(*session_); }, "the key prompt"));
    EXPECT_FALSE(directory.Contents("AAA.RAN")) << "the file created after the listing ran";
    EXPECT_EQ(directory.Contents("SAFE.RAN").has_value(), !c.expected.empty());

    // The new file took a number of its own; a vanished file's alias names nothing.
    session_->Send(xterm::kEnter);
    ASSERT_TRUE(WaitForListing(*session_, "D:\\*.BAT", c.files));
    EXPECT_EQ(session_->Text(7, 8, static_cast<int>(c.relisted.size())), c.relisted);
    ASSERT_TRUE(QuitToFarewell(*session_));
    EXPECT_EQ(session_->WaitExit(), ExitStatus::Exited(1));
  }
}

}  // namespace
}  // namespace e2e
