#include "e2e/harness/terminal_session.h"

#include "strings/cp437.h"
#include "support/pty_child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <utility>

extern char** environ;

namespace e2e {

namespace {

using Clock = std::chrono::steady_clock;

int ColourIndex(const VTermColor& colour, bool isForeground) {
  if (isForeground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) {
    return kDefaultColour;
  }
  if (VTERM_COLOR_IS_INDEXED(&colour)) return colour.indexed.idx;
  return kRgbColour;
}

std::string ColourName(int colour) {
  if (colour == kDefaultColour) return "default";
  if (colour == kRgbColour) return "rgb";
  return std::to_string(colour);
}

// The state letter of /proc/PID/stat (R running, S sleeping, D disk...), '?' when it is gone.
char ProcessState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  std::getline(stat, text);
  // The command name in parentheses may hold blanks and parentheses: the state follows the last.
  const auto close = text.rfind(')');
  if (close == std::string::npos || close + 2 >= text.size()) return '?';
  return text[close + 2];
}

// The children of every thread of `pid`, where the kernel lists them.
std::vector<pid_t> ChildrenOf(pid_t pid) {
  std::vector<pid_t> children;
  std::error_code error;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    std::ifstream list(task.path() / "children");
    pid_t child = 0;
    while (list >> child) children.push_back(child);
  }
  return children;
}

// Whether the program sleeps in a delay of its own rather than waiting for input, by the system
// call /proc shows it in; unknown (false) where /proc does not show it. Input is awaited with
// poll(), a delay with ppoll() or a sleep.
bool InADelay(pid_t pid) {
  std::ifstream syscall("/proc/" + std::to_string(pid) + "/syscall");
  long number = -1;
  if (!(syscall >> number)) return false;
#ifdef SYS_poll
  if (number == SYS_ppoll) return true;
#endif
  return number == SYS_nanosleep || number == SYS_clock_nanosleep;
}

bool IsPrefixedBy(std::string_view name, std::string_view prefix) {
  return name.substr(0, prefix.size()) == prefix;
}

// The child's environment: the test's, less what would make the run depend on the developer's
// shell, with the terminal's defaults and then the test's own choices on top.
std::vector<std::string> ChildEnvironment(const SessionOptions& options) {
  std::map<std::string, std::string> values;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string_view text(*entry);
    auto equals = text.find('=');
    if (equals == std::string_view::npos) continue;
    std::string name(text.substr(0, equals));
    // STY and TMUX tell of a multiplexer the tests themselves may run in.
    if (name == "NO_COLOR" || name == "COLUMNS" || name == "LINES" || name == "STY" ||
        name == "TMUX" || IsPrefixedBy(name, "QUORVANTEL_")) {
      continue;
    }
    values[name] = std::string(text.substr(equals + 1));
  }
  values["TERM"] = "xterm-256color";
  values["LANG"] = "C.UTF-8";
  values["LC_ALL"] = "C.UTF-8";
  for (const auto& [name, value] : options.setEnvironment) values[name] = value;
  for (const auto& name : options.unsetEnvironment) values.erase(name);
  std::vector<std::string> result;
  for (const auto& [name, value] : values) result.push_back(name + "=" + value);
  return result;
}

}  // namespace

struct SessionCallbacks {
  static int OnTermProp(VTermProp prop, VTermValue* value, void* user) {
    auto* session = static_cast<TerminalSession*>(user);
    switch (prop) {
      case VTERM_PROP_CURSORVISIBLE:
        session->cursorVisible_ = value->boolean != 0;
        break;
      case VTERM_PROP_CURSORSHAPE:
        session->cursorShape_ = value->number;
        break;
      case VTERM_PROP_MOUSE:
        session->mouseMode_ = value->number;
        break;
      case VTERM_PROP_ALTSCREEN:
        session->altScreen_ = value->boolean != 0;
        break;
      default:
        break;
    }
    return 1;
  }

  // Answers to the program's queries (cursor position, device attributes, status) go back as a
  // terminal would send them, from the terminal that takes in output as it is read. This runs
  // inside vterm_input_write, so it must not read output itself.
  static void OnOutput(const char* bytes, size_t length, void* user) {
    auto* session = static_cast<TerminalSession*>(user);
    constexpr std::string_view kMarginsReport = "\x1b[?69;";
    const std::string_view answer(bytes, length);
    std::string unknown;
    if (!session->options_.leftRightMargins && answer.starts_with(kMarginsReport)) {
      unknown = std::string(kMarginsReport) + "0$y";
      bytes = unknown.data();
      length = unknown.size();
    }
    while (length > 0) {
      ssize_t put = write(session->master_, bytes, length);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return;
      bytes += put;
      length -= static_cast<size_t>(put);
    }
  }
};

