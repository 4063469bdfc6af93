#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "e2e/harness/quorvantel_session.h"
#include "e2e/harness/terminal_session.h"

namespace e2e {
namespace {

// --choose-file and --choose-file0: the pick goes to a calling script as its host path.
class ChooseFileTest : public testing::Test {
 protected:
  // The program on drive D:, the directory of the test's one file: D:\ is a root, so its list
  // has no "..", and the bar starts on that file.
  std::unique_ptr<TerminalSession> Run(std::vector<std::string> arguments,
                                       int standardOutput = -1) {
    return std::make_unique<TerminalSession>(Options(std::move(arguments), standardOutput));
  }

  // The program started by a shell script, as "$0".
  std::unique_ptr<TerminalSession> RunFromScript(const std::string& script,
                                                 int standardOutput = -1) {
    SessionOptions options = Options({"-c", script, QV_BINARY}, standardOutput);
    options.program = "/bin/sh";
    return std::make_unique<TerminalSession>(std::move(options));
  }

  SessionOptions Options(std::vector<std::string> arguments, int standardOutput) const {
    RunOptions run;
    run.arguments = std::move(arguments);
    run.setEnvironment = {{"QUORVANTEL_DRIVES", "D:" + files_.Path()}};
    SessionOptions options = QuorvantelOptions(files_.Path(), run);
    options.standardOutput = standardOutput;
    return options;
  }

  static testing::AssertionResult WaitForTheFile(TerminalSession& session,
                                                 std::string_view pathTitle = "D:\\*.*") {
    return session.WaitFor(
        [&] {
          const auto bar = FindBar(session);
          return ListingShown(session, pathTitle, 1) && bar && bar->row == 8;
        },
        "the list of D:\\ with the bar on its file");
  }

  std::string OutPath() const { return out_.Path() + "/pick"; }

