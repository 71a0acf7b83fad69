// The system clock: the local date and time, or the fixed time a test or a
// batch job sets in SYSOPKIT_CLOCK.
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "datetime/datetime.h"

namespace datetime {

std::optional<DateTimeRec> ParseClock(std::string_view text) {
  if (text.empty()) return std::nullopt;
  // sscanf needs a terminating zero, which a string_view does not promise.
  const std::string copy(text);
  // Only hs has a starting value: without a fraction sscanf converts six fields and leaves it at
  // 0.
  int y, mo, d, h, mi, sec, hs = 0;
  int n = std::sscanf(copy.c_str(), "%d-%d-%d %d:%d:%d.%d", &y, &mo, &d, &h, &mi, &sec, &hs);
  if (n < 6) return std::nullopt;
  // Checked while still int, because %d accepts a sign and -1 narrowed to 16 bits would become
  // 65535.
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59 || sec < 0 ||
      sec > 59 || hs < 0 || hs > 99 || y < 1 || y > 9999)
    return std::nullopt;
  DateTimeRec dt;
  dt.year = static_cast<std::uint16_t>(y);
  dt.month = static_cast<std::uint16_t>(mo);
  dt.day = static_cast<std::uint16_t>(d);
  dt.hour = static_cast<std::uint16_t>(h);
  dt.minute = static_cast<std::uint16_t>(mi);
  dt.second = static_cast<std::uint16_t>(sec);
  dt.hundredths = static_cast<std::uint16_t>(hs);
  dt.day_of_week = DayOfWeek(d, mo, y);
  return dt;
}

DateTimeRec Now() {
  // The parse result is kept either way, so a setting that does not parse leaves every call on the
  // system clock.
  static const std::optional<DateTimeRec> fixed = [] {
    const char* v = std::getenv("SYSOPKIT_CLOCK");
    return ParseClock(v ? v : "");
  }();
  if (fixed) return *fixed;
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  tm t;
  localtime_r(&ts.tv_sec, &t);
  DateTimeRec dt;
  // tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
  dt.year = static_cast<std::uint16_t>(t.tm_year + 1900);
  dt.month = static_cast<std::uint16_t>(t.tm_mon + 1);
  dt.day = static_cast<std::uint16_t>(t.tm_mday);
  dt.hour = static_cast<std::uint16_t>(t.tm_hour);
  dt.minute = static_cast<std::uint16_t>(t.tm_min);
  dt.second = static_cast<std::uint16_t>(t.tm_sec);
  // Truncated, not rounded: 987654321 ns gives 98, and the result never exceeds 99.
  dt.hundredths = static_cast<std::uint16_t>(ts.tv_nsec / 10000000);
  dt.day_of_week = static_cast<std::uint16_t>(t.tm_wday);
  return dt;
}

// Date and time come from the one clock sample.
void CurrentDateTime(DateTimeRec& dt) { dt = Now(); }

}  // namespace datetime
