#pragma once

#include <cstdint>

#include "strings/ascii.h"

// One user action: a character, an extended key (scan code + 128, or + 6 for 80h to 8Ch), or a
// mouse movement or button (128 to 133).
using KeyCode = std::uint8_t;

constexpr KeyCode KeyBackspace = 8;
constexpr KeyCode KeyEnter = 13;
constexpr KeyCode KeyEscape = 27;
constexpr KeyCode KeySpace = 32;
constexpr KeyCode MouseUp = 128;
constexpr KeyCode MouseDown = 129;
constexpr KeyCode MouseLeft = 130;
constexpr KeyCode MouseRight = 131;
constexpr KeyCode MouseRightButton = 132;
constexpr KeyCode MouseLeftButton = 133;
constexpr KeyCode KeyAltD = 160;
constexpr KeyCode KeyHome = 199;
constexpr KeyCode KeyUp = 200;
constexpr KeyCode KeyPgUp = 201;
constexpr KeyCode KeyLeft = 203;
constexpr KeyCode KeyRight = 205;
constexpr KeyCode KeyEnd = 207;
constexpr KeyCode KeyDown = 208;
constexpr KeyCode KeyPgDn = 209;
constexpr KeyCode KeyIns = 210;
constexpr KeyCode KeyDel = 211;
constexpr KeyCode KeyCtrlEnd = 245;
constexpr KeyCode KeyCtrlHome = 247;

// Commands and answers take letters as upper case.
constexpr KeyCode UpperKey(KeyCode key) {
  return static_cast<KeyCode>(AsciiUpper(static_cast<char>(key)));
}