namespace {

// The screen the test looks at answers nothing: the answering terminal has.
void DropAnswer(const char*, size_t, void*) {}

const VTermScreenCallbacks kScreenCallbacks = {
    nullptr, nullptr, nullptr, SessionCallbacks::OnTermProp, nullptr, nullptr, nullptr, nullptr,
};

}  // namespace

TermiosSnapshot TermiosSnapshot::Of(const termios& t) {
  TermiosSnapshot snapshot;
  snapshot.iflag = t.c_iflag;
  snapshot.oflag = t.c_oflag;
  snapshot.cflag = t.c_cflag;
  snapshot.lflag = t.c_lflag;
  snapshot.cc.assign(std::begin(t.c_cc), std::end(t.c_cc));
  return snapshot;
}

CellInfo Seen(CellInfo cell) {
  if (cell.reverse) std::swap(cell.foreground, cell.background);
  cell.reverse = false;
  if ((cell.text.empty() || cell.text == " ") && !cell.underline) {
    cell.foreground = kDefaultColour;
    cell.bold = false;
    cell.blink = false;
  }
  return cell;
}

bool LooksIn(const CellInfo& cell, int foreground, int background) {
  const bool blank = (cell.text.empty() || cell.text == " ") && !cell.underline && !cell.reverse;
  return cell.background == background && (blank || cell.foreground == foreground);
}

std::ostream& operator<<(std::ostream& out, const TermiosSnapshot& snapshot) {
  std::ostringstream text;
  text << std::hex << snapshot.iflag << ':' << snapshot.oflag << ':' << snapshot.cflag << ':'
       << snapshot.lflag;
  for (cc_t c : snapshot.cc) text << ':' << static_cast<unsigned>(c);
  return out << text.str();
}

std::ostream& operator<<(std::ostream& out, const ExitStatus& status) {
  if (status.signalled) return out << "killed by signal " << status.value;
  return out << "exit code " << status.value;
}

std::ostream& operator<<(std::ostream& out, const CursorPosition& position) {
  return out << "(col " << position.col << ", row " << position.row << ")";
}

TerminalSession::TerminalSession(SessionOptions options)
    : options_(std::move(options)), columns_(options_.columns), rows_(options_.rows) {
  vterm_ = vterm_new(rows_, columns_);
  vterm_set_utf8(vterm_, 1);
  vterm_output_set_callback(vterm_, DropAnswer, nullptr);
  screen_ = vterm_obtain_screen(vterm_);
  vterm_screen_set_callbacks(screen_, &kScreenCallbacks, this);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
  answerer_ = vterm_new(rows_, columns_);
  vterm_set_utf8(answerer_, 1);
  vterm_output_set_callback(answerer_, SessionCallbacks::OnOutput, this);
  vterm_state_reset(vterm_obtain_state(answerer_), 1);
}

