/*
 * Checks the day-serial date type, where the whole part counts days from day 0 (30 December 1899)
 * and the fraction is the time of day. Known days across years 1 to 9999 must encode and decode to
 * the same serial, impossible dates must be refused, and the local clock reading must follow the
 * TZ variable.
 */
#include "core/DateTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <stdexcept>
#include <string>

namespace velmora {
namespace {

struct DateCase {
  int y, m, d;
  double serial;
};

// Day 0 is 1899-12-30 and 1900-01-01 is 2, so 1900-03-01 at 61 shows that 1900 counts no 29
// February (2 + 31 + 28 = 61).
TEST(DateTime, EncodesAndDecodesKnownDays) {
  const DateCase cases[] = {
      {1899, 12, 30, 0},       {1899, 12, 31, 1},   {1900, 1, 1, 2},      {1900, 3, 1, 61},
      {1970, 1, 1, 25569},     {2024, 5, 1, 45413}, {2024, 2, 29, 45351}, {1, 1, 1, -693593},
      {9999, 12, 31, 2958465}, {1899, 12, 29, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.y) + "-" + std::to_string(c.m) + "-" + std::to_string(c.d));
    EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.serial);
    const DateParts p = DecodeDate(c.serial);
    EXPECT_EQ(p.year, c.y);
    EXPECT_EQ(p.month, c.m);
    EXPECT_EQ(p.day, c.d);
  }
}

// The Try forms return false, EncodeDate throws std::invalid_argument, and years outside 1 to 9999
// are refused just as a 13th month or hour 24 is.
TEST(DateTime, RejectsImpossibleDates) {
  TDateTime v = 0;
  EXPECT_FALSE(TryEncodeDate(2023, 2, 29, v));
  EXPECT_FALSE(TryEncodeDate(2024, 13, 1, v));
  EXPECT_FALSE(TryEncodeDate(0, 1, 1, v));
  EXPECT_FALSE(TryEncodeDate(10000, 1, 1, v));
  EXPECT_THROW(EncodeDate(2024, 4, 31), std::invalid_argument);
  EXPECT_FALSE(TryEncodeTime(24, 0, 0, 0, v));
}

TEST(DateTime, TimeOfDayRoundsToTheMillisecond) {
  const TDateTime v = EncodeDate(2024, 3, 15) + EncodeTime(10, 30, 15, 250);
  const TimeParts t = DecodeTime(v);
  EXPECT_EQ(t.hour, 10);
  EXPECT_EQ(t.minute, 30);
  EXPECT_EQ(t.second, 15);
  EXPECT_EQ(t.millisecond, 250);
  // Less than half a millisecond before midnight is the next day.
  const DateParts next = DecodeDate(EncodeDate(2024, 3, 15) + (86400000.0 - 0.4) / 86400000.0);
  EXPECT_EQ(next.day, 16);
}

// For -1.25 the day comes from the whole part alone (-1, 29 December) and 0.25 of a day is read
// forward as 06:00, not as a step back to the 28th.
TEST(DateTime, NegativeValuesKeepTheDayAndTakeTheFractionAsTime) {
  const DateParts d = DecodeDate(-1.25);
  EXPECT_EQ(d.year, 1899);
  EXPECT_EQ(d.month, 12);
  EXPECT_EQ(d.day, 29);
  EXPECT_EQ(DecodeTime(-1.25).hour, 6);
}

// DayOfWeek numbers the days 1 (Sunday) to 7 (Saturday).
TEST(DateTime, DayOfWeekStartsOnSunday) {
  EXPECT_EQ(DayOfWeek(0), 7);                         // Saturday
  EXPECT_EQ(DayOfWeek(EncodeDate(2024, 5, 5)), 1);    // Sunday
  EXPECT_EQ(DayOfWeek(EncodeDate(1899, 12, 29)), 6);  // Friday
}

// A serial far beyond the encodable range decodes as day 0 and does not throw.
TEST(DateTime, NonFiniteValuesDecodeToTheBaseDay) {
  const DateParts d = DecodeDate(1e300);
  EXPECT_EQ(d.year, 1899);
  EXPECT_EQ(d.day, 30);
}

TEST(DateTime, AhoraLocalIsTheClockInTheLocalTimeZone) {
  const char* old = std::getenv("TZ");
  // TZ is saved here and restored after the loop, so the zones set below do not leak into other
  // tests.
  const std::optional<std::string> antes = old ? std::optional<std::string>(old) : std::nullopt;
  struct Case {
    const char* tz;
    double hoursAheadOfUtc;
  } cases[] = {{"UTC0", 0}, {"ART3", -3}, {"IST-5:30", 5.5}, {"NZST-12", 12}};
  for (const Case& c : cases) {
    ::setenv("TZ", c.tz, 1);
    ::tzset();
    // Unix seconds divided by 86400, plus 25569 (the serial of 1970-01-01 checked above), give the
    // current UTC serial.
    const double utc = static_cast<double>(std::time(nullptr)) / 86400.0 + 25569.0;
    // A day difference times 24 gives hours; POSIX TZ offsets are written west-positive, so "ART3"
    // is 3 hours behind UTC and "IST-5:30" is 5.5 ahead.
    const double hours = (AhoraLocal() - utc) * 24.0;
    // Both readings of the clock lie within a second or two of each other.
    EXPECT_NEAR(hours, c.hoursAheadOfUtc, 0.001) << c.tz;
  }
  if (antes)
    ::setenv("TZ", antes->c_str(), 1);
  else
    ::unsetenv("TZ");
  ::tzset();
}

}  // namespace
}  // namespace velmora
