#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Code page 437, the PC's character set: every code has a glyph, the control codes too.

// The Unicode glyph of each code. 00h is U+0000 and is drawn as a blank.
extern const std::array<char32_t, 256> kCp437Glyphs;

// The code of a Unicode character: its glyph, or for the C0 controls and DEL the code itself.
std::optional<std::uint8_t> Cp437FromUnicode(char32_t unicode);

// A byte that starts a UTF-8 character of 2 to 4 bytes: the length and the value bits it holds.
// Nothing for ASCII, a continuation byte, or a byte that never starts a well-formed character.
struct Utf8Lead {
  int length;
  char32_t bits;
};
std::optional<Utf8Lead> Utf8LeadOf(unsigned char byte);

// One UTF-8 character from s at pos, pos moved past it; nothing, and pos unchanged, when the bytes
// there are not well-formed (overlong forms, surrogates and values past U+10FFFF included).
std::optional<char32_t> NextUtf8(std::string_view s, std::size_t& pos);

// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, char32_t unicode);

// Fails on invalid UTF-8 and on a character that has no code.
std::optional<std::string> Cp437FromUtf8(std::string_view utf8);
std::string Utf8FromCp437(std::string_view cp437);

// The 7-bit stand-in of a code for terminals without UTF-8: always printable ASCII.
char Cp437Fallback(std::uint8_t code);
std::string AsciiFromCp437(std::string_view cp437);
