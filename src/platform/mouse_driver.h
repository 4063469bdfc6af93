#pragma once

#include <cstdint>

struct RegisterSet;

// A mouse report from the terminal, in terminal cells counted from 0.
struct MouseReport {
  enum class Kind { Motion, Press, Release, WheelUp, WheelDown };
  Kind kind = Kind::Motion;
  int button = 0;  // Press and Release: 0 left, 1 middle, 2 right
  int col = 0;
  int row = 0;
};

// The driver behind interrupt 33h: functions 0 (reset), 3 (position and buttons), 4 (place the
// pointer) and 5 (press counts). Its pointer is in pixels, 8 x 8 to a text cell.
void ResetMouseDriver(bool installed);
bool MouseDriverInstalled();
void DeliverMouseReport(const MouseReport& report);
void MouseDriverInterrupt(RegisterSet& regs);
