#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "editor/edit_field.h"
#include "editor/editor_settings.h"
#include "editor_fixture.h"
#include "input/key_input.h"
#include "platform/screen_kit.h"
#include "support/test_program.h"

namespace {

// Fills the field cells after the text under the default settings.
constexpr char kPad = '\xFA';
constexpr RecordedTone kBeep{500, 50};

// One scripted user action.
struct Step {
  // The kind decides which members count: Text uses text, Key uses ch and scan, Move uses dcol and
  // drow, and Button uses none of them.
  enum class Kind { Text, Key, Move, Button } kind;
  std::string text{};
  std::uint8_t ch = 0;
  std::uint8_t scan = 0;
  int dcol = 0;
  int drow = 0;
};

Step Typed(std::string text) {
  return {Step::Kind::Text, std::move(text)};
}
Step Char(std::uint8_t ch) {
  return {Step::Kind::Key, "", ch};
}
// A zero character with a scan code is how the BIOS reports keys that have no character, such as
// the arrows.
Step Scan(std::uint8_t scan) {
  return {Step::Kind::Key, "", 0, scan};
}
// Far enough from the middle of the screen to leave the mouse's dead zone.
Step Move(int dcol, int drow) {
  return {Step::Kind::Move, "", 0, 0, dcol, drow};
}
Step LeftButton() {
  return {Step::Kind::Button};
}

const Step kEnter = Char(KeyEnter);
const Step kEscape = Char(KeyEscape);
const Step kHome = Scan(kScanHome);
const Step kRight = Scan(kScanRight);
const Step kLeft = Scan(kScanLeft);

// Queues the whole script at once; nothing is edited until EditField reads it. Calls add up, so
// the end key can be queued separately after the other keys.
void Play(TestMachine& machine, const std::vector<Step>& steps) {
  for (const Step& step : steps) {
    switch (step.kind) {
      case Step::Kind::Text:
        for (char c : step.text) machine.PressKey(static_cast<std::uint8_t>(c));
        break;
      case Step::Kind::Key:
        machine.PressKey(step.ch, step.scan);
        break;
      case Step::Kind::Move:
        machine.MouseMoveBy(step.dcol, step.drow);
        break;
      case Step::Kind::Button:
        // Queues the press alone; the hook installed by Start releases the button once its code
        // has been read.
        machine.MouseButtonDown(0);
        break;
    }
  }
}

// Gives the expected look of a field: "AB" at width 10 is AB and eight pad characters. A text as
// long as the field or longer comes back whole, which also keeps the subtraction from wrapping
// around.
std::string Padded(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : text + std::string(width - text.size(), kPad);
}

// Field at column 10, row 5, without prompt or box, unless the case says otherwise.
struct EditCase {
  const char* name;
  // A plain function pointer, so the lambdas in the table cannot capture. It is called once for
  // each of the two runs, because Start resets the settings it changes.
  void (*setup)() = nullptr;
  std::uint8_t width = 10;
  std::string initial{};
  // Excludes the end key, which is played in the second run alone.
  std::vector<Step> keys{};
  Step end = kEnter;
  std::string text{};  // the caller's text after the input
  // The code expected in the global EndKey once the input has ended.
  KeyCode endKey = KeyEnter;
  int cursor = 1;                      // field position after the keys, before the end key
  std::optional<std::string> live{};   // the field after the keys; the final text if not given
  std::optional<std::string> shown{};  // the closing redraw; the final text if not given
  std::vector<RecordedTone> tones{};   // over the whole input
};

class EditFieldTable : public ::testing::Test {
 protected:
  // A fresh machine for each run of a case.
  TestMachine& Start(int rows = 25) {
    TestMachineOptions options;
    options.rows = rows;
    machine = std::make_unique<TestMachine>(options);
    StartTestPlatform(*machine);
    InitKeyInput();
    ResetEditorSettings();
    // Cleared so that an end key left by an earlier run cannot satisfy a later check.
    EndKey = 0;
    // The reader polls no input while it reports a button, so the user lets go of it as soon as
    // its code is read.
    AfterKeyHook = [this](KeyCode& key) {
      // Other codes pass through unchanged. The hook reaches the machine through the fixture, so
      // it acts on the current one even after a replacement.
      if (key != MouseLeftButton) return;
      machine->MouseButtonUp(0);
      machine->DeliverPending();
    };
    return *machine;
  }

