#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "strings/ascii.h"

// DOS names of host entries and DOS mask matching. Pure functions: nothing here touches the host.
// DOS names and masks are code page 437 text; host names are the bytes the host gives.

// A DOS name of at most 12 characters, kept without a heap string of its own.
struct DosName {
  std::array<char, 12> text{};
  std::uint8_t length = 0;

  DosName() = default;
  explicit DosName(std::string_view name);
  std::string_view View() const { return {text.data(), length}; }
  bool empty() const { return length == 0; }
};

// Names in one text, each followed by a NUL: name i starts at starts[i]. Other bytes may stand
// between them.
class NameList {
 public:
  NameList(std::string_view text, std::span<const std::uint32_t> starts)
      : text_(text), starts_(starts) {}
  std::size_t size() const { return starts_.size(); }
  std::string_view operator[](std::size_t i) const {
    const std::string_view rest = text_.substr(starts_[i]);
    return rest.substr(0, rest.find('\0'));
  }

 private:
  std::string_view text_;
  std::span<const std::uint32_t> starts_;
};

// The aliases given to the host names of one directory during a run, and the names standing
// as they are that look like aliases (with a "~"). An alias names its file for the rest of the
// run: a host name keeps the alias it was given, and no other entry ever takes it, even after
// its file is gone.
class AliasBook {
 public:
  std::optional<std::string_view> AliasOf(std::string_view hostName) const;
  // Whether an alias that is this name, whatever its case, was given.
  bool Gave(std::string_view dosName) const;
  // Aliases given together: (host name, alias).
  void Record(const std::vector<std::pair<std::string_view, std::string_view>>& given);
  bool empty() const { return byHost_.empty(); }

 private:
  // An item is where it stands in text_: the host name's length and the alias's, a byte each,
  // then the host name and the alias.
  std::string_view Host(std::uint32_t item) const;
  std::string_view Alias(std::uint32_t item) const;

  std::string text_;
  std::vector<std::uint32_t> byHost_;   // the items by host name
  std::vector<std::uint32_t> byAlias_;  // the items by alias
};

// The DOS name of one entry of a NameList, where it is not the host name's own bytes.
struct NameApart {
  std::uint32_t entry;
  DosName name;
};

// The DOS name of every host name of one directory: the alias the book gave it before; else the
// host name itself when it fits 8.3, is no alias given before and meets no other entry's name in
// upper case; else a new FAT-style alias (LONGFI~1.TXT), numbered in host-name order past every
// alias the book holds, which the book then keeps. Only the names that are not their host
// names' bytes are returned, in no particular order: most entries of a large directory
// cost nothing here. An empty name marks an entry for which no alias is left; it cannot be
// reached from DOS. Given `order`, it is filled with the entries that have a name, by DOS name.
std::vector<NameApart> NameEntries(const NameList& hostNames, AliasBook& book,
                                   std::vector<std::uint32_t>* order = nullptr);

// The class of a host name: the first character of its DOS name, whether the name stands as it
// is or gets an alias ("~" for an alias with nothing before its number). Names of different
// classes never meet while a directory is named: neither as the same name in upper case, nor as
// an alias taken already, nor on the count of an alias's number, which keeps at least one
// character of the name below a million aliases of one character. So NameEntries over one
// class's entries alone gives each the name the whole directory gives it, for directories of
// fewer than kClassNamedEntries entries, with the same book, which then holds what it would.
char NameClassOfHost(std::string_view hostName);
inline char NameClassOfDos(std::string_view dosName) {
  return dosName.empty() ? '\0' : AsciiUpper(dosName.front());
}
inline constexpr std::size_t kClassNamedEntries = 100000;

// NameEntries as texts: the DOS names of a directory listed again with the book of its earlier
// listings (and their order, when asked), and of one read for the first time in a run.
std::vector<std::string> DosNamesOf(const std::vector<std::string>& hostNames, AliasBook& book,
                                    std::vector<std::uint32_t>* order = nullptr);
std::vector<std::string> DosNamesOf(const std::vector<std::string>& hostNames);

// A DOS file name as a program may create it: 1 to 8 characters, an optional dot and up to 3
// more, none of them illegal in a DOS name.
bool IsValidDosName(std::string_view name);

// Name and extension are matched apart; letters match in either case.
bool MatchesDosMask(std::string_view dosName, std::string_view mask);

// A mask made ready once for matching a whole directory.
class DosMask {
 public:
  explicit DosMask(std::string_view mask);
  bool Matches(std::string_view dosName) const;

 private:
  bool empty_;
  bool any_;               // "*.*" and its like: every DOS name
  std::string name_;       // 8 characters, "?" for any
  std::string extension_;  // 3 characters
};

// Upper-cases a to z only, as DOS compares names.
std::string DosUpper(std::string_view text);

// DosUpper(a) < DosUpper(b), without making either. Inline: sorts call it for every pair.
inline bool DosNameLess(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    // Sorted names share long prefixes: equal bytes need no case folding.
    if (a[i] == b[i]) continue;
    const auto ca = static_cast<unsigned char>(AsciiUpper(a[i]));
    const auto cb = static_cast<unsigned char>(AsciiUpper(b[i]));
    if (ca != cb) return ca < cb;
  }
  return a.size() < b.size();
}
