/*
 * Checks where PlaceField puts an input field and how it draws the optional box and prompt around
 * it. The caller's column and row go in by reference and come back as the position of the field's
 * first cell, after any shift for the box, the prompt or the screen edges. The table covers
 * positions and the drawn cells, and the later tests cover colours and boxes that reach past the
 * bottom or right edge.
 */
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "editor/editor_settings.h"
#include "editor_fixture.h"
#include "platform/screen_kit.h"

namespace {

// A run of cells expected on the screen, starting at a column and row that count from 1.
struct ScreenText {
  int col;
  int row;
  std::string text;
};

// col and row are the caller's input, fieldCol and fieldRow the corrected values. An empty cells
// list means that the position alone is checked.
struct PlaceCase {
  const char* name;
  std::uint8_t col;
  std::uint8_t row;
  std::uint8_t fieldBox;
  const char* prompt;
  std::uint8_t width;
  std::uint8_t fieldCol;
  std::uint8_t fieldRow;
  std::vector<ScreenText> cells;
};

// kSingleTop and kSingleBottom are the left corners. Being std::string objects, these constants
// can be joined with plain literals by +, which also keeps their hex escapes apart from the
// letters that follow.
const std::string kSingleTop = "\xDA";
const std::string kSingleTopRight = "\xBF";
const std::string kSingleBottom = "\xC0";
const std::string kSingleBottomRight = "\xD9";
const std::string kVertical = "\xB3";

std::string Rule(int n) {
  return std::string(n, '\xC4');
}

std::string Blanks(int n) {
  return std::string(n, ' ');
}

class PlaceFieldTest : public EditorFixture {};

TEST_F(PlaceFieldTest, PlacesBoxPromptAndField) {
  // The box adds one column on the left, and a prompt beside the field adds its length: a lone
  // caret in a box at column 10 puts the field at 10 + 1 + 1 = 12. A group that is too wide for
  // its place starts at 80 minus its inner width, but not below 1, so width 53 at column 30 moves
  // to 27. Rows too far off the screen lead to row 2, and a box on row 1 also moves its field to
  // row 2 to leave room for the top edge.
  const std::vector<PlaceCase> cases = {
      {"prompt above the field",
       10,
       5,
       1,
       "^Path",
       20,
       11,
       5,
       {{10, 4, kSingleTop + "Path" + Rule(16) + kSingleTopRight},
        {10, 5, kVertical + Blanks(20) + kVertical},
        {10, 6, kSingleBottom + Rule(20) + kSingleBottomRight}}},
      {"the picker's field, moved left to fit", 30, 5, 0, "", 53, 27, 5, {{1, 5, Blanks(80)}}},
      {"the picker's field at column 5", 5, 5, 0, "", 53, 5, 5, {}},
      {"a lone caret stands beside the field",
       10,
       5,
       1,
       "^",
       20,
       12,
       5,
       {{10, 4, kSingleTop + Rule(21) + kSingleTopRight},
        {10, 5, kVertical + "^" + Blanks(20) + kVertical}}},
      {"caret and one letter put the letter on the top edge",
       10,
       5,
       1,
       "^P",
       20,
       11,
       5,
       {{10, 4, kSingleTop + "P" + Rule(19) + kSingleTopRight}}},
      {"underscore puts the prompt on the bottom edge",
       10,
       5,
       1,
       "_Path",
       20,
       11,
       5,
       {{10, 4, kSingleTop + Rule(20) + kSingleTopRight},
        {10, 6, kSingleBottom + Rule(16) + "Path" + kSingleBottomRight}}},
      {"without a box a leading caret is shown whole",
       10,
       5,
       0,
       "^Path",
       20,
       15,
       5,
       {{10, 4, Blanks(22)}, {10, 5, "^Path" + Blanks(5)}}},
      {"an empty prompt in a box",
       10,
       5,
       1,
       "",
       20,
       11,
       5,
       {{10, 4, kSingleTop + Rule(20) + kSingleTopRight},
        {10, 5, kVertical + Blanks(20) + kVertical}}},
      {"a prompt longer than the field fills the top edge",
       10,
       5,
       1,
       "^LongPrompt",
       5,
       11,
       5,
       {{10, 4, kSingleTop + "LongPrompt" + kSingleTopRight},
        {10, 5, kVertical + Blanks(10) + kVertical}}},
      {"a prompt beside the field inside a box",
       10,
       5,
       2,
       "Name:",
       10,
       16,
       5,
       {{10, 4, "\xC9" + std::string(15, '\xCD') + "\xBB"},
        {10, 5,
         "\xBA"
         "Name:" +
             Blanks(10) + "\xBA"}}},
      {"row 0 without a box", 10, 0, 0, "", 20, 10, 2, {}},
      {"row 0 with a box",
       10,
       0,
       1,
       "",
       20,
       11,
       2,
       {{10, 1, kSingleTop + Rule(20) + kSingleTopRight}}},
      {"row 1 with a box",
       10,
       1,
       1,
       "",
       20,
       11,
       2,
       {{10, 1, kSingleTop + Rule(20) + kSingleTopRight}}},
      {"row 1 without a box", 10, 1, 0, "", 20, 10, 1, {}},
      {"a row below the screen without a box", 10, 26, 0, "", 20, 10, 2, {}},
      {"a box two rows below the screen", 10, 27, 1, "", 20, 11, 2, {}},
      {"column 0", 0, 5, 0, "", 20, 2, 5, {}},
      {"column 70 with width 20", 70, 5, 0, "", 20, 60, 5, {}},
      {"a group wider than the screen starts at column 1",
       10,
       5,
       0,
       "Name: ",
       80,
       7,
       5,
       {{1, 5, "Name: " + Blanks(74)}}},
  };
  for (const PlaceCase& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases draw on the same machine, so remains of an earlier box would spoil the checks for
    // blank cells.
    ClearScreenCells();
    // PlaceField writes its results into these, so it gets copies and the case keeps its input.
    std::uint8_t col = c.col;
    std::uint8_t row = c.row;
    PlaceField(col, row, c.fieldBox, c.prompt, c.width);
    EXPECT_EQ(col, c.fieldCol);
    EXPECT_EQ(row, c.fieldRow);
    for (const ScreenText& cell : c.cells) {
      EXPECT_EQ(machine.TextAt(cell.col, cell.row, static_cast<int>(cell.text.size())), cell.text)
          << "at column " << cell.col << ", row " << cell.row;
    }
  }
}

TEST_F(PlaceFieldTest, UsesTheBoxAndPromptColours) {
  // Each attribute below is background * 16 + foreground: 1 and 14 give 0x1E for the box, 4 and 12
  // give 0x4C for the prompt.
  EditorSettings.BoxFore = 14;
  EditorSettings.BoxBack = 1;
  EditorSettings.PromptFore = 12;
  EditorSettings.PromptBack = 4;
  std::uint8_t col = 10;
  std::uint8_t row = 5;
  PlaceField(col, row, 1, "^Path", 20);
  EXPECT_EQ(machine.AttrAt(10, 4), 0x1E);  // corner
  EXPECT_EQ(machine.AttrAt(11, 4), 0x4C);  // prompt
  EXPECT_EQ(machine.AttrAt(20, 5), 0x1E);  // cleared inside
}

// A box whose bottom edge falls below the last row keeps to the screen: its top edge and
// sides are drawn, and nothing of it wraps into other rows.
TEST_F(PlaceFieldTest, BoxBelowTheLastRowIsClipped) {
  std::uint8_t col = 10;
  std::uint8_t row = 26;
  PlaceField(col, row, 1, "", 20);
  // With a box, row 26 is accepted as it is, unlike the same row without one, which the table
  // expects to become 2. The top edge therefore lands on row 25, the last one on this screen.
  EXPECT_EQ(row, 26);
  EXPECT_EQ(col, 11);
  EXPECT_EQ(machine.TextAt(10, 25, 22), kSingleTop + Rule(20) + kSingleTopRight);
  EXPECT_EQ(machine.RowText(1), Blanks(80));
  EXPECT_EQ(machine.RowText(24), Blanks(80));
}

// A boxed group moved by the right-edge rule has its right edge on column 81, off the screen.
TEST_F(PlaceFieldTest, BoxPastColumn80IsClipped) {
  std::uint8_t col = 75;
  std::uint8_t row = 5;
  PlaceField(col, row, 1, "", 10);
  EXPECT_EQ(col, 71);
  // Eleven cells from column 70 reach column 80: the left corner and ten edge cells. The right
  // corner would be the twelfth, at column 81.
  EXPECT_EQ(machine.TextAt(70, 4, 11), kSingleTop + Rule(10));
  EXPECT_EQ(machine.TextAt(70, 5, 11), kVertical + Blanks(10));
  // A cell written past column 80 would show up in column 1 of the next row. The box covers rows 4
  // to 6, so rows 3 to 7 include every row such a cell could reach.
  for (int r = 3; r <= 7; ++r) {
    EXPECT_EQ(machine.TextAt(1, r, 1), " ") << "row " << r;
  }
}

}  // namespace