  std::unique_ptr<TestMachine> machine;
};

TEST_F(EditFieldTable, KeysEditTheField) {
  // Cursor positions count from 1 and go one past the text, but not beyond the field: "abc" at
  // width 10 starts at 4, "abcde" at width 5 starts at 5. That is why typing x and y in overwrite
  // mode on the full field gives ABCDY, as both land on position 5. In the sideways mouse case the
  // cursor goes 4, 3, 2 and back to 3. With ClearOnFirstKey, a first A wipes the old text, while
  // N, Y or a preceding arrow key leaves it in place.
  const std::vector<EditCase> cases = {
      {.name = "letters arrive upper-cased", .keys = {Typed("abc")}, .text = "ABC", .cursor = 4},
      {.name = "the initial text is upper-cased, the cursor after it",
       .initial = "c:\\dos",
       .text = "C:\\DOS",
       .cursor = 7},
      {.name = "Escape keeps the initial text, upper-cased",
       .initial = "c:\\dos",
       .keys = {Typed("x")},
       .end = kEscape,
       .text = "C:\\DOS",
       .endKey = KeyEscape,
       .cursor = 8,
       .live = "C:\\DOSX"},
      {.name = "a long initial text is cut on Enter",
       .width = 5,
       .initial = "abcdefgh",
       .text = "ABCDE",
       .cursor = 5},
      {.name = "a long initial text stays whole on Escape",
       .width = 5,
       .initial = "abcdefgh",
       .end = kEscape,
       .text = "ABCDEFGH",
       .endKey = KeyEscape,
       .cursor = 5,
       .live = "ABCDE",
       .shown = "ABCDE"},
      {.name = "insert on a full field drops the characters quietly",
       .setup = [] { EditorSettings.StartInInsert = 1; },
       .width = 5,
       .initial = "abcde",
       .keys = {kHome, Typed("xy")},
       .text = "ABCDE",
       .cursor = 1},
      {.name = "insert moves the rest right",
       .setup = [] { EditorSettings.StartInInsert = 1; },
       .initial = "ace",
       .keys = {kHome, kRight, Typed("b"), kRight, Typed("d")},
       .text = "ABCDE",
       .cursor = 5},
      {.name = "insert fills the field up to its last position",
       .setup = [] { EditorSettings.StartInInsert = 1; },
       .width = 3,
       .keys = {Typed("abcd")},
       .text = "ABC",
       .cursor = 3},
      {.name = "overwrite on the last position of a full field",
       .width = 5,
       .initial = "abcde",
       .keys = {Typed("xy")},
       .text = "ABCDY",
       .cursor = 5},
      {.name = "overwrite in the middle",
       .initial = "abc",
       .keys = {kHome, Typed("x")},
       .text = "XBC",
       .cursor = 2},
      {.name = "Ins switches to insert",
       .initial = "ac",
       .keys = {kLeft, Scan(kScanIns), Typed("b")},
       .text = "ABC",
       .cursor = 3},
      {.name = "Right stops one place after the text",
       .initial = "ab",
       .keys = {kHome, kRight, kRight, kRight, kRight},
       .text = "AB",
       .cursor = 3},
      {.name = "Right stops on the last position",
       .width = 3,
       .initial = "abc",
       .keys = {kHome, kRight, kRight, kRight, kRight},
       .text = "ABC",
       .cursor = 3},
      {.name = "End goes one place after the text",
       .initial = "ab",
       .keys = {kHome, Scan(kScanEnd)},
       .text = "AB",
       .cursor = 3},
      {.name = "End on a full field goes to the last position",
       .width = 3,
       .initial = "abc",
       .keys = {kHome, Scan(kScanEnd)},
       .text = "ABC",
       .cursor = 3},
      {.name = "Left stops on the first position",
       .initial = "ab",
       .keys = {kLeft, kLeft, kLeft, kLeft},
       .text = "AB",
       .cursor = 1},
      {.name = "Del removes the character under the cursor",
       .initial = "abc",
       .keys = {kHome, Scan(kScanDel)},
       .text = "BC",
       .cursor = 1},
      {.name = "Del after the text does nothing",
       .initial = "abc",
       .keys = {Scan(kScanDel)},
       .text = "ABC",
       .cursor = 4},
      {.name = "Backspace removes the character before the cursor",
       .initial = "abc",
       .keys = {Char(KeyBackspace)},
       .text = "AB",
       .cursor = 3},
      {.name = "Backspace on the first position does nothing",
       .initial = "abc",
       .keys = {kHome, Char(KeyBackspace)},
       .text = "ABC",
       .cursor = 1},
      {.name = "Alt-D empties the field",
       .initial = "abc",
       .keys = {Scan(kScanAltD), Typed("x")},
       .text = "X",
       .cursor = 2},
      {.name = "the cursor at the start",
       .setup = [] { EditorSettings.CursorAtStart = 1; },
       .initial = "abc",
       .keys = {Typed("x")},
       .text = "XBC",
       .cursor = 2},
      {.name = "clear on first key with A",
       .setup = [] { EditorSettings.ClearOnFirstKey = 1; },
       .initial = "c:\\",
       .keys = {Typed("a")},
       .text = "A",
       .cursor = 2},
      {.name = "clear on first key after a Right arrow",
       .setup = [] { EditorSettings.ClearOnFirstKey = 1; },
       .initial = "c:\\",
       .keys = {kRight, Typed("a")},
       .text = "C:\\A",
       .cursor = 5},
      {.name = "clear on first key with N",
       .setup = [] { EditorSettings.ClearOnFirstKey = 1; },
       .initial = "c:\\",
       .keys = {Typed("n")},
       .text = "C:\\N",
       .cursor = 5},
      {.name = "clear on first key with Y",
       .setup = [] { EditorSettings.ClearOnFirstKey = 1; },
       .initial = "c:\\",
       .keys = {Typed("y")},
       .text = "C:\\Y",
       .cursor = 5},
      {.name = "Escape not allowed beeps and the input goes on",
       .setup = [] { EditorSettings.EscapeAllowed = 0; },
       .initial = "ab",
       .keys = {kEscape, Typed("c")},
       .text = "ABC",
       .cursor = 4,
       .tones = {kBeep}},
      {.name = "Escape in the exit keys cancels whatever EscapeAllowed says",
       .setup =
           [] {
             // By itself this setting makes Escape beep and the input continue, as the case above
             // shows.
             EditorSettings.EscapeAllowed = 0;
             // Membership in the exit keys takes precedence. Escape still cancels rather than
             // accepts, so the typed C is dropped and the caller gets AB.
             EditorSettings.ExitKeys.set(KeyEscape);
           },
       .initial = "ab",
       .keys = {Typed("c")},
       .end = kEscape,
       .text = "AB",
       .endKey = KeyEscape,
       .cursor = 4,
       .live = "ABC"},
      {.name = "another exit key accepts the text",
       .setup = [] { EditorSettings.ExitKeys.set(9); },
       .initial = "ab",
       .keys = {Typed("c")},
       .end = Char(9),
       .text = "ABC",
       .endKey = 9,
       .cursor = 4},
      {.name = "Enter taken out of the exit keys still accepts",
       .setup = [] { EditorSettings.ExitKeys.reset(KeyEnter); },
       .initial = "ab",
       .keys = {Typed("c")},
       .text = "ABC",
       .cursor = 4},
      {.name = "the mouse moved sideways moves the cursor",
       .initial = "abc",
       .keys = {Move(-6, 0), Move(-6, 0), Move(6, 0)},
       .text = "ABC",
       .cursor = 3},
      {.name = "the mouse moved up or down does nothing",
       .initial = "abc",
       .keys = {Move(0, -6), Move(0, 6)},
       .text = "ABC",
       .cursor = 4},
      {.name = "a mouse button beeps",
       .initial = "abc",
       .keys = {LeftButton()},
       .text = "ABC",
       .cursor = 4,
       .tones = {kBeep}},
      {.name = "character 127 beeps",
       .initial = "abc",
       .keys = {Char(127)},
       .text = "ABC",
       .cursor = 4,
       .tones = {kBeep}},
      {.name = "a function key beeps",
       .initial = "abc",
       .keys = {Scan(kScanF1)},
       .text = "ABC",
       .cursor = 4,
       .tones = {kBeep}},
      {.name = "a character beyond ASCII that is no key's code beeps",
       .initial = "abc",
       .keys = {Char(0xB3)},
       .text = "ABC",
       .cursor = 4,
       .tones = {kBeep}},
      {.name = "no beep when BeepOn is off",
       .setup = [] { EditorSettings.BeepOn = 0; },
       .initial = "abc",
       .keys = {Scan(kScanF1)},
       .text = "ABC",
       .cursor = 4},
  };
  // Each case runs twice on fresh machines: once without the end key, to see the open field, and
  // once with it, to see the result and what is left on the screen.
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Padded does not cut, so a case whose text outgrows the field has to state live and shown
    // itself, as the long initial text with Escape does.
    const std::string live = Padded(c.live.value_or(c.text), c.width);
    const std::string shown = Padded(c.shown.value_or(c.text), c.width);

    // The keys without the end key: the input is still open when the script runs out.
    TestMachine& editing = Start();
    if (c.setup) c.setup();
    Play(editing, c.keys);
    Str80 unfinished = c.initial;
    // With no prompt and no box the field starts exactly at the given column, so field position 1
    // is screen column 10.
    EXPECT_THROW(EditField(10, 5, c.width, "", 0, unfinished), ScriptExhausted);
    // The unary plus turns the byte into an int, so a failure prints a number instead of a
    // character. Position 4 is expected at column 13.
    EXPECT_EQ(+Cursor().col, 10 + c.cursor - 1);
    EXPECT_EQ(+Cursor().row, 5);
    EXPECT_EQ(editing.TextAt(10, 5, c.width), live);

    // This destroys the first machine, so editing must not be used from here on.
    TestMachine& ended = Start();
    if (c.setup) c.setup();
    // A place well away from the field, so that the checks at the end can tell a restored cursor
    // from one left in the field.
    SetCursorPos(30, 20);
    Play(ended, c.keys);
    Play(ended, {c.end});
    Str80 text = c.initial;
    EditField(10, 5, c.width, "", 0, text);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(EndKey, c.endKey);
    EXPECT_EQ(ended.TextAt(10, 5, c.width), shown);
    // The cell just right of the field must stay blank: neither text nor padding may run over the
    // width.
    EXPECT_EQ(ended.TextAt(10 + c.width, 5, 1), " ");
    // The whole list is compared, so a case that names no tones also proves that the input was
    // silent.
    EXPECT_EQ(ended.tones, c.tones);
    EXPECT_EQ(+Cursor().col, 30);
    EXPECT_EQ(+Cursor().row, 20);
  }
}

