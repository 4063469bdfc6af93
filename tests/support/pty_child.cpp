/*
 * Launches a program on a fresh pseudo-terminal and tells the caller whether its exec succeeded.
 * StartOnPty opens both sides, builds argv and envp, then forks; BecomeChild sets up the session,
 * descriptors and directory before it execs. A close-on-exec pipe carries the verdict back: end of
 * file means the program runs, an int is the errno of the step that failed. Errors in the parent
 * go through Failed, which closes both sides and resets the PtyChild.
 */
#include "support/pty_child.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// The pointers lead into `texts`, so it must outlive them and stay unchanged. The final null is
// the end mark that execve looks for.
std::vector<char*> PointersTo(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (auto& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Runs in the child between fork and exec: async-signal-safe calls only.
[[noreturn]] void BecomeChild(int slave, int output, int errors, int errorPipe,
                              const char* directory, char** argv, char** envp) {
  // Ignored signals and the signal mask survive exec, so both are reset here. The calls for
  // SIGKILL and SIGSTOP fail, which does no harm.
  struct sigaction defaults {};
  defaults.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig) sigaction(sig, &defaults, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);

  int error = 0;
  // setsid comes first because only a session leader without a terminal can take one. dup2 copies
  // lack close-on-exec, so 0, 1 and 2 stay open in the program.
  if (setsid() < 0 || ioctl(slave, TIOCSCTTY, 0) < 0 || dup2(slave, 0) < 0 || dup2(slave, 1) < 0 ||
      dup2(slave, 2) < 0 || (output >= 0 && dup2(output, 1) < 0) ||
      (errors >= 0 && dup2(errors, 2) < 0) || (directory[0] != '\0' && chdir(directory) < 0)) {
    error = errno;
  } else {
    execve(argv[0], argv, envp);
    error = errno;
  }
  ssize_t ignored = write(errorPipe, &error, sizeof error);
  (void)ignored;
  _exit(127);
}

std::string Failed(const std::string& what, int error, PtyChild& child) {
  if (child.master >= 0) close(child.master);
  if (child.slave >= 0) close(child.slave);
  child = {};
  return what + ": " + std::strerror(error);
}

}  // namespace

std::string StartOnPty(const PtyChildStart& start, PtyChild& child) {
  child = {};
  child.master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (child.master < 0 || grantpt(child.master) < 0 || unlockpt(child.master) < 0) {
    return Failed("no pseudo-terminal", errno, child);
  }
  char name[128];
  if (ptsname_r(child.master, name, sizeof name) != 0) return Failed("ptsname", errno, child);
  child.slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (child.slave < 0) return Failed(name, errno, child);
  winsize size{};
  size.ws_col = static_cast<unsigned short>(start.columns);
  size.ws_row = static_cast<unsigned short>(start.rows);
  ioctl(child.master, TIOCSWINSZ, &size);
  tcgetattr(child.slave, &child.modesAtStart);

  // Built before the fork, because allocating memory in the child is not async-signal-safe.
  std::vector<std::string> argvTexts{start.program};
  argvTexts.insert(argvTexts.end(), start.arguments.begin(), start.arguments.end());
  std::vector<std::string> envTexts = start.environment;
  std::vector<char*> argv = PointersTo(argvTexts);
  std::vector<char*> envp = PointersTo(envTexts);

  int errorPipe[2];
  if (pipe2(errorPipe, O_CLOEXEC) < 0) return Failed("pipe", errno, child);
  child.pid = fork();
  if (child.pid < 0) {
    // Saved first, since the close calls may change errno.
    const int error = errno;
    close(errorPipe[0]);
    close(errorPipe[1]);
    return Failed("fork", error, child);
  }
  if (child.pid == 0) {
    BecomeChild(child.slave, start.standardOutput, start.standardError, errorPipe[1],
                start.directory.c_str(), argv.data(), envp.data());
  }
  // While the parent held this write end, the read below would never see end of file.
  close(errorPipe[1]);
  int error = 0;
  ssize_t got;
  do {
    got = read(errorPipe[0], &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  close(errorPipe[0]);
  fcntl(child.master, F_SETFL, fcntl(child.master, F_GETFL) | O_NONBLOCK);
  if (got == sizeof error) {
    int status = 0;
    while (waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
    }
    return Failed("cannot start " + start.program, error, child);
  }
  return {};
}
