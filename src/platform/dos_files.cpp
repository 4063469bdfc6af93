// The directory search, the current directory and child programs, over the machine's drives.
#include <memory>
#include <utility>

#include "dosfs/dos_file_system.h"
#include "platform/dos_services.h"
#include "platform/machine.h"

namespace {

constexpr std::size_t kMaxSearchPath = 79;

void TakeNext(FoundEntry& found) {
  if (!found.results || found.next >= found.results->size()) {
    DosErrorCode = kDosNoMoreFiles;
    return;
  }
  const DosSearchResult& result = (*found.results)[found.next++];
  found.Attributes = result.attributes;
  found.Stamp = result.stamp;
  found.Size = result.size;
  found.Name = result.name;
  DosErrorCode = kDosOk;
}

}  // namespace

void FindFirstEntry(std::string_view pathWithMask, std::uint8_t attr, FoundEntry& found) {
  std::uint16_t error = kDosOk;
  auto results =
      TheMachine().FileSystem().Search(pathWithMask.substr(0, kMaxSearchPath), attr, error);
  found.results.reset();
  found.next = 0;
  if (error != kDosOk) {
    DosErrorCode = error;
    return;
  }
  found.results = std::make_shared<const std::vector<DosSearchResult>>(std::move(results));
  TakeNext(found);
}

void FindNextEntry(FoundEntry& found) {
  TakeNext(found);
}

Str80 CurrentDirectory(std::uint8_t drive) {
  return Str80(TheMachine().FileSystem().CurrentDirectory(drive));
}

void RunChild(std::string_view program, std::string_view tail) {
  Machine& machine = TheMachine();
  std::uint16_t error = kDosOk;
  const auto command = machine.FileSystem().PrepareChild(program, tail, error);
  DosErrorCode = command ? machine.Execute(command->hostPath, command->arguments) : error;
}
