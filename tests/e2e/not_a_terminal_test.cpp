// Started with standard input or output not a terminal (a pipe, a file, /dev/null), the program
// says so in one line on standard error and draws nothing.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

extern char** environ;

namespace {

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
  return text;
}

// Runs the program with standard input from inputPath and its output and errors in pipes.
Outcome RunWithoutTerminal(const char* inputPath, std::vector<std::string> words = {}) {
  int out[2];
  int err[2];
  EXPECT_EQ(pipe(out), 0);
  EXPECT_EQ(pipe(err), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, inputPath, O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, err[0]);
  std::string binary = QV_BINARY;
  std::vector<char*> argv = {binary.data()};
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  EXPECT_EQ(posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  close(err[1]);
  Outcome outcome;
  outcome.out = ReadAll(out[0]);
  outcome.err = ReadAll(err[0]);
  close(out[0]);
  close(err[0]);
  waitpid(pid, &outcome.status, 0);
  return outcome;
}

TEST(NotATerminalTest, RefusedWithOneLineAndNothingDrawn) {
  for (const char* input : {"/dev/null", "/dev/zero"}) {
    SCOPED_TRACE(input);
    const Outcome outcome = RunWithoutTerminal(input);
    ASSERT_TRUE(WIFEXITED(outcome.status));
    EXPECT_EQ(WEXITSTATUS(outcome.status), 2);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "quorvantel: standard input and output must be a terminal\n");
  }
}

// As in f=$(quorvantel --choose-fiel=-): the typo is named, not the missing terminal.
TEST(NotATerminalTest, AnUnknownOptionIsToldBeforeTheTerminal) {
  const Outcome outcome = RunWithoutTerminal("/dev/null", {"--choose-fiel=-"});
  ASSERT_TRUE(WIFEXITED(outcome.status));
  EXPECT_EQ(WEXITSTATUS(outcome.status), 2);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "quorvantel: unknown option --choose-fiel=- (see --help)\n");
}

}  // namespace
