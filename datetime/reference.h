// A step-by-step transcription of the date conversions as this unit defines
// them (loops over years and months, a shared month-length table). It is the
// yardstick the fast closed forms in datetime.cpp are checked against, by the
// unit tests and by the exhaustive check over every time stamp. Each function
// takes the month-length table it works on, so several threads can run it.
#pragma once

#include <array>
#include <cstdint>

#include "datetime/datetime.h"

namespace datetime::reference {

using MonthTable = std::array<std::uint8_t, 12>;

inline MonthTable InitialMonthDays() { return {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}; }

// Zeller's congruence with March as month 1; divisions truncate toward zero.
inline std::uint8_t DayOfWeek(std::int32_t day, std::int32_t month, std::int32_t year) {
  if (month < 3) {
    month += 10;
    year -= 1;
  } else {
    month -= 2;
  }
  std::int32_t c = year / 100;
  std::int32_t y = year % 100;
  std::int32_t x = (26 * month - 2) / 10 + day + y + y / 4 + c / 4 - 2 * c;
  std::int32_t w = x % 7;
  if (w < 0) w += 7;
  return static_cast<std::uint8_t>(w);
}

inline void SecondsToDateTime(std::int32_t s, DateTimeRec& dt, MonthTable& month_days) {
  dt = DateTimeRec{};
  month_days[1] = 28;
  dt.year = 1970;
  dt.month = 1;
  dt.day = 1;
  if (s > 0) {
    dt.second = static_cast<std::uint16_t>(s % 60);
    s /= 60;
    dt.minute = static_cast<std::uint16_t>(s % 60);
    s /= 60;
    dt.hour = static_cast<std::uint16_t>(s % 24);
    s /= 24;
    while ((dt.year % 4 == 0 && s > 365) || (dt.year % 4 != 0 && s > 364)) {
      s -= dt.year % 4 == 0 ? 366 : 365;
      ++dt.year;
    }
    if (dt.year % 4 == 0) month_days[1] = 29;
    while (s >= month_days[static_cast<std::size_t>(dt.month - 1)]) {
      s -= month_days[static_cast<std::size_t>(dt.month - 1)];
      ++dt.month;
    }
    dt.day = static_cast<std::uint16_t>(s + 1);
  }
  dt.day_of_week = DayOfWeek(dt.day, dt.month, dt.year);
}

// Months after December find no entry in the table and add nothing; the
// final product wraps in 32 bits for dates past 2038-01-19 03:14:07.
inline std::int32_t DateTimeToSeconds(DateTimeRec dt, MonthTable& month_days) {
  month_days[1] = 28;
  if (dt.year < 1970) return 0;
  if (dt.year % 4 == 0) month_days[1] = 29;
  std::int32_t days = static_cast<std::int32_t>(dt.day) - 1;
  for (std::int32_t m = dt.month - 1; m >= 1; --m) {
    if (m <= 12) days += month_days[static_cast<std::size_t>(m - 1)];
  }
  for (std::int32_t y = dt.year - 1; y >= 1970; --y) days += y % 4 == 0 ? 366 : 365;
  std::uint32_t r = static_cast<std::uint32_t>(days);
  r = ((r * 24u + dt.hour) * 60u + dt.minute) * 60u + dt.second;
  return static_cast<std::int32_t>(r);
}

}  // namespace datetime::reference
