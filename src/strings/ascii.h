#pragma once

// Upper-cases a to z only, as DOS does with names, commands and answers: every other byte, the
// letters of code page 437 above 7Fh included, stays as it is.
constexpr char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
