#include "terminal/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <exception>

namespace {

constexpr char kResized = 'W';
constexpr char kContinued = 'C';
constexpr int kFatalSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGABRT};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};

termios startModes;
volatile sig_atomic_t captured = 0;
volatile sig_atomic_t rawActive = 0;
volatile sig_atomic_t onAlternateScreen = 0;
volatile sig_atomic_t eventsNoted = 0;  // spares a read of the empty pipe
int eventPipe[2] = {-1, -1};
std::terminate_handler previousTerminate = nullptr;
char exitModes[512];
volatile sig_atomic_t exitModesSize = 0;
// A crash from a stack overflow still needs a stack to restore the terminal on.
alignas(16) char signalStack[64 * 1024];

// Async-signal-safe: write(2) only.
bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd out{fd, POLLOUT, 0};
        poll(&out, 1, 100);
        continue;
      }
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

constexpr std::string_view kAlternateScreenOn = "\x1b[?1049h";
constexpr std::string_view kAlternateScreenOff = "\x1b[?1049l";

// Whom the terminal goes to: a child, which draws where the program drew; the shell, with the
// program's screen left as it stands (the farewell has drawn it, or a stop keeps it for the
// return); or the shell after a fatal signal, which leaves the screen clean, as the farewell
// does, so that the shell's prompt does not land inside the list.
enum class PutBackFor { kChild, kShell, kSignal };

// Async-signal-safe, so that the handlers can use it. The screen is left first, so that the
// modes are put back on the shell's own screen. A child run from a choose mode finds the
// terminal cooked but the alternate screen still on: that is left too.
void PutBack(PutBackFor whom) {
  const bool leaveScreen = whom != PutBackFor::kChild && onAlternateScreen;
  if (leaveScreen) {
    WriteAll(STDOUT_FILENO, kAlternateScreenOff.data(), kAlternateScreenOff.size());
    onAlternateScreen = 0;
  }
  if (!rawActive) return;
  const std::string_view modes = ExitModes();
  WriteAll(STDOUT_FILENO, modes.data(), modes.size());
  if (whom == PutBackFor::kSignal && !leaveScreen) {
    WriteAll(STDOUT_FILENO, kClearScreen.data(), kClearScreen.size());
  }
  tcsetattr(STDIN_FILENO, TCSANOW, &startModes);
  rawActive = 0;
}

void Note(char event) {
  const int saved = errno;
  eventsNoted = 1;
  if (eventPipe[1] >= 0) {
    const ssize_t ignored = write(eventPipe[1], &event, 1);
    (void)ignored;  // a full pipe already holds the news
  }
  errno = saved;
}

void OnFatalSignal(int signal) {
  PutBack(PutBackFor::kSignal);
  ::signal(signal, SIG_DFL);
  raise(signal);  // delivered with the default action once the handler returns
}

void OnStopSignal(int) {
  const int saved = errno;
  PutBack(PutBackFor::kShell);
  ::signal(SIGTSTP, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);  // the process stops here until SIGCONT
  // Also when it did not stop (an orphaned process group may not): the loop takes the terminal.
  Note(kContinued);
  struct sigaction again {};
  again.sa_handler = OnStopSignal;
  sigemptyset(&again.sa_mask);
  sigaction(SIGTSTP, &again, nullptr);
  errno = saved;
}

void OnContinue(int) {
  Note(kContinued);
}

void OnResize(int) {
  Note(kResized);
}

void OnTerminate() {
  PutBack(PutBackFor::kSignal);
  if (previousTerminate != nullptr) previousTerminate();
  std::abort();
}

void Install(int signal, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigfillset(&action.sa_mask);  // nothing interrupts a restore half-way
  sigaction(signal, &action, nullptr);
}

}  // namespace

std::optional<TerminalSize> QueryTerminalSize() {
  winsize size{};
  for (int fd : {STDOUT_FILENO, STDIN_FILENO}) {
    if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
      return TerminalSize{size.ws_row, size.ws_col};
    }
  }
  return std::nullopt;
}

