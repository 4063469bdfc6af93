#pragma once

// The exit statuses a calling script tells apart.
inline constexpr int kExitPicked = 0;  // a pick handed over (--choose-file), --help, --version
inline constexpr int kExitEnded = 1;   // the farewell after Escape or a pick
// Something failed, or the start was refused (the terminal, a word, a setting): one line on
// standard error says what and what to do.
inline constexpr int kExitFailed = 2;
