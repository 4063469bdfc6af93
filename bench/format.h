#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The text of the benchmark's tables and JSON files.

namespace bench {

std::string Fixed(double value, int decimals);
// Blanks after the text (left) or before it, up to the width; a longer text stands as it is.
std::string Pad(const std::string& text, std::size_t width, bool left);
// A JSON string: quotes, backslashes and control characters escaped.
std::string Quoted(const std::string& text);
// A JSON array of numbers: "[1.500, 2.250]".
std::string NumberArray(const std::vector<double>& values, int decimals);

}  // namespace bench
