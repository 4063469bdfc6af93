#include "shell/usage.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/host_helpers.h"

namespace {

// The kind of answer expected, so that the table need not repeat the texts.
enum class Answer { None, Help, Version };

struct UsageCase {
  std::vector<const char*> words;
  Answer expected;
};

// Builds the trace label for a case. The quotes keep a leading blank visible, as in ' --help', and
// an empty list still gets a readable name.
std::string Named(const std::vector<const char*>& words) {
  std::string name;
  for (const char* word : words) name += std::string(name.empty() ? "" : " ") + "'" + word + "'";
  return name.empty() ? "no words" : name;
}

TEST(UsageAnswerTest, OnlyTheTwoWordsThemselvesAreAnswered) {
  const std::vector<UsageCase> cases = {
      {{}, Answer::None},
      {{"*.TXT", "#X", "LIST.COM"}, Answer::None},
      {{"--help"}, Answer::Help},
      {{"--version"}, Answer::Version},
      {{"*.TXT", "#N", "--version"}, Answer::Version},
      {{"--version", "--help"}, Answer::Version},
      {{"--help", "--version"}, Answer::Help},
      {{"-h"}, Answer::Help},
      {{"-?"}, Answer::Help},
      {{"-V"}, Answer::Version},
      {{"*.TXT", "-V", "-h"}, Answer::Version},
      // Every other word keeps its meaning: these are viewers, masks and options.
      {{"-v"}, Answer::None},
      {{"-H"}, Answer::None},
      {{"-help"}, Answer::None},
      {{"--HELP"}, Answer::None},
      {{"--help=all"}, Answer::None},
      {{"--vers"}, Answer::None},
      {{"help"}, Answer::None},
      {{"#--help"}, Answer::None},
      {{"*--version"}, Answer::None},
      {{" --help"}, Answer::None},
  };
  for (const UsageCase& c : cases) {
    SCOPED_TRACE(Named(c.words));
    const auto answer = UsageAnswer(c.words);
    switch (c.expected) {
      case Answer::None:
        EXPECT_FALSE(answer.has_value()) << *answer;
        break;
      case Answer::Help:
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->rfind("Usage: quorvantel ", 0), 0u) << *answer;
        break;
      case Answer::Version:
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->rfind("quorvantel ", 0), 0u) << *answer;
        EXPECT_EQ(answer->find('\n'), answer->size() - 1) << *answer;
        break;
    }
  }
}

// --shell=SHELL prints the shell's start-up file and then its completion, as they are in shell/.
TEST(UsageAnswerTest, ShellPrintsTheShellFilesThemselves) {
  const std::string shell = std::string(QV_SOURCE_DIR) + "/shell/";
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"--shell=bash", ReadHostFile(shell + "quorvantel.bash") +
                           ReadHostFile(shell + "completion/quorvantel.bash")},
      {"--shell=zsh",
       ReadHostFile(shell + "quorvantel.zsh") + ReadHostFile(shell + "completion/_quorvantel")},
      {"--shell=fish", ReadHostFile(shell + "quorvantel.fish") +
                           ReadHostFile(shell + "completion/quorvantel.fish")},
  };
  for (const auto& [word, files] : cases) {
    SCOPED_TRACE(word);
    const std::vector<const char*> words = {"*.TXT", word, "--help"};
    std::string refusal;
    const auto answer = UsageAnswer(words, &refusal);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, files);
    EXPECT_EQ(refusal, "");
  }
}

TEST(UsageAnswerTest, ShellRefusesAShellItHasNoFilesFor) {
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"--shell=tcsh", "unknown shell tcsh: --shell takes bash, zsh or fish"},
      {"--shell=Bash", "unknown shell Bash: --shell takes bash, zsh or fish"},
      {"--shell=bash zsh", "unknown shell bash zsh: --shell takes bash, zsh or fish"},
      {"--shell=", "--shell needs a shell: --shell takes bash, zsh or fish"},
      {"--shell", "--shell needs a shell: --shell takes bash, zsh or fish"},
  };
  for (const auto& [word, expected] : cases) {
    SCOPED_TRACE(word);
    // The first word that asks for an answer decides.
    const std::vector<const char*> words = {word, "--help"};
    std::string refusal;
    EXPECT_FALSE(UsageAnswer(words, &refusal).has_value());
    EXPECT_EQ(refusal, expected);
  }
  const std::vector<const char*> helpFirst = {"--help", "--shell=tcsh"};
  std::string refusal;
  EXPECT_TRUE(UsageAnswer(helpFirst, &refusal).has_value());
  EXPECT_EQ(refusal, "");
}

TEST(UsageAnswerTest, HelpNamesEveryWordAndFitsTheScreen) {
  const char* help[] = {"--help"};
  const auto answer = UsageAnswer(help);
  ASSERT_TRUE(answer.has_value());
  for (const char* word : {"MASK",
                           "VIEWER",
                           "#X",
                           "#N",
                           "#S",
                           "#F",
                           "--choose-file=FILE",
                           "--choose-file0=FILE",
                           "--choose-dir=FILE",
                           "--choose-dir0=FILE",
                           "--shell=SHELL",
                           "qcd",
                           "Alt-I",
                           "/dev/tty",
                           "FDATA.BAT holds DOS names",
                           "--help",
                           "--version",
                           "COMSPEC",
                           "QUORVANTEL_DRIVES",
                           "QUORVANTEL_MOUSE",
                           "QUORVANTEL_HEAP",
                           "NO_COLOR",
                           "quorvantel(1)"}) {
    EXPECT_NE(answer->find(word), std::string::npos) << word;
  }
  std::istringstream lines(*answer);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_LT(line.size(), 80u) << line;
  }
}

}  // namespace
