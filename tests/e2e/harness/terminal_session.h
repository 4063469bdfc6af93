#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

// A program run in a pseudo-terminal whose output is read into libvterm, so that a test sees the
// screen as a user would: cells, colours, cursor and the modes the program leaves behind.
// Columns and rows count from 1, as the program counts them. Every wait has a deadline; the
// destructor kills a child still running.

struct VTerm;
struct VTermScreen;

namespace e2e {

using std::chrono::milliseconds;

// Longer in a slower build (the sanitizers'), which says how much.
#ifndef QV_TIMEOUT_SCALE
#define QV_TIMEOUT_SCALE 1
#endif
inline constexpr milliseconds kDefaultTimeout{5000 * QV_TIMEOUT_SCALE};

// Colours of a cell: an xterm palette index 0-255, or one of these.
inline constexpr int kDefaultColour = -1;  // no SGR chose one: the terminal's own colour
inline constexpr int kRgbColour = -2;      // chosen as direct RGB

struct CellInfo {
  std::string text;  // UTF-8; an empty cell reads as a blank
  int foreground = kDefaultColour;
  int background = kDefaultColour;
  bool bold = false;
  bool underline = false;
  bool blink = false;
  bool reverse = false;
};

// A cell as it looks: reverse applied to the colours, and of a blank without underline only its
// background, since its foreground, bold and blink show nowhere (a program or a multiplexer may
// write a blank in any pen with its background).
CellInfo Seen(CellInfo cell);
// Whether the cell looks in these palette colours: a blank without underline or reverse shows its
// background only.
bool LooksIn(const CellInfo& cell, int foreground, int background);

// The slave side's termios in the fields `stty -g` saves.
struct TermiosSnapshot {
  tcflag_t iflag = 0;
  tcflag_t oflag = 0;
  tcflag_t cflag = 0;
  tcflag_t lflag = 0;
  std::vector<cc_t> cc;

  static TermiosSnapshot Of(const termios& t);
  bool operator==(const TermiosSnapshot&) const = default;
};
std::ostream& operator<<(std::ostream& out, const TermiosSnapshot& snapshot);

struct ExitStatus {
  bool signalled = false;
  int value = 0;  // the exit code, or the signal that ended the program

  static ExitStatus Exited(int code) { return {false, code}; }
  static ExitStatus KilledBy(int signal) { return {true, signal}; }
  bool operator==(const ExitStatus&) const = default;
};
std::ostream& operator<<(std::ostream& out, const ExitStatus& status);

struct CursorPosition {
  int col = 1;
  int row = 1;
  bool operator==(const CursorPosition&) const = default;
};
std::ostream& operator<<(std::ostream& out, const CursorPosition& position);

struct SessionOptions {
  std::string program;                 // an absolute path; no PATH search
  std::vector<std::string> arguments;  // without the program name
  // Set over the test's own environment, after the defaults: TERM=xterm-256color,
  // LANG=LC_ALL=C.UTF-8, and NO_COLOR, COLUMNS, LINES, STY, TMUX and QUORVANTEL_* removed so
  // that the developer's environment cannot change what a test sees.
  std::map<std::string, std::string> setEnvironment;
  std::vector<std::string> unsetEnvironment;  // removed last, e.g. TERM
  std::string workingDirectory;               // empty: the test's own
  int columns = 80;
  int rows = 25;
  // A descriptor that becomes the program's standard output in place of the terminal (the write
  // end of a pipe, say); -1 keeps the terminal. The terminal stays the controlling one.
  int standardOutput = -1;
  int standardError = -1;  // the same for standard error
  // False: the terminal answers the question whether it knows the left and right margins' mode
  // (DECRQM ?69) with "not recognised", as many terminals that take xterm's entry do.
  bool leftRightMargins = true;
};

class TerminalSession {
 public:
  explicit TerminalSession(SessionOptions options);
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  testing::AssertionResult Start();