TerminalSession::~TerminalSession() {
  if (pid_ > 0 && !status_) {
    kill(pid_, SIGKILL);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (master_ >= 0) close(master_);
  if (slave_ >= 0) close(slave_);
  vterm_free(vterm_);
  vterm_free(answerer_);
}

testing::AssertionResult TerminalSession::Start() {
  PtyChild child;
  const std::string failure = StartOnPty({.program = options_.program,
                                          .arguments = options_.arguments,
                                          .environment = ChildEnvironment(options_),
                                          .directory = options_.workingDirectory,
                                          .rows = rows_,
                                          .columns = columns_,
                                          .standardOutput = options_.standardOutput,
                                          .standardError = options_.standardError},
                                         child);
  if (!failure.empty()) return testing::AssertionFailure() << failure;
  master_ = child.master;
  slave_ = child.slave;
  pid_ = child.pid;
  termiosAtStart_ = TermiosSnapshot::Of(child.modesAtStart);
  return testing::AssertionSuccess();
}

bool TerminalSession::Receive(milliseconds timeout) {
  pollfd watched{master_, POLLIN, 0};
  int ready = poll(&watched, 1, static_cast<int>(timeout.count()));
  if (ready <= 0 || (watched.revents & POLLIN) == 0) return false;
  return ReadAvailable();
}

// Reads what the pty holds without waiting. A read that finds nothing first lets the kernel
// deliver what the program has already written, which poll() alone may not yet report. The
// answering terminal takes it in at once, as a terminal does whatever the test looks at: a
// program that waits a while for an answer is not kept waiting by a slow look at the screen.
bool TerminalSession::ReadAvailable() {
  bool any = false;
  char buffer[4096];
  for (;;) {
    ssize_t got = read(master_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return any;
    any = true;
    pending_.append(buffer, static_cast<size_t>(got));
    vterm_input_write(answerer_, buffer, static_cast<size_t>(got));
  }
}

// The program and every process it started.
std::vector<pid_t> TerminalSession::Processes() const {
  std::vector<pid_t> processes;
  if (pid_ > 0) processes.push_back(pid_);
  for (std::size_t i = 0; i < processes.size(); ++i) {
    for (pid_t child : ChildrenOf(processes[i])) processes.push_back(child);
  }
  return processes;
}

bool TerminalSession::ProgramWaits() const {
  if (pid_ <= 0) return true;
  if (InADelay(pid_)) return false;
  for (pid_t process : Processes()) {
    // Sleeping, stopped or gone; R and D still have something to do.
    const char state = ProcessState(process);
    if (state == 'R' || state == 'D') return false;
  }
  return true;
}

std::map<pid_t, TerminalSession::Activity> TerminalSession::SessionActivity() const {
  std::map<pid_t, Activity> activities;
  for (pid_t process : Processes()) {
    Activity& activity = activities[process];
    const std::string proc = "/proc/" + std::to_string(process);
    std::ifstream io(proc + "/io");
    std::string name;
    unsigned long long value = 0;
    while (io >> name >> value) {
      if (name == "rchar:") {
        activity.bytesRead = value;
        break;
      }
    }
    std::ifstream status(proc + "/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) {
        activity.sleeps = std::stoull(line.substr(line.find(':') + 1));
      }
    }
  }
  return activities;
}

// Input sent is taken once the terminal holds none of it for the program and the program or a
// child has acted since: read (by the bytes /proc shows, or where it does not, by having gone
// back to sleep), ended, or started a child. Until then a program asleep has not yet seen it.
bool TerminalSession::InputTaken() const {
  if (!activityAtSend_) return true;
  int unread = 0;
  if (ioctl(slave_, TIOCINQ, &unread) == 0 && unread > 0) return false;
  const std::map<pid_t, Activity> now = SessionActivity();
  for (const auto& [process, before] : *activityAtSend_) {
    const auto after = now.find(process);
    if (after == now.end()) return true;
    if (before.bytesRead && after->second.bytesRead) {
      if (*after->second.bytesRead > *before.bytesRead) return true;
    } else if (after->second.sleeps > before.sleeps) {
      return true;
    }
  }
  for (const auto& entry : now) {
    if (activityAtSend_->count(entry.first) == 0) return true;
  }
  return false;
}

void TerminalSession::Feed(size_t length) {
  vterm_input_write(vterm_, pending_.data(), length);
  vterm_screen_flush_damage(screen_);
  raw_.append(pending_, 0, length);
  pending_.erase(0, length);
}

bool TerminalSession::FeedUntil(const std::function<bool()>& done) {
  // A byte at a time, so that a screen the program shows only for an instant (the title, when
  // the program ends at once) is still seen, and the rest waits until the test has looked.
  while (!pending_.empty()) {
    Feed(1);
    if (done()) return true;
  }
  return false;
}

bool TerminalSession::Pump(milliseconds timeout) {
  bool any = Receive(timeout);
  Feed(pending_.size());
  return any;
}

// After the program has ended everything it wrote is in the pty.
void TerminalSession::Drain() {
  ReadAvailable();
}

bool TerminalSession::Reap() {
  if (status_) return true;
  if (pid_ <= 0) return false;
  int status = 0;
  pid_t done = waitpid(pid_, &status, WNOHANG);
  if (done != pid_) return false;
  status_ = WIFSIGNALED(status) ? ExitStatus::KilledBy(WTERMSIG(status))
                                : ExitStatus::Exited(WEXITSTATUS(status));
  return true;
}

bool TerminalSession::Running() {
  return pid_ > 0 && !Reap();
}

testing::AssertionResult TerminalSession::WaitFor(const std::function<bool()>& done,
                                                  std::string_view what, milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    if (done() || FeedUntil(done)) return testing::AssertionSuccess();
    if (Reap()) {
      Drain();
      if (FeedUntil(done)) return testing::AssertionSuccess();
      return Failure(std::string("the program ended before: ") + std::string(what));
    }
    auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      return Failure(std::string("timed out after ") + std::to_string(timeout.count()) +
                     " ms waiting for: " + std::string(what));
    }
    Receive(std::min(left, milliseconds{20}));
  }
}

