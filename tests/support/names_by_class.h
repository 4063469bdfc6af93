#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "dosfs/dos_names.h"

// A directory named one class of names at a time (see NameClassOfHost), each class alone and
// all with one book: what looking up one entry at a time gives, to hold against naming it whole.
inline std::vector<std::string> NamedByClass(const std::vector<std::string>& hosts,
                                             AliasBook& book) {
  std::map<char, std::vector<std::size_t>> classes;
  for (std::size_t i = 0; i < hosts.size(); ++i) classes[NameClassOfHost(hosts[i])].push_back(i);
  std::vector<std::string> dos(hosts.size());
  for (const auto& [nameClass, members] : classes) {
    std::vector<std::string> names;
    for (const std::size_t i : members) names.push_back(hosts[i]);
    const auto named = DosNamesOf(names, book);
    for (std::size_t k = 0; k < members.size(); ++k) dos[members[k]] = named[k];
  }
  return dos;
}
