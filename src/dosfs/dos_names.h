#pragma once

#include <string>
#include <string_view>
#include <vector>

// DOS names of host entries and DOS mask matching. Pure functions: nothing here touches the host.
// DOS names and masks are code page 437 text; host names are the bytes the host gives.

// The DOS name of every host name of one directory, in the order given: the host name itself
// when it fits 8.3, else a FAT-style alias (LONGFI~1.TXT). An empty name marks an entry for
// which no alias is left; it cannot be reached from DOS.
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
  std::string name_;       // 8 characters, "?" for any
  std::string extension_;  // 3 characters
};

// Upper-cases a to z only, as DOS compares names.
std::string DosUpper(std::string_view text);

// DosUpper(a) < DosUpper(b), without making either.
bool DosNameLess(std::string_view a, std::string_view b);
