#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// The program's own environment variables. Each is read one way here; a bad value is refused
// before the screen is drawn, so that a typing error is never taken for a setting.

using EnvironmentLookup = std::function<std::optional<std::string>(const std::string& name)>;

// QUORVANTEL_HEAP: bytes from 0 to kMaxHeapBytes; unset or empty, the default. Nothing when
// the value is no such number.
std::optional<std::uint32_t> HeapSettingOf(const std::optional<std::string>& value);

// QUORVANTEL_MOUSE: "0" leaves the mouse off, "1" (or unset, or empty) lets it be used. Nothing
// for any other value.
std::optional<bool> MouseSettingOf(const std::optional<std::string>& value);

// The line that refuses the first bad value among the variables above and QUORVANTEL_DRIVES,
// naming the variable; empty when every value is good.
std::string SettingsRefusal(const EnvironmentLookup& environment);
