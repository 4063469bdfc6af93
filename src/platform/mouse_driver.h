#pragma once

#include <cstdint>

#include "terminal/input_events.h"

struct RegisterSet;

// The driver behind interrupt 33h: functions 0 (reset), 3 (position and buttons), 4 (place the
// pointer) and 5 (press counts). Its pointer is in pixels, 8 x 8 to a text cell.
void ResetMouseDriver(bool installed);
bool MouseDriverInstalled();
void DeliverMouseReport(const MouseReport& report);
// Buttons up, no press counted: what they did while another program had the terminal was never
// reported.
void ForgetMouseButtons();
void MouseDriverInterrupt(RegisterSet& regs);
