#pragma once

#include <sys/types.h>
#include <termios.h>

#include <string>
#include <vector>

// A program started on a pseudo-terminal of its own, as a terminal emulator starts a shell:
// shared by the end-to-end tests and the benchmarks.

struct PtyChildStart {
  std::string program;                   // a host path, run without a shell
  std::vector<std::string> arguments;    // after the program's name
  std::vector<std::string> environment;  // NAME=value, the child's whole environment
  std::string directory;                 // empty: the caller's
  int rows = 25;
  int columns = 80;
  int standardOutput = -1;  // another descriptor for standard output, or -1 for the terminal
  int standardError = -1;   // the same for standard error
};

struct PtyChild {
  int master = -1;  // non-blocking
  int slave = -1;   // the terminal's other side, kept open by the caller to read its modes
  pid_t pid = -1;
  termios modesAtStart{};  // the terminal's modes before the program ran
};

// Opens a pseudo-terminal of the size asked for and starts the program in a new session with it
// as controlling terminal, standard input, output and error, every signal at its default and
// none blocked. Empty when the program runs; otherwise why not, and every descriptor opened is
// closed again (a child that failed to exec is reaped).
std::string StartOnPty(const PtyChildStart& start, PtyChild& child);
