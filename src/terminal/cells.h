#pragma once

#include <cstdint>

// Text cells as video memory holds them and the renderer draws them: a character of code page 437
// and its attribute, rows of 80, and the BIOS cursor over them.

struct Cell {
  std::uint8_t ch;
  std::uint8_t attr;
};

constexpr int kScreenCols = 80;
constexpr int kMaxScreenRows = 50;
constexpr std::uint8_t kCursorHiddenBit = 0x20;  // in the start line, as the BIOS keeps it

struct CursorState {
  std::uint8_t col;
  std::uint8_t row;
  std::uint8_t start;  // scan lines; kCursorHiddenBit set when the cursor is off
  std::uint8_t end;
};
