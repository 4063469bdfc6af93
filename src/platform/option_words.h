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

inline constexpr std::string_view kHelpWord = "--help";
inline constexpr std::string_view kVersionWord = "--version";
inline constexpr std::string_view kChooseFileWord = "--choose-file";
inline constexpr std::string_view kChooseFile0Word = "--choose-file0";
inline constexpr std::string_view kChooseDirWord = "--choose-dir";
inline constexpr std::string_view kChooseDir0Word = "--choose-dir0";
inline constexpr std::string_view kShellWord = "--shell";

inline constexpr OptionWord kOptionWords[] = {
    {kHelpWord, false},       {kVersionWord, false},  {kChooseFileWord, true},
    {kChooseFile0Word, true}, {kChooseDirWord, true}, {kChooseDir0Word, true},
    {kShellWord, true},
};

// The first word that starts with "--" and is none of the options, or nothing. An option that
// takes a value is known without one too, so that its own reader says what is missing.
std::optional<std::string> UnknownOptionWord(std::span<const std::string> words);
