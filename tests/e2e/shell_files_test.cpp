#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "e2e/harness/hostile_directory.h"
#include "e2e/harness/quorvantel_session.h"
#include "e2e/harness/terminal_session.h"
#include "support/host_helpers.h"
#include "support/scratch_directory.h"

namespace e2e {
namespace {

constexpr std::string_view kPrompt = "qv$ ";
// Quoted, as the checkout's path may hold blanks.
const std::string kShellDir = std::string(QV_SOURCE_DIR) + "/shell";
// The result is already quoted: it belongs in shell text and not in a call that opens a file.
std::string ShellFile(const std::string& name) {
  return ShellQuoted(kShellDir + "/" + name);
}

testing::AssertionResult WaitForScreenText(TerminalSession& session, const std::string& text,
                                           milliseconds timeout = kDefaultTimeout) {
  return session.WaitFor([&] { return ScreenHas(session, text); }, "\"" + text + "\" shown",
                         timeout);
}

// Clears the screen, then waits for the line written after the clear and the shell's next
// prompt under it, the cursor after the prompt and nothing else shown: the shell draws that
// prompt once it has the terminal back, and keys sent before would be echoed by the terminal
// driver ahead of it.
testing::AssertionResult ClearScreen(TerminalSession& session) {
  session.Send("clear; echo cleared\r");
  return session.WaitFor(
      [&] {
        const std::vector<std::string_view> shown = {"cleared", kPrompt};
        for (int row = 1; row <= session.Rows(); ++row) {
          const std::string text = session.RowText(row);
          const std::string_view line = row <= 2 ? shown[row - 1] : "";
          if (!text.starts_with(line) ||
              text.find_first_not_of(' ', line.size()) != std::string::npos) {
            return false;
          }
        }
        return session.Cursor() == CursorPosition{static_cast<int>(kPrompt.size()) + 1, 2};
      },
      "the prompt under \"cleared\" on a cleared screen");
}

// Until a command line that starts with `command` shows `part` of what Alt-I put on it.
testing::AssertionResult WaitForCommandLine(TerminalSession& session, std::string_view command,
                                            std::string_view part) {
  return session.WaitFor(
      [&] {
        for (int row = 1; row <= session.Rows(); ++row) {
          const std::string line = session.RowText(row);
          if (line.starts_with(std::string(kPrompt) + std::string(command)) &&
              line.find(part) != std::string::npos) {
            return true;
          }
        }
        return false;
      },
      "the command line with " + std::string(part) + " on it");
}

// How a user's start-up file takes the shell integration: the one line that reads what
// quorvantel --shell prints, or the shell files themselves (the start-up file and the
// completion, as the shell finds it where it is installed).
struct ShellSetUp {
  std::string shell;
  bool line;
};
void PrintTo(const ShellSetUp& setUp, std::ostream* out) {
  *out << setUp.shell << (setUp.line ? ", the --shell line" : ", the files");
}

// The integration (qcd, Alt-I, the completions) in an interactive bash, zsh or fish of its own,
// on a pseudo-terminal. Of quorvantel only the program is on PATH, by a link, as installed
// programs are.
class ShellFilesTest : public testing::TestWithParam<ShellSetUp> {
 protected:
  void SetUp() override {
    const std::string& shell = GetParam().shell;
    const std::string program = "/usr/bin/" + shell;
    if (!std::filesystem::exists(program)) {
      GTEST_SKIP() << program << " is missing: apt-get install " << shell;
    }
    files_.AddFile("My Docs/it's a file.txt", "content");
    const std::string bin = home_.AddDirectory("bin");
    std::filesystem::create_symlink(QV_BINARY, bin + "/quorvantel");
    SessionOptions options;
    options.program = program;
    options.workingDirectory = files_.Path();
    options.setEnvironment = {{"HOME", home_.Path()},
                              {"PATH", bin + ":/usr/bin:/bin"},
                              {"QUORVANTEL_DRIVES", "D:" + files_.Path()}};
    const bool line = GetParam().line;
    if (shell == "bash") {
      const std::string integration = line ? "eval \"$(quorvantel --shell=bash)\"\n"
                                           : ". " + ShellFile("quorvantel.bash") + "\n. " +
                                                 ShellFile("completion/quorvantel.bash") + "\n";
      options.arguments = {
          "--rcfile", home_.AddFile("bashrc", "PS1='" + std::string(kPrompt) + "'\n" + integration),
          "-i"};
    } else if (shell == "zsh") {
      const std::string integration =
          line ? "eval \"$(quorvantel --shell=zsh)\"\n" : ". " + ShellFile("quorvantel.zsh") + "\n";
      home_.AddFile(".zshrc", "PROMPT='" + std::string(kPrompt) + "'\n" +
                                  (line ? "" : "fpath=(" + ShellFile("completion") + " $fpath)\n") +
                                  "autoload -Uz compinit && compinit -u -D\n" + integration);
      options.setEnvironment["ZDOTDIR"] = home_.Path();
      options.arguments = {"-i"};
    } else {
      const std::string integration = line
                                          ? "quorvantel --shell=fish | source\n"
                                          : "source " + ShellFile("quorvantel.fish") + "\nsource " +
                                                ShellFile("completion/quorvantel.fish") + "\n";
      const std::string init =
          home_.AddFile("init.fish", "set -g fish_greeting\nfunction fish_prompt; echo -n '" +
                                         std::string(kPrompt) + "'; end\n" + integration);
      for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        options.setEnvironment[variable] = home_.Path();
      }
      options.arguments = {"--no-config", "-i", "-C", "source " + ShellQuoted(init)};
    }
    session_ = std::make_unique<TerminalSession>(std::move(options));
    ASSERT_TRUE(session_->Start());
    // zsh's compinit reads every completion function first.
    ASSERT_TRUE(WaitForScreenText(*session_, std::string(kPrompt), kDefaultTimeout * 4));
  }

