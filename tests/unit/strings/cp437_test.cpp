/*
 * Checks the conversions between code page 437 bytes, Unicode and UTF-8, and the ASCII substitutes
 * for them. The glyph table is walked through all 256 codes in both directions, and chosen samples
 * then pin down particular glyphs. Conversion to the code page returns an optional, which is empty
 * when the input is malformed or has no code, while the ASCII fallback has an answer for each
 * code.
 */
#include "strings/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Giving the length explicitly makes code 0 a string of one byte; as a C string it would be empty.
std::string Code(int code) {
  return std::string(1, static_cast<char>(code));
}

TEST(Cp437, EveryCodeSurvivesTheRoundTripThroughUtf8) {
  std::set<char32_t> glyphs;
  for (int code = 0; code < 256; ++code) {
    SCOPED_TRACE("code " + std::to_string(code));
    const std::string utf8 = Utf8FromCp437(Code(code));
    EXPECT_EQ(Cp437FromUtf8(utf8), Code(code));
    EXPECT_EQ(Cp437FromUnicode(kCp437Glyphs[code]), code);
    glyphs.insert(kCp437Glyphs[code]);
  }
  // 256 different glyphs mean that no two codes share one, without which the way back would be
  // ambiguous.
  EXPECT_EQ(glyphs.size(), 256u);
}

TEST(Cp437, GlyphsOfThePc) {
  const struct {
    int code;
    const char* utf8;
  } cases[] = {
      {0x01, "\u263A"}, {0x11, "\u25C4"}, {0x1A, "\u2192"}, {0x7F, "\u2302"}, {0x41, "A"},
      {0x82, "\u00E9"}, {0xB3, "\u2502"}, {0xC9, "\u2554"}, {0xCD, "\u2550"}, {0xDB, "\u2588"},
      {0xE1, "\u00DF"}, {0xFA, "\u00B7"}, {0xFE, "\u25A0"}, {0xFF, "\u00A0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8FromCp437(Code(c.code)), c.utf8) << "code " << c.code;
  }
}

// Code 0x7F is thus reached from two characters: its glyph U+2302, as above, and the control
// character U+007F itself.
TEST(Cp437, ControlCharactersKeepTheirOwnCodes) {
  EXPECT_EQ(Cp437FromUnicode(U'\t'), 0x09);
  EXPECT_EQ(Cp437FromUnicode(0x7F), 0x7F);
  EXPECT_EQ(Cp437FromUtf8("a\tb"), "a\tb");
}

TEST(Cp437, Utf8ThatCannotBeConvertedFails) {
  // One bad character fails the whole text, so the readable "price " is not returned either. The
  // byte rows are near misses: E0 80 AF would decode to a slash, ED A0 80 to U+D800 and F4 90 80
  // 80 to U+110000.
  const struct {
    const char* why;
    std::string_view bytes;
  } cases[] = {
      {"no code for the euro sign", "price \u20AC"},
      {"no code for a CJK character", "\u4E2D"},
      {"stray continuation byte", "a\x80"},
      {"truncated sequence", "\xE2\x94"},
      {"overlong form of NUL", "\xC0\x80"},
      {"overlong three-byte form", "\xE0\x80\xAF"},
      {"surrogate", "\xED\xA0\x80"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80"},
      {"invalid lead byte", "\xFF"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Cp437FromUtf8(c.bytes), std::nullopt) << c.why;
  }
  EXPECT_EQ(Cp437FromUnicode(0x20AC), std::nullopt);
  // Empty input is a success with an empty result, distinct from failure.
  EXPECT_EQ(Cp437FromUtf8(""), "");
}

TEST(Cp437, FourByteUtf8IsDecodedBeforeItIsRefused) {
  EXPECT_EQ(Cp437FromUtf8("\U0001F600"), std::nullopt);
  EXPECT_EQ(Cp437FromUtf8("\u00E9t\u00E9"), "\x82t\x82");
}

TEST(Cp437, FallbackIsPrintableAscii) {
  for (int code = 0; code < 256; ++code) {
    const char c = Cp437Fallback(static_cast<std::uint8_t>(code));
    EXPECT_TRUE(c >= 0x20 && c <= 0x7E) << "code " << code;
    // Printable ASCII stands for itself. 0x7F is left out because its substitute has to be a
    // printable character, which it is not.
    if (code >= 0x20 && code < 0x7F) {
      EXPECT_EQ(c, code);
    }
  }
}

TEST(Cp437, FallbackDrawsFramesBlocksAndDots) {
  const struct {
    int code;
    char ascii;
  } cases[] = {
      {0xC4, '-'}, {0xCD, '-'}, {0xB3, '|'}, {0xBA, '|'}, {0xDA, '+'}, {0xC9, '+'},
      {0xBC, '+'}, {0xC5, '+'}, {0xCE, '+'}, {0xB0, '#'}, {0xDB, '#'}, {0xDF, '#'},
      {0xFA, '.'}, {0xF9, '.'}, {0x82, 'e'}, {0x00, ' '}, {0xFF, ' '}, {0x11, '<'},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Cp437Fallback(static_cast<std::uint8_t>(c.code)), c.ascii) << "code " << c.code;
  }
  // Each code becomes one character, so a frame keeps its width; single and double lines come out
  // alike.
  EXPECT_EQ(AsciiFromCp437("\xC9\xCD\xCD\xBB"), "+--+");
}

}  // namespace