int DrawOnControllingTerminal() {
  // Standard output is set aside before the terminal is opened: with standard input closed the
  // terminal lands on descriptor 0, where it stays (without close-on-exec, as children read it).
  const int output = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  if (output < 0) return -1;
  const int terminal = open("/dev/tty", O_RDWR | O_NOCTTY);
  if (terminal < 0 || dup2(terminal, STDIN_FILENO) < 0 || dup2(terminal, STDOUT_FILENO) < 0) {
    const int saved = errno;
    if (terminal > STDOUT_FILENO) close(terminal);
    close(output);
    errno = saved;
    return -1;
  }
  if (terminal > STDOUT_FILENO) close(terminal);
  return output;
}

void SetExitModes(std::string_view modes) {
  if (modes.size() >= sizeof exitModes) return;
  // A handler that runs meanwhile sees the old text or none, never half of the new one.
  exitModesSize = 0;
  modes.copy(exitModes, modes.size());
  exitModesSize = static_cast<sig_atomic_t>(modes.size());
}

std::string_view ExitModes() {
  if (exitModesSize == 0) return kStartOutputModes;
  return {exitModes, static_cast<std::size_t>(exitModesSize)};
}

bool CaptureTerminal() {
  if (captured) return true;
  if (tcgetattr(STDIN_FILENO, &startModes) != 0) return false;
  if (pipe2(eventPipe, O_CLOEXEC | O_NONBLOCK) != 0) eventPipe[0] = eventPipe[1] = -1;

  stack_t stack{};
  stack.ss_sp = signalStack;
  stack.ss_size = sizeof signalStack;
  sigaltstack(&stack, nullptr);
  for (int signal : kFatalSignals) Install(signal, OnFatalSignal, 0);
  for (int signal : kCrashSignals) Install(signal, OnFatalSignal, SA_ONSTACK);
  Install(SIGTSTP, OnStopSignal, 0);
  Install(SIGCONT, OnContinue, SA_RESTART);
  Install(SIGWINCH, OnResize, SA_RESTART);
  previousTerminate = std::set_terminate(OnTerminate);
  captured = 1;
  return true;
}

void EnterRawMode() {
  if (!captured) return;
  termios raw = startModes;
  raw.c_iflag &= ~BRKINT;  // a break on the line is no Ctrl-C
  raw.c_iflag &= ~ICRNL;   // Enter arrives as CR, Ctrl-J stays LF
  raw.c_iflag &= ~INPCK;   // no parity checking on a pseudo-terminal
  raw.c_iflag &= ~ISTRIP;  // all 8 bits: UTF-8 text
  raw.c_iflag &= ~IXON;    // Ctrl-S and Ctrl-Q are keys, not flow control
  raw.c_oflag &= ~OPOST;   // the renderer's LF only moves down, no CR is added
  raw.c_cflag |= CS8;      // 8-bit characters
  raw.c_lflag &= ~ECHO;    // keys are not echoed
  raw.c_lflag &= ~ICANON;  // keys arrive one by one, not a line at a time
  raw.c_lflag &= ~IEXTEN;  // Ctrl-V and Ctrl-O are keys too
  raw.c_lflag &= ~ISIG;    // Ctrl-C, Ctrl-Z and Ctrl-\ arrive as 3, 26 and 28
  raw.c_cc[VMIN] = 1;      // a read after poll returns what is there
  raw.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSADRAIN, &raw);
  rawActive = 1;
  WriteTerminal("\x1b[?7l");
}

void RestoreTerminal() {
  PutBack(PutBackFor::kShell);
}

void LendTerminal() {
  PutBack(PutBackFor::kChild);
}

void EnterAlternateScreen() {
  if (!rawActive) return;
  WriteTerminal(kAlternateScreenOn);
  onAlternateScreen = 1;
}

bool WriteTerminal(std::string_view bytes) {
  return WriteAll(STDOUT_FILENO, bytes.data(), bytes.size());
}

int TerminalEventFd() {
  return eventPipe[0];
}

TerminalEvents TakeTerminalEvents() {
  TerminalEvents events;
  if (eventPipe[0] < 0 || !eventsNoted) return events;
  eventsNoted = 0;
  char buffer[64];
  ssize_t got;
  while ((got = read(eventPipe[0], buffer, sizeof buffer)) > 0) {
    for (ssize_t i = 0; i < got; ++i) {
      if (buffer[i] == kResized) events.resized = true;
      if (buffer[i] == kContinued) events.continued = true;
    }
  }
  return events;
}
