// The copy of a user's dosbox settings, read a second time as dosbox 0.74 reads a settings
// file: lines split at LF, blanks (space, tab, CR, FF, LF) trimmed, a line whose first
// character is `[` and that holds a `]` heads the section named up to that `]` and its first
// NUL, in any ASCII case; a name dosbox does not know leaves the section as it was. No line of
// the copy may open [autoexec] or a section dosbox does not know, and every line of it is a line
// of the input that dosbox read as part of a section it knows other than [autoexec].
#include <strings.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "platform/dos_emulator.h"

namespace {

constexpr std::array<const char*, 14> kKnown = {
    "sdl", "dosbox",  "render",   "cpu",    "mixer", "midi", "sblaster",
    "gus", "speaker", "joystick", "serial", "dos",   "ipx",  "autoexec"};

struct Line {
  std::string text;     // as in the file, its LF included
  std::string section;  // lower case; empty before any section
  bool header = false;  // read as a header of a section dosbox knows
  bool unknownHeader = false;
};

std::vector<Line> ReadAsDosbox(std::string_view file) {
  std::vector<Line> lines;
  std::string section;
  std::size_t start = 0;
  while (start < file.size()) {
    std::size_t end = file.find('\n', start);
    end = end == std::string_view::npos ? file.size() : end + 1;
    Line line{std::string(file.substr(start, end - start)), "", false, false};
    start = end;
    std::string trimmed = line.text;
    const auto blank = [](char c) {
      return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
    };
    while (!trimmed.empty() && blank(trimmed.front())) trimmed.erase(0, 1);
    while (!trimmed.empty() && blank(trimmed.back())) trimmed.pop_back();
    if (!trimmed.empty() && trimmed[0] == '[') {
      const std::size_t close = trimmed.find(']');
      if (close != std::string::npos) {
        const std::string name = trimmed.substr(1, close - 1);
        bool known = false;
        for (const char* candidate : kKnown) {
          // As a C string: the name ends at its first NUL.
          if (strcasecmp(name.c_str(), candidate) == 0) {
            section = candidate;
            known = true;
          }
        }
        line.header = known;
        line.unknownHeader = !known;
      }
    }
    line.section = section;
    lines.push_back(std::move(line));
  }
  return lines;
}

bool KeptSection(const Line& line) {
  return !line.section.empty() && line.section != "autoexec";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string copy = WithoutAutoexec(input);

  const std::vector<Line> read = ReadAsDosbox(copy);
  for (const Line& line : read) {
    Check(!line.unknownHeader, "no line of the copy heads a section dosbox does not know");
    Check(KeptSection(line), "every line of the copy is in a known section, not [autoexec]");
  }

  // In order, each line of the copy is a later line of the input in a section kept.
  const std::vector<Line> original = ReadAsDosbox(input);
  std::size_t next = 0;
  for (const Line& line : read) {
    while (next < original.size() &&
           (original[next].text != line.text || !KeptSection(original[next]))) {
      ++next;
    }
    Check(next < original.size(), "each line of the copy comes from a known section of the input");
    ++next;
  }
  Check(WithoutAutoexec(copy) == copy, "a copy is its own copy");
  return 0;
}