  // Reads output until `done` holds. Fails with a dump of the screen when the deadline passes or
  // the program ends first; `what` names the awaited state in that message.
  testing::AssertionResult WaitFor(const std::function<bool()>& done, std::string_view what,
                                   milliseconds timeout = kDefaultTimeout);
  testing::AssertionResult WaitForText(int col, int row, std::string_view text,
                                       milliseconds timeout = kDefaultTimeout);
  // Reads output until the program waits for input, with everything it wrote read: it has taken
  // what was sent (and answered a bare Escape), it and every process it started sleep, the
  // program not in a delay, and the pty holds no more of its output. Also done when the program
  // has ended. No period of silence counts: a loaded machine only makes it take longer.
  testing::AssertionResult WaitForIdle(milliseconds timeout = kDefaultTimeout);
  // Reads output until the program ends, then what is still in the pty.
  std::optional<ExitStatus> WaitExit(milliseconds timeout = kDefaultTimeout);
  bool Running();

  void Send(std::string_view bytes);
  void Resize(int columns, int rows);
  void Signal(int signal);

  int Columns() const { return columns_; }
  int Rows() const { return rows_; }
  CellInfo Cell(int col, int row) const;
  std::string CellText(int col, int row) const;
  std::string Text(int col, int row, int length) const;
  std::string RowText(int row) const;  // the whole row, trailing blanks kept
  std::string ScreenDump() const;

  CursorPosition Cursor() const;
  bool CursorVisible() const { return cursorVisible_; }
  int CursorShape() const { return cursorShape_; }  // VTERM_PROP_CURSORSHAPE_*
  bool MouseTracking() const { return mouseMode_ != 0; }
  bool AltScreen() const { return altScreen_; }
  // The last DEC private mode ?N set (h) or reset (l) in the output, if any was.
  std::optional<bool> PrivateMode(int mode) const;
  bool AutoWrap() const { return PrivateMode(7).value_or(true); }

  // The bytes the screen shows so far: after a WaitFor, what came before the awaited state.
  const std::string& RawOutput() const { return raw_; }
  const TermiosSnapshot& TermiosAtStart() const { return termiosAtStart_; }
  TermiosSnapshot TermiosNow() const;

 private:
  friend struct SessionCallbacks;

  bool Receive(milliseconds timeout);
  bool ReadAvailable();
  std::vector<pid_t> Processes() const;
  bool ProgramWaits() const;
  struct Activity {
    std::optional<unsigned long long> bytesRead;  // rchar, where /proc shows it
    unsigned long long sleeps = 0;                // voluntary context switches
  };
  std::map<pid_t, Activity> SessionActivity() const;
  bool InputTaken() const;
  void Feed(size_t length);
  bool FeedUntil(const std::function<bool()>& done);
  bool Pump(milliseconds timeout);
  void Drain();
  bool Reap();
  testing::AssertionResult Failure(std::string_view what) const;

  SessionOptions options_;
  int columns_;
  int rows_;
  VTerm* vterm_ = nullptr;  // the screen the test sees, fed as the test waits
  VTermScreen* screen_ = nullptr;
  VTerm* answerer_ = nullptr;  // the same output, taken in as it is read, answers the queries
  int master_ = -1;
  int slave_ = -1;  // kept open so that the termios outlive the child
  pid_t pid_ = -1;
  std::optional<ExitStatus> status_;
  std::string pending_;  // read from the pty, not yet shown on the screen
  std::string raw_;      // what the screen shows so far
  TermiosSnapshot termiosAtStart_;
  bool cursorVisible_ = true;
  int cursorShape_ = 1;
  int mouseMode_ = 0;
  bool altScreen_ = false;
  // After a bare Escape, the output size when it was sent: the program keeps such a byte until
  // no more follow (it may begin a key's sequence), and only its answer shows it was taken.
  std::optional<size_t> outputAtEscape_;
  // What the program and its children had done when the last input was sent, until they are
  // seen to have taken it.
  std::optional<std::map<pid_t, Activity>> activityAtSend_;
};

// Whether a row of the screen holds `text`.
bool ScreenHas(const TerminalSession& session, std::string_view text);

// Every SGR sequence in `raw` that sets a colour (30-37, 40-47, 90-97, 100-107, 38;..., 48;...).
std::vector<std::string> ColourSgrSequences(std::string_view raw);

// `raw` with control characters written as \e, \r, \n or \xNN, for failure messages.
std::string Escaped(std::string_view raw);

}  // namespace e2e
