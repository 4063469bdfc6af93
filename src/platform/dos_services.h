#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "dosfs/dos_stamp.h"
#include "dosfs/dos_types.h"
#include "platform/heap.h"
#include "platform/registers.h"
#include "platform/sound.h"
#include "strings/bounded_text.h"

// The DOS and run-time services the system's own code calls.

extern std::uint16_t DosErrorCode;

class DosSearch;

struct FoundEntry {
  std::uint8_t Attributes = 0;
  std::uint32_t Stamp = 0;
  std::int32_t Size = 0;
  std::string Name;
  // Set by FindFirstEntry when the directory's own entries could not be read: the DOS error
  // why. Its "." and ".." are found all the same, and DosErrorCode says only what was found.
  std::uint16_t ReadError = 0;
  // The search in progress, as DOS keeps it in the reserved bytes of the record.
  std::shared_ptr<const DosSearch> results;
  std::size_t next = 0;
};

void FindFirstEntry(std::string_view pathWithMask, std::uint8_t attr, FoundEntry& found);
void FindNextEntry(FoundEntry& found);

Str80 CurrentDirectory(std::uint8_t drive);  // 0 the current drive, 1 A, 2 B, ...
// A directory's DOS path within the 64 characters a DOS path holds: its own when it fits, else
// its path on a drive of its own, as SUBST gives one (the same drive for the same root all run).
// DosErrorCode: 0; 3 when it names nothing; 15 when no drive letter is left.
Str80 FittedDirectory(std::string_view dosPath);

Str255 EnvironmentValue(std::string_view name);
int ParameterCount();
Str255 ParameterText(int index);  // from 1

// Whether the host asked for the pick (--choose-file), and the handing over of a picked DOS path
// as its host path: false when it could not be written. With files marked (choice_marks.h) the
// marked files are handed over instead, in the order marked. The same for the directory listed
// last at Escape (--choose-dir).
bool ChoiceRequested();
bool HandOverChoice(std::string_view dosPath);
bool DirChoiceRequested();
bool HandOverDirChoice(std::string_view dosPath);

// A DOS error code in a few words, for a message: 5 is "permission denied".
std::string DosErrorText(std::uint16_t code);

void SwapInterruptVectors();
// A program that cannot run writes one line that says why where it would have drawn.
void RunChild(std::string_view program, std::string_view tail);
// That line of the last RunChild; empty when its program ran.
std::string RunFailureText();
// The exit code of the program RunChild ran last (128 and the signal that ended it); 0 when it
// did not start.
std::uint8_t ChildExitCode();
// Deletes a file; a directory, or a path that names none, only sets DosErrorCode.
void EraseFile(std::string_view dosPath);

bool KeyWaiting();
std::uint8_t ReadRawKey();

void ClearScreen();
void WriteConsoleLine(std::string_view text);
// Standard error, DOS handle 2: why a run failed, for whoever called the program.
void WriteErrorLine(std::string_view text);
[[noreturn]] void EndProgram(int code);

void CallInterrupt(std::uint8_t number, RegisterSet& regs);
// Offset word of an interrupt vector, as the table at 0000:0000 holds it.
std::uint16_t InterruptVectorOffset(std::uint8_t number);

// Run-time start-up: the heap arena and the services' own state, after InstallMachine.
void InitRunTime();
