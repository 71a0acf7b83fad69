// The shared date and time unit: seconds since 1970-01-01 00:00:00 of the
// local clock to a broken-down date and back, the day of the week, the
// English month and day names, and the system clock (see clock.cpp).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace datetime {

struct DateTimeRec {
  std::uint16_t year = 0;
  std::uint16_t month = 0;  // 1-12
  std::uint16_t day = 0;    // 1-31
  std::uint16_t hour = 0;   // 0-23
  std::uint16_t minute = 0;
  std::uint16_t second = 0;
  std::uint16_t hundredths = 0;   // only CurrentDateTime fills it
  std::uint16_t day_of_week = 0;  // 0 = Sunday
  bool operator==(const DateTimeRec&) const = default;
};

// Lengths of January to December; index 0 is January. Each conversion sets
// the February entry for the year it works on and leaves it so.
extern std::array<std::uint8_t, 12> MonthDays;
// Indexed by month 1-12 (index 0 unused).
extern const std::array<std::string_view, 13> MonthNames;
// Indexed by day of week 0-6, 0 = Sunday.
extern const std::array<std::string_view, 7> DayNames;

// Gregorian day of the week, 0 = Sunday.
std::uint8_t DayOfWeek(std::int32_t day, std::int32_t month, std::int32_t year);
// Fills every field of dt; counts of 0 or less give 1970-01-01 00:00:00.
void SecondsToDateTime(std::int32_t seconds, DateTimeRec& dt);
// Years before 1970 give 0; the rest is plain 32-bit arithmetic.
std::int32_t DateTimeToSeconds(DateTimeRec dt);
// Parses "YYYY-MM-DD HH:MM:SS[.hh]", the form of the SYSOPKIT_CLOCK setting;
// the day of the week is computed. Nothing when the text is not such a time.
std::optional<DateTimeRec> ParseClock(std::string_view text);
// The local date and time, or the fixed time of SYSOPKIT_CLOCK when that
// holds one (the setting is read once, on first use).
DateTimeRec Now();
// dt = Now().
void CurrentDateTime(DateTimeRec& dt);

}  // namespace datetime
