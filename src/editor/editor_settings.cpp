#include "editor/editor_settings.h"

#include "platform/screen_kit.h"

EditorSettingsRecord EditorSettings;
KeyCode EndKey = 0;

void ResetEditorSettings() {
  EndKey = 0;
  EditorSettings.PadChar = 250;  // the middle dot of code page 437
  EditorSettings.EscapeAllowed = 1;
  EditorSettings.BeepOn = 1;
  EditorSettings.StartInInsert = 0;
  EditorSettings.CursorAtStart = 0;
  EditorSettings.ClearOnFirstKey = 0;
  EditorSettings.FieldFore = 0;
  EditorSettings.FieldBack = 7;
  EditorSettings.PromptFore = 15;
  EditorSettings.PromptBack = 0;
  EditorSettings.BoxFore = 15;
  EditorSettings.BoxBack = 0;
  EditorSettings.ExitKeys.reset();
  EditorSettings.ExitKeys.set(KeyEnter);
}

std::uint8_t Span(PromptPlace place, std::uint8_t promptLength, std::uint8_t width) {
  if (place == PromptPlace::Beside) return static_cast<std::uint8_t>(width + promptLength + 1);
  return static_cast<std::uint8_t>((promptLength > width ? promptLength : width) + 1);
}

void PlaceField(std::uint8_t& col, std::uint8_t& row, std::uint8_t fieldBox, Str80 prompt,
                std::uint8_t width) {
  // Only the box's top edge is checked; 0 less 1 wraps to 255 as the byte it is.
  const std::uint8_t topRow = fieldBox > 0 ? static_cast<std::uint8_t>(row - 1) : row;
  if (topRow < 1 || topRow > ScreenRows) row = 2;
  if (col == 0) col = 2;

  PromptPlace place = PromptPlace::Beside;
  if (fieldBox > 0 && prompt.size() >= 2) {
    if (prompt[0] == '^') place = PromptPlace::Above;
    if (prompt[0] == '_') place = PromptPlace::Below;
    if (place != PromptPlace::Beside) prompt.erase(0, 1);
  }
  const auto promptLength = static_cast<std::uint8_t>(prompt.size());
  const std::uint8_t span = Span(place, promptLength, width);

  // A group wider than the screen starts at column 1 rather than left of it; the screen kit
  // clips whatever then lies past column 80.
  if (col + span - 1 > kScreenCols) col = span > kScreenCols ? 1 : kScreenCols + 1 - span;

  // A box on the last rows or pushed to column 81 stands partly off the screen: the kit draws
  // only its cells that lie on the screen.
  if (fieldBox > 0) {
    DrawFramedBox(col, row - 1, col + span, row + 1, EditorSettings.BoxFore, EditorSettings.BoxBack,
                  fieldBox);
  }

  if (!prompt.empty()) {
    const std::uint8_t attr =
        ComposeAttribute(EditorSettings.PromptFore, EditorSettings.PromptBack);
    switch (place) {
      case PromptPlace::Beside:
        PutTextAttr(fieldBox > 0 ? col + 1 : col, row, attr, prompt);
        break;
      case PromptPlace::Above:
        PutTextAttr(col + 1, row - 1, attr, prompt);
        break;
      case PromptPlace::Below:
        PutTextAttr(col + span - promptLength, row + 1, attr, prompt);
        break;
    }
  }

  switch (place) {
    case PromptPlace::Beside:
      col = static_cast<std::uint8_t>(col + promptLength + (fieldBox > 0 ? 1 : 0));
      break;
    case PromptPlace::Above:
    case PromptPlace::Below:
      col = static_cast<std::uint8_t>(col + 1);
      break;
  }
}
