#pragma once

#include <memory>

#include "platform/machine.h"

// The machine of the real program, on the terminal of standard input and output. Nothing when
// that terminal cannot serve (not a terminal, TERM unset or dumb, smaller than 80x25): one line
// on standard error says why, and nothing is drawn.
std::unique_ptr<Machine> MakeTerminalMachine(int argc, char** argv);
