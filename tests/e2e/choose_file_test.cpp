#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "e2e/harness/hostile_directory.h"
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
  std::unique_ptr<TerminalSession> RunFromScript(const std::string& script, int standardOutput = -1,
                                                 std::vector<std::string> arguments = {}) {
    arguments.insert(arguments.begin(), {"-c", script, QV_BINARY});
    SessionOptions options = Options(std::move(arguments), standardOutput);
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

// The choose modes draw on the alternate screen: at the end the shell's screen is back as it was,
// with no farewell on it.
TEST_F(ChooseFileTest, TheShellsScreenComesBackAtTheEnd) {
  files_.AddFile("README.TXT", "content");
  struct Case {
    const char* what;
    std::string option;
    std::string_view key;  // empty: SIGTERM from outside
    ExitStatus status;
    std::optional<std::string> written;
  };
  const std::vector<Case> cases = {
      {"Escape writes no pick", "--choose-file=", xterm::kEscape, ExitStatus::Exited(1),
       std::nullopt},
      {"nor with NUL", "--choose-file0=", xterm::kEscape, ExitStatus::Exited(1), std::nullopt},
      {"a pick", "--choose-file=", xterm::kEnter, ExitStatus::Exited(0),
       files_.Path() + "/README.TXT\n"},
      {"Escape writes the directory", "--choose-dir=", xterm::kEscape, ExitStatus::Exited(0),
       files_.Path() + "\n"},
      {"a signal", "--choose-dir=", "", ExitStatus::KilledBy(SIGTERM), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto session = RunFromScript("printf 'the shell was here\\n'; exec \"$0\" \"$1\"", -1,
                                 {c.option + OutPath()});
    ASSERT_TRUE(session->Start());
    ASSERT_TRUE(WaitForTheFile(*session));
    EXPECT_TRUE(session->AltScreen());
    if (c.key.empty()) {
      session->Signal(SIGTERM);
    } else {
      session->Send(c.key);
    }
    EXPECT_EQ(session->WaitExit(), c.status);
    EXPECT_EQ(out_.Contents("pick"), c.written);
    EXPECT_FALSE(session->AltScreen());
    EXPECT_EQ(session->RowText(1), "the shell was here" + std::string(62, ' '));
    EXPECT_EQ(session->RowText(2), std::string(80, ' '));
    EXPECT_FALSE(FarewellShown(*session));
    EXPECT_TRUE(TerminalAsFound(*session));
    unlink(OutPath().c_str());
  }
}

// A program picked in --choose-dir runs with the terminal cooked but on the alternate screen: a
// signal then still brings the shell's screen back.
TEST_F(ChooseFileTest, ASignalWhileAChildRunsLeavesTheAlternateScreen) {
  const std::string mark = out_.Path() + "/child";
  files_.AddProgram("CHILD.BAT", "#!/bin/sh\necho $$ > \"" + mark + ".new\"\nmv \"" + mark +
                                     ".new\" \"" + mark + "\"\nexec sleep 30\n");
  for (int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    unlink(mark.c_str());
    auto session = RunFromScript("printf 'the shell was here\\n'; exec \"$0\" \"$1\"", -1,
                                 {"--choose-dir=" + OutPath()});
    ASSERT_TRUE(session->Start());
    ASSERT_TRUE(WaitForTheFile(*session));
    session->Send(xterm::kEnter);
    ASSERT_TRUE(
        session->WaitFor([&] { return access(mark.c_str(), F_OK) == 0; }, "the program to start"));
    ASSERT_TRUE(session->AltScreen());
    session->Signal(signal);
    EXPECT_EQ(session->WaitExit(), ExitStatus::KilledBy(signal));
    if (const int child = std::atoi(out_.Contents("child").value_or("").c_str()); child > 0) {
      kill(child, SIGKILL);
    }
    EXPECT_FALSE(session->AltScreen());
    EXPECT_EQ(session->RowText(1), "the shell was here" + std::string(62, ' '));
    EXPECT_EQ(out_.Contents("pick"), std::nullopt);
  }
}

// A run that fails says why on standard error after the alternate screen is left, so that the
// line stays on the shell's screen: here --choose-dir leaves the pick to #F, whose FDATA.BAT
// cannot be written.
TEST_F(ChooseFileTest, AFailuresLineStaysOnTheShellsScreen) {
  files_.AddFile("README.TXT", "content");
  files_.AddDirectory("FDATA.BAT");
  auto session = Run({"--choose-dir=" + OutPath(), "#F"});
  ASSERT_TRUE(session->Start());
  ASSERT_TRUE(WaitForListing(*session, "D:\\*.*", 1));
  session->Send(xterm::kEnd);
  session->Send(xterm::kEnter);
  ASSERT_TRUE(session->WaitFor(
      [&] { return session->ScreenDump().find("cannot write FDATA.BAT") != std::string::npos; },
      "COMMAND.COM's message"));
  session->Send("x");
  EXPECT_EQ(session->WaitExit(), ExitStatus::Exited(2));
  EXPECT_FALSE(session->AltScreen());
  EXPECT_EQ(session->RowText(1).rfind(
                "quorvantel: FDATA.BAT could not be written in D:\\: access denied", 0),
            0u)
      << session->ScreenDump();
  EXPECT_EQ(out_.Contents("pick"), std::nullopt);
}

// Found out before the screen is drawn, not after the user has picked.
TEST_F(ChooseFileTest, AFileThatCannotBeWrittenIsRefusedBeforeTheScreen) {
  const std::string file = files_.AddFile("README.TXT", "content");
  struct Case {
    std::string word;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"--choose-file=/nonexistent/x",
       "cannot write the pick to \"/nonexistent/x\": /nonexistent: No such file or directory"},
      {"--choose-dir=/nonexistent/x",
       "cannot write the directory to \"/nonexistent/x\": /nonexistent: No such file or "
       "directory"},
      {"--choose-file0=" + out_.Path(),
       "cannot write the pick to \"" + out_.Path() + "\": Is a directory"},
      {"--choose-dir=" + file + "/x",
       "cannot write the directory to \"" + file + "/x\": " + file + ": Not a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    auto session = Run({c.word});
    ASSERT_TRUE(session->Start());
    EXPECT_EQ(session->WaitExit(), ExitStatus::Exited(2));
    EXPECT_EQ(session->RawOutput(), "quorvantel: " + c.message + "\r\n");
  }
}

// As the shell's > refuses it: an ordinary user's read-only file is neither replaced nor given
// another group (under root the test's file is another's, seen by nobody).
TEST_F(ChooseFileTest, AFileTheUserMayNotWriteIsRefusedBeforeTheScreen) {
  files_.AddFile("README.TXT", "content");
  chmod(out_.Path().c_str(), 0777);
  const std::string target = out_.AddFile("pick", "old\n");
  chmod(target.c_str(), 0444);
  SessionOptions options = Options({"--choose-file=" + target}, -1);
  if (geteuid() == 0 && !RunAsNobody(options, {files_.Path()})) {
    GTEST_SKIP() << "running as root without setpriv to become nobody, or without a place "
                    "nobody reaches for a copy of the program";
  }
  TerminalSession session(std::move(options));
  ASSERT_TRUE(session.Start());
  EXPECT_EQ(session.WaitExit(), ExitStatus::Exited(2));
  EXPECT_EQ(session.RawOutput(),
            "quorvantel: cannot write the pick to \"" + target + "\": Permission denied\r\n");
  EXPECT_EQ(out_.Contents("pick"), "old\n");
  struct stat st {};
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0444u);
}

// A directory removed while the user browses: the write fails at the end, and says why.
TEST_F(ChooseFileTest, AFileThatCannotBeWrittenAtTheEndEndsWithStatus2AndAReason) {
  files_.AddFile("README.TXT", "content");
  const std::string gone = out_.AddDirectory("gone");
  auto session = Run({"--choose-file=" + gone + "/pick"});
  ASSERT_TRUE(session->Start());
  ASSERT_TRUE(WaitForTheFile(*session));
  ASSERT_EQ(rmdir(gone.c_str()), 0);
  session->Send(xterm::kEnter);
  EXPECT_EQ(session->WaitExit(), ExitStatus::Exited(2));
  EXPECT_NE(session->RawOutput().find("quorvantel: cannot write the pick to \"" + gone +
                                      "/pick\": No such file or directory"),
            std::string::npos)
      << Escaped(session->RawOutput());
  EXPECT_EQ(session->TermiosNow(), session->TermiosAtStart());
}

// --choose-dir: at Escape the directory listed last, as the host names it; with --choose-file
// too, a pick writes the file's path alone.
TEST_F(ChooseFileTest, EscapeWritesTheDirectoryListedLast) {
  files_.AddFile("My Docs/notes.txt", "content");
  const std::string sub = files_.Path() + "/My Docs";
  const std::string dirWord = "--choose-dir=" + out_.Path() + "/dir";
  struct Case {
    const char* what;
    std::vector<std::string> words;
    std::string_view key;
    std::optional<std::string> dir;
    std::optional<std::string> pick;
  };
  const std::vector<Case> cases = {
      {"Escape", {dirWord}, xterm::kEscape, sub + "\n", std::nullopt},
      {"Escape with both",
       {dirWord, "--choose-file=" + OutPath()},
       xterm::kEscape,
       sub + "\n",
       std::nullopt},
      {"a pick with both",
       {"--choose-file=" + OutPath(), dirWord},
       xterm::kEnter,
       std::nullopt,
       sub + "/notes.txt\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto session = Run(c.words);
    ASSERT_TRUE(session->Start());
    ASSERT_TRUE(WaitForListing(*session, "D:\\*.*", 0));
    session->Send(xterm::kEnter);
    ASSERT_TRUE(WaitForListing(*session, "D:\\MYDOCS~1\\*.*", 1));
    session->Send(xterm::kEnd);
    session->Send(c.key);
    EXPECT_EQ(session->WaitExit(), ExitStatus::Exited(0));
    EXPECT_EQ(out_.Contents("dir"), c.dir);
    EXPECT_EQ(out_.Contents("pick"), c.pick);
    EXPECT_TRUE(TerminalAsFound(*session));
    unlink((out_.Path() + "/dir").c_str());
    unlink(OutPath().c_str());
  }
}

// As with fzf: vi "$(quorvantel --choose-file=-)". The screen goes to the terminal, the pipe
// gets the path alone.
TEST_F(ChooseFileTest, StandardOutputThatIsAPipeGetsThePathAloneWhileTheTerminalShowsTheList) {
  files_.AddFile("My Notes.txt", "content");
  struct Case {
    const char* word;
    const char* key;
    std::optional<int> status;
    std::string piped;
  };
  const std::vector<Case> cases = {
      {"--choose-file=-", "\r", 0, files_.Path() + "/My Notes.txt\n"},
      {"--choose-file=-", "\x1b", 1, ""},
      {"--choose-dir=-", "\x1b", 0, files_.Path() + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.word) + " " + Escaped(c.key));
    int pipeFds[2];
    ASSERT_EQ(pipe2(pipeFds, O_CLOEXEC), 0);
    auto session = Run({c.word}, pipeFds[1]);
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
  EXPECT_EQ(session->WaitExit(), ExitStatus::Exited(2));
  EXPECT_EQ(session->RawOutput().rfind("quorvantel: standard output is closed", 0), 0u)
      << Escaped(session->RawOutput());
}

TEST_F(ChooseFileTest, AChoiceWordWithoutAFileIsRefusedBeforeAnythingIsDrawn) {
  for (const char* word : {"--choose-file", "--choose-file=", "--choose-file0"}) {
    SCOPED_TRACE(word);
    auto session = Run({word});
    ASSERT_TRUE(session->Start());
    EXPECT_EQ(session->WaitExit(), ExitStatus::Exited(2));
    EXPECT_EQ(session->RawOutput().rfind("quorvantel: --choose-file", 0), 0u)
        << Escaped(session->RawOutput());
    EXPECT_EQ(session->RawOutput().find('\x1b'), std::string::npos);
  }
}

}  // namespace
}  // namespace e2e
