// 8.3 names of one directory's host names: the input cut at "/", which no host name holds.
// Empty names, "." and ".." and repeats are dropped, as a directory cannot hold them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "dosfs/dos_names.h"
#include "fuzz_check.h"

namespace {

std::vector<std::string> HostNames(std::string_view input) {
  std::vector<std::string> names;
  std::set<std::string> seen;
  std::size_t start = 0;
  while (start <= input.size()) {
    std::size_t end = input.find('/', start);
    if (end == std::string_view::npos) end = input.size();
    std::string name(input.substr(start, end - start));
    name.erase(std::remove(name.begin(), name.end(), '\0'), name.end());
    if (!name.empty() && name != "." && name != ".." && seen.insert(name).second) {
      names.push_back(std::move(name));
    }
    start = end + 1;
  }
  return names;
}

bool IsPrintableAscii(std::string_view name) {
  return std::all_of(name.begin(), name.end(), [](char c) { return c > 0x20 && c < 0x7F; });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> hosts =
      HostNames(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::vector<std::string> dos = DosNamesOf(hosts);
  Check(dos.size() == hosts.size(), "one DOS name per host name");

  std::map<std::string, int> upperCount;
  for (const std::string& host : hosts) ++upperCount[DosUpper(host)];
  std::set<std::string> seen;
  for (std::size_t i = 0; i < hosts.size(); ++i) {
    // Aliases run out only past millions of names of one stem.
    Check(!dos[i].empty(), "every entry has a DOS name");
    Check(IsValidDosName(dos[i]), "every DOS name is valid 8.3");
    Check(seen.insert(DosUpper(dos[i])).second, "DOS names are unique, whatever their case");
    if (IsValidDosName(hosts[i]) && IsPrintableAscii(hosts[i]) &&
        upperCount[DosUpper(hosts[i])] == 1) {
      Check(dos[i] == hosts[i], "a name that fits 8.3 stands as it is");
    }
  }

  Check(DosNamesOf(hosts) == dos, "the same directory gives the same names");
  // Numbers follow the host names, not the order the directory lists them in.
  std::vector<std::string> reversed(hosts.rbegin(), hosts.rend());
  const std::vector<std::string> dosOfReversed = DosNamesOf(reversed);
  for (std::size_t i = 0; i < hosts.size(); ++i) {
    Check(dosOfReversed[hosts.size() - 1 - i] == dos[i], "names do not depend on listing order");
  }

  // Listed again in the same run with every other name gone and most of those back under a new
  // name: the names still there keep theirs, and an alias never names another file.
  AliasBook book;
  const std::vector<std::string> first = DosNamesOf(hosts, book);
  const std::set<std::string> present(hosts.begin(), hosts.end());
  std::vector<std::string> again;
  std::vector<std::size_t> kept;  // indices in hosts and first
  for (std::size_t i = 0; i < hosts.size(); ++i) {
    if (i % 2 == 0) {
      kept.push_back(i);
      again.push_back(hosts[i]);
    } else if (!present.contains(hosts[i] + "~new")) {
      again.push_back(hosts[i] + "~new");
    }
  }
  std::vector<std::size_t> keptAt;  // where each kept name stands in again
  for (std::size_t i = 0, k = 0; i < again.size() && k < kept.size(); ++i) {
    if (again[i] == hosts[kept[k]]) {
      keptAt.push_back(i);
      ++k;
    }
  }
  const std::vector<std::string> second = DosNamesOf(again, book);
  // An alias, or a name with a "~" that an alias could be, in upper case -> its host name.
  std::map<std::string, std::string> owner;
  for (std::size_t i = 0; i < hosts.size(); ++i) {
    if (!first[i].empty() && (first[i] != hosts[i] || first[i].find('~') != std::string::npos)) {
      owner[DosUpper(first[i])] = hosts[i];
    }
  }
  std::set<std::string> seenAgain;
  for (std::size_t i = 0; i < again.size(); ++i) {
    if (second[i].empty()) continue;
    Check(IsValidDosName(second[i]), "every DOS name is valid 8.3");
    Check(seenAgain.insert(DosUpper(second[i])).second,
          "DOS names are unique, whatever their case");
    const auto it = owner.find(DosUpper(second[i]));
    Check(it == owner.end() || it->second == again[i], "an alias names one file for the whole run");
  }
  for (std::size_t k = 0; k < kept.size() && k < keptAt.size(); ++k) {
    const std::size_t i = kept[k];
    if (!first[i].empty() && first[i] != hosts[i]) {
      Check(second[keptAt[k]] == first[i], "a file keeps its alias for the whole run");
    }
  }
  return 0;
}
