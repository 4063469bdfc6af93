/*
 * Runs a one-line text input: EditField upper-cases the text and has the box and prompt drawn,
 * then EditText edits a working copy until a key ends the input. Each key goes through HandleKey,
 * which changes WorkText and CursorPos and refreshes the screen. CursorPos counts from 1 and stays
 * within the width and at most one past the end of WorkText; the inserts and erases index by it
 * and depend on that. Accepting copies WorkText to the caller's text, while a cancel leaves that
 * text alone.
 */
#include "editor/edit_field.h"

#include <algorithm>

#include "editor/editor_settings.h"
#include "input/key_input.h"
#include "platform/dos_services.h"
#include "platform/screen_kit.h"
#include "strings/string_helpers.h"

namespace {

// A field wider than the screen, or of no width at all, has no sensible layout: it is kept to
// the 1 to 80 columns a screen row holds.
std::uint8_t FieldWidth(std::uint8_t width) {
  return std::clamp<std::uint8_t>(width, 1, kScreenCols);
}

void ShowInsertMode(bool insertOn) {
  if (insertOn) {
    HalfBlockCursor();
  } else {
    UnderlineCursor();
  }
}

}  // namespace

// Text stays bound to the caller's string, so that string must outlive the state. The position is
// taken as given; EditText corrects it afterwards.
FieldState::FieldState(std::uint8_t col, std::uint8_t row, std::uint8_t width, std::uint8_t fore,
                       std::uint8_t back, Str255& text)
    : Col(col), Row(row), Width(width), Fore(fore), Back(back), Text(text) {}

// The fill up to the width also cleans up after a deletion: the pad character covers the cell that
// the shorter text no longer reaches.
Str255 FieldState::DisplayText(std::string_view text) const {
  return LeftJustify(Str255(text), Width, static_cast<char>(EditorSettings.PadChar));
}

void FieldState::ShowField() {
  PutTextAttr(Col, Row, ComposeAttribute(Fore, Back), DisplayText(WorkText));
  SetFieldCursor();
}

void FieldState::SetFieldCursor() {
  // Position 1 lies on Col itself, so Col 10 with CursorPos 4 gives column 13.
  SetCursorPos(static_cast<std::uint8_t>(Col + CursorPos - 1), Row);
}

void FieldState::ClearField() {
  WorkText.clear();
  CursorPos = 1;
  ShowField();
}

void FieldState::PutChar(char c) {
  const std::size_t at = CursorPos - 1u;
  if (InsertOn) {
    // A full field drops the character quietly.
    if (WorkText.size() < Width) {
      WorkText.insert(at, 1, c);
      // The cursor stops on the last column: in a width of 3, the third character leaves it at 3.
      if (CursorPos < Width) ++CursorPos;
    }
  } else {
    if (at < WorkText.size()) {
      WorkText[at] = c;
    } else {
      // The cursor is then just past the text, so the character goes on the end.
      WorkText += c;
    }
    // On the last column the cursor stays put, and further typing replaces the last character.
    if (CursorPos < Width) ++CursorPos;
  }
  ShowField();
}

void FieldState::Beep() {
  if (!EditorSettings.BeepOn) return;
  ToneOn(500);
  DelayMs(50);
  ToneOff();
}

