#include "terminal/terminfo.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace {

constexpr int kLegacyMagic = 0432;
constexpr int kWideMagic = 01036;  // numbers of 32 bits
constexpr int kMaxColorsIndex = 13;
constexpr int kBackColorEraseIndex = 28;  // in the booleans
// Indexes in the string section.
constexpr int kChangeScrollRegionIndex = 3;
constexpr int kEraseCharsIndex = 37;
constexpr int kSetLrMarginIndex = 368;
constexpr int kExitAltCharsetIndex = 38;
constexpr int kExitAttributesIndex = 39;
constexpr int kExitInsertIndex = 42;
constexpr int kKeypadLocalIndex = 88;
constexpr int kCursorNormalIndex = 16;
constexpr std::size_t kMaxEntryBytes = 1 << 20;

int ReadShort(std::string_view data, std::size_t at) {
  const auto lo = static_cast<unsigned char>(data[at]);
  const auto hi = static_cast<unsigned char>(data[at + 1]);
  return static_cast<std::int16_t>(lo | (hi << 8));
}

std::int32_t ReadInt(std::string_view data, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(data[at + i]);
  return static_cast<std::int32_t>(value);
}

// Read with the system calls: the C++ streams would bring their locales into memory for this.
std::optional<std::string> ReadFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string data;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) {
    data.append(buffer, static_cast<std::size_t>(n));
    if (data.size() > kMaxEntryBytes) break;
  }
  close(fd);
  if (n < 0 || data.size() > kMaxEntryBytes) return std::nullopt;
  return data;
}

}  // namespace

