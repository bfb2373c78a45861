/*
 * Checks that FormatDateTime expands each picture letter under two settings: the invariant
 * settings with a month-first short date, and a Spanish set whose own separators, names and AM/PM
 * strings make every substitution visible. Each case lists both expected texts for one picture and
 * value. A final test only requires that serial values far outside any calendar do not throw.
 */
#include "core/FormatDateTime.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora {
namespace {

// Keeps the invariant separators "/" and ":", which the English column's expected texts rely on.
FormatSettings English() {
  FormatSettings fs = FormatSettings::Invariant();
  fs.ShortDateFormat = "mm/dd/yyyy";
  fs.LongTimeFormat = "hh:nn:ss";
  return fs;
}

// Spanish names, a hyphen as date separator and a dot as time separator, so that every
// substitution shows in the result.
FormatSettings Spanish() {
  FormatSettings fs = FormatSettings::Invariant();
  fs.DateSeparator = "-";
  fs.TimeSeparator = ".";
  fs.ShortDateFormat = "dd/mm/yy";
  // Quoted text such as "de" must be copied as it stands, as the "dddddd" case shows.
  fs.LongDateFormat = "dddd d \"de\" mmmm \"de\" yyyy";
  fs.LongTimeFormat = "hh:nn:ss";
  fs.TimeAMString = "a.m.";
  fs.TimePMString = "p.m.";
  const char* months[] = {"enero", "febrero", "marzo",      "abril",   "mayo",      "junio",
                          "julio", "agosto",  "septiembre", "octubre", "noviembre", "diciembre"};
  const char* days[] = {"domingo", "lunes", "martes", "miércoles", "jueves", "viernes", "sábado"};
  for (int i = 0; i < 12; ++i) {
    fs.LongMonthNames[i] = months[i];
    fs.ShortMonthNames[i] = std::string(months[i]).substr(0, 3);
  }
  for (int i = 0; i < 7; ++i) {
    fs.LongDayNames[i] = days[i];
    fs.ShortDayNames[i] = std::string(days[i]).substr(0, 3);
  }
  return fs;
}

constexpr double kFriday1030 = 45366.4375;                                 // 2024-03-15 10:30
constexpr double kFriday2230 = 45366.9375;                                 // 2024-03-15 22:30:00
// Adds 1.5 s plus 0.4 ms, so "zzz" must show 500 with the extra fraction not appearing.
constexpr double kWithMillis = 45366.4375 + 1.5 / 86400 + 0.0004 / 86400;  // 10:30:01.5004

TEST(FormatDateTime, PictureLettersUnderTwoLocales) {
  // In the picture, "/" and ":" become DateSeparator and TimeSeparator. "ddddd" and "dddddd"
  // expand ShortDateFormat and LongDateFormat. "ampm" uses TimeAMString and TimePMString, while
  // "am/pm" and "A/P" keep their own letter case. Midnight shows as hour 12 in 12-hour form. An
  // empty picture gives the short date, plus the long time only when the time is not midnight.
  const struct {
    const char* picture;
    double value;
    const char* english;
    const char* spanish;
  } cases[] = {
      {"dd/mm/yyyy", kFriday1030, "15/03/2024", "15-03-2024"},
      {"d/m/yy", kFriday1030, "15/3/24", "15-3-24"},
      {"y yyy", kFriday1030, "24 2024", "24 2024"},
      {"ddd dddd", kFriday1030, "Fri Friday", "vie viernes"},
      {"mmm mmmm mmmmm", kFriday1030, "Mar March March", "mar marzo marzo"},
      {"ddddd", kFriday1030, "03/15/2024", "15-03-24"},
      {"dddddd", kFriday1030, "Friday, 15 March 2024", "viernes 15 de marzo de 2024"},
      // "m" right after an hour is minutes; elsewhere a month, even before ":ss".
      {"hh:mm", kFriday1030, "10:30", "10.30"},
      {"h mm", kFriday1030, "10 30", "10 30"},
      {"mm:ss", kFriday1030, "03:00", "03.00"},
      {"h:nn:ss.zzz", kWithMillis, "10:30:01.500", "10.30.01.500"},
      {"s z", kWithMillis, "1 500", "1 500"},
      {"hh:nn am/pm", kFriday2230, "10:30 pm", "10.30 pm"},
      {"h AM/PM", kFriday2230, "10 PM", "10 PM"},
      {"h A/P", kFriday1030, "10 A", "10 A"},
      {"hh ampm", kFriday2230, "10 PM", "10 p.m."},
      {"h am/pm", 45366.0, "12 am", "12 am"},
      {"hh", kFriday2230, "22", "22"},
      {"\"Día\" d 'y' h", kFriday1030, "Día 15 y 10", "Día 15 y 10"},
      {"[h]", kFriday1030, "[10]", "[10]"},
      {"", kFriday1030, "03/15/2024 10:30:00", "15-03-24 10.30.00"},
      {"", 45366.0, "03/15/2024", "15-03-24"},
  };
  for (const auto& c : cases) {
    // The picture labels each failure, so the failing case is visible in the output.
    SCOPED_TRACE(c.picture);
    EXPECT_EQ(FormatDateTime(c.picture, c.value, English()), c.english);
    EXPECT_EQ(FormatDateTime(c.picture, c.value, Spanish()), c.spanish);
  }
}

TEST(FormatDateTime, ValuesOutsideTheCalendarDoNotFail) {
  // Only the absence of an exception is checked, not the text, for serials no calendar date can
  // hold.
  for (double v : {-1e300, 1e300, 3e6, -700000.0}) {
    EXPECT_NO_THROW(FormatDateTime("dddd dd/mmmm/yyyy hh:nn:ss", v, English())) << v;
  }
}

}  // namespace
}  // namespace velmora