void FieldState::HandleKey() {
  const KeyCode key = CurrentKey;
  const std::size_t length = WorkText.size();
  // Exit keys are tested first and override a key's usual work. Escape in this set cancels even
  // when EscapeAllowed is off. Enter is in the set by default, so its own branch below matters
  // only once a caller has removed it.
  if (EditorSettings.ExitKeys.test(key)) {
    Done = true;
    if (key != KeyEscape) Text = WorkText;
  } else if (key == KeyRight || key == MouseRight) {
    // One position past the text is allowed, for appending: "AB" in a width of 5 lets the cursor
    // go to 3 and no further.
    if (CursorPos < Width && CursorPos <= length) {
      ++CursorPos;
      SetFieldCursor();
    }
  } else if (key == KeyLeft || key == MouseLeft) {
    if (CursorPos > 1) {
      --CursorPos;
      SetFieldCursor();
    }
  } else if (key == KeyHome) {
    CursorPos = 1;
    SetFieldCursor();
  } else if (key == KeyEnd) {
    if (CursorPos < Width) {
      // Just past the last character, or on it when the text fills the field.
      CursorPos = length < Width ? static_cast<std::uint8_t>(length + 1) : Width;
      SetFieldCursor();
    }
  } else if (key == KeyIns) {
    InsertOn = !InsertOn;
    ShowInsertMode(InsertOn);
  } else if (key == KeyDel) {
    if (CursorPos <= length) {
      WorkText.erase(CursorPos - 1u, 1);
      ShowField();
    }
  } else if (key == KeyBackspace) {
    if (CursorPos > 1) {
      --CursorPos;
      WorkText.erase(CursorPos - 1u, 1);
      ShowField();
    }
  } else if (key == KeyAltD) {
    ClearField();
  } else if (key == KeyEscape) {
    if (EditorSettings.EscapeAllowed) {
      Done = true;
    } else {
      Beep();
    }
  } else if (key == KeyEnter) {
    Done = true;
    Text = WorkText;
  } else if (key == 'N' || key == 'Y') {
    // Answers to a yes-or-no field never empty it, even as the first key.
    PutChar(static_cast<char>(key));
  } else if (key >= 32 && key <= 126) {
    // FirstKey drops after any key, so moving the cursor first keeps the old text from being
    // cleared.
    if (FirstKey && EditorSettings.ClearOnFirstKey) ClearField();
    PutChar(static_cast<char>(key));
  } else if (key == MouseUp || key == MouseDown) {
    // Vertical mouse movement has no meaning on a one-line field.
  } else {
    Beep();
  }
}

void EditText(std::uint8_t col, std::uint8_t row, std::uint8_t width, std::uint8_t fore,
              std::uint8_t back, Str255& text) {
  FieldState field(col, row, FieldWidth(width), fore, back, text);
  // A longer text is cut here, and accepting writes the cut text back: 12 characters in a width of
  // 10 return as 10.
  field.WorkText = FirstChars(field.Width, text);
  if (field.Col < 1 || field.Col > kScreenCols) field.Col = 1;
  // Shifts the field left until its end fits: column 75 with width 10 becomes 71.
  if (field.Col + field.Width - 1 > kScreenCols) {
    field.Col = static_cast<std::uint8_t>(kScreenCols + 1 - field.Width);
  }
  // Rows past the PC's 25 count as off the field's screen, also on a taller one.
  if (field.Row < 1 || field.Row > kMinScreenRows) field.Row = 1;
  const auto length = static_cast<std::uint8_t>(field.WorkText.size());
  if (EditorSettings.CursorAtStart) {
    field.CursorPos = 1;
  } else {
    field.CursorPos = length < field.Width ? length + 1 : length;
  }
  field.InsertOn = EditorSettings.StartInInsert != 0;
  // Must come before ShowInsertMode, which changes the cursor shape to be restored at the end.
  ReadCursor(field.SavedCursor.col, field.SavedCursor.row, field.SavedCursor.start,
             field.SavedCursor.end);
  ShowInsertMode(field.InsertOn);
  field.ShowField();

  while (!field.Done) {
    // Letters are folded to upper case here, so they enter the text as capitals.
    field.CurrentKey = UpperKey(ReadKeyCode());
    field.HandleKey();
    field.FirstKey = false;
  }

  EndKey = field.CurrentKey;
  // After a cancel the text may be longer than the field: only what fits the field is shown.
  PutTextAttr(field.Col, field.Row, ComposeAttribute(field.Fore, field.Back),
              field.DisplayText(field.Text));
  SetCursorPos(field.SavedCursor.col, field.SavedCursor.row);
  SetCursorShape(field.SavedCursor.start, field.SavedCursor.end);
}

void EditField(std::uint8_t col, std::uint8_t row, std::uint8_t width, Str80 prompt,
               std::uint8_t fieldBox, Str80& text) {
  // EditText limits the width too, but PlaceField needs the limited value first for its layout.
  width = FieldWidth(width);
  text = UpperText(text);
  PlaceField(col, row, fieldBox, prompt, width);
  // EditText works on a Str255, hence the copy; after a cancel it still holds the upper-cased
  // text.
  Str255 edited = text;
  EditText(col, row, width, EditorSettings.FieldFore, EditorSettings.FieldBack, edited);
  text = edited;
}
