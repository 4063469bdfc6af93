#include "terminal/terminfo.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

namespace {

constexpr int kLegacyMagic = 0432;
constexpr int kWideMagic = 01036;  // numbers of 32 bits
constexpr int kMaxColorsIndex = 13;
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

// The header is six little-endian shorts: magic, then the sizes of the names, the booleans, the
// numbers, the string offsets and the string table; vt100's begins 1A 01 2C 00 26 00 07 00: the
// legacy magic 0432, 44 bytes of names, 38 booleans, 7 numbers. The numbers start after the names
// and booleans, on an even offset.
std::optional<int> ParseTerminfoMaxColors(std::string_view entry) {
  if (entry.size() < 12) return std::nullopt;
  const int magic = ReadShort(entry, 0);
  if (magic != kLegacyMagic && magic != kWideMagic) return std::nullopt;
  const int nameBytes = ReadShort(entry, 2);
  const int booleans = ReadShort(entry, 4);
  const int numbers = ReadShort(entry, 6);
  if (nameBytes < 0 || booleans < 0 || numbers < 0) return std::nullopt;
  const std::size_t numberSize = magic == kWideMagic ? 4 : 2;
  std::size_t offset = 12 + static_cast<std::size_t>(nameBytes) + booleans;
  if (offset % 2 != 0) ++offset;
  if (entry.size() < offset + numbers * numberSize) return std::nullopt;
  if (numbers <= kMaxColorsIndex) return 0;
  const std::size_t at = offset + kMaxColorsIndex * numberSize;
  const std::int32_t value = numberSize == 4 ? ReadInt(entry, at) : ReadShort(entry, at);
  return value < 0 ? 0 : value;  // -1 absent, -2 cancelled
}

std::optional<int> TerminfoMaxColors(std::string_view term,
                                     const std::vector<std::string>& directories) {
  // A name that could leave the directory is no terminal name.
  if (term.empty() || term.find('/') != std::string_view::npos || term == "." || term == "..") {
    return std::nullopt;
  }
  char hex[3];
  std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(term[0]));
  for (const std::string& directory : directories) {
    for (const std::string& subdirectory : {std::string(1, term[0]), std::string(hex)}) {
      const auto data = ReadFile(directory + '/' + subdirectory + '/' + std::string(term));
      if (!data) continue;
      if (const auto colours = ParseTerminfoMaxColors(*data)) return colours;
    }
  }
  return std::nullopt;
}
