// Closed-form date arithmetic behind the conversions: a time stamp to a
// calendar date and back without loops and without the shared month-length
// table, so it can run on any thread. The calendar is the one the host's time
// stamps use, where every year divisible by 4 is a leap year; from 1970 to
// 2038 it matches the Gregorian calendar.
#pragma once

#include <array>
#include <cstdint>

#include "datetime/datetime.h"

namespace datetime::civil {

inline constexpr std::uint32_t kSecondsPerDay = 86400;
inline constexpr std::uint32_t kDaysPerCycle = 4 * 365 + 1;
// 1968-03-01 starts a four-year cycle whose leap day is its very last day.
inline constexpr std::uint32_t kCycleStartToEpoch = 671;  // 1968-03-01 to 1970-01-01

inline bool IsLeapYear(std::uint32_t year) { return year % 4 == 0; }

// The broken-down form of a count; 0 or less gives 1970-01-01 00:00:00, a Thursday.
inline DateTimeRec DateFromSeconds(std::int32_t seconds) {
  DateTimeRec dt;
  if (seconds <= 0) {
    dt.year = 1970;
    dt.month = 1;
    dt.day = 1;
    dt.day_of_week = 4;
    return dt;
  }
  const auto s = static_cast<std::uint32_t>(seconds);
  const std::uint32_t days = s / kSecondsPerDay;
  const std::uint32_t in_day = s % kSecondsPerDay;
  dt.hour = static_cast<std::uint16_t>(in_day / 3600);
  dt.minute = static_cast<std::uint16_t>(in_day / 60 % 60);
  dt.second = static_cast<std::uint16_t>(in_day % 60);

  // Count from 1968-03-01: years start in March, so the leap day ends a cycle.
  const std::uint32_t n = days + kCycleStartToEpoch;
  const std::uint32_t cycle = n / kDaysPerCycle;
  const std::uint32_t day_of_cycle = n % kDaysPerCycle;
  // The cycle's last day (its leap day) still belongs to the cycle's fourth year.
  const std::uint32_t year_of_cycle = (day_of_cycle - day_of_cycle / (kDaysPerCycle - 1)) / 365;
  const std::uint32_t day_of_year = day_of_cycle - 365 * year_of_cycle;  // 0 = March 1
  const std::uint32_t month_from_march = (5 * day_of_year + 2) / 153;
  dt.day = static_cast<std::uint16_t>(day_of_year - (153 * month_from_march + 2) / 5 + 1);
  const std::uint32_t month = month_from_march < 10 ? month_from_march + 3 : month_from_march - 9;
  dt.month = static_cast<std::uint16_t>(month);
  dt.year = static_cast<std::uint16_t>(1968 + 4 * cycle + year_of_cycle + (month <= 2 ? 1 : 0));
  dt.day_of_week = static_cast<std::uint16_t>((days + 4) % 7);  // 1970-01-01 was a Thursday
  return dt;
}

// Days before the first of each month in a common year, by month 0-13.
// Month 0 adds nothing and any month after December counts the whole year,
// as the month-by-month sum does when the table has no entry for it.
inline constexpr std::array<std::uint16_t, 14> kDaysBeforeMonth = {
    0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};

// The count of a broken-down date; years before 1970 give 0. Hundredths and
// day of week are not read. Past 2038-01-19 03:14:07 the count wraps in 32 bits.
inline std::int32_t SecondsFromDate(const DateTimeRec& dt) {
  if (dt.year < 1970) return 0;
  const std::uint32_t year = dt.year;
  const std::uint32_t month = dt.month < 13 ? dt.month : 13;
  std::uint32_t days = (year - 1970) * 365 + ((year - 1) / 4 - 1969 / 4) + kDaysBeforeMonth[month] +
                       (IsLeapYear(year) && month >= 3 ? 1 : 0);
  days += dt.day;
  days -= 1;  // day 0 is the day before the 1st; unsigned arithmetic wraps as 32-bit would
  const std::uint32_t r = ((days * 24u + dt.hour) * 60u + dt.minute) * 60u + dt.second;
  return static_cast<std::int32_t>(r);
}

// The February length the conversions leave in the shared table for `year`.
inline std::uint8_t FebruaryFor(std::uint32_t year) {
  return year >= 1970 && IsLeapYear(year) ? 29 : 28;
}

}  // namespace datetime::civil
