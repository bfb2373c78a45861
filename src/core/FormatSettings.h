// The user's locale as one value: separators, date and time layouts, month and day names and
// the currency layout. Every user-facing conversion (cell texts, grid masks, typed field values)
// takes one explicitly, so a test can run any locale without touching the process's own.
//
// The date and time layouts use the workbook-style pattern letters (d, dd, ddd, dddd, m, mm,
// mmm, mmmm, yy, yyyy, h, hh, n, nn, s, ss, am/pm), '/' standing for DateSeparator and ':' for
// TimeSeparator. Separators are UTF-8 texts because some locales use a no-break space.
#pragma once

#include <array>
#include <string>

namespace velmora {

struct FormatSettings {
  std::string DecimalSeparator = ".";
  std::string ThousandSeparator = ",";
  std::string DateSeparator = "/";
  std::string TimeSeparator = ":";
  std::string ShortDateFormat = "MM/dd/yyyy";
  std::string LongDateFormat = "dddd, dd MMMMM yyyy";
  std::string ShortTimeFormat = "hh:nn";
  std::string LongTimeFormat = "hh:nn:ss";
  std::string TimeAMString = "AM";
  std::string TimePMString = "PM";
  std::array<std::string, 12> ShortMonthNames;
  std::array<std::string, 12> LongMonthNames;
  std::array<std::string, 7> ShortDayNames;  // Sunday first
  std::array<std::string, 7> LongDayNames;   // Sunday first
  std::string CurrencyString = "\xC2\xA4";   // the generic currency sign
  // 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $".
  int CurrencyFormat = 0;
  // 0 "($1)", 1 "-$1", 2 "$-1", 3 "$1-", 4 "(1$)", 5 "-1$", 6 "1-$", 7 "1$-", 8 "-1 $",
  // 9 "-$ 1", 10 "1 $-", 11 "$ 1-", 12 "$ -1", 13 "1- $", 14 "($ 1)", 15 "(1 $)".
  int NegCurrFormat = 0;
  int CurrencyDecimals = 2;
  int TwoDigitYearCenturyWindow = 50;

  // The locale-independent settings: "." decimal, "," thousands, English names.
  static FormatSettings Invariant();
  // The settings of a POSIX locale ("es_AR.UTF-8", "C"); falls back to Invariant() with "."
  // and no thousands separator, as the C locale has, when the locale is not installed.
  static FormatSettings FromLocale(const std::string& localeName);
  // The settings of the process's environment (LC_ALL, LC_NUMERIC, LANG...).
  static FormatSettings FromEnvironment();
  // Whether FromLocale can build that locale on this machine.
  static bool LocaleAvailable(const std::string& localeName);
};

// Turns a strftime layout ("%d/%m/%y") into the pattern letters above ("dd/mm/yy").
std::string StrftimeToPattern(const std::string& strftimeLayout);

}  // namespace velmora
