#pragma once

// The ways the program ends, from the start-up and the pick loop alike.

// Puts the screen back as found at start, says goodbye and ends with exit code 1.
[[noreturn]] void Farewell();

// The end of a run whose pick goes to a calling script (--choose-file) instead of being opened:
// the screen put back as Farewell puts it, then exit code 0 once the picked file's host path is
// written, 2 when it could not be. No goodbye: the script's next program takes the terminal.
[[noreturn]] void EndWithChoice();