// The first col, row and width are what the caller passes; fieldCol and fieldRow are where the
// field must appear.
struct PositionCase {
  const char* name;
  int rows;
  std::uint8_t col;
  std::uint8_t row;
  std::uint8_t width;
  int fieldCol;
  int fieldRow;
};

TEST_F(EditFieldTable, EditTextCorrectsThePosition) {
  // A field that runs over the right edge moves to column 80 - width + 1: width 10 at column 75
  // would end at 84 and goes to 71. Columns outside 1 to 80 become 1 instead of being shifted, so
  // column 81 does not end up at 71. Rows outside 1 to 25 become 1, even on a screen of 50 rows.
  const std::vector<PositionCase> cases = {
      {"a field running past column 80 moves left", 25, 75, 5, 10, 71, 5},
      {"column 0", 25, 0, 5, 10, 1, 5},
      {"column 81", 25, 81, 5, 10, 1, 5},
      {"a field of the full width", 25, 5, 5, 80, 1, 5},
      {"row 0", 25, 10, 0, 10, 10, 1},
      {"row 25 stays", 25, 10, 25, 10, 10, 25},
      {"row 26", 25, 10, 26, 10, 10, 1},
      {"row 26 on a screen of 50 rows", 50, 10, 26, 10, 10, 1},
      {"width 0 is taken as 1", 25, 80, 5, 0, 80, 5},
      {"a width above 80 is taken as 80", 25, 10, 5, 120, 1, 5},
  };
  for (const PositionCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestMachine& m = Start(c.rows);
    m.PressKey('x');
    m.PressKey(KeyEnter);
    Str255 text;
    EditText(c.col, c.row, c.width, 0, 7, text);
    EXPECT_EQ(text, "X");
    // Repeats the width correction expected of EditText, so that the padding is checked over the
    // real field: 0 counts as 1 and 120 as 80.
    const int width = std::clamp<int>(c.width, 1, 80);
    EXPECT_EQ(m.TextAt(c.fieldCol, c.fieldRow, width), Padded("X", width));
    // Foreground 0 and background 7 from the call combine as 7 * 16 + 0.
    EXPECT_EQ(m.AttrAt(c.fieldCol, c.fieldRow), 0x70);
  }
}

