#pragma once

// The program's main loop: pick a file, open it, wait for a key, pick again in the directory of
// the file just opened. Ends only through Farewell.
[[noreturn]] void RunPickLoop();

// The window, columns, rows, help and view the shell asks of the picker; the rest keep their
// defaults.
void SetShellPickerSettings();
