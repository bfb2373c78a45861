// The date-time value shared by the grid, the workbook model, the history and the message:
// a day count from 30 December 1899 whose fraction is the time of day. For negative values the
// whole part still counts days and the fraction's magnitude is the time (-1.25 is
// 29 December 1899, 06:00), as the workbook and database formats expect.
#pragma once

#include <cstdint>

namespace velmora {

using TDateTime = double;

struct DateParts {
  int year = 1899;
  int month = 12;
  int day = 30;
};

struct TimeParts {
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
};

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);

// False for a date outside 1/1/1 .. 31/12/9999 or an impossible day.
bool TryEncodeDate(int year, int month, int day, TDateTime& out);
// Throws std::invalid_argument on an impossible date.
TDateTime EncodeDate(int year, int month, int day);
bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime& out);
TDateTime EncodeTime(int hour, int minute, int second, int millisecond);

// Calendar day of a value, with the time rounded to the millisecond first (23:59:59.9996 is
// the next day). Values outside the representable range give 1899-12-30.
DateParts DecodeDate(TDateTime value);
TimeParts DecodeTime(TDateTime value);
// 1 = Sunday .. 7 = Saturday.
int DayOfWeek(TDateTime value);

// The whole-day count of a value, rounded to the millisecond like DecodeDate.
int64_t DateSerial(TDateTime value);

// The machine's clock now, in its local time, to the millisecond (a leap second reads as :59).
TDateTime AhoraLocal();

}  // namespace velmora
