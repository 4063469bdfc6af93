#pragma once

#include <cstdint>
#include <functional>

#include "input/key_codes.h"

// The key reader's settings, global to the program. InitKeyInput fills them in; callers may
// change them between calls.
extern bool MousePresent;  // the mouse is placed and polled only when set
// Sideways displacement, in cells, that is still ignored; read only when a mouse is present.
extern std::int16_t HorizontalThreshold;
extern bool KeyClick;                   // a click after each keyboard read
extern std::function<void()> IdleHook;  // called at the start of every poll pass
// Sees the final code just before ReadKeyCode returns it; the value it leaves is returned.
extern std::function<void(KeyCode&)> AfterKeyHook;

// Looks for a mouse and puts the defaults in place; once, after the run-time services start.
void InitKeyInput();

// Waits until the user presses a key or uses the mouse, and returns one code (never 0).
KeyCode ReadKeyCode();