  // From the start directory, D:\, into "My Docs".
  testing::AssertionResult EnterMyDocs() {
    // The count takes in files only: the start directory holds just "My Docs" and shows 0, and "My
    // Docs" shows 1 for its file. The title has the directory's short DOS name.
    auto shown = WaitForListing(*session_, "D:\\*.*", 0);
    if (!shown) return shown;
    session_->Send(xterm::kEnter);
    return WaitForListing(*session_, "D:\\MYDOCS~1\\*.*", 1);
  }

  // Members are destroyed in reverse order, so the session goes before the directories its shell
  // works in.
  ScratchDirectory home_;
  ScratchDirectory files_;
  std::unique_ptr<TerminalSession> session_;
};

TEST_P(ShellFilesTest, QcdChangesToTheDirectoryLeftAtEscape) {
  session_->Send("qcd\r");
  ASSERT_TRUE(EnterMyDocs());
  session_->Send(xterm::kEscape);
  // Typed before the program has ended, the keys would be the program's.
  ASSERT_TRUE(session_->WaitFor([&] { return !session_->AltScreen(); }, "the shell's screen"));
  // The typed line shows $PWD as it is, so only the shell's output can match the path. The
  // brackets rule out a longer or shorter path.
  session_->Send("echo \"[$PWD]\"\r");
  EXPECT_TRUE(WaitForScreenText(*session_, "[" + files_.Path() + "/My Docs]"));
}

// The path goes in quoted, so that the shell reads it back as the one word it is.
TEST_P(ShellFilesTest, AltIInsertsThePickQuotedAtTheCursor) {
  session_->Send("printf '<%s>\\n' \x1bi");
  ASSERT_TRUE(EnterMyDocs());
  session_->Send(xterm::kEnd);
  session_->Send(xterm::kEnter);
  ASSERT_TRUE(WaitForCommandLine(*session_, "printf", "file.txt"));
  session_->Send("\r");
  EXPECT_TRUE(WaitForScreenText(*session_, "<" + files_.Path() + "/My Docs/it's a file.txt>"));
}

// Names that $(...) and fish's string collect would cut: a newline at the end (beside the
// look-alike without it) and nothing but blanks, for a directory of D:\ and a file of D:\picks.
// The list shows them by their aliases; each directory holds a marker file and each file holds a
// marker line that tells them apart from the look-alikes.
struct Spelling {
  const char* what;
  const char* dirAlias;
  const char* fileAlias;
  const char* marker;
};
const std::vector<Spelling> kSpellings = {{"a newline at the end", "EVIL_~1", "NOTE_~1", "newline"},
                                          {"blanks only", "~1", "~1", "blanks"}};

class ShellNamesTest : public ShellFilesTest {
 protected:
  void AddSpellings() const {
    files_.AddFile("evil/marker", "look-alike\n");
    files_.AddFile("evil\n/marker", "newline\n");
    files_.AddFile("   /marker", "blanks\n");
    files_.AddFile("picks/note", "look-alike\n");
    files_.AddFile("picks/note\n", "newline\n");
    files_.AddFile("picks/  ", "blanks\n");
  }

