#pragma once

#include <cstdint>
#include <string_view>

#include "terminal/cells.h"

// Text video memory: ScreenRows x 80 cells of character (code page 437) and attribute, and the
// screen-window kit that writes into it. Columns and rows count from 1.

constexpr std::uint16_t kMonoSegment = 0xB000;
constexpr std::uint16_t kColourSegment = 0xB800;
constexpr std::uint8_t ShadowAttr = 8;

extern std::uint8_t ScreenRows;
extern std::uint16_t VideoSegment;

Cell* VideoMemory();  // row-major, ScreenRows x kScreenCols
// The whole screen, in cells and in bytes: what a screen copy takes.
std::uint16_t ScreenCells();
std::uint32_t ScreenBytes();
Cell& CellAt(int col, int row);

const CursorState& Cursor();

// Counts writes of the whole screen (a full CopyToScreen, ClearScreen, ResetTextMode): after a
// child program the terminal machine repaints in full at the next one.
std::uint32_t WholeScreenWrites();
void NoteWholeScreenWrite();

void InitScreenKit();
std::uint8_t ComposeAttribute(std::uint8_t fg, std::uint8_t bg);

void PutText(std::uint8_t col, std::uint8_t row, std::uint8_t fg, std::uint8_t bg,
             std::string_view text);
void PutTextAttr(std::uint8_t col, std::uint8_t row, std::uint8_t attr, std::string_view text);
void PutTextCentred(std::uint8_t left, std::uint8_t right, std::uint8_t row, std::uint8_t fg,
                    std::uint8_t bg, std::string_view text);
void TypeTitle(std::uint8_t col, std::uint8_t row, std::uint8_t fg, std::uint8_t bg,
               std::string_view text);
std::string RepeatChar(std::uint8_t n, char ch);
void ClearRect(std::uint8_t left, std::uint8_t top, std::uint8_t right, std::uint8_t bottom,
               std::uint8_t fg, std::uint8_t bg);
void FillRect(std::uint8_t left, std::uint8_t top, std::uint8_t right, std::uint8_t bottom,
              std::uint8_t fg, std::uint8_t bg, char ch);
void DrawBox(std::uint8_t left, std::uint8_t top, std::uint8_t right, std::uint8_t bottom,
             std::uint8_t fg, std::uint8_t bg, std::uint8_t style);
void DrawFramedBox(std::uint8_t left, std::uint8_t top, std::uint8_t right, std::uint8_t bottom,
                   std::uint8_t fg, std::uint8_t bg, std::uint8_t style);
void DrawDivider(std::uint8_t left, std::uint8_t right, std::uint8_t row, std::uint8_t fg,
                 std::uint8_t bg, std::uint8_t style);

void ReadCursor(std::uint8_t& col, std::uint8_t& row, std::uint8_t& start, std::uint8_t& end);
void SetCursorPos(std::uint8_t col, std::uint8_t row);
void SetCursorShape(std::uint8_t start, std::uint8_t end);
void HalfBlockCursor();
void UnderlineCursor();
void HideCursor();

void SaveScreenSlot(int slot);
void RestoreScreenSlot(int slot);
void DisposeScreenSlot(int slot);
void ResetTextMode();

void CopyFromScreen(void* target, std::uint16_t cells);
void CopyToScreen(const void* source, std::uint16_t cells);
