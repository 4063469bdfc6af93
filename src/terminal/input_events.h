#pragma once

#include <cstdint>
#include <variant>

// What the key decoder makes of terminal input.

// A key as the BIOS gives it: a character or 0, and a scan code.
struct BiosKey {
  std::uint8_t ch;
  std::uint8_t scan;
};

// A mouse report from the terminal, in terminal cells counted from 0.
struct MouseReport {
  enum class Kind { Motion, Press, Release, WheelUp, WheelDown };
  Kind kind = Kind::Motion;
  int button = 0;  // Press and Release: 0 left, 1 middle, 2 right
  int col = 0;
  int row = 0;
};

// The state of a DEC private mode as the terminal reports it when asked (DECRPM): 0 the terminal
// does not know the mode, 1 set, 2 reset, 3 and 4 set and reset for good.
struct ModeReport {
  int mode = 0;
  int state = 0;
};

// The terminal's answer to a device status request (DSR 5, ESC [ 5 n): what it sent before the
// answer has arrived before it.
struct StatusReport {};

using InputEvent = std::variant<BiosKey, MouseReport, ModeReport, StatusReport>;
