// The date and time unit: the shared tables, the weekday, the two
// conversions (closed forms from civil.h).
#include "datetime/datetime.h"

#include "datetime/civil.h"

namespace datetime {

std::array<std::uint8_t, 12> MonthDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

const std::array<std::string_view, 13> MonthNames = {
    "",     "January", "February",  "March",   "April",    "May",     "June",
    "July", "August",  "September", "October", "November", "December"};

const std::array<std::string_view, 7> DayNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                  "Thursday", "Friday", "Saturday"};

// Zeller's congruence with March as month 1 (January and February count as
// months 11 and 12 of the year before); divisions truncate toward zero.
std::uint8_t DayOfWeek(std::int32_t day, std::int32_t month, std::int32_t year) {
  if (month < 3) {
    month += 10;
    year -= 1;
  } else {
    month -= 2;
  }
  const std::int32_t c = year / 100;
  const std::int32_t y = year % 100;
  const std::int32_t x = (26 * month - 2) / 10 + day + y + y / 4 + c / 4 - 2 * c;
  std::int32_t w = x % 7;
  if (w < 0) w += 7;
  return static_cast<std::uint8_t>(w);
}

void SecondsToDateTime(std::int32_t seconds, DateTimeRec& dt) {
  dt = civil::DateFromSeconds(seconds);
  MonthDays[1] = civil::FebruaryFor(dt.year);
}

std::int32_t DateTimeToSeconds(DateTimeRec dt) {
  MonthDays[1] = civil::FebruaryFor(dt.year);
  return civil::SecondsFromDate(dt);
}

}  // namespace datetime
