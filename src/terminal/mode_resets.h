#pragma once

#include <string>

#include "terminal/terminfo.h"

// The terminal modes a program run on the terminal may leave set, switched off again: mouse
// reports (1000, 1002, 1003 and the encodings 1005, 1006, 1015), bracketed paste, application
// cursor keys and keypad, insert mode, screen reverse video, left and right margins, character
// sets and SGR, from the terminal's entry where it
// has the string and as xterm and the VT100 do it elsewhere.

// After a child program: also origin mode and the scroll region, which move the cursor home.
// Auto-wrap and the cursor are left to the caller.
std::string ModesAfterChild(const TerminfoResets& entry);

// At the end: the modes a shell expects, auto-wrap on and the user's cursor shown in its own
// shape. The cursor stays where it is, so the scroll region is reset between a save and a
// restore of it.
std::string ModesAtExit(const TerminfoResets& entry);
