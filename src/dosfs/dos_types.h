#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// What the DOS file system answers in: DOS error codes, attribute bits and search results.

// DOS error codes.
enum : std::uint16_t {
  kDosOk = 0,
  kDosFileNotFound = 2,
  kDosPathNotFound = 3,
  kDosAccessDenied = 5,
  kDosBadFormat = 11,
  kDosInvalidData = 13,
  kDosInvalidDrive = 15,
  kDosNoMoreFiles = 18,
  kDosReadFault = 30,
  // A host path Linux does not take (ENAMETOOLONG, or ELOOP through too many links), numbered
  // as OS/2 and Windows number a name out of range: DOS itself knew no path it could not hold.
  kDosPathTooDeep = 206,
};

// DOS attribute bits.
enum : std::uint8_t {
  kAttrReadOnly = 0x01,
  kAttrHidden = 0x02,
  kAttrSystem = 0x04,
  kAttrVolume = 0x08,
  kAttrDirectory = 0x10,
  kAttrArchive = 0x20,
};

struct DosSearchResult {
  std::uint8_t attributes = 0;
  std::uint32_t stamp = 0;
  std::int32_t size = 0;
  std::string name;  // DOS name, at most 12 characters
};

// What DOS keeps of a current directory, C:\ included: a directory whose DOS path is longer
// gets a drive of its own.
inline constexpr std::size_t kMaxDirectoryPath = 64;

// What a directory search reads of its path and mask.
inline constexpr std::size_t kMaxSearchPath = 79;

// What a child program run keeps of its program path (trailing blanks dropped) and of its command
// tail. A longer one fails, unless the cut falls between words: a name cut short names another
// file.
inline constexpr std::size_t kMaxChildProgram = 79;
inline constexpr std::size_t kMaxChildTail = 126;
