#pragma once

#include <string_view>

// The ways the program ends, from the start-up and the pick loop alike.

// Puts the screen back as found at start, says goodbye and ends with exit code 1 (2 when the
// last FDATA.BAT could not be written, as EndWithFailure says).
[[noreturn]] void Farewell();

// The end of a run that failed: the farewell, then why on standard error in one line, which
// says what to do too, and exit code 2.
[[noreturn]] void EndWithFailure(std::string_view why);

// The end of a run whose pick goes to a calling script (--choose-file) instead of being opened:
// the screen put back as Farewell puts it, then exit code 0 once the picked file's host path is
// written, 2 when it could not be. No goodbye: the script's next program takes the terminal.
[[noreturn]] void EndWithChoice();

// The same at Escape with --choose-dir: the host path of the directory listed last is written.
[[noreturn]] void EndWithDirChoice();