  ScratchDirectory files_;
  ScratchDirectory out_;
};

TEST_F(ChooseFileTest, APickWritesTheHostPathAsItsBytesAndEndsWithStatus0) {
  struct Case {
    const char* what;
    std::string name;
    std::string option;
    char terminator;
  };
  const std::vector<Case> cases = {
      {"blanks", "Quarterly Report.txt", "--choose-file=", '\n'},
      {"a newline, ended by NUL", "line\nbreak.txt", "--choose-file0=", '\0'},
      {"invalid UTF-8", "caf\xe9 \xff\xfe.txt", "--choose-file=", '\n'},
      {"a name that fits 8.3 in its own case", "notes.txt", "--choose-file0=", '\0'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    files_.AddFile(c.name, "content");
    auto session = Run({c.option + OutPath(), "*.TXT"});
    ASSERT_TRUE(session->Start());
    ASSERT_TRUE(WaitForTheFile(*session, "D:\\*.TXT"));
    session->Send(xterm::kEnter);
    EXPECT_EQ(session->WaitExit(), ExitStatus::Exited(0));
    EXPECT_EQ(out_.Contents("pick"), files_.Path() + "/" + c.name + c.terminator);
    // Nothing was opened: no viewer's output and no farewell, the screen left cleared.
    EXPECT_FALSE(FarewellShown(*session));
    EXPECT_EQ(session->RowText(1), std::string(80, ' '));
    EXPECT_EQ(session->TermiosNow(), session->TermiosAtStart());
    unlink((files_.Path() + "/" + c.name).c_str());
  }
}

TEST_F(ChooseFileTest, EscapeWritesNothingAndEndsWithStatus1) {
  files_.AddFile("README.TXT", "content");
  for (const char* option : {"--choose-file=", "--choose-file0="}) {
    SCOPED_TRACE(option);
    auto session = Run({option + OutPath()});
    ASSERT_TRUE(session->Start());
    ASSERT_TRUE(WaitForTheFile(*session));
    session->Send(xterm::kEscape);
    ASSERT_TRUE(session->WaitFor([&] { return FarewellShown(*session); }, "the farewell"));
    EXPECT_EQ(session->WaitExit(), ExitStatus::Exited(1));
    EXPECT_EQ(out_.Contents("pick"), std::nullopt);
  }
}

TEST_F(ChooseFileTest, AFileThatCannotBeWrittenEndsWithStatus2AndAReason) {
  files_.AddFile("README.TXT", "content");
  auto session = Run({"--choose-file=" + out_.Path() + "/missing/pick"});
  ASSERT_TRUE(session->Start());
  ASSERT_TRUE(WaitForTheFile(*session));
  session->Send(xterm::kEnter);
  EXPECT_EQ(session->WaitExit(), ExitStatus::Exited(2));
  EXPECT_NE(session->RawOutput().find("quorvantel: cannot write the pick to"), std::string::npos)
      << Escaped(session->RawOutput());
  EXPECT_EQ(session->TermiosNow(), session->TermiosAtStart());
}

// As with fzf: vi "$(quorvantel --choose-file=-)". The screen goes to the terminal, the pipe
// gets the path alone.
TEST_F(ChooseFileTest, StandardOutputThatIsAPipeGetsThePathAloneWhileTheTerminalShowsTheList) {
  files_.AddFile("My Notes.txt", "content");
  struct Case {
    const char* key;
    std::optional<int> status;
    std::string piped;
  };
  const std::vector<Case> cases = {
      {"\r", 0, files_.Path() + "/My Notes.txt\n"},
      {"\x1b", 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status.value_or(-1));
    int pipeFds[2];
    ASSERT_EQ(pipe2(pipeFds, O_CLOEXEC), 0);
    auto session = Run({"--choose-file=-"}, pipeFds[1]);
    ASSERT_TRUE(session->Start());
    close(pipeFds[1]);
    ASSERT_TRUE(WaitForTheFile(*session));
    session->Send(c.key);
    EXPECT_EQ(session->WaitExit(), ExitStatus::Exited(*c.status));
    std::string piped;
    char buffer[4096];
    for (ssize_t got; (got = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
      piped.append(buffer, got);
    close(pipeFds[0]);
    EXPECT_EQ(piped, c.piped);
    EXPECT_EQ(session->TermiosNow(), session->TermiosAtStart());
  }
}

// A script may start it with standard input or output closed: the terminal is opened in the
// first case, and the second, where the pick has nowhere to go, is refused.
TEST_F(ChooseFileTest, AClosedStandardInputStillShowsTheListAndAClosedOutputIsRefused) {
  files_.AddFile("notes.txt", "content");
  int pipeFds[2];
  ASSERT_EQ(pipe2(pipeFds, O_CLOEXEC), 0);
  {
    auto session = RunFromScript("exec \"$0\" --choose-file=- <&-", pipeFds[1]);
    ASSERT_TRUE(session->Start());
    close(pipeFds[1]);
    ASSERT_TRUE(WaitForTheFile(*session));
    session->Send("\r");
    EXPECT_EQ(session->WaitExit(), ExitStatus::Exited(0));
    std::string piped;
    char buffer[4096];
    for (ssize_t got; (got = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
      piped.append(buffer, got);
    close(pipeFds[0]);
    EXPECT_EQ(piped, files_.Path() + "/notes.txt\n");
  }
  auto session = RunFromScript("exec \"$0\" --choose-file=- >&-");
  ASSERT_TRUE(session->Start());
  EXPECT_EQ(session->WaitExit(), ExitStatus::Exited(1));
  EXPECT_EQ(session->RawOutput().rfind("quorvantel: standard output is closed", 0), 0u)
      << Escaped(session->RawOutput());
}

TEST_F(ChooseFileTest, AChoiceWordWithoutAFileIsRefusedBeforeAnythingIsDrawn) {
  for (const char* word : {"--choose-file", "--choose-file=", "--choose-file0"}) {
    SCOPED_TRACE(word);
    auto session = Run({word});
    ASSERT_TRUE(session->Start());
    EXPECT_EQ(session->WaitExit(), ExitStatus::Exited(1));
    EXPECT_EQ(session->RawOutput().rfind("quorvantel: --choose-file", 0), 0u)
        << Escaped(session->RawOutput());
    EXPECT_EQ(session->RawOutput().find('\x1b'), std::string::npos);
  }
}

}  // namespace
}  // namespace e2e
