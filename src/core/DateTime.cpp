/*
 * Converts between calendar parts and the day-count value. SplitValue is the one place a value is
 * cut into whole days and milliseconds of the day. It rounds to the millisecond and carries a full
 * day over. DecodeDate, DecodeTime, DateSerial and DayOfWeek all go through it, so they agree at
 * midnight. Encoding counts days from year 1 and shifts them by kDateDelta.
 */
#include "core/DateTime.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <stdexcept>

namespace velmora {

namespace {

constexpr int64_t kMsPerDay = 86400000;
// Days from 0001-01-01 (day 1) to 1899-12-30.
constexpr int64_t kDateDelta = 693594;
// 9999-12-31 as a day count from 1899-12-30.
constexpr double kMaxDay = 2958465.0;
// The serial of 0001-01-01: 1 - kDateDelta.
constexpr double kMinDay = -693593.0;

struct Split {
  int64_t days;  // days from 1899-12-30
  int64_t ms;    // milliseconds of the day
  bool valid;
};

Split SplitValue(TDateTime value) {
  // Non-finite values and values more than a day outside the range split into nothing and are
  // marked invalid.
  if (!std::isfinite(value) || value > kMaxDay + 1 || value < kMinDay - 1) return {0, 0, false};
  int64_t days = static_cast<int64_t>(std::trunc(value));
  // The fraction's magnitude gives the time, so -1.25 splits into day -1 and 21600000 ms.
  int64_t ms = std::llround(std::fabs(value - static_cast<double>(days)) * kMsPerDay);
  // Rounding can reach a whole day: 0.99999999999 gives 86400000 ms, which becomes day 1 at 0 ms;
  // a negative value carries away from zero.
  if (ms >= kMsPerDay) {
    ms -= kMsPerDay;
    days += value >= 0 ? 1 : -1;
  }
  return {days, ms, true};
}

// Shifts the serial to the civil-from-days epoch, whose years start in March so that the leap day
// ends them; months 1 and 2 therefore belong to the next civil year, hence the increment of y.
void DaysToDate(int64_t serial, DateParts& out) {
  // Civil-from-days (proleptic Gregorian), with day 0 = 1970-01-01.
  int64_t z = serial - 25569 + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t y = yoe + era * 400;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const int64_t m = mp < 10 ? mp + 3 : mp - 9;
  if (m <= 2) ++y;
  out.year = static_cast<int>(y);
  out.month = static_cast<int>(m);
  out.day = static_cast<int>(d);
}

}  // namespace

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInMonth(int year, int month) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime& out) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(year, month))
    return false;
  const int64_t y = year - 1;
  // Days before the year plus the months and the day: 1900-01-01 gives 693595 + 1 - 693594 = 2.
  int64_t days = y * 365 + y / 4 - y / 100 + y / 400;
  for (int m = 1; m < month; ++m) days += DaysInMonth(year, m);
  days += day;
  out = static_cast<double>(days - kDateDelta);
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime v = 0;
  if (!TryEncodeDate(year, month, day, v))
    throw std::invalid_argument("Invalid argument to date encode");
  return v;
}

bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime& out) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
      millisecond < 0 || millisecond > 999)
    return false;
  out = static_cast<double>(((hour * 60 + minute) * 60 + second) * 1000 + millisecond) / kMsPerDay;
  return true;
}

TDateTime EncodeTime(int hour, int minute, int second, int millisecond) {
  TDateTime v = 0;
  if (!TryEncodeTime(hour, minute, second, millisecond, v))
    throw std::invalid_argument("Invalid argument to time encode");
  return v;
}

int64_t DateSerial(TDateTime value) { return SplitValue(value).days; }

DateParts DecodeDate(TDateTime value) {
  DateParts parts;
  const Split s = SplitValue(value);
  if (s.valid) DaysToDate(s.days, parts);
  return parts;
}

TimeParts DecodeTime(TDateTime value) {
  TimeParts t;
  const Split s = SplitValue(value);
  if (!s.valid) return t;
  int64_t ms = s.ms;
  t.millisecond = static_cast<int>(ms % 1000);
  ms /= 1000;
  t.second = static_cast<int>(ms % 60);
  ms /= 60;
  t.minute = static_cast<int>(ms % 60);
  t.hour = static_cast<int>(ms / 60);
  return t;
}

int DayOfWeek(TDateTime value) {
  const Split s = SplitValue(value);
  // 1899-12-30 was a Saturday.
  const int64_t w = ((s.days + 6) % 7 + 7) % 7;
  return static_cast<int>(w) + 1;
}

TDateTime AhoraLocal() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::tm t{};
  localtime_r(&ts.tv_sec, &t);
  // tm_sec reaches 60 on a leap second, which EncodeTime would refuse.
  return EncodeDate(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday) +
         EncodeTime(t.tm_hour, t.tm_min, std::min(t.tm_sec, 59),
                    static_cast<int>(ts.tv_nsec / 1000000));
}

}  // namespace velmora
