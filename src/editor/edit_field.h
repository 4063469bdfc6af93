#pragma once

#include <cstdint>
#include <string_view>

#include "input/key_codes.h"
#include "strings/bounded_text.h"

// Reads one line in a field of the given width at (col, row), with an optional prompt and box.
// The caller's text is upper-cased at once, also when the input is cancelled; EndKey tells how
// the input ended.
void EditField(std::uint8_t col, std::uint8_t row, std::uint8_t width, Str80 prompt,
               std::uint8_t fieldBox, Str80& text);

// The editing step behind EditField: text is written only when the input is accepted.
void EditText(std::uint8_t col, std::uint8_t row, std::uint8_t width, std::uint8_t fore,
              std::uint8_t back, Str255& text);

// The working state of one input.
struct FieldState {
  FieldState(std::uint8_t col, std::uint8_t row, std::uint8_t width, std::uint8_t fore,
             std::uint8_t back, Str255& text);

  // The text as the field shows it: cut or filled to the width with the pad character.
  Str255 DisplayText(std::string_view text) const;
  void ShowField();
  void SetFieldCursor();
  void ClearField();
  void PutChar(char c);
  void Beep();
  // One row of the key table for CurrentKey.
  void HandleKey();

  std::uint8_t Col;
  std::uint8_t Row;
  std::uint8_t Width;
  std::uint8_t Fore;
  std::uint8_t Back;
  Str255& Text;
  Str255 WorkText;
  std::uint8_t CursorPos = 1;
  bool InsertOn = false;
  bool Done = false;
  bool FirstKey = true;
  KeyCode CurrentKey = 0;
  struct {
    std::uint8_t col, row, start, end;
  } SavedCursor{};
};