  // Once the list is shown, the bar onto the entry that shows `alias`.
  testing::AssertionResult MoveBarTo(std::string_view pathTitle, int files,
                                     std::string_view alias) {
    auto shown = WaitForListing(*session_, pathTitle, files);
    if (!shown) return shown;
    return e2e::MoveBarTo(*session_, alias);
  }

  // The marker shown, then the screen cleared for the next case.
  testing::AssertionResult MarkerShown(const Spelling& spelling) {
    auto shown = WaitForScreenText(*session_, spelling.marker);
    if (!shown) return shown;
    return ClearScreen(*session_);
  }
};

TEST_P(ShellNamesTest, QcdKeepsEveryByteOfTheDirectory) {
  AddSpellings();
  for (const Spelling& spelling : kSpellings) {
    SCOPED_TRACE(spelling.what);
    session_->Send("qcd\r");
    ASSERT_TRUE(MoveBarTo("D:\\*.*", 0, spelling.dirAlias));
    session_->Send(xterm::kEnter);
    ASSERT_TRUE(WaitForListing(*session_, "D:\\" + std::string(spelling.dirAlias) + "\\*.*", 1));
    session_->Send(xterm::kEscape);
    ASSERT_TRUE(session_->WaitFor([&] { return !session_->AltScreen(); }, "the shell's screen"));
    session_->Send("cat marker; cd ..\r");
    ASSERT_TRUE(MarkerShown(spelling));
  }
}

TEST_P(ShellNamesTest, AltIKeepsEveryByteOfThePick) {
  AddSpellings();
  session_->Send("cd picks\r");
  for (const Spelling& spelling : kSpellings) {
    SCOPED_TRACE(spelling.what);
    session_->Send("cat \x1bi");
    ASSERT_TRUE(MoveBarTo("D:\\picks\\*.*", 3, spelling.fileAlias));
    session_->Send(xterm::kEnter);
    ASSERT_TRUE(session_->WaitFor([&] { return !session_->AltScreen(); }, "the shell's screen"));
    // The path on the command line (quoted as the shell quotes it): the program has ended and
    // the next key is the shell's.
    ASSERT_TRUE(WaitForCommandLine(*session_, "cat ", "/picks/"));
    session_->Send("\r");
    ASSERT_TRUE(MarkerShown(spelling));
  }
}

// A pick of several files (marked with Ins): every path goes in, each quoted, a blank between.
TEST_P(ShellFilesTest, AltIInsertsEveryPathOfAPick) {
  files_.AddFile("pair/it's.txt", "content");
  files_.AddFile("pair/two words.txt", "content");
  session_->Send("cd pair\r");
  session_->Send("printf '<%s>\\n' \x1bi");
  ASSERT_TRUE(WaitForListing(*session_, "D:\\pair\\*.*", 2));
  // From .. onto the first file; Ins marks it and moves on to the second, which it marks too.
  session_->Send(xterm::kRight);
  session_->Send(xterm::kIns);
  session_->Send(xterm::kIns);
  ASSERT_TRUE(WaitForScreenText(*session_, "Marked files: 2"));
  session_->Send(xterm::kEnter);
  ASSERT_TRUE(session_->WaitFor([&] { return !session_->AltScreen(); }, "the shell's screen"));
  ASSERT_TRUE(WaitForScreenText(*session_, "words.txt"));
  session_->Send("\r");
  EXPECT_TRUE(WaitForScreenText(*session_, "<" + files_.Path() + "/pair/it's.txt>"));
  EXPECT_TRUE(WaitForScreenText(*session_, "<" + files_.Path() + "/pair/two words.txt>"));
}

TEST_P(ShellFilesTest, TheCompletionOffersTheOptions) {
  // At an ambiguous word bash lists the choices only at the second Tab. The typed text ends at
  // "--choose-", so both names must come from the completion.
  session_->Send("quorvantel --choose-\t\t");
  EXPECT_TRUE(WaitForScreenText(*session_, "--choose-file"));
  EXPECT_TRUE(WaitForScreenText(*session_, "--choose-dir"));
}

// The file after --choose-file= completes as the one name it is: a blank does not split it and a
// [ or * in it is no pattern that would match another file.
TEST_P(ShellFilesTest, TheCompletionKeepsAFileNameWhole) {
  files_.AddFile("names/my file.txt", "content");
  files_.AddFile("names/[ab]", "content");
  files_.AddFile("names/a", "content");
  // zsh reads an unquoted [ on the command line as the start of a pattern, so it is typed quoted.
  const std::string bracket = GetParam().shell == "zsh" ? "names/\\[" : "names/[";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"names/my", "names/my\\ file.txt"}, {bracket, "names/\\[ab\\]"}};
  for (const auto& [typed, completed] : cases) {
    SCOPED_TRACE(typed);
    session_->Send("quorvantel --choose-file=" + typed + "\t");
    EXPECT_TRUE(WaitForScreenText(*session_, "--choose-file=" + completed));
    session_->Send("\x15");  // Ctrl-U empties the line first
    ASSERT_TRUE(ClearScreen(*session_));
  }
}

