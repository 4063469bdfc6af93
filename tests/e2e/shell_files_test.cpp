/*
 * Types into real shells and reads the answers off their screens, to check the project's shell
 * integration. SetUp writes a start-up file that loads the shell files, starts the shell named by
 * the test's parameter and waits for its prompt. Each test then sends keys as a user would,
 * waiting for the screen they depend on before it goes on.
 */
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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

// Looks at one row at a time, so a text that wraps onto the next row is not found.
bool ScreenHas(const TerminalSession& session, std::string_view text) {
  for (int row = 1; row <= session.Rows(); ++row) {
    if (session.RowText(row).find(text) != std::string::npos) return true;
  }
  return false;
}

testing::AssertionResult WaitForScreenText(TerminalSession& session, const std::string& text,
                                           milliseconds timeout = kDefaultTimeout) {
  return session.WaitFor([&] { return ScreenHas(session, text); }, "\"" + text + "\" shown",
                         timeout);
}

// The shell files as a user's start-up file takes them (qcd, Alt-I, the completions), in an
// interactive bash, zsh or fish of its own, on a pseudo-terminal.
class ShellFilesTest : public testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    const std::string program = "/usr/bin/" + GetParam();
    if (!std::filesystem::exists(program)) {
      GTEST_SKIP() << program << " is missing: apt-get install " << GetParam();
    }
    // The blanks and the apostrophe are there to break any shell code that passes the path on
    // unquoted.
    files_.AddFile("My Docs/it's a file.txt", "content");
    SessionOptions options;
    options.program = program;
    options.workingDirectory = files_.Path();
    // The built program's directory comes first in PATH, so that the shell files run that one and
    // not an installed one.
    const std::string bin = std::filesystem::path(QV_BINARY).parent_path().string();
    options.setEnvironment = {{"HOME", home_.Path()},
                              {"PATH", bin + ":/usr/bin:/bin"},
                              {"QUORVANTEL_DRIVES", "D:" + files_.Path()}};
    if (GetParam() == "bash") {
      options.arguments = {
          "--rcfile",
          home_.AddFile("bashrc", "PS1='" + std::string(kPrompt) + "'\n. " +
                                      ShellFile("quorvantel.bash") + "\n. " +
                                      ShellFile("completion/quorvantel.bash") + "\n"),
          "-i"};
    } else if (GetParam() == "zsh") {
      // fpath has to be set before compinit, which looks for completion functions only in the
      // directories it finds there.
      home_.AddFile(".zshrc", "PROMPT='" + std::string(kPrompt) + "'\nfpath=(" +
                                  ShellFile("completion") +
                                  " $fpath)\nautoload -Uz compinit && compinit -u -D\n"
                                  ". " +
                                  ShellFile("quorvantel.zsh") + "\n");
      options.setEnvironment["ZDOTDIR"] = home_.Path();
      options.arguments = {"-i"};
    } else {
      const std::string init = home_.AddFile(
          "init.fish", "set -g fish_greeting\nfunction fish_prompt; echo -n '" +
                           std::string(kPrompt) + "'; end\nsource " + ShellFile("quorvantel.fish") +
                           "\nsource " + ShellFile("completion/quorvantel.fish") + "\n");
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
  // The row has to start with the prompt and printf, so the file's name in the program's own list
  // does not count. Only "file.txt" is looked for, as quoting may change how the blanks and the
  // apostrophe before it are written.
  ASSERT_TRUE(session_->WaitFor(
      [&] {
        for (int row = 1; row <= session_->Rows(); ++row) {
          const std::string text = session_->RowText(row);
          if (text.starts_with(std::string(kPrompt) + "printf") &&
              text.find("file.txt") != std::string::npos) {
            return true;
          }
        }
        return false;
      },
      "the command line with the path on it"));
  session_->Send("\r");
  EXPECT_TRUE(WaitForScreenText(*session_, "<" + files_.Path() + "/My Docs/it's a file.txt>"));
}

TEST_P(ShellFilesTest, TheCompletionOffersTheOptions) {
  // At an ambiguous word bash lists the choices only at the second Tab. The typed text ends at
  // "--choose-", so both names must come from the completion.
  session_->Send("quorvantel --choose-\t\t");
  EXPECT_TRUE(WaitForScreenText(*session_, "--choose-file"));
  EXPECT_TRUE(WaitForScreenText(*session_, "--choose-dir"));
}

// The parameter is the program's name under /usr/bin, picks the branch in SetUp, where any name
// but bash and zsh is set up as fish, and ends the test's name.
INSTANTIATE_TEST_SUITE_P(Shells, ShellFilesTest, testing::Values("bash", "zsh", "fish"),
                         [](const testing::TestParamInfo<std::string>& info) {
                           return info.param;
                         });

}  // namespace
}  // namespace e2e
