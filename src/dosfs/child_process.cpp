#include "dosfs/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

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

// In the child between fork and exec: async-signal-safe calls only.
[[noreturn]] void StartChild(const char* path, char* const* argv, int reportFd) {
  struct sigaction standard = {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  sigaction(SIGINT, &standard, nullptr);
  sigaction(SIGQUIT, &standard, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  execv(path, argv);
  // The pipe closes on a successful exec; only a failure writes to it.
  const int error = errno;
  while (write(reportFd, &error, sizeof error) < 0 && errno == EINTR) {
  }
  _exit(127);
}

}  // namespace

std::uint16_t RunHostProgram(const std::string& hostPath, const std::vector<std::string>& arguments,
                             std::uint8_t* exitCode) {
  if (exitCode != nullptr) *exitCode = 0;
  std::vector<std::string> words;
  words.reserve(arguments.size() + 1);
  words.push_back(hostPath);
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return kDosNotEnoughMemory;
  const IgnoredInterrupts ignored;
  const pid_t child = fork();
  if (child < 0) {
    close(report[0]);
    close(report[1]);
    return kDosNotEnoughMemory;
  }
  if (child == 0) StartChild(hostPath.c_str(), argv.data(), report[1]);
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
