/*
 * Checks the packing of host times and calendar fields into 32-bit DOS stamps, and the unpacking
 * back. The fixture sets the process time zone to UTC before each test and restores it afterwards,
 * because PackStamp converts a host time through the local zone.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "dosfs/dos_stamp.h"

namespace {

// Stamps are local time; the tests fix the zone.
class DosStamp : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* zone = std::getenv("TZ");
    // Copied because a later setenv may invalidate the pointer from getenv. An empty optional
    // means TZ was not set, which TearDown restores with unsetenv.
    savedZone_ = zone ? std::optional<std::string>(zone) : std::nullopt;
    setenv("TZ", "UTC", 1);
    tzset();
  }
  void TearDown() override {
    if (savedZone_) {
      setenv("TZ", savedZone_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::optional<std::string> savedZone_;
};

// timegm reads the fields as UTC whatever TZ says, so expected host times do not shift with the
// zone under test.
std::time_t UtcTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  return timegm(&tm);
}

std::string Text(const UnpackedStamp& s) {
  return std::to_string(s.Year) + "-" + std::to_string(s.Month) + "-" + std::to_string(s.Day) +
         " " + std::to_string(s.Hour) + ":" + std::to_string(s.Minute) + ":" +
         std::to_string(s.Second);
}

TEST_F(DosStamp, HostTimesPackInLocalTimeWithinTheDosRange) {
  struct Case {
    std::time_t host;
    std::string unpacked;
  };
  // Times outside 1980 to 2107 are clamped to the nearest end, negative ones included.
  const std::vector<Case> cases = {
      {UtcTime(2001, 2, 3, 4, 5, 6), "2001-2-3 4:5:6"},
      {UtcTime(2001, 2, 3, 4, 5, 7), "2001-2-3 4:5:6"},  // two-second steps
      {UtcTime(1980, 1, 1, 0, 0, 0), "1980-1-1 0:0:0"},
      {UtcTime(1979, 12, 31, 23, 59, 59), "1980-1-1 0:0:0"},
      {0, "1980-1-1 0:0:0"},
      {-86400 * 365, "1980-1-1 0:0:0"},
      {UtcTime(2107, 12, 31, 23, 59, 58), "2107-12-31 23:59:58"},
      {UtcTime(2108, 1, 1, 0, 0, 0), "2107-12-31 23:58:0"},
      {UtcTime(2500, 6, 1, 12, 0, 0), "2107-12-31 23:58:0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unpacked);
    EXPECT_EQ(Text(UnpackStamp(PackStamp(c.host))), c.unpacked);
  }
}

TEST_F(DosStamp, LocalTimeIsTheZonesTime) {
  // POSIX counts zone offsets westward, so -3 means three hours ahead: 22:30 UTC becomes 1:30 on
  // the next day.
  setenv("TZ", "XST-3", 1);  // three hours east of UTC
  tzset();
  EXPECT_EQ(Text(UnpackStamp(PackStamp(UtcTime(2020, 5, 6, 22, 30, 0)))), "2020-5-7 1:30:0");
}

TEST_F(DosStamp, PackedLayoutIsDateHighTimeLow) {
  const std::uint32_t stamp = PackStamp(UnpackedStamp{1992, 3, 14, 15, 9, 26});
  EXPECT_EQ(stamp >> 16, (12u << 9) | (3u << 5) | 14u);
  // Seconds are stored halved in five bits, so 26 becomes 13; the year above counts from 1980, so
  // 1992 becomes 12.
  EXPECT_EQ(stamp & 0xFFFF, (15u << 11) | (9u << 5) | 13u);
  EXPECT_EQ(Text(UnpackStamp(stamp)), "1992-3-14 15:9:26");
}

}  // namespace
