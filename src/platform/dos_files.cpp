// The directory search, the current directory and child programs, over the machine's drives.
#include <memory>
#include <string>
#include <utility>

#include "dosfs/dos_file_system.h"
#include "platform/dos_emulator.h"
#include "platform/dos_services.h"
#include "platform/machine.h"
#include "platform/run_failure.h"

namespace {

std::string lastRunFailure;

void TakeNext(FoundEntry& found) {
  if (!found.results || found.next >= found.results->size()) {
    DosErrorCode = kDosNoMoreFiles;
    return;
  }
  DosSearchResult result = (*found.results)[found.next++];
  found.Attributes = result.attributes;
  found.Stamp = result.stamp;
  found.Size = result.size;
  found.Name = std::move(result.name);
  DosErrorCode = kDosOk;
}

}  // namespace

void FindFirstEntry(std::string_view pathWithMask, std::uint8_t attr, FoundEntry& found) {
  Machine& machine = TheMachine();
  // What the caller drew before the search (the picker's "Reading files") is seen while the
  // directory is read, however long that takes.
  machine.PresentBeforeSearch();
  found.results.reset();
  found.next = 0;
  found.ReadError = kDosOk;
  // The first 79 characters are searched, which cuts the mask. A directory that does not fit in
  // them would be cut to another one, or to an entry of its parent: it is not found instead.
  if (DosFileSystem::LastComponentStart(pathWithMask) > kMaxSearchPath) {
    DosErrorCode = kDosPathNotFound;
    return;
  }
  std::uint16_t error = kDosOk;
  auto search = machine.FileSystem().Search(pathWithMask.substr(0, kMaxSearchPath), attr, error);
  found.ReadError = search.ReadError();
  if (error != kDosOk) {
    DosErrorCode = error;
    return;
  }
  found.results = std::make_shared<const DosSearch>(std::move(search));
  TakeNext(found);
}

void FindNextEntry(FoundEntry& found) {
  TakeNext(found);
}

Str80 CurrentDirectory(std::uint8_t drive) {
  return Str80(TheMachine().FileSystem().CurrentDirectory(drive));
}

Str80 FittedDirectory(std::string_view dosPath) {
  std::uint16_t error = kDosOk;
  const auto fitted = TheMachine().FileSystem().FittedDirectory(dosPath, error);
  DosErrorCode = error;
  return fitted ? Str80(*fitted) : Str80();
}

std::uint8_t ChildExitCode() {
  return TheMachine().ChildExitCode();
}

void EraseFile(std::string_view dosPath) {
  DosErrorCode = TheMachine().FileSystem().Erase(dosPath);
}

// A program that cannot run says why, in one line where it would have drawn: the shell looks
// at no result and shows its key prompt below.
void RunChild(std::string_view program, std::string_view tail) {
  Machine& machine = TheMachine();
  const DosFileSystem& fileSystem = machine.FileSystem();
  std::uint16_t error = kDosOk;
  std::string why;
  const auto command = fileSystem.PrepareChild(program, tail, error);
  const Str255 comspec = EnvironmentValue("COMSPEC");
  if (!command) {
    why = WhyNotFound(fileSystem, program, tail, error, comspec);
  } else if (auto gone = WhyFileGone(fileSystem, program, tail, comspec, error)) {
    why = std::move(*gone);
  } else if (command->dos) {
    error = RunInEmulator(machine, fileSystem, *command, why);
  } else {
    error = machine.Execute(command->hostPath, command->arguments, "");
    if (error != kDosOk) why = WhyNotStarted(error);
  }
  DosErrorCode = error;
  lastRunFailure = error != kDosOk ? RunFailureLine(program, tail, why) : std::string();
  if (error != kDosOk) WriteConsoleLine(lastRunFailure);
}

std::string RunFailureText() {
  return lastRunFailure;
}

std::string DosErrorText(std::uint16_t code) {
  switch (code) {
    case kDosFileNotFound:
      return "file not found";
    case kDosPathNotFound:
      return "path not found";
    case kDosAccessDenied:
      return "permission denied";
    case kDosInvalidDrive:
      return "no such drive";
    case kDosNoMoreFiles:
      return "no entry matches";
    case kDosReadFault:
      return "read error";
    case kDosPathTooDeep:
      return "too deep for Linux";
    default:
      return "DOS error " + std::to_string(code);
  }
}
