#pragma once

#include <memory>

#include "platform/machine.h"

// The machine of the real program, or why there is none.
struct TerminalStart {
  std::unique_ptr<Machine> machine;
  int refusedStatus = 0;  // the exit status when machine is nullptr
};

// The machine on the terminal of standard input and output. None when that terminal cannot
// serve (not a terminal, TERM unset or dumb, smaller than 80x23), or a choose mode's file could
// not be written: one line on standard error says why, nothing is drawn, and the status to end
// with is 1 for the terminal, 2 for the file.
TerminalStart MakeTerminalMachine(int argc, char** argv);
