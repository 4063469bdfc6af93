#pragma once

#include <sys/resource.h>
#include <sys/types.h>
#include <vterm.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// A program in a pseudo-terminal whose output goes into libvterm, with the clock of every byte:
// what the benchmark needs to see when a screen is complete and how long an answer took.

namespace bench {

using Clock = std::chrono::steady_clock;

struct Launch {
  std::string program;  // an absolute path; no PATH search
  std::vector<std::string> arguments;
  std::map<std::string, std::string> environment;  // the child's whole environment
  std::string directory;
  int columns = 80;
  int rows = 25;
};

// One key as a terminal sends it. libvterm encodes it for the modes the program has set, so a
// program that turned on the cursor keys' application mode gets ESC O B for Down, as from xterm.
struct Stroke {
  VTermKey key = VTERM_KEY_NONE;
  std::uint32_t ch = 0;  // a character, when key is VTERM_KEY_NONE
  VTermModifier mod = VTERM_MOD_NONE;
};
using Strokes = std::vector<Stroke>;

// The screen as compared between two answers: characters, attributes, colours, the cursor.
struct Snapshot {
  struct CellLook {
    std::uint32_t ch = 0;
    std::uint32_t fg = 0;
    std::uint32_t bg = 0;
    std::uint32_t attrs = 0;
    bool operator==(const CellLook&) const = default;
  };
  std::vector<CellLook> cells;
  int cursorRow = 0;
  int cursorCol = 0;
  bool operator==(const Snapshot&) const = default;
};

// The least an answer can cost for the cells that changed: their characters in UTF-8 plus
// 24 bytes of control sequences (a cursor move and a colour change) for every run of changed
// cells on a row.
struct ChangeCost {
  int cells = 0;
  int runs = 0;
  int budgetBytes = 0;
};
ChangeCost CostOfChange(const Snapshot& before, const Snapshot& after, int columns);

// Whether the answer scrolled the list up by one row: at least three rows that changed, and are
// not blank, show the characters the row below them showed before.
bool ScrolledUpOneRow(const Snapshot& before, const Snapshot& after, int columns);

struct Answer {
  std::size_t bytes = 0;
  std::optional<Clock::time_point> lastByte;  // none: nothing came
};

class PtySession {
 public:
  explicit PtySession(Launch launch);
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Forks and execs; the start time is taken just before the fork.
  void Start();
  Clock::time_point Started() const { return started_; }
  pid_t Pid() const { return pid_; }
  bool Running();

  // Reads what is there within `wait` and shows it on the screen; false when nothing came.
  bool Pump(std::chrono::milliseconds wait);
  // Reads until nothing has come for `quiet`: first waiting up to `firstByte` for the answer to
  // begin. The answer's bytes and the time of its last byte.
  Answer ReadAnswer(std::chrono::milliseconds firstByte, std::chrono::milliseconds quiet,
                    std::chrono::milliseconds limit = std::chrono::milliseconds{10000});
  // Sends the strokes in one write; the time just before the write.
  Clock::time_point Send(const Strokes& strokes);

  std::size_t BytesRead() const { return bytesRead_; }
  Clock::time_point LastRead() const { return lastRead_; }
  std::string ScreenText() const;  // rows joined by line feeds, in UTF-8
  Snapshot Look() const;
  int Columns() const { return launch_.columns; }

  // Ends the program (SIGTERM, then SIGKILL) and reaps it: its resource usage.
  std::optional<rusage> Finish(std::chrono::milliseconds grace = std::chrono::milliseconds{2000});

 private:
  friend struct PtyCallbacks;
  void Flush();

  Launch launch_;
  VTerm* vterm_ = nullptr;
  VTermScreen* screen_ = nullptr;
  int master_ = -1;
  pid_t pid_ = -1;
  bool reaped_ = false;
  std::optional<rusage> usage_;
  Clock::time_point started_{};
  Clock::time_point lastRead_{};
  std::size_t bytesRead_ = 0;
  std::string outgoing_;  // keys and answers to the program's queries, not yet written
};

}  // namespace bench
