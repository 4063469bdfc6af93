// The field editor's key handling. Input: column, row and width of the field, a settings byte,
// the length of the initial text and the text, then the keys: a byte is a character key, and 0
// with the byte after it an extended key of that scan code. Enter ends the script. While the
// input runs, the cursor stays in the field and nothing outside the field is written; the text
// accepted fits the width. With the settings' top bit, EditField runs instead, with a box style
// byte and a prompt (its length, then its bytes) after the text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "editor/edit_field.h"
#include "editor/editor_settings.h"
#include "fuzz_check.h"
#include "input/key_input.h"
#include "platform/dos_services.h"
#include "platform/screen_kit.h"
#include "strings/string_helpers.h"
#include "support/test_program.h"

namespace {

constexpr std::size_t kMaxKeys = 400;
constexpr std::uint8_t kMarkChar = 0xB1;
constexpr std::uint8_t kMarkAttr = 0x1E;

struct Field {
  int col;
  int row;
  int width;
};

// Where the field stands after EditText's own corrections.
Field FieldAt(std::uint8_t col, std::uint8_t row, std::uint8_t width) {
  Field f{col, row, width < 1 ? 1 : (width > kScreenCols ? kScreenCols : width)};
  if (f.col < 1 || f.col > kScreenCols) f.col = 1;
  if (f.col + f.width - 1 > kScreenCols) f.col = kScreenCols + 1 - f.width;
  if (f.row < 1 || f.row > 25) f.row = 1;
  return f;
}

void CheckScreen(const Field& f) {
  const CursorState& cursor = Cursor();
  Check(cursor.row == f.row && cursor.col >= f.col && cursor.col < f.col + f.width,
        "the cursor stays in the field");
  for (int row = 1; row <= ScreenRows; ++row) {
    for (int col = 1; col <= kScreenCols; ++col) {
      if (row == f.row && col >= f.col && col < f.col + f.width) continue;
      const Cell& cell = CellAt(col, row);
      Check(cell.ch == kMarkChar && cell.attr == kMarkAttr, "nothing is written beside the field");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5) return 0;
  const std::uint8_t col = data[0];
  const std::uint8_t row = data[1];
  const std::uint8_t width = data[2];
  const std::uint8_t flags = data[3];
  std::size_t at = 5;
  const std::size_t textLength = data[4] < size - at ? data[4] : size - at;
  const Str255 initial(std::string(reinterpret_cast<const char*>(data) + at, textLength));
  at += textLength;
  const bool withPrompt = (flags & 128) != 0;
  std::uint8_t fieldBox = 0;
  Str80 prompt;
  if (withPrompt) {
    if (at + 2 > size) return 0;
    fieldBox = data[at];
    const std::size_t promptLength = data[at + 1] < size - at - 2 ? data[at + 1] : size - at - 2;
    prompt = std::string(reinterpret_cast<const char*>(data) + at + 2, promptLength);
    at += 2 + promptLength;
  }

  TestMachineOptions options;
  options.mouse = false;
  TestMachine machine(options);
  StartTestPlatform(machine);
  InitKeyInput();
  ResetEditorSettings();
  EditorSettings.StartInInsert = flags & 1;
  EditorSettings.CursorAtStart = flags & 2;
  EditorSettings.ClearOnFirstKey = flags & 4;
  EditorSettings.EscapeAllowed = flags & 8;
  EditorSettings.BeepOn = flags & 16;
  if (flags & 32) EditorSettings.ExitKeys.set(KeyEscape);
  if (flags & 64) EditorSettings.ExitKeys.reset(KeyEnter);
  FillRect(1, 1, kScreenCols, ScreenRows, kMarkAttr & 0x0F, kMarkAttr >> 4,
           static_cast<char>(kMarkChar));

  std::size_t keys = 0;
  for (; at < size && keys < kMaxKeys; ++at, ++keys) {
    if (data[at] != 0) {
      machine.PressKey(data[at]);
    } else if (at + 1 < size) {
      machine.PressScan(data[++at]);
    }
  }
  machine.PressKey(KeyEnter);

  const CursorState before = Cursor();
  if (withPrompt) {
    int fieldRow = 0;
    IdleHook = [&] {
      const CursorState& cursor = Cursor();
      if (fieldRow == 0) fieldRow = cursor.row;
      Check(cursor.row == fieldRow && cursor.col >= 1 && cursor.col <= kScreenCols,
            "the cursor stays on the field's row and on the screen");
    };
    Str80 text = initial;
    EditField(col, row, width, prompt, fieldBox, text);
    IdleHook = nullptr;
    if (EndKey == KeyEscape) {
      Check(text == UpperText(Str80(initial)), "a cancel gives the text upper-cased");
    } else {
      Check(text.size() <= static_cast<std::size_t>(FieldAt(col, row, width).width),
            "the text fits the width");
    }
    return 0;
  }

  const Field field = FieldAt(col, row, width);
  IdleHook = [&] { CheckScreen(field); };
  Str255 text = initial;
  EditText(col, row, width, 0, 7, text);
  IdleHook = nullptr;

  if (EndKey == KeyEscape) {
    Check(text == initial, "a cancel leaves the text as it was");
  } else {
    Check(text.size() <= static_cast<std::size_t>(field.width), "the text fits the width");
  }
  const CursorState& after = Cursor();
  Check(after.col == before.col && after.row == before.row && after.start == before.start &&
            after.end == before.end,
        "the cursor goes back as it was");
  return 0;
}
