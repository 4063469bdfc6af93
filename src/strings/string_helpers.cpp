/*
 * Pads, cuts, upper-cases and searches short texts passed by value, so the caller's string stays
 * unchanged.
 */
#include "strings/string_helpers.h"

#include <string>

#include "strings/ascii.h"

Str255 LeftJustify(Str255 s, std::uint8_t width, char fill) {
  if (s.size() >= width) return Str255(s.substr(0, width));
  return Str255(s + std::string(width - s.size(), fill));
}

// A text longer than the width keeps its first characters, not its last.
Str255 RightJustify(Str255 s, std::uint8_t width, char fill) {
  if (s.size() >= width) return Str255(s.substr(0, width));
  return Str255(std::string(width - s.size(), fill) + s);
}

Str255 FirstChars(std::uint8_t n, Str255 s) {
  return Str255(s.substr(0, n));
}

Str255 LastChars(std::uint8_t n, Str255 s) {
  // For a text shorter than n, s.size() - n would wrap to a huge position and substr would throw.
  if (n >= s.size()) return s;
  return Str255(s.substr(s.size() - n));
}

Str255 UpperText(Str255 s) {
  for (char& c : s) c = AsciiUpper(c);
  return s;
}

std::uint8_t LastCharPos(char c, Str255 s) {
  const auto p = s.rfind(c);
  // Positions count from 1, which leaves 0 for absent: 'b' in "abcb" is found at index 3 and gives
  // 4.
  return p == std::string::npos ? 0 : static_cast<std::uint8_t>(p + 1);
}

Str255 NumberText(std::int32_t n) {
  return Str255(std::to_string(n));
}
