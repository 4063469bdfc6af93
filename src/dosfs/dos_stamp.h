#pragma once

#include <cstdint>
#include <ctime>

// Packed DOS stamps: the date in the high word ((year - 1980) << 9 | month << 5 | day), the time
// in the low word (hour << 11 | minute << 5 | second / 2).

struct UnpackedStamp {
  std::uint16_t Year, Month, Day, Hour, Minute, Second;
};
UnpackedStamp UnpackStamp(std::uint32_t stamp);

// A host time in local time; before 1980 it is 1 January 1980 00:00, after 2107 it is
// 31 December 2107 23:58.
std::uint32_t PackStamp(std::time_t hostTime);

// Year 1980 to 2107, the other fields in their ranges.
std::uint32_t PackStamp(const UnpackedStamp& stamp);

// The first and the last time a DOS stamp holds.
constexpr UnpackedStamp kEarliestStamp{1980, 1, 1, 0, 0, 0};
constexpr UnpackedStamp kLatestStamp{2107, 12, 31, 23, 58, 0};
