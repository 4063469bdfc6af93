#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/heap.h"
#include "strings/bounded_text.h"

// The DOS and run-time services the system's own code calls.

// DOS error codes the services set.
enum : std::uint16_t {
  kDosOk = 0,
  kDosFileNotFound = 2,
  kDosPathNotFound = 3,
  kDosAccessDenied = 5,
  kDosBadFormat = 11,
  kDosInvalidData = 13,
  kDosInvalidDrive = 15,
  kDosNoMoreFiles = 18,
};

extern std::uint16_t DosErrorCode;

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

struct FoundEntry {
  std::uint8_t Attributes = 0;
  std::uint32_t Stamp = 0;
  std::int32_t Size = 0;
  std::string Name;
  // The search in progress, as DOS keeps it in the reserved bytes of the record.
  std::shared_ptr<const std::vector<DosSearchResult>> results;
  std::size_t next = 0;
};

void FindFirstEntry(std::string_view pathWithMask, std::uint8_t attr, FoundEntry& found);
void FindNextEntry(FoundEntry& found);

struct UnpackedStamp {
  std::uint16_t Year, Month, Day, Hour, Minute, Second;
};
UnpackedStamp UnpackStamp(std::uint32_t stamp);

Str80 CurrentDirectory(std::uint8_t drive);  // 0 the current drive, 1 A, 2 B, ...

Str255 EnvironmentValue(std::string_view name);
int ParameterCount();
Str255 ParameterText(int index);  // from 1

void SwapInterruptVectors();
// What RunChild keeps of its program path (trailing blanks dropped) and of its command tail. A
// longer one fails, unless the cut falls between words: a name cut short names another file.
inline constexpr std::size_t kMaxChildProgram = 79;
inline constexpr std::size_t kMaxChildTail = 126;
void RunChild(std::string_view program, std::string_view tail);

void ToneOn(std::uint16_t hz);
void ToneOff();
void DelayMs(std::uint16_t ms);

bool KeyWaiting();
std::uint8_t ReadRawKey();

void ClearScreen();
void WriteConsoleLine(std::string_view text);
[[noreturn]] void EndProgram(int code);

struct RegisterSet {
  std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, ds = 0, es = 0, flags = 0;
};
void CallInterrupt(std::uint8_t number, RegisterSet& regs);
// Offset word of an interrupt vector, as the table at 0000:0000 holds it.
std::uint16_t InterruptVectorOffset(std::uint8_t number);

// Run-time start-up: the heap arena and the services' own state, after InstallMachine.
void InitRunTime();
