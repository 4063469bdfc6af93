#pragma once

#include <cstdint>

// Text cells as video memory holds them and the renderer draws them: a character of code page 437
// and its attribute, rows of 80, and the BIOS cursor over them.

struct Cell {
  std::uint8_t ch;
  std::uint8_t attr;
};

constexpr int kScreenCols = 80;
constexpr int kMinScreenRows = 25;  // the PC's text screen; a taller one has up to 50
constexpr int kMaxScreenRows = 50;
constexpr std::uint8_t kCursorHiddenBit = 0x20;  // in the start line, as the BIOS keeps it

// Attribute bits: the foreground's colour in bits 0-2 and brightness in bit 3, the background's
// colour in bits 4-6, blinking in bit 7.
constexpr std::uint8_t kColourBits = 0x07;  // of the foreground; of the background after >> 4
constexpr std::uint8_t kBrightBit = 0x08;
constexpr std::uint8_t kBackgroundBits = 0x70;
constexpr std::uint8_t kBlinkBit = 0x80;
constexpr std::uint8_t kNormalAttr = 0x07;  // light grey on black, as the screen starts

struct CursorState {
  std::uint8_t col;
  std::uint8_t row;
  std::uint8_t start;  // scan lines; kCursorHiddenBit set when the cursor is off
  std::uint8_t end;
};
