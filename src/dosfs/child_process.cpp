#include "dosfs/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "dosfs/dos_types.h"

namespace {

// DOS's answer when EXEC finds no memory for the program.
constexpr std::uint16_t kDosNotEnoughMemory = 8;

std::uint16_t DosErrorOfExec(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG:
      return kDosFileNotFound;
    case ENOEXEC:
      return kDosBadFormat;
    case ENOMEM:
    case E2BIG:
      return kDosNotEnoughMemory;
    default:
      return kDosAccessDenied;
  }
}

// Ctrl-C and Ctrl-\ at the terminal are meant for the child, not for the program waiting on it.
class IgnoredInterrupts {
 public:
  IgnoredInterrupts() {
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &savedInt_);
    sigaction(SIGQUIT, &ignore, &savedQuit_);
  }
  ~IgnoredInterrupts() {
    sigaction(SIGINT, &savedInt_, nullptr);
    sigaction(SIGQUIT, &savedQuit_, nullptr);
  }
  IgnoredInterrupts(const IgnoredInterrupts&) = delete;
  IgnoredInterrupts& operator=(const IgnoredInterrupts&) = delete;

 private:
  struct sigaction savedInt_ = {};
  struct sigaction savedQuit_ = {};
};

// In the child between fork and exec: async-signal-safe calls only. A failed exec is reported
// on reportFd when there is one; outputFd, when there is one, becomes standard output and error.
[[noreturn]] void StartChild(const char* path, char* const* argv, int reportFd, int outputFd) {
  struct sigaction standard = {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  sigaction(SIGINT, &standard, nullptr);
  sigaction(SIGQUIT, &standard, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if (outputFd < 0 || (dup2(outputFd, 1) >= 0 && dup2(outputFd, 2) >= 0)) execv(path, argv);
  // The pipe closes on a successful exec; only a failure writes to it.
  const int error = errno;
  while (reportFd >= 0 && write(reportFd, &error, sizeof error) < 0 && errno == EINTR) {
  }
  _exit(127);
}

class ArgumentVector {
 public:
  ArgumentVector(const std::string& hostPath, const std::vector<std::string>& arguments) {
    words_.reserve(arguments.size() + 1);
    words_.push_back(hostPath);
    words_.insert(words_.end(), arguments.begin(), arguments.end());
    // Pointers are taken only once words_ is complete: a later reallocation could move short
    // strings and leave them dangling.
    for (std::string& word : words_) argv_.push_back(word.data());
    argv_.push_back(nullptr);
  }
  char* const* Get() { return argv_.data(); }

 private:
  std::vector<std::string> words_;
  std::vector<char*> argv_;
};

}  // namespace

std::uint16_t RunHostProgram(const std::string& hostPath, const std::vector<std::string>& arguments,
                             std::uint8_t* exitCode, const std::string& outputLog) {
  if (exitCode != nullptr) *exitCode = 0;
  ArgumentVector argv(hostPath, arguments);

  const int output =
      outputLog.empty() ? -1 : open(outputLog.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
  if (!outputLog.empty() && output < 0) return kDosAccessDenied;
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    if (output >= 0) close(output);
    return kDosNotEnoughMemory;
  }
  const IgnoredInterrupts ignored;
  const pid_t child = fork();
  if (child == 0) StartChild(hostPath.c_str(), argv.Get(), report[1], output);
  if (output >= 0) close(output);
  if (child < 0) {
    close(report[0]);
    close(report[1]);
    return kDosNotEnoughMemory;
  }
  close(report[1]);

  int execError = 0;
  ssize_t got;
  do {
    got = read(report[0], &execError, sizeof execError);
  } while (got < 0 && errno == EINTR);
  close(report[0]);

  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (got == static_cast<ssize_t>(sizeof execError)) return DosErrorOfExec(execError);
  if (exitCode != nullptr) {
    *exitCode = static_cast<std::uint8_t>(WIFSIGNALED(status) ? 128 + WTERMSIG(status)
                                                              : WEXITSTATUS(status));
  }
  return kDosOk;
}

std::optional<std::string> HostProgramOutput(const std::string& hostPath,
                                             const std::vector<std::string>& arguments,
                                             std::size_t limit) {
  ArgumentVector argv(hostPath, arguments);
  const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null < 0) return std::nullopt;
  int output[2];
  if (pipe2(output, O_CLOEXEC) != 0) {
    close(null);
    return std::nullopt;
  }
  const IgnoredInterrupts ignored;
  const pid_t child = fork();
  if (child == 0) {
    if (dup2(null, 0) < 0 || dup2(output[1], 1) < 0 || dup2(null, 2) < 0) _exit(127);
    StartChild(hostPath.c_str(), argv.Get(), -1, -1);
  }
  close(null);
  close(output[1]);
  if (child < 0) {
    close(output[0]);
    return std::nullopt;
  }
  std::string text;
  char buffer[4096];
  while (text.size() < limit) {
    const ssize_t got = read(output[0], buffer, std::min(sizeof buffer, limit - text.size()));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  // A program that says more than asked for meets a closed pipe.
  close(output[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return text;
}