testing::AssertionResult TerminalSession::WaitForText(int col, int row, std::string_view text,
                                                      milliseconds timeout) {
  std::ostringstream what;
  what << '"' << text << "\" at column " << col << ", row " << row;
  return WaitFor(
      [&] {
        std::string expected(text);
        // The cells hold characters, not bytes: compare as many cells as the text has characters.
        int length = 0;
        for (unsigned char c : expected) length += (c & 0xC0) != 0x80;
        return Text(col, row, length) == expected;
      },
      what.str(), timeout);
}

testing::AssertionResult TerminalSession::WaitForIdle(milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    // Input taken first, then the state, then the read: what the program wrote before it went to
    // sleep with the input taken is read.
    const bool ended = Reap();
    if (!ended && activityAtSend_ && InputTaken()) activityAtSend_.reset();
    bool waits = ended || (!activityAtSend_ && ProgramWaits());
    const bool more = ReadAvailable();
    Feed(pending_.size());
    if (outputAtEscape_ && raw_.size() == *outputAtEscape_ && Running()) waits = false;
    if (outputAtEscape_ && raw_.size() != *outputAtEscape_) outputAtEscape_.reset();
    if (waits && !more) return testing::AssertionSuccess();
    auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      return Failure("timed out after " + std::to_string(timeout.count()) +
                     " ms waiting for the program to wait for input");
    }
    if (!more) Receive(std::min(left, milliseconds{2}));
  }
}

std::optional<ExitStatus> TerminalSession::WaitExit(milliseconds timeout) {
  if (pid_ <= 0) return std::nullopt;
  const auto deadline = Clock::now() + timeout;
  while (!Reap()) {
    if (Clock::now() >= deadline) return std::nullopt;
    Pump(milliseconds{20});
  }
  Drain();
  Feed(pending_.size());
  return status_;
}

void TerminalSession::Send(std::string_view bytes) {
  if (!bytes.empty() && Running()) activityAtSend_ = SessionActivity();
  if (!bytes.empty() && bytes.back() == '\x1b') {
    outputAtEscape_ = raw_.size() + pending_.size();
  } else if (!bytes.empty()) {
    outputAtEscape_.reset();
  }
  const auto deadline = Clock::now() + kDefaultTimeout;
  while (!bytes.empty() && Clock::now() < deadline) {
    ssize_t put = write(master_, bytes.data(), bytes.size());
    if (put > 0) {
      bytes.remove_prefix(static_cast<size_t>(put));
    } else if (put < 0 && errno != EINTR && errno != EAGAIN) {
      return;
    } else {
      // The child is not reading: keep its output flowing so that it cannot block on us.
      Receive(milliseconds{10});
    }
  }
}

void TerminalSession::Resize(int columns, int rows) {
  Pump(milliseconds{0});
  columns_ = columns;
  rows_ = rows;
  vterm_set_size(vterm_, rows_, columns_);
  vterm_set_size(answerer_, rows_, columns_);
  winsize size{};
  size.ws_col = static_cast<unsigned short>(columns_);
  size.ws_row = static_cast<unsigned short>(rows_);
  // The kernel sends SIGWINCH to the pty's foreground process group itself; one more from here
  // would make the program repaint twice.
  ioctl(master_, TIOCSWINSZ, &size);
}

void TerminalSession::Signal(int signal) {
  if (Running()) kill(pid_, signal);
}

CellInfo TerminalSession::Cell(int col, int row) const {
  CellInfo info;
  VTermScreenCell cell{};
  VTermPos pos{row - 1, col - 1};
  if (row < 1 || row > rows_ || col < 1 || col > columns_ ||
      vterm_screen_get_cell(screen_, pos, &cell) == 0) {
    return info;
  }
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
    AppendUtf8(info.text, cell.chars[i]);
  }
  if (info.text.empty()) info.text = " ";
  info.foreground = ColourIndex(cell.fg, true);
  info.background = ColourIndex(cell.bg, false);
  info.bold = cell.attrs.bold != 0;
  info.underline = cell.attrs.underline != 0;
  info.blink = cell.attrs.blink != 0;
  info.reverse = cell.attrs.reverse != 0;
  return info;
}

std::string TerminalSession::CellText(int col, int row) const {
  return Cell(col, row).text;
}

