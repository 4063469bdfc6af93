#include "platform/option_words.h"

#include <algorithm>

namespace {

bool IsOption(std::string_view word, const OptionWord& option) {
  if (word == option.name) return true;
  return option.takesValue && word.starts_with(option.name) &&
         word.substr(option.name.size()).starts_with('=');
}

}  // namespace

std::optional<std::string> UnknownOptionWord(std::span<const std::string> words) {
  for (const std::string& word : words) {
    if (!word.starts_with("--")) continue;
    const bool known = std::ranges::any_of(
        kOptionWords, [&](const OptionWord& option) { return IsOption(word, option); });
    if (!known) return word;
  }
  return std::nullopt;
}
