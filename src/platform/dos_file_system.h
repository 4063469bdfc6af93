#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_services.h"

// The DOS drives over host directories. Every DOS path to host path mapping goes through
// HostPath; DOS names of host entries are kept beside the host names.
class DosFileSystem {
 public:
  DosFileSystem() = default;

  // C: at "/", the drives of a QUORVANTEL_DRIVES value, Z: at zRoot; the current drive and
  // directory from the host's working directory.
  static DosFileSystem FromHost(const std::string& workingDirectory,
                                const std::string& drivesSetting, const std::string& zRoot);

  void MapDrive(char letter, const std::string& hostRoot);
  // Makes a DOS directory ("C:\WORK") the current drive and directory; false if it is none.
  bool SetCurrentDirectory(std::string_view dosPath);
  // "C:\WORK", or "C:\" at a root; drive 0 is the current drive, 1 is A.
  std::string CurrentDirectory(int drive) const;
  char CurrentDrive() const;

  // A DOS path, absolute or relative to the current directory, to its host path. On failure
  // error holds the DOS error code.
  std::optional<std::string> HostPath(std::string_view dosPath, std::uint16_t& error) const;

  // One directory search: the last component of the path is the mask. Results in DOS order.
  std::vector<DosSearchResult> Search(std::string_view pathWithMask, std::uint8_t attr,
                                      std::uint16_t& error) const;

 private:
  std::array<std::optional<std::string>, 26> roots_;
  std::array<std::string, 26> currentDirs_;  // without drive and leading backslash
  int currentDrive_ = 2;                     // C:
};
