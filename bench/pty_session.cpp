#include "pty_session.h"

#include "strings/cp437.h"
#include "support/pty_child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace bench {

namespace {

std::uint32_t ColourKey(const VTermColor& colour, bool foreground) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) {
    return 0xFFFFFFFF;
  }
  if (VTERM_COLOR_IS_INDEXED(&colour)) return 0x01000000u | colour.indexed.idx;
  return 0x02000000u | (colour.rgb.red << 16) | (colour.rgb.green << 8) | colour.rgb.blue;
}

std::uint32_t AttrKey(const VTermScreenCellAttrs& a) {
  return a.bold | a.underline << 1 | a.italic << 3 | a.blink << 4 | a.reverse << 5 | a.strike << 6;
}

int Utf8Length(std::uint32_t code) {
  if (code < 0x80) return 1;
  if (code < 0x800) return 2;
  if (code < 0x10000) return 3;
  return 4;
}

// VmHWM of a running process, in KiB.
std::optional<long> PeakRssKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmHWM:")) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return std::nullopt;
}

}  // namespace

struct PtyCallbacks {
  // Key encodings and the answers to the program's queries (cursor position, device
  // attributes) go to the program as a terminal would send them.
  static void OnOutput(const char* bytes, size_t length, void* user) {
    static_cast<PtySession*>(user)->outgoing_.append(bytes, length);
  }
};

ChangeCost CostOfChange(const Snapshot& before, const Snapshot& after, int columns) {
  ChangeCost cost;
  const int cells = static_cast<int>(std::min(before.cells.size(), after.cells.size()));
  bool inRun = false;
  for (int i = 0; i < cells; ++i) {
    if (i % columns == 0) inRun = false;
    if (before.cells[i] == after.cells[i]) {
      inRun = false;
      continue;
    }
    ++cost.cells;
    cost.budgetBytes += Utf8Length(after.cells[i].ch == 0 ? ' ' : after.cells[i].ch);
    if (!inRun) {
      ++cost.runs;
      cost.budgetBytes += 24;
      inRun = true;
    }
  }
  return cost;
}

bool ScrolledUpOneRow(const Snapshot& before, const Snapshot& after, int columns) {
  const auto cells = static_cast<int>(std::min(before.cells.size(), after.cells.size()));
  auto text = [columns](const Snapshot& look, int row) {
    std::u32string line;
    for (int col = 0; col < columns; ++col) line += look.cells[row * columns + col].ch;
    return line;
  };
  const std::u32string blank(static_cast<std::size_t>(columns), U' ');
  int moved = 0;
  for (int row = 0; row + 1 < cells / columns; ++row) {
    const std::u32string now = text(after, row);
    if (now != blank && now != text(before, row) && now == text(before, row + 1)) ++moved;
  }
  return moved >= 3;
}

PtySession::PtySession(Launch launch) : launch_(std::move(launch)) {
  vterm_ = vterm_new(launch_.rows, launch_.columns);
  vterm_set_utf8(vterm_, 1);
  vterm_output_set_callback(vterm_, PtyCallbacks::OnOutput, this);
  screen_ = vterm_obtain_screen(vterm_);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
}

PtySession::~PtySession() {
  if (pid_ > 0 && !reaped_) Finish(std::chrono::milliseconds{0});
  if (master_ >= 0) close(master_);
  vterm_free(vterm_);
}

void PtySession::Start() {
  std::vector<std::string> environment;
  for (const auto& [name, value] : launch_.environment) environment.push_back(name + "=" + value);
  started_ = Clock::now();
  PtyChild child;
  const std::string failure = StartOnPty({.program = launch_.program,
                                          .arguments = launch_.arguments,
                                          .environment = environment,
                                          .directory = launch_.directory,
                                          .rows = launch_.rows,
                                          .columns = launch_.columns},
                                         child);
  if (!failure.empty()) throw std::runtime_error(failure);
  // Only the program holds the terminal's other side: its end reads as the terminal's end.
  close(child.slave);
  master_ = child.master;
  pid_ = child.pid;
}

bool PtySession::Running() {
  if (pid_ <= 0 || reaped_) return false;
  int status = 0;
  rusage usage{};
  if (wait4(pid_, &status, WNOHANG, &usage) == pid_) {
    reaped_ = true;
    usage_ = usage;
    return false;
  }
  return true;
}