std::string TerminalSession::Text(int col, int row, int length) const {
  std::string text;
  for (int c = col; c < col + length; ++c) text += CellText(c, row);
  return text;
}

std::string TerminalSession::RowText(int row) const {
  return Text(1, row, columns_);
}

CursorPosition TerminalSession::Cursor() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &pos);
  return {pos.col + 1, pos.row + 1};
}

std::optional<bool> TerminalSession::PrivateMode(int mode) const {
  std::optional<bool> state;
  const std::string_view raw(raw_);
  for (size_t at = 0; at + 1 < raw.size(); ++at) {
    if (raw[at] != '\x1b') continue;
    if (raw[at + 1] == 'c') {  // a full reset puts every mode back to its default
      state.reset();
      continue;
    }
    if (raw.substr(at + 1, 2) != "[?") continue;
    size_t end = at + 3;
    while (end < raw.size() &&
           (std::isdigit(static_cast<unsigned char>(raw[end])) || raw[end] == ';')) {
      ++end;
    }
    if (end >= raw.size() || (raw[end] != 'h' && raw[end] != 'l')) continue;
    std::string_view params = raw.substr(at + 3, end - at - 3);
    while (!params.empty()) {
      size_t semicolon = params.find(';');
      std::string_view param = params.substr(0, semicolon);
      if (param == std::to_string(mode)) state = raw[end] == 'h';
      if (semicolon == std::string_view::npos) break;
      params.remove_prefix(semicolon + 1);
    }
  }
  return state;
}

TermiosSnapshot TerminalSession::TermiosNow() const {
  termios settings{};
  tcgetattr(slave_, &settings);
  return TermiosSnapshot::Of(settings);
}

std::string TerminalSession::ScreenDump() const {
  std::ostringstream out;
  out << "screen " << columns_ << "x" << rows_ << ", cursor " << Cursor()
      << (cursorVisible_ ? " visible" : " hidden") << ", mouse mode " << mouseMode_
      << ", auto-wrap " << (AutoWrap() ? "on" : "off") << "\n";
  for (int row = 1; row <= rows_; ++row) {
    out << std::setw(2) << row << " |" << RowText(row) << "|\n";
  }
  CellInfo first = Cell(1, 1);
  out << "cell (1,1): fg " << ColourName(first.foreground) << ", bg "
      << ColourName(first.background) << "\n";
  if (status_) out << "program: " << *status_ << "\n";
  constexpr size_t kTail = 400;
  std::string_view raw(raw_);
  if (raw.size() > kTail) raw = raw.substr(raw.size() - kTail);
  out << "last output (" << raw_.size() << " bytes in all): " << Escaped(raw) << "\n";
  return out.str();
}

testing::AssertionResult TerminalSession::Failure(std::string_view what) const {
  return testing::AssertionFailure() << what << "\n" << ScreenDump();
}

std::vector<std::string> ColourSgrSequences(std::string_view raw) {
  std::vector<std::string> found;
  for (size_t at = raw.find("\x1b["); at != std::string_view::npos;
       at = raw.find("\x1b[", at + 1)) {
    size_t end = at + 2;
    while (end < raw.size() && (std::isdigit(static_cast<unsigned char>(raw[end])) ||
                                raw[end] == ';' || raw[end] == ':')) {
      ++end;
    }
    if (end >= raw.size() || raw[end] != 'm') continue;
    std::string_view params = raw.substr(at + 2, end - at - 2);
    bool colour = false;
    while (!params.empty() && !colour) {
      size_t split = params.find_first_of(";:");
      std::string_view param = params.substr(0, split);
      int value = param.empty() ? 0 : std::atoi(std::string(param).c_str());
      colour = (value >= 30 && value <= 38) || (value >= 40 && value <= 48) ||
               (value >= 90 && value <= 97) || (value >= 100 && value <= 107);
      // 38 and 48 take their colour in the following parameters: none of those is an attribute.
      if (value == 38 || value == 48 || split == std::string_view::npos) break;
      params.remove_prefix(split + 1);
    }
    if (colour) found.emplace_back(raw.substr(at, end - at + 1));
  }
  return found;
}

bool ScreenHas(const TerminalSession& session, std::string_view text) {
  for (int row = 1; row <= session.Rows(); ++row) {
    if (session.RowText(row).find(text) != std::string::npos) return true;
  }
  return false;
}

std::string Escaped(std::string_view raw) {
  std::string out;
  char hex[8];
  for (unsigned char c : raw) {
    if (c == 0x1b) {
      out += "\\e";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c < 0x20 || c == 0x7f) {
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace e2e
