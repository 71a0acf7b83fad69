// The date and time unit: the known dates, the round trip over every day the
// time stamps reach, the fast forms against the step-by-step reference, the
// shared February entry, and the clock.
#include "datetime/datetime.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>
#include <vector>

#include "datetime/reference.h"

namespace datetime {
namespace {

// Takes plain ints so the tables below can be written as literals, then narrows each to the
// record's 16-bit fields; 65535 still fits. `dow` comes last and defaults to 0, because the
// date-to-seconds tests have no use for it. `hundredths` has no parameter, so tests that care set
// it afterwards.
DateTimeRec Date(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int dow = 0) {
  DateTimeRec dt;
  dt.year = static_cast<std::uint16_t>(y);
  dt.month = static_cast<std::uint16_t>(mo);
  dt.day = static_cast<std::uint16_t>(d);
  dt.hour = static_cast<std::uint16_t>(h);
  dt.minute = static_cast<std::uint16_t>(mi);
  dt.second = static_cast<std::uint16_t>(s);
  dt.day_of_week = static_cast<std::uint16_t>(dow);
  return dt;
}

// Prints every field, unpadded, as in "2024-2-29 13:45:6.25 w4". The ParseClock test compares
// these strings instead of the records, so a field dropped here would no longer be checked there.
std::string Show(const DateTimeRec& dt) {
  return std::to_string(dt.year) + "-" + std::to_string(dt.month) + "-" + std::to_string(dt.day) +
         " " + std::to_string(dt.hour) + ":" + std::to_string(dt.minute) + ":" +
         std::to_string(dt.second) + "." + std::to_string(dt.hundredths) + " w" +
         std::to_string(dt.day_of_week);
}

TEST(SecondsToDateTime, KnownCountsGiveTheirDates) {
  struct Case {
    std::int32_t seconds;
    DateTimeRec expected;
  };
  // Counts below zero are expected to give the same record as 0, down to INT32_MIN. The others sit
  // on day, year and leap-day edges: 68169600 is 789 days, that is 365 + 365 for 1970 and 1971
  // plus 59 for January and 28 days of February, hence 29 February 1972. Its weekday is (4 + 789)
  // % 7 = 2, counting from Thursday 1 January 1970.
  const std::vector<Case> cases = {
      {0, Date(1970, 1, 1, 0, 0, 0, 4)},         {-1, Date(1970, 1, 1, 0, 0, 0, 4)},
      {-86400, Date(1970, 1, 1, 0, 0, 0, 4)},    {INT32_MIN, Date(1970, 1, 1, 0, 0, 0, 4)},
      {1, Date(1970, 1, 1, 0, 0, 1, 4)},         {86399, Date(1970, 1, 1, 23, 59, 59, 4)},
      {86400, Date(1970, 1, 2, 0, 0, 0, 5)},     {31535999, Date(1970, 12, 31, 23, 59, 59, 4)},
      {31536000, Date(1971, 1, 1, 0, 0, 0, 5)},  {68169600, Date(1972, 2, 29, 0, 0, 0, 2)},
      {68256000, Date(1972, 3, 1, 0, 0, 0, 3)},  {951782400, Date(2000, 2, 29, 0, 0, 0, 2)},
      {951868800, Date(2000, 3, 1, 0, 0, 0, 3)}, {978307199, Date(2000, 12, 31, 23, 59, 59, 0)},
      {978307200, Date(2001, 1, 1, 0, 0, 0, 1)}, {2147483647, Date(2038, 1, 19, 3, 14, 7, 2)},
  };
  for (const Case& c : cases) {
    // Starts from a record full of nines, so a field the conversion failed to write would show up
    // as a mismatch.
    DateTimeRec dt = Date(1999, 9, 9, 9, 9, 9, 9);
    dt.hundredths = 77;  // every field is filled, hundredths with 0
    SecondsToDateTime(c.seconds, dt);
    EXPECT_EQ(dt, c.expected) << c.seconds << " gave " << Show(dt);
    // The reference keeps its month lengths in a table passed by the caller, where the fast form
    // uses the shared MonthDays; a fresh table makes each case independent of the one before.
    reference::MonthTable table = reference::InitialMonthDays();
    DateTimeRec ref;
    reference::SecondsToDateTime(c.seconds, ref, table);
    EXPECT_EQ(ref, c.expected) << "reference, " << c.seconds << " gave " << Show(ref);
  }
}

TEST(DateTimeToSeconds, KnownDatesGiveTheirCounts) {
  struct Case {
    DateTimeRec date;
    std::int32_t expected;
  };
  const std::vector<Case> cases = {
      {Date(1970, 1, 1), 0},
      {Date(1970, 1, 1, 23, 59, 59), 86399},
      {Date(1970, 1, 2), 86400},
      {Date(1972, 2, 29), 68169600},
      {Date(2000, 2, 29), 951782400},
      {Date(2000, 3, 1), 951868800},
      {Date(2000, 12, 31, 23, 59, 59), 978307199},
      {Date(2038, 1, 19, 3, 14, 7), 2147483647},
      // Day of week and hundredths are not read.
      {Date(2000, 3, 1, 0, 0, 0, 6), 951868800},
      // Before 1970 gives 0 whatever the other fields hold.
      {Date(1969, 12, 31, 23, 59, 59), 0},
      {Date(0, 5, 5, 5, 5, 5), 0},
      {Date(1900, 65535, 65535, 65535, 65535, 65535), 0},
  };
  for (const Case& c : cases) {
    DateTimeRec dt = c.date;
    // A nonzero value here proves the field is ignored: the expected counts are whole seconds and
    // don't change.
    dt.hundredths = 42;
    EXPECT_EQ(DateTimeToSeconds(dt), c.expected) << Show(c.date);
    reference::MonthTable table = reference::InitialMonthDays();
    EXPECT_EQ(reference::DateTimeToSeconds(dt, table), c.expected) << "reference " << Show(c.date);
  }
}

// Out-of-range fields are not checked; the fast form still agrees with the
// month-by-month sum, and past 2038 both wrap in 32 bits without a fault.
TEST(DateTimeToSeconds, OutOfRangeFieldsMatchReference) {
  // 2038-01-19 03:14:08 is one second past the largest 32-bit count, and 2106-02-07 06:28:16 is
  // exactly 2^32 seconds after 1970, where the wrapped sum is back at 0. The rest push month, day
  // or time of day outside the calendar.
  const std::vector<DateTimeRec> cases = {
      Date(1999, 0, 1),
      Date(1999, 13, 1),
      Date(2000, 13, 1),
      Date(2000, 14, 0),
      Date(2000, 65535, 65535),
      Date(2001, 2, 0),
      Date(2038, 1, 19, 3, 14, 8),
      Date(2106, 2, 7, 6, 28, 16),
      Date(65535, 12, 31, 23, 59, 59),
      Date(2000, 6, 15, 99, 99, 99),
  };
  for (const DateTimeRec& dt : cases) {
    reference::MonthTable table = reference::InitialMonthDays();
    EXPECT_EQ(DateTimeToSeconds(dt), reference::DateTimeToSeconds(dt, table)) << Show(dt);
    // Both forms must also leave the same February entry behind, even for fields that name no real
    // date.
    EXPECT_EQ(MonthDays, table) << Show(dt);
  }
  EXPECT_EQ(DateTimeToSeconds(Date(2038, 1, 19, 3, 14, 8)), INT32_MIN);
}

// Every day from 1970 to 2038 at several times of day: the round trip gives
// the count back, and the fast form matches the reference field by field and
// in the February entry it leaves behind.
TEST(Conversions, RoundTripAndReferenceOverEveryDay) {
  // Both sides of the minute and hour edges, noon, the start of the last minute, and the first and
  // last seconds of a day.
  const std::int32_t times_of_day[] = {0, 1, 59, 60, 3599, 3600, 43200, 86340, 86399};
  // One table serves the whole loop, so its February entry carries over from call to call just as
  // the one in MonthDays does.
  reference::MonthTable table = reference::InitialMonthDays();
  // 24855, the day of 2038-01-19, which the 32-bit range covers only up to 03:14:07.
  const std::int32_t last_day = 2147483647 / 86400;
  for (std::int32_t day = 0; day <= last_day; ++day) {
    for (std::int32_t t : times_of_day) {
      // Summed in 64 bits because the last day overflows 32: 2147472000 + 43200 is already past
      // 2147483647. Such times are skipped, not wrapped.
      const std::int64_t wide = std::int64_t{day} * 86400 + t;
      if (wide > 2147483647) continue;
      const auto s = static_cast<std::int32_t>(wide);
      DateTimeRec fast;
      DateTimeRec ref;
      SecondsToDateTime(s, fast);
      reference::SecondsToDateTime(s, ref, table);
      ASSERT_EQ(fast, ref) << s;
      ASSERT_EQ(MonthDays, table) << s;
      ASSERT_EQ(DateTimeToSeconds(fast), s) << Show(fast);
      ASSERT_EQ(reference::DateTimeToSeconds(fast, table), s) << Show(fast);
      // Checked again because the conversions back to seconds set the February entry too.
      ASSERT_EQ(MonthDays, table) << s;
    }
  }
  // The loop's times stop at 01:00:00 on the last day, so the very last seconds are tried here,
  // along with the two sides of that day's midnight.
  for (std::int32_t s : {2147483647, 2147483646, 2147472000, 2147471999}) {
    DateTimeRec fast;
    SecondsToDateTime(s, fast);
    EXPECT_EQ(DateTimeToSeconds(fast), s);
  }
}

// The order of calls matters: the expected entry alternates between 29 and 28, so a conversion
// that left it untouched would fail at once.
TEST(MonthDays, FebruaryEntryFollowsTheLastConversion) {
  DateTimeRec dt;
  SecondsToDateTime(951782400, dt);  // 2000-02-29
  EXPECT_EQ(MonthDays[1], 29);
  SecondsToDateTime(978307200, dt);  // 2001
  EXPECT_EQ(MonthDays[1], 28);
  SecondsToDateTime(68169600, dt);  // 1972
  EXPECT_EQ(MonthDays[1], 29);
  SecondsToDateTime(-5, dt);  // 1970
  EXPECT_EQ(MonthDays[1], 28);
  // Called only for its effect on the table; the count is dropped.
  DateTimeToSeconds(Date(2004, 1, 1));
  EXPECT_EQ(MonthDays[1], 29);
  // 1968 is itself a leap year, so 28 here shows that the leap rule is not applied before 1970.
  DateTimeToSeconds(Date(1968, 1, 1));  // before 1970: set to 28, then nothing
  EXPECT_EQ(MonthDays[1], 28);
  // The 0 stands in February's place and is never compared, since the loop skips index 1.
  const std::array<std::uint8_t, 12> others = {31, 0, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (std::size_t m = 0; m < 12; ++m) {
    if (m != 1) {
      EXPECT_EQ(MonthDays[m], others[m]) << m;
    }
  }
}

TEST(Names, MonthsFromOneAndDaysFromSundayAtZero) {
  EXPECT_EQ(MonthNames[1], "January");
  EXPECT_EQ(MonthNames[2], "February");
  EXPECT_EQ(MonthNames[9], "September");
  EXPECT_EQ(MonthNames[12], "December");
  EXPECT_EQ(DayNames[0], "Sunday");
  EXPECT_EQ(DayNames[3], "Wednesday");
  EXPECT_EQ(DayNames[6], "Saturday");
}

// A Gregorian weekday by counting days from a known Sunday (1583-01-02),
// independent of the congruence under test.
TEST(DayOfWeek, GregorianFrom1583) {
  EXPECT_EQ(DayOfWeek(1, 1, 1970), 4);
  EXPECT_EQ(DayOfWeek(1, 1, 2000), 6);
  EXPECT_EQ(DayOfWeek(29, 2, 2024), 4);
  EXPECT_EQ(DayOfWeek(1, 3, 1900), 4);    // 1900 has no 29 February
  EXPECT_EQ(DayOfWeek(15, 10, 1582), 5);  // the first Gregorian day
  // The weekday runs on across months and years without being reset, so one wrong month length
  // would put every later day out of step.
  int weekday = 6;                        // 1583-01-01 was a Saturday
  for (int year = 1583; year <= 9999; ++year) {
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const int lengths[12] = {31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (int month = 1; month <= 12; ++month) {
      for (int day = 1; day <= lengths[month - 1]; ++day) {
        ASSERT_EQ(DayOfWeek(day, month, year), weekday) << year << "-" << month << "-" << day;
        ASSERT_EQ(reference::DayOfWeek(day, month, year), weekday);
        weekday = (weekday + 1) % 7;
      }
    }
  }
}

TEST(CurrentDateTime, ReadsTheConsoleClock) {
  ::setenv("SYSOPKIT_CLOCK", "2024-02-29 13:45:06.25", 1);
  DateTimeRec dt;
  // Must run while the variable is set; it is unset again before the checks so that later tests in
  // this process don't get the fixed time.
  CurrentDateTime(dt);
  ::unsetenv("SYSOPKIT_CLOCK");
  EXPECT_EQ(dt.year, 2024);
  EXPECT_EQ(dt.month, 2);
  EXPECT_EQ(dt.day, 29);
  // The clock text holds no weekday; 4, Thursday, has to be worked out from the date.
  EXPECT_EQ(dt.day_of_week, 4);
  EXPECT_EQ(dt.hour, 13);
  EXPECT_EQ(dt.minute, 45);
  EXPECT_EQ(dt.second, 6);
  EXPECT_EQ(dt.hundredths, 25);
}

TEST(ParseClock, AcceptsOnlyWholeValidTimes) {
  struct Case {
    const char* text;
    bool valid;
    int year = 0, month = 0, day = 0, weekday = 0, hour = 0, minute = 0, second = 0, hundredths = 0;
  };
  // A missing fraction reads as 0 hundredths, but a three-digit one is refused, as are a date
  // without a time, year 0 and a five-digit year.
  const Case cases[] = {
      {"2024-02-29 13:45:06.25", true, 2024, 2, 29, 4, 13, 45, 6, 25},
      {"1999-12-31 23:59:59", true, 1999, 12, 31, 5, 23, 59, 59, 0},
      {"0001-01-01 00:00:00", true, 1, 1, 1, 1, 0, 0, 0, 0},
      {"9999-12-31 00:00:00.99", true, 9999, 12, 31, 5, 0, 0, 0, 99},
      {"", false, 0, 0, 0, 0, 0, 0, 0, 0},
      {"2024-02-29", false, 0, 0, 0, 0, 0, 0, 0, 0},
      {"2024-13-01 00:00:00", false, 0, 0, 0, 0, 0, 0, 0, 0},
      {"2024-01-32 00:00:00", false, 0, 0, 0, 0, 0, 0, 0, 0},
      {"2024-01-01 24:00:00", false, 0, 0, 0, 0, 0, 0, 0, 0},
      {"2024-01-01 00:60:00", false, 0, 0, 0, 0, 0, 0, 0, 0},
      {"2024-01-01 00:00:60", false, 0, 0, 0, 0, 0, 0, 0, 0},
      {"2024-01-01 00:00:00.100", false, 0, 0, 0, 0, 0, 0, 0, 0},
      {"0000-01-01 00:00:00", false, 0, 0, 0, 0, 0, 0, 0, 0},
      {"10000-01-01 00:00:00", false, 0, 0, 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    std::optional<DateTimeRec> dt = ParseClock(c.text);
    // Asserted, not just expected, because the record is dereferenced below.
    ASSERT_EQ(dt.has_value(), c.valid) << c.text;
    if (!c.valid) continue;
    DateTimeRec want = Date(c.year, c.month, c.day, c.hour, c.minute, c.second, c.weekday);
    want.hundredths = static_cast<std::uint16_t>(c.hundredths);
    EXPECT_EQ(Show(*dt), Show(want)) << c.text;
  }
}

}  // namespace
}  // namespace datetime