void PtySession::Flush() {
  while (!outgoing_.empty()) {
    const ssize_t put = write(master_, outgoing_.data(), outgoing_.size());
    if (put > 0) {
      outgoing_.erase(0, static_cast<std::size_t>(put));
    } else if (put < 0 && (errno == EAGAIN || errno == EINTR)) {
      pollfd writable{master_, POLLOUT, 0};
      poll(&writable, 1, 10);
    } else {
      outgoing_.clear();
    }
  }
}

bool PtySession::Pump(std::chrono::milliseconds wait) {
  pollfd readable{master_, POLLIN, 0};
  if (poll(&readable, 1, static_cast<int>(wait.count())) <= 0 || (readable.revents & POLLIN) == 0) {
    return false;
  }
  bool any = false;
  char buffer[16384];
  for (;;) {
    const ssize_t got = read(master_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    lastRead_ = Clock::now();
    any = true;
    bytesRead_ += static_cast<std::size_t>(got);
    vterm_input_write(vterm_, buffer, static_cast<std::size_t>(got));
  }
  vterm_screen_flush_damage(screen_);
  Flush();
  return any;
}

Answer PtySession::ReadAnswer(std::chrono::milliseconds firstByte, std::chrono::milliseconds quiet,
                              std::chrono::milliseconds limit) {
  Answer answer;
  const std::size_t before = bytesRead_;
  if (!Pump(firstByte)) return answer;
  const auto deadline = Clock::now() + limit;
  while (Pump(quiet) && Clock::now() < deadline) {
  }
  answer.bytes = bytesRead_ - before;
  answer.lastByte = lastRead_;
  return answer;
}

Clock::time_point PtySession::Send(const Strokes& strokes) {
  for (const Stroke& stroke : strokes) {
    if (stroke.key != VTERM_KEY_NONE) {
      vterm_keyboard_key(vterm_, stroke.key, stroke.mod);
    } else {
      vterm_keyboard_unichar(vterm_, stroke.ch, stroke.mod);
    }
  }
  const auto sent = Clock::now();
  Flush();
  return sent;
}

std::string PtySession::ScreenText() const {
  std::string text;
  VTermScreenCell cell;
  for (int row = 0; row < launch_.rows; ++row) {
    for (int col = 0; col < launch_.columns; ++col) {
      vterm_screen_get_cell(screen_, VTermPos{row, col}, &cell);
      AppendUtf8(text, cell.chars[0] == 0 ? ' ' : cell.chars[0]);
    }
    text += '\n';
  }
  return text;
}

Snapshot PtySession::Look() const {
  Snapshot look;
  look.cells.reserve(static_cast<std::size_t>(launch_.rows * launch_.columns));
  VTermScreenCell cell;
  for (int row = 0; row < launch_.rows; ++row) {
    for (int col = 0; col < launch_.columns; ++col) {
      vterm_screen_get_cell(screen_, VTermPos{row, col}, &cell);
      look.cells.push_back({cell.chars[0] == 0 ? ' ' : cell.chars[0], ColourKey(cell.fg, true),
                            ColourKey(cell.bg, false), AttrKey(cell.attrs)});
    }
  }
  VTermPos cursor;
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &cursor);
  look.cursorRow = cursor.row;
  look.cursorCol = cursor.col;
  return look;
}

std::optional<rusage> PtySession::Finish(std::chrono::milliseconds grace) {
  if (pid_ <= 0) return std::nullopt;
  if (Running()) {
    // The program's own peak: ru_maxrss also counts the pages of this process that the child
    // held between fork and exec, a floor as high as the benchmark has grown.
    const std::optional<long> peak = PeakRssKb(pid_);
    kill(pid_, SIGTERM);
    const auto deadline = Clock::now() + grace;
    // Keep reading: a program blocked on a full terminal never gets to its exit.
    while (Running() && Clock::now() < deadline) Pump(std::chrono::milliseconds{10});
    if (Running()) {
      kill(pid_, SIGKILL);
      int status = 0;
      rusage usage{};
      while (wait4(pid_, &status, 0, &usage) < 0 && errno == EINTR) {
      }
      reaped_ = true;
      usage_ = usage;
    }
    if (usage_ && peak) usage_->ru_maxrss = *peak;
  }
  return usage_;
}

}  // namespace bench
