// The DOS mask matcher on (mask, name) pairs: the mask is the input up to its first NUL, the
// name what follows.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "dosfs/dos_names.h"
#include "fuzz_check.h"

namespace {

std::string LowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t nul = input.find('\0');
  const std::string_view mask = input.substr(0, nul);
  const std::string_view name =
      nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1);

  const bool matches = MatchesDosMask(name, mask);
  Check(MatchesDosMask(DosUpper(name), mask) == matches, "letters of the name match in any case");
  Check(MatchesDosMask(LowerAscii(name), mask) == matches, "letters of the name match in any case");
  Check(MatchesDosMask(name, DosUpper(mask)) == matches, "letters of the mask match in any case");
  Check(MatchesDosMask(name, LowerAscii(mask)) == matches, "letters of the mask match in any case");
  if (mask.empty()) Check(!matches, "the empty mask matches nothing");

  // What DOS names hold: no blanks (which pad a part when matched) and no empty extension.
  if (IsValidDosName(name)) {
    if (matches && mask.find('.') == std::string_view::npos) {
      Check(name.find('.') == std::string_view::npos, "a mask without a dot matches no extension");
    }
    Check(MatchesDosMask(name, "*.*"), "*.* matches every name");
    Check(MatchesDosMask(name, name), "a name matches itself");
    // Any one character made a wildcard still matches.
    for (std::size_t i = 0; i < name.size(); ++i) {
      if (name[i] == '.') continue;
      std::string wild(name);
      wild[i] = '?';
      Check(MatchesDosMask(name, wild), "? matches any one character");
    }
  }
  return 0;
}
