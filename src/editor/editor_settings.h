#pragma once

#include <bitset>
#include <cstdint>

#include "input/key_codes.h"
#include "strings/bounded_text.h"

// The field editor's settings: filled with the defaults at start-up, changed only by callers.
// Booleans are bytes, 0 off and any other value on.
struct EditorSettingsRecord {
  std::uint8_t PadChar;
  std::uint8_t EscapeAllowed;
  std::uint8_t BeepOn;
  std::uint8_t StartInInsert;
  std::uint8_t CursorAtStart;
  std::uint8_t ClearOnFirstKey;
  std::uint8_t FieldFore;
  std::uint8_t FieldBack;
  std::uint8_t PromptFore;
  std::uint8_t PromptBack;
  std::uint8_t BoxFore;
  std::uint8_t BoxBack;
  std::bitset<256> ExitKeys;  // bit n: KeyCode n ends an input at once
};

extern EditorSettingsRecord EditorSettings;

// The key that ended the latest input: KeyEscape for a cancel, anything else for an accept.
extern KeyCode EndKey;

// The settings' defaults, and no input ended yet.
void ResetEditorSettings();

enum class PromptPlace { Beside, Above, Below };

// Columns that prompt and field claim together from the group's left column; a box's right
// edge stands on the left column + Span.
std::uint8_t Span(PromptPlace place, std::uint8_t promptLength, std::uint8_t width);

// Draws the optional box and prompt for a field of the given width and moves col and row from
// the group's left edge to the field's first character.
void PlaceField(std::uint8_t& col, std::uint8_t& row, std::uint8_t fieldBox, Str80 prompt,
                std::uint8_t width);
