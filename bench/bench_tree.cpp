#include "bench_tree.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace bench {

namespace {

int DirectoryCount(int entries) {
  return entries / 20;
}

std::string Numbered(const char* format, int number) {
  char text[64];
  std::snprintf(text, sizeof text, format, number);
  return text;
}

}  // namespace

bool GeneratedIsDirectory(int index, int entries) {
  return index < DirectoryCount(entries);
}

std::string GeneratedName(int index, int entries) {
  if (GeneratedIsDirectory(index, entries)) return Numbered("dr%05d", index + 1);
  const int file = index - DirectoryCount(entries) + 1;
  return file % 10 == 0 ? Numbered("long file name %05d.markdown", file)
                        : Numbered("fl%05d.txt", file);
}

std::string PopulateTree(const ScratchDirectory& scratch, const std::string& name, int entries,
                         bool longNames) {
  const std::string dir = scratch.Path() + "/" + name;
  std::filesystem::create_directories(dir);
  for (int i = 0; i < entries; ++i) {
    std::string entry = GeneratedName(i, entries);
    if (!longNames && entry.starts_with("long")) entry = Numbered("ln%05d.txt", i);
    const std::string path = dir + "/" + entry;
    if (GeneratedIsDirectory(i, entries)) {
      if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
        throw std::runtime_error("cannot create " + path);
      }
      continue;
    }
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ftruncate(fd, (i * 37) % 5000) != 0) {
      if (fd >= 0) close(fd);
      throw std::runtime_error("cannot create " + path);
    }
    close(fd);
  }
  return dir;
}

}  // namespace bench
