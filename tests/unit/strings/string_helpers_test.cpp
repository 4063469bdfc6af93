/*
 * Checks the text helpers and the bounded string types Str80 and Str255. The helpers count
 * characters from 1 and accept counts beyond the end of a text. The bounded types cut silently:
 * what does not fit is dropped from the end, whichever operation made the text too long.
 */
#include "strings/string_helpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One text and width with the results of both functions; they differ only when there is room to
// fill.
struct JustifyCase {
  std::string text;
  int width;
  char fill;
  std::string left;
  std::string right;
};

TEST(StringHelpers, Justify) {
  const std::vector<JustifyCase> cases = {
      {"ABC", 0, ' ', "", ""},
      {"ABC", 3, ' ', "ABC", "ABC"},
      {"12345", 3, ' ', "123", "123"},  // the first characters stay, not the last
      {"12345", 8, '0', "12345000", "00012345"},
      {"", 12, ' ', std::string(12, ' '), std::string(12, ' ')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("text \"" + c.text + "\" width " + std::to_string(c.width));
    EXPECT_EQ(LeftJustify(c.text, c.width, c.fill), c.left);
    EXPECT_EQ(RightJustify(c.text, c.width, c.fill), c.right);
  }
}

TEST(StringHelpers, FirstAndLastChars) {
  EXPECT_EQ(FirstChars(0, "ABC"), "");
  EXPECT_EQ(LastChars(0, "ABC"), "");
  EXPECT_EQ(FirstChars(3, "ABC"), "ABC");
  EXPECT_EQ(LastChars(3, "ABC"), "ABC");
  // A count above the length gives the whole text, without filling.
  EXPECT_EQ(LastChars(3, "AB"), "AB");
  EXPECT_EQ(FirstChars(2, "ABC"), "AB");
  EXPECT_EQ(LastChars(2, "ABC"), "BC");
  // A count worked out as the length of a short text less 11 arrives as a large byte.
  const std::string shortText = "Z:\\CMD";
  // The text has 6 characters, and 6 - 11 = -5 becomes 251 as a byte. That exceeds the length, so
  // the whole text comes back.
  EXPECT_EQ(FirstChars(static_cast<std::uint8_t>(shortText.size() - 11), shortText), shortText);
}

TEST(StringHelpers, UpperTextChangesOnlyAToZ) {
  EXPECT_EQ(UpperText("abc xyz 09 {}"), "ABC XYZ 09 {}");
  // Bytes above 0x7F, such as accented letters of the code page, pass through unchanged.
  EXPECT_EQ(UpperText("\x84\xe1"), "\x84\xe1");
}

TEST(StringHelpers, LastCharPos) {
  // Positions start at 1, and 0 means not found. So 7 is also the length of the directory part
  // including its backslash. The last case reaches 255, the largest value of a byte.
  EXPECT_EQ(LastCharPos('\\', "C:\\DOS\\"), 7);
  EXPECT_EQ(LastCharPos('\\', "C:\\DOS\\UTIL"), 7);
  EXPECT_EQ(LastCharPos('\\', "README"), 0);
  EXPECT_EQ(LastCharPos('\\', ""), 0);
  EXPECT_EQ(LastCharPos('\\', std::string(254, 'A') + "\\"), 255);
}

TEST(StringHelpers, NumberText) {
  EXPECT_EQ(NumberText(0), "0");
  EXPECT_EQ(NumberText(-5), "-5");
  EXPECT_EQ(NumberText(123456789), "123456789");
  // Written as a subtraction because 2147483648 does not fit a 32-bit int. The smallest int has no
  // positive counterpart, so its digits cannot come from plain negation.
  EXPECT_EQ(NumberText(-2147483647 - 1), "-2147483648");
}

TEST(BoundedText, StoringALongerTextKeepsItsFirstCharacters) {
  Str80 text = std::string(100, 'A');
  EXPECT_EQ(text.size(), 80u);
  text = "AB";
  // 2 + 90 characters are cut to 80, which leaves AB and 78 of the Cs.
  text += std::string(90, 'C');
  EXPECT_EQ(text.size(), 80u);
  EXPECT_EQ(text.substr(0, 3), "ABC");
  Str255 wide = std::string(200, 'W');
  // The 200 characters fit the wide type, so the cut happens in this conversion between the two
  // bounds.
  Str80 narrow = wide;
  EXPECT_EQ(narrow.size(), 80u);
}

// Every way of changing the text keeps the bound: none of the std::string members that could
// grow it past 80 is reachable.
TEST(BoundedText, NoChangeGrowsItPastItsBound) {
  struct Case {
    const char* what;
    void (*change)(Str80&);
    std::string expected;
  };
  const std::string full(80, 'F');
  // Additions to a full text are dropped, but an insertion at the front stays and pushes the last
  // two characters out. After erase(78) there is room for 2, so XY fits and Z is lost.
  const Case cases[] = {
      {"+= a text", [](Str80& t) { t += "XYZ"; }, full},
      {"+= a character", [](Str80& t) { t += 'X'; }, full},
      {"push_back", [](Str80& t) { t.push_back('X'); }, full},
      {"insert at the front", [](Str80& t) { t.insert(0, 2, 'X'); }, "XX" + std::string(78, 'F')},
      {"erase, then +=",
       [](Str80& t) {
         t.erase(78);
         t += "XYZ";
       },
       std::string(78, 'F') + "XY"},
      {"a character changed in place", [](Str80& t) { t[79] = 'X'; }, std::string(79, 'F') + "X"},
      {"assigning a wider bounded text", [](Str80& t) { t = Str255(std::string(200, 'W')); },
       std::string(80, 'W')},
  };
  for (const Case& c : cases) {
    // Each change starts from a text already at its bound, where one character more would overflow
    // it.
    Str80 text = full;
    c.change(text);
    EXPECT_EQ(text, c.expected) << c.what;
  }
}

}  // namespace
