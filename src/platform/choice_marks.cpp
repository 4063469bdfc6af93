#include "platform/choice_marks.h"

#include <algorithm>
#include <optional>
#include <unordered_set>

#include "dosfs/dos_file_system.h"
#include "dosfs/dos_names.h"
#include "platform/machine.h"

namespace {

struct Mark {
  std::string key;
  std::string dosPath;
};

std::vector<Mark> marks;
std::unordered_set<std::string> keys;

// The directory resolved last: a page draws many entries of one directory, and each would
// otherwise walk its path through the file system again.
std::string resolvedDir;
std::string resolvedHostDir;

// The host directory's path, a NUL (which no host name holds) and the DOS name upper-cased: DOS
// names are unique in a directory whatever their case.
std::optional<std::string> KeyOf(std::string_view dosPath) {
  const std::size_t split = DosFileSystem::LastComponentStart(dosPath);
  const std::string dir(dosPath.substr(0, split));
  if (dir != resolvedDir || resolvedHostDir.empty()) {
    std::uint16_t error = 0;
    const auto host = TheMachine().FileSystem().HostPath(dir, error);
    if (!host) return std::nullopt;
    resolvedDir = dir;
    resolvedHostDir = *host;
  }
  return resolvedHostDir + '\0' + DosUpper(dosPath.substr(split));
}

}  // namespace

bool ToggleChoiceMark(std::string_view dosPath) {
  const auto key = KeyOf(dosPath);
  if (!key) return false;
  if (keys.erase(*key) > 0) {
    std::erase_if(marks, [&](const Mark& mark) { return mark.key == *key; });
  } else {
    keys.insert(*key);
    marks.push_back({*key, std::string(dosPath)});
  }
  return true;
}

bool ChoiceMarked(std::string_view dosPath) {
  if (marks.empty()) return false;
  const auto key = KeyOf(dosPath);
  return key && keys.contains(*key);
}

std::size_t ChoiceMarkCount() {
  return marks.size();
}

std::vector<std::string> ChoiceMarks() {
  std::vector<std::string> paths;
  paths.reserve(marks.size());
  for (const Mark& mark : marks) paths.push_back(mark.dosPath);
  return paths;
}

void ClearChoiceMarks() {
  marks.clear();
  keys.clear();
  resolvedDir.clear();
  resolvedHostDir.clear();
}
