#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

// The program's own words of the command line, all of them starting with "--". Every other word
// is a DOS word (a mask, a viewer, an option letter), so a mistyped option would be taken for a
// viewer's name: a word that starts with "--" and is none of these is refused instead.

struct OptionWord {
  std::string_view name;
  bool takesValue;  // written NAME=VALUE
};

inline constexpr OptionWord kOptionWords[] = {
    {"--help", false},        {"--version", false},   {"--choose-file", true},
    {"--choose-file0", true}, {"--choose-dir", true}, {"--choose-dir0", true},
    {"--shell", true},
};

// The first word that starts with "--" and is none of the options, or nothing. An option that
// takes a value is known without one too, so that its own reader says what is missing.
std::optional<std::string> UnknownOptionWord(std::span<const std::string> words);