// PlaceField leaves a row of 26 alone on a 50-row screen; the editing step still puts the
// field on row 1.
TEST_F(EditFieldTable, FieldBelowRow25GoesToRow1OnATallScreen) {
  TestMachine& m = Start(50);
  m.PressKey(KeyEnter);
  Str80 text = "abc";
  EditField(10, 30, 10, "", 0, text);
  EXPECT_EQ(m.TextAt(10, 1, 10), Padded("ABC", 10));
  // Proves that the field was moved and not drawn in both rows.
  EXPECT_EQ(m.TextAt(10, 30, 10), std::string(10, ' '));
}

TEST_F(EditFieldTable, CursorShapeFollowsTheModeAndComesBack) {
  TestMachine& m = Start();
  SetCursorPos(3, 4);
  // A hidden cursor with a known shape makes the restore visible, since editing shows a cursor of
  // its own. The first two runs stop inside the input to see that shape; the third ends with Enter
  // to see the old one return.
  SetCursorShape(kCursorHiddenBit | 6, 7);
  m.PressKey('a');
  EXPECT_THROW(
      {
        Str80 text;
        EditField(10, 5, 10, "", 0, text);
      },
      ScriptExhausted);
  EXPECT_EQ(+Cursor().start, 6);  // overwrite: underline
  EXPECT_EQ(+Cursor().end, 7);

  Start();
  machine->PressScan(kScanIns);
  EXPECT_THROW(
      {
        Str80 text;
        EditField(10, 5, 10, "", 0, text);
      },
      ScriptExhausted);
  EXPECT_EQ(+Cursor().start, 4);  // insert: half block
  EXPECT_EQ(+Cursor().end, 7);

  Start();
  SetCursorPos(3, 4);
  SetCursorShape(kCursorHiddenBit | 6, 7);
  // Switching to insert changes the shape during the input, so the restore has to bring back the
  // caller's shape and not the one editing began with.
  machine->PressScan(kScanIns);
  machine->PressKey(KeyEnter);
  Str80 text;
  EditField(10, 5, 10, "", 0, text);
  EXPECT_EQ(+Cursor().col, 3);
  EXPECT_EQ(+Cursor().row, 4);
  EXPECT_EQ(+Cursor().start, kCursorHiddenBit | 6);
  EXPECT_EQ(+Cursor().end, 7);
}

