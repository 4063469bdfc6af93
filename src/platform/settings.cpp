/*
 * Turns setting text into values, with an empty optional meaning a bad value; SettingsRefusal runs
 * the same parsers over the environment and stops at the first bad one.
 */
#include "platform/settings.h"

#include <charconv>

#include "dosfs/dos_file_system.h"
#include "platform/heap.h"

std::optional<std::uint32_t> HeapSettingOf(const std::optional<std::string>& value) {
  if (!value || value->empty()) return kDefaultHeapBytes;
  std::uint64_t bytes = 0;
  const char* end = value->data() + value->size();
  const auto [stop, error] = std::from_chars(value->data(), end, bytes);
  // The whole text must be digits: "640k" stops at the k, "-1" and " 5" fail at once, and a number
  // too big for 64 bits sets the error.
  if (error != std::errc() || stop != end || bytes > kMaxHeapBytes) return std::nullopt;
  return static_cast<std::uint32_t>(bytes);
}

std::optional<bool> MouseSettingOf(const std::optional<std::string>& value) {
  if (!value || value->empty() || *value == "1") return true;
  if (*value == "0") return false;
  return std::nullopt;
}

std::string SettingsRefusal(const EnvironmentLookup& environment) {
  const auto heap = environment("QUORVANTEL_HEAP");
  if (!HeapSettingOf(heap)) {
    // Dereferencing is sound here, since an unset variable yields the default and never reaches
    // this branch.
    return "QUORVANTEL_HEAP=" + *heap + " is no number of bytes from 0 to " +
           std::to_string(kMaxHeapBytes) + " (" + std::to_string(kDefaultHeapBytes) +
           " when unset)";
  }
  const auto mouse = environment("QUORVANTEL_MOUSE");
  if (!MouseSettingOf(mouse)) {
    return "QUORVANTEL_MOUSE=" + *mouse + " is neither 0 (no mouse) nor 1 (the mouse, as unset)";
  }
  const std::string drives =
      DosFileSystem::DrivesSettingProblem(environment("QUORVANTEL_DRIVES").value_or(""));
  if (!drives.empty()) return "QUORVANTEL_DRIVES: " + drives;
  return {};
}
