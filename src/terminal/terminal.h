#pragma once

#include <optional>
#include <string_view>

// The controlling terminal on standard input and output, one per process: the modes found at
// start, raw mode, its size and the signals that concern it. The signal handlers put the terminal
// back before the process dies or stops, and leave the alternate screen if it was entered, in
// raw mode or not; a fatal signal clears the main screen the program drew on, as its farewell
// does. Everything else they only note on a pipe.

struct TerminalSize {
  int rows = 0;
  int cols = 0;
};
std::optional<TerminalSize> QueryTerminalSize();

// The output modes as a terminal starts: default colours, the user's cursor shown, mouse
// reports off, auto-wrap on.
constexpr std::string_view kStartOutputModes =
    "\x1b[0m\x1b[?1003l\x1b[?1006l\x1b[?25h\x1b[0 q\x1b[?7h";
// The screen blank in the default colours, the cursor at its top left.
constexpr std::string_view kClearScreen = "\x1b[0m\x1b[H\x1b[2J";

// Puts the controlling terminal (/dev/tty) on standard input and output, so that standard
// output can carry something else, and returns a descriptor of the standard output found, or -1
// with errno set: EBADF when standard output is closed, another when the process has no
// controlling terminal. Before CaptureTerminal.
int DrawOnControllingTerminal();

// What putting the terminal back writes from now on, in place of kStartOutputModes (at most 511
// bytes; a longer text is ignored). Called before the handlers may need it.
void SetExitModes(std::string_view modes);
std::string_view ExitModes();

// Records the modes found at start and installs the handlers of the fatal signals, of SIGTSTP,
// SIGCONT and SIGWINCH, and of an uncaught exception. False when standard input is no terminal.
bool CaptureTerminal();
// Keys byte by byte, no echo, no signals; auto-wrap off.
void EnterRawMode();
// The terminal as found at start, contents left as they are. Safe to call more than once.
void RestoreTerminal();
// The same for a child program, which draws where the program drew: the alternate screen, if
// the program is on it, stays.
void LendTerminal();
// The alternate screen, as pickers used from $(...) take it, so that the shell's screen comes
// back: entered now, and left by RestoreTerminal and the signal handlers. In raw mode.
void EnterAlternateScreen();

// All the bytes, or false when the terminal is gone.
bool WriteTerminal(std::string_view bytes);

// What the signal handlers noted since the last call.
struct TerminalEvents {
  bool resized = false;
  bool continued = false;
};
int TerminalEventFd();  // readable when there are events
TerminalEvents TakeTerminalEvents();
