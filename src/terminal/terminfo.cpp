#include "terminal/terminfo.h"

#include <unistd.h>

#include <string_view>

// Last: they define macros for many common names (columns, lines, erase...).
#include <curses.h>
#include <term.h>

namespace {

// tigetstr's answer: null when the entry lacks the string, -1 when the name is no string.
std::optional<std::string_view> StringOf(const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return std::nullopt;
  return std::string_view(value);
}

std::string WithoutPadding(std::string_view text) {
  std::string out;
  while (!text.empty()) {
    const std::size_t pad = text.find("$<");
    const std::size_t close = pad == std::string_view::npos ? pad : text.find('>', pad);
    if (close == std::string_view::npos) {
      out += text;
      break;
    }
    out += text.substr(0, pad);
    text.remove_prefix(close + 1);
  }
  return out;
}

// A string without parameters, its padding dropped; empty when absent.
std::string ResetOf(const char* name) {
  const auto text = StringOf(name);
  if (!text || text->find('%') != std::string_view::npos) return {};
  return WithoutPadding(*text);
}

// Whether the capability, given each pair of parameters, yields the bytes the renderer would
// send for them (padding aside). Two pairs, so that a constant string does not pass.
struct Sample {
  int first;
  int second;
  std::string_view bytes;
};
bool Yields(const char* name, const Sample (&samples)[2]) {
  const auto text = StringOf(name);
  if (!text) return false;
  const std::string capability(*text);
  for (const Sample& sample : samples) {
    const char* out = tiparm(capability.c_str(), sample.first, sample.second);
    if (out == nullptr || WithoutPadding(out) != sample.bytes) return false;
  }
  return true;
}

TerminfoCapabilities CapabilitiesOfTheEntry() {
  return {.backColorErase = tigetflag("bce") > 0,
          .scrollRegion = Yields("csr", {{0, 23, "\x1b[1;24r"}, {4, 9, "\x1b[5;10r"}}),
          .eraseChars = Yields("ech", {{5, 0, "\x1b[5X"}, {37, 0, "\x1b[37X"}}),
          .leftRightMargins =
              Yields("smglr", {{0, 79, "\x1b[?69h\x1b[1;80s"}, {4, 75, "\x1b[?69h\x1b[5;76s"}}),
          .repeatChar = Yields("rep", {{'x', 5, "x\x1b[4b"}, {'=', 80, "=\x1b[79b"}}),
          .columnAddress = Yields("hpa", {{4, 0, "\x1b[5G"}, {79, 0, "\x1b[80G"}})};
}

}  // namespace

std::optional<TerminfoEntry> TerminfoEntryOf(const std::string& term) {
  // The library would take an empty name for $TERM's.
  if (term.empty()) return std::nullopt;
  // The library finds the terminal's size through this descriptor (standard error when standard
  // output is no terminal) and notes its modes without changing them. With somewhere to put its
  // answer it neither prints nor exits.
  int found = 0;
  if (setupterm(term.c_str(), STDOUT_FILENO, &found) != OK) {
    if (cur_term != nullptr) del_curterm(cur_term);
    return std::nullopt;
  }
  const int colours = tigetnum("colors");
  TerminfoEntry entry{
      .maxColors = colours < 0 ? 0 : colours,  // -1 absent or cancelled
      .resets = {.keypadLocal = ResetOf("rmkx"),
                 .exitInsert = ResetOf("rmir"),
                 .exitAltCharset = ResetOf("rmacs"),
                 .exitAttributes = ResetOf("sgr0"),
                 .cursorNormal = ResetOf("cnorm")},
      .capabilities = CapabilitiesOfTheEntry(),
      .altCharset = {
          .enable = ResetOf("enacs"), .enter = ResetOf("smacs"), .map = ResetOf("acsc")}};
  del_curterm(cur_term);
  return entry;
}
