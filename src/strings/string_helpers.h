#pragma once

#include <cstdint>

#include "strings/bounded_text.h"

// Widths, counts and positions are bytes: a count worked out as -1 arrives as 255.
Str255 LeftJustify(Str255 s, std::uint8_t width, char fill);
Str255 RightJustify(Str255 s, std::uint8_t width, char fill);
Str255 FirstChars(std::uint8_t n, Str255 s);
Str255 LastChars(std::uint8_t n, Str255 s);
Str255 UpperText(Str255 s);
std::uint8_t LastCharPos(char c, Str255 s);
Str255 NumberText(std::int32_t n);
