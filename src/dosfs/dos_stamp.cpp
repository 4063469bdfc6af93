/*
 * Converts between host times or calendar fields and the 32-bit packed DOS stamp. A host time is
 * broken into local fields, held to the years a stamp can express and passed to the field version
 * of PackStamp, which shifts the fields together; UnpackStamp takes the same bits apart. Seconds
 * are halved on packing, so 59 comes back as 58.
 */
#include "dosfs/dos_stamp.h"

#include <algorithm>

namespace {
constexpr int kFirstYear = kEarliestStamp.Year;
constexpr int kLastYear = kLatestStamp.Year;
}  // namespace

// The fields are not checked, and one out of range spills into its neighbour's bits. 15 March 2024
// gives a date word of 44 << 9 | 3 << 5 | 15 = 22639.
std::uint32_t PackStamp(const UnpackedStamp& stamp) {
  const std::uint32_t date = static_cast<std::uint32_t>(stamp.Year - kFirstYear) << 9 |
                             static_cast<std::uint32_t>(stamp.Month) << 5 | stamp.Day;
  const std::uint32_t time = static_cast<std::uint32_t>(stamp.Hour) << 11 |
                             static_cast<std::uint32_t>(stamp.Minute) << 5 |
                             static_cast<std::uint32_t>(stamp.Second / 2);
  return date << 16 | time;
}

std::uint32_t PackStamp(std::time_t hostTime) {
  std::tm local{};
  if (localtime_r(&hostTime, &local) == nullptr) {
    // Only a time too far from now for the host's calendar fails here.
    return hostTime < 0 ? PackStamp(kEarliestStamp) : PackStamp(kLatestStamp);
  }
  const int year = local.tm_year + 1900;
  // The year is limited before packing, as one before 1980 would wrap in the unsigned shift.
  if (year < kFirstYear) return PackStamp(kEarliestStamp);
  if (year > kLastYear) return PackStamp(kLatestStamp);
  // A leap second is no DOS time.
  const int second = std::min(local.tm_sec, 59);
  return PackStamp(UnpackedStamp{
      static_cast<std::uint16_t>(year), static_cast<std::uint16_t>(local.tm_mon + 1),
      static_cast<std::uint16_t>(local.tm_mday), static_cast<std::uint16_t>(local.tm_hour),
      static_cast<std::uint16_t>(local.tm_min), static_cast<std::uint16_t>(second)});
}

// Takes any bits: stamp 0 gives month 0 and day 0 of 1980.
UnpackedStamp UnpackStamp(std::uint32_t stamp) {
  const std::uint32_t date = stamp >> 16;
  const std::uint32_t time = stamp & 0xFFFF;
  return UnpackedStamp{static_cast<std::uint16_t>(kFirstYear + (date >> 9)),
                       static_cast<std::uint16_t>(date >> 5 & 0x0F),
                       static_cast<std::uint16_t>(date & 0x1F),
                       static_cast<std::uint16_t>(time >> 11),
                       static_cast<std::uint16_t>(time >> 5 & 0x3F),
                       static_cast<std::uint16_t>((time & 0x1F) * 2)};
}