std::vector<std::string> TerminfoDirectories(const char* terminfo, const char* home,
                                             const char* terminfoDirs) {
  std::vector<std::string> directories;
  if (terminfo != nullptr && *terminfo != '\0') directories.emplace_back(terminfo);
  if (home != nullptr && *home != '\0') directories.push_back(std::string(home) + "/.terminfo");
  if (terminfoDirs != nullptr) {
    std::string_view rest = terminfoDirs;
    while (!rest.empty()) {
      const std::size_t colon = rest.find(':');
      const std::string_view part = rest.substr(0, colon);
      if (!part.empty()) directories.emplace_back(part);
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  for (const char* system : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) {
    directories.emplace_back(system);
  }
  return directories;
}

namespace {

// The header is six little-endian shorts: magic, then the sizes of the names, the booleans, the
// numbers, the string offsets and the string table; vt100's begins 1A 01 2C 00 26 00 07 00: the
// legacy magic 0432, 44 bytes of names, 38 booleans, 7 numbers. The numbers start after the names
// and booleans, on an even offset; the string offsets follow them, then the string table.
struct EntryLayout {
  std::size_t booleans = 0;  // where they start
  int booleanCount = 0;
  std::size_t numbers = 0;
  int numberCount = 0;
  std::size_t numberSize = 2;
  std::size_t offsets = 0;
  int stringCount = 0;
  std::size_t table = 0;
  std::size_t tableSize = 0;
};

std::optional<EntryLayout> LayoutOf(std::string_view entry) {
  if (entry.size() < 12) return std::nullopt;
  const int magic = ReadShort(entry, 0);
  if (magic != kLegacyMagic && magic != kWideMagic) return std::nullopt;
  const int nameBytes = ReadShort(entry, 2);
  const int booleans = ReadShort(entry, 4);
  const int numbers = ReadShort(entry, 6);
  const int strings = ReadShort(entry, 8);
  const int tableSize = ReadShort(entry, 10);
  if (nameBytes < 0 || booleans < 0 || numbers < 0) return std::nullopt;
  EntryLayout layout;
  layout.booleans = 12 + static_cast<std::size_t>(nameBytes);
  layout.booleanCount = booleans;
  layout.numberSize = magic == kWideMagic ? 4 : 2;
  layout.numbers = 12 + static_cast<std::size_t>(nameBytes) + booleans;
  if (layout.numbers % 2 != 0) ++layout.numbers;
  layout.numberCount = numbers;
  if (entry.size() < layout.numbers + numbers * layout.numberSize) return std::nullopt;
  layout.offsets = layout.numbers + numbers * layout.numberSize;
  layout.stringCount = std::max(strings, 0);
  layout.table = layout.offsets + 2 * static_cast<std::size_t>(layout.stringCount);
  layout.tableSize = static_cast<std::size_t>(std::max(tableSize, 0));
  return layout;
}

// A string as the table holds it; nothing when absent or out of the table.
std::optional<std::string_view> RawStringAt(std::string_view entry, const EntryLayout& layout,
                                            int index) {
  if (index >= layout.stringCount) return std::nullopt;
  const int offset = ReadShort(entry, layout.offsets + 2 * static_cast<std::size_t>(index));
  if (offset < 0 || static_cast<std::size_t>(offset) >= layout.tableSize) return std::nullopt;
  const std::string_view table = entry.substr(layout.table, layout.tableSize);
  const std::string_view text = table.substr(static_cast<std::size_t>(offset));
  return text.substr(0, text.find('\0'));
}

// A string without parameters, its padding dropped; empty when absent or out of the table.
std::string StringAt(std::string_view entry, const EntryLayout& layout, int index) {
  std::string_view text = RawStringAt(entry, layout, index).value_or("");
  if (text.find('%') != std::string_view::npos) return {};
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

std::optional<std::string> ReadEntry(std::string_view term,
                                     const std::vector<std::string>& directories) {
  // A name that could leave the directory is no terminal name.
  if (term.empty() || term.find('/') != std::string_view::npos || term == "." || term == "..") {
    return std::nullopt;
  }
  char hex[3];
  std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(term[0]));
  for (const std::string& directory : directories) {
    for (const std::string& subdirectory : {std::string(1, term[0]), std::string(hex)}) {
      auto data = ReadFile(directory + '/' + subdirectory + '/' + std::string(term));
      // The string table whole implies every part before it.
      if (data && ParseTerminfoResets(*data)) return data;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<int> ParseTerminfoMaxColors(std::string_view entry) {
  const auto layout = LayoutOf(entry);
  if (!layout) return std::nullopt;
  if (layout->numberCount <= kMaxColorsIndex) return 0;
  const std::size_t at = layout->numbers + kMaxColorsIndex * layout->numberSize;
  const std::int32_t value = layout->numberSize == 4 ? ReadInt(entry, at) : ReadShort(entry, at);
  return value < 0 ? 0 : value;  // -1 absent, -2 cancelled
}

std::optional<TerminfoResets> ParseTerminfoResets(std::string_view entry) {
  const auto layout = LayoutOf(entry);
  if (!layout || entry.size() < layout->table + layout->tableSize) return std::nullopt;
  TerminfoResets resets;
  resets.keypadLocal = StringAt(entry, *layout, kKeypadLocalIndex);
  resets.exitInsert = StringAt(entry, *layout, kExitInsertIndex);
  resets.exitAltCharset = StringAt(entry, *layout, kExitAltCharsetIndex);
  resets.exitAttributes = StringAt(entry, *layout, kExitAttributesIndex);
  resets.cursorNormal = StringAt(entry, *layout, kCursorNormalIndex);
  return resets;
}

std::optional<TerminfoCapabilities> ParseTerminfoCapabilities(std::string_view entry) {
  const auto layout = LayoutOf(entry);
  if (!layout || entry.size() < layout->table + layout->tableSize) return std::nullopt;
  TerminfoCapabilities capabilities;
  capabilities.backColorErase = layout->booleanCount > kBackColorEraseIndex &&
                                entry[layout->booleans + kBackColorEraseIndex] == 1;
  capabilities.scrollRegion = RawStringAt(entry, *layout, kChangeScrollRegionIndex).has_value();
  capabilities.eraseChars = RawStringAt(entry, *layout, kEraseCharsIndex) == "\x1b[%p1%dX";
  capabilities.leftRightMargins =
      RawStringAt(entry, *layout, kSetLrMarginIndex) == "\x1b[?69h\x1b[%i%p1%d;%p2%ds";
  return capabilities;
}

std::optional<TerminfoEntry> TerminfoEntryOf(std::string_view term,
                                             const std::vector<std::string>& directories) {
  const auto data = ReadEntry(term, directories);
  if (!data) return std::nullopt;
  return TerminfoEntry{
      .maxColors = ParseTerminfoMaxColors(*data).value_or(0),
      .resets = ParseTerminfoResets(*data).value_or(TerminfoResets{}),
      .capabilities = ParseTerminfoCapabilities(*data).value_or(TerminfoCapabilities{})};
}
