#pragma once

#include <memory>

#include "platform/machine.h"

// The machine on the terminal of standard input and output. None when the start is refused:
// that terminal cannot serve (not a terminal, TERM unset or dumb, smaller than 80x23), a word or
// one of the program's settings is bad, the current directory lies on no drive, or a choose
// mode's file could not be written. One line on standard error says why and nothing is drawn;
// the program then ends with kExitFailed.
std::unique_ptr<Machine> MakeTerminalMachine(int argc, char** argv);