// A slow click picks, and its release comes before the terminal has taken in the program's
// last output (to the terminal the mouse is still on): the program reads it, and the command
// line gets the path alone.
TEST_P(ShellFilesTest, AClickLeavesNoMouseReportOnTheCommandLine) {
  session_->Send("printf '<%s>\\n' \x1bi");
  ASSERT_TRUE(EnterMyDocs());
  session_->Send(xterm::kEnd);
  ASSERT_TRUE(session_->WaitForIdle());
  session_->Send(xterm::MousePress(0, 40, 13));
  std::this_thread::sleep_for(std::chrono::milliseconds(450));
  ASSERT_TRUE(session_->MouseTracking());
  session_->Send(xterm::MouseRelease(0, 40, 13));
  ASSERT_TRUE(session_->WaitFor([&] { return !session_->AltScreen(); }, "the shell's screen"));
  ASSERT_TRUE(WaitForScreenText(*session_, "file.txt"));
  ASSERT_TRUE(session_->WaitForIdle());
  EXPECT_FALSE(ScreenHas(*session_, "40;13")) << session_->ScreenDump();
  session_->Send("\r");
  EXPECT_TRUE(WaitForScreenText(*session_, "<" + files_.Path() + "/My Docs/it's a file.txt>"));
}

const auto kSetUps =
    testing::Values(ShellSetUp{"bash", true}, ShellSetUp{"zsh", true}, ShellSetUp{"fish", true},
                    ShellSetUp{"bash", false}, ShellSetUp{"zsh", false}, ShellSetUp{"fish", false});
std::string SetUpName(const testing::TestParamInfo<ShellSetUp>& info) {
  return info.param.shell + (info.param.line ? "_line" : "_files");
}
INSTANTIATE_TEST_SUITE_P(Shells, ShellFilesTest, kSetUps, SetUpName);
INSTANTIATE_TEST_SUITE_P(Shells, ShellNamesTest, kSetUps, SetUpName);

}  // namespace
}  // namespace e2e
