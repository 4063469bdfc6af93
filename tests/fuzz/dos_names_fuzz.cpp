// 8.3 names of one directory's host names: the input cut at "/", which no host name holds.
// Empty names, "." and "..", names longer than 255 bytes and repeats are dropped, as a directory
// cannot hold them. The first
// names are also made as files of a host directory, which is then replaced by a new one of the
// same path between two listings, as build tools and deploys replace a directory.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "dosfs/dos_file_system.h"
#include "dosfs/dos_names.h"
#include "fuzz_check.h"
#include "support/names_by_class.h"
#include "support/scratch_directory.h"

namespace {

// The longest name a host directory holds (NAME_MAX).
constexpr std::size_t kMaxHostName = 255;

std::vector<std::string> HostNames(std::string_view input) {
  std::vector<std::string> names;
  std::set<std::string> seen;
  std::size_t start = 0;
  while (start <= input.size()) {
    std::size_t end = input.find('/', start);
    if (end == std::string_view::npos) end = input.size();
    std::string name(input.substr(start, end - start));
    name.erase(std::remove(name.begin(), name.end(), '\0'), name.end());
    if (!name.empty() && name.size() <= kMaxHostName && name != "." && name != ".." &&
        seen.insert(name).second) {
      names.push_back(std::move(name));
    }
    start = end + 1;
  }
  return names;
}

bool IsPrintableAscii(std::string_view name) {
  return std::all_of(name.begin(), name.end(), [](char c) { return c > 0x20 && c < 0x7F; });
}

// Host files, a few per input, of names a host directory can hold.
constexpr std::size_t kFilesMade = 24;

// An alias, or a name with a "~" that an alias could be, in upper case -> its host name.
std::map<std::string, std::string> Owners(const std::vector<std::string>& hosts,
                                          const std::vector<std::string>& dos) {
  std::map<std::string, std::string> owner;
  for (std::size_t i = 0; i < hosts.size(); ++i) {
    if (!dos[i].empty() && (dos[i] != hosts[i] || dos[i].find('~') != std::string::npos)) {
      owner[DosUpper(dos[i])] = hosts[i];
    }
  }
  return owner;
}

// Every other name stays, the rest give way to a name of their own with "~new" after it.
std::vector<std::string> NamesAgain(const std::vector<std::string>& hosts) {
  const std::set<std::string> present(hosts.begin(), hosts.end());
  std::vector<std::string> again;
  for (std::size_t i = 0; i < hosts.size(); ++i) {
    if (i % 2 == 0) {
      again.push_back(hosts[i]);
    } else if (!present.contains(hosts[i] + "~new") && hosts[i].size() + 4 <= kMaxHostName) {
      again.push_back(hosts[i] + "~new");
    }
  }
  return again;
}

void Fill(const std::filesystem::path& directory, const std::vector<std::string>& names) {
  std::filesystem::create_directory(directory);
  for (const std::string& name : names) std::ofstream(directory / name) << "x";
}

// Each entry of D:\GEN: its host name and its DOS name.
void List(const DosFileSystem& dos, std::vector<std::string>& hostNames,
          std::vector<std::string>& dosNames) {
  std::uint16_t error = 0;
  for (const auto& result : dos.Search("D:\\GEN\\*.*", 0x27, error)) {
    if (result.name == "." || result.name == "..") continue;
    const auto host = dos.HostPath("D:\\GEN\\" + result.name, error);
    Check(host.has_value(), "a listed name resolves");
    hostNames.push_back(std::filesystem::path(*host).filename().string());
    dosNames.push_back(result.name);
  }
}

// NameEntries's order: every entry with a name once, by DOS name, as the names of `dos` sort.
void CheckOrder(const std::vector<std::string>& hosts, AliasBook& book,
                const std::vector<std::string>& dos) {
  std::vector<std::uint32_t> order;
  DosNamesOf(hosts, book, &order);
  std::vector<std::uint32_t> expected;
  for (std::uint32_t i = 0; i < hosts.size(); ++i) {
    if (!dos[i].empty()) expected.push_back(i);
  }
  std::sort(expected.begin(), expected.end(),
            [&](std::uint32_t a, std::uint32_t b) { return DosNameLess(dos[a], dos[b]); });
  Check(order == expected, "the entries come in the order of their DOS names");
}

// Lists GEN holding `hosts`, replaces it by a new GEN holding `again`, lists it again: what an
// alias named it still names, or nothing. A new file system: a run's books start empty.
void CheckReplacedDirectory(const std::vector<std::string>& hosts,
                            const std::vector<std::string>& again) {
  namespace fs = std::filesystem;
  static const ScratchDirectory base;
  DosFileSystem dos;
  dos.MapDrive('D', base.Path());
  const fs::path gen = fs::path(base.Path()) / "GEN";
  const fs::path made = fs::path(base.Path()) / "GEN.NEW";
  fs::remove_all(gen);
  Fill(gen, hosts);
  std::vector<std::string> firstHosts;
  std::vector<std::string> firstDos;
  List(dos, firstHosts, firstDos);
  Check(firstHosts.size() == hosts.size(), "every file made is listed");
  const auto owner = Owners(firstHosts, firstDos);

  Fill(made, again);
  fs::remove_all(gen);
  fs::rename(made, gen);
  std::vector<std::string> secondHosts;
  std::vector<std::string> secondDos;
  List(dos, secondHosts, secondDos);
  Check(secondHosts.size() == again.size(), "every file of the new directory is listed");
  std::map<std::string, std::string> secondOf;
  for (std::size_t i = 0; i < secondHosts.size(); ++i) {
    const auto it = owner.find(DosUpper(secondDos[i]));
    Check(it == owner.end() || it->second == secondHosts[i],
          "an alias of a replaced directory names the file it named before");
    secondOf[secondHosts[i]] = secondDos[i];
  }
  for (std::size_t i = 0; i < firstHosts.size(); ++i) {
    const auto it = secondOf.find(firstHosts[i]);
    if (it != secondOf.end() && firstDos[i] != firstHosts[i]) {
      Check(it->second == firstDos[i], "a file keeps its alias in the replaced directory");
    }
    if (it == secondOf.end() && owner.contains(DosUpper(firstDos[i]))) {
      std::uint16_t error = 0;
      Check(!dos.HostPath("D:\\GEN\\" + firstDos[i], error),
            "the alias of a file the new directory lacks names nothing");
    }
  }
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
  AliasBook orderBook;
  CheckOrder(hosts, orderBook, dos);
  AliasBook classBook;
  Check(NamedByClass(hosts, classBook) == dos, "a class named alone gets the directory's names");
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
  const std::vector<std::string> again = NamesAgain(hosts);
  std::vector<std::size_t> kept;  // indices in hosts and first
  for (std::size_t i = 0; i < hosts.size(); i += 2) kept.push_back(i);
  std::vector<std::size_t> keptAt;  // where each kept name stands in again
  for (std::size_t i = 0, k = 0; i < again.size() && k < kept.size(); ++i) {
    if (again[i] == hosts[kept[k]]) {
      keptAt.push_back(i);
      ++k;
    }
  }
  const std::vector<std::string> second = DosNamesOf(again, book);
  CheckOrder(again, orderBook, second);
  Check(NamedByClass(again, classBook) == second,
        "a class named alone gets the directory's names when listed again");
  const auto owner = Owners(hosts, first);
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

  // Through the file system, a directory replaced between two listings.
  const std::vector<std::string> made(hosts.begin(),
                                      hosts.begin() + std::min(hosts.size(), kFilesMade));
  CheckReplacedDirectory(made, NamesAgain(made));
  return 0;
}