// Start has no option for a monochrome screen, so its steps are repeated here in the same order.
TEST_F(EditFieldTable, MonochromeCursorShapes) {
  TestMachineOptions options;
  options.monochrome = true;
  machine = std::make_unique<TestMachine>(options);
  StartTestPlatform(*machine);
  InitKeyInput();
  ResetEditorSettings();
  // Has to follow ResetEditorSettings, which would otherwise undo it.
  EditorSettings.StartInInsert = 1;
  machine->PressKey('a');
  Str80 text;
  EXPECT_THROW(EditField(10, 5, 10, "", 0, text), ScriptExhausted);
  EXPECT_EQ(+Cursor().start, 8);
  EXPECT_EQ(+Cursor().end, 13);
}

// The box and the prompt stay on the screen in their closing look; the field keeps the field
// colours and the pad character of the settings.
TEST_F(EditFieldTable, FieldInABoxWithAPrompt) {
  TestMachine& m = Start();
  EditorSettings.PadChar = '_';
  EditorSettings.FieldFore = 15;
  EditorSettings.FieldBack = 1;
  // The carriage return is the Enter that ends the input.
  m.TypeBytes("ab\r");
  Str80 text;
  EditField(10, 5, 8, "^Mask", 1, text);
  EXPECT_EQ(text, "AB");
  // The box begins at column 10, so the eight field cells are columns 11 to 18 and the prompt sits
  // on the edge above them.
  EXPECT_EQ(m.TextAt(10, 4, 10), "\xDAMask\xC4\xC4\xC4\xC4\xBF");
  // The literal is split because A and B are hex digits and would otherwise be read as part of the
  // \xB3 escape.
  EXPECT_EQ(m.TextAt(10, 5, 10),
            "\xB3"
            "AB______\xB3");
  // Background 1 and foreground 15 give 1 * 16 + 15 = 0x1F; the side of the box next to it has its
  // own closing colour.
  EXPECT_EQ(m.AttrAt(11, 5), 0x1F);
  EXPECT_EQ(m.AttrAt(10, 5), 0x0F);
}

}  // namespace
