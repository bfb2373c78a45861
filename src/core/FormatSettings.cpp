/*
 * Turns the platform's locale conventions into FormatSettings. Each build starts from the
 * invariant English settings. It then overwrites separators, date and time pictures, am/pm
 * strings, names and currency layout with what the locale gives, keeping a default where a field
 * is empty or a count is negative. Date and time layouts in strftime form are rewritten into this
 * program's picture letters by StrftimeToPattern. FromLocale falls back to the "C" locale and then
 * to the invariant settings when a locale cannot be queried.
 */
#include "core/FormatSettings.h"

#include "core/Platform.h"

namespace velmora {

namespace {

const std::array<std::string, 12> kEnglishMonths = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};
const std::array<std::string, 7> kEnglishDays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                 "Thursday", "Friday", "Saturday"};

// Negative currency layout from the POSIX sign position, symbol position and spacing.
int NegativeCurrencyLayout(bool precedes, bool separated, int signPosition) {
  // Indexed by symbol position, spacing and sign position: a symbol before the value, no space and
  // sign position 1 give kTable[1][0][1], which is 1.
  static const int kTable[2][2][5] = {
      // symbol after the value
      {{4, 5, 7, 6, 7}, {15, 8, 10, 13, 10}},
      // symbol before the value
      {{0, 1, 3, 1, 2}, {14, 9, 11, 9, 12}},
  };
  if (signPosition < 0 || signPosition > 4) signPosition = 1;
  return kTable[precedes ? 1 : 0][separated ? 1 : 0][signPosition];
}

FormatSettings Build(const platform::LocaleConventions& c) {
  FormatSettings fs = FormatSettings::Invariant();
  fs.DecimalSeparator = c.decimalPoint;
  if (fs.DecimalSeparator.empty()) fs.DecimalSeparator = ".";
  // The thousands separator is copied even when the locale gives an empty one.
  fs.ThousandSeparator = c.thousandsSeparator;

  const std::string dateLayout = c.dateLayout;
  // The first character outside a % directive becomes the separator: "%d/%m/%Y" skips "%d" and
  // gives "/". The last character is never examined, and a layout with no literal keeps the
  // invariant separator.
  for (size_t i = 0; i + 1 < dateLayout.size(); ++i) {
    if (dateLayout[i] == '%') {
      ++i;
      continue;
    }
    fs.DateSeparator = std::string(1, dateLayout[i]);
    break;
  }
  if (!dateLayout.empty()) fs.ShortDateFormat = StrftimeToPattern(dateLayout);

  const std::string timeLayout = c.timeLayout;
  for (size_t i = 0; i + 1 < timeLayout.size(); ++i) {
    if (timeLayout[i] == '%') {
      ++i;
      continue;
    }
    fs.TimeSeparator = std::string(1, timeLayout[i]);
    break;
  }
  if (!timeLayout.empty()) {
    fs.LongTimeFormat = StrftimeToPattern(timeLayout);
    // The short time ends before the last ":ss": "hh:nn:ss" gives "hh:nn", and a layout without
    // seconds reuses the long one.
    const auto lastSep = fs.LongTimeFormat.rfind(":ss");
    fs.ShortTimeFormat =
        lastSep == std::string::npos ? fs.LongTimeFormat : fs.LongTimeFormat.substr(0, lastSep);
  }
  fs.TimeAMString = c.am;
  fs.TimePMString = c.pm;
  if (fs.TimeAMString.empty()) fs.TimeAMString = "AM";
  if (fs.TimePMString.empty()) fs.TimePMString = "PM";

  for (int i = 0; i < 12; ++i) {
    fs.LongMonthNames[i] = c.monthNames[i];
    fs.ShortMonthNames[i] = c.abbreviatedMonthNames[i];
  }
  for (int i = 0; i < 7; ++i) {
    fs.LongDayNames[i] = c.dayNames[i];
    fs.ShortDayNames[i] = c.abbreviatedDayNames[i];
  }

  const std::string symbol = c.currencySymbol;
  if (!symbol.empty()) fs.CurrencyString = symbol;
  // A count the locale does not give takes the value in the comment.
  const auto count = [](int value, int fallback) { return value < 0 ? fallback : value; };
  const int precedes = count(c.positiveSymbolPrecedes, 1);
  const int separated = count(c.positiveSeparatedBySpace, 0);
  // The code is 0 for a symbol before the value or 1 after, plus 2 for a space, so a symbol after
  // with a space gives 3. Negative settings fall back to the positive ones where the locale gives
  // none.
  fs.CurrencyFormat = (precedes ? 0 : 1) + (separated ? 2 : 0);
  fs.NegCurrFormat = NegativeCurrencyLayout(count(c.negativeSymbolPrecedes, precedes) != 0,
                                            count(c.negativeSeparatedBySpace, separated) != 0,
                                            count(c.negativeSignPosition, 1));
  fs.CurrencyDecimals = count(c.fractionDigits, 2);
  return fs;
}

}  // namespace

FormatSettings FormatSettings::Invariant() {
  FormatSettings fs;
  fs.LongMonthNames = kEnglishMonths;
  fs.LongDayNames = kEnglishDays;
  for (int i = 0; i < 12; ++i) fs.ShortMonthNames[i] = kEnglishMonths[i].substr(0, 3);
  for (int i = 0; i < 7; ++i) fs.ShortDayNames[i] = kEnglishDays[i].substr(0, 3);
  return fs;
}

bool FormatSettings::LocaleAvailable(const std::string& localeName) {
  return platform::QueryLocale(localeName).has_value();
}

FormatSettings FormatSettings::FromLocale(const std::string& localeName) {
  auto conventions = platform::QueryLocale(localeName);
  if (!conventions) conventions = platform::QueryLocale("C");
  if (!conventions) return Invariant();
  return Build(*conventions);
}

FormatSettings FormatSettings::FromEnvironment() { return FromLocale(""); }

std::string StrftimeToPattern(const std::string& layout) {
  std::string out;
  for (size_t i = 0; i < layout.size(); ++i) {
    const char c = layout[i];
    // A lone % at the end is copied as text.
    if (c != '%' || i + 1 == layout.size()) {
      out += c;
      continue;
    }
    char d = layout[++i];
    // E and O modifiers are dropped and the directive after them is read; unknown directives write
    // nothing.
    if ((d == 'E' || d == 'O') && i + 1 < layout.size()) d = layout[++i];
    switch (d) {
      case 'd': out += "dd"; break;
      case 'e': out += "d"; break;
      case 'm': out += "mm"; break;
      case 'y': out += "yy"; break;
      case 'Y': out += "yyyy"; break;
      case 'b':
      case 'h': out += "mmm"; break;
      case 'B': out += "mmmm"; break;
      case 'a': out += "ddd"; break;
      case 'A': out += "dddd"; break;
      case 'H': out += "hh"; break;
      case 'I': out += "hh"; break;
      case 'l': out += "h"; break;
      case 'M': out += "nn"; break;
      case 'S': out += "ss"; break;
      case 'p': out += "AMPM"; break;
      case 'T': out += "hh:nn:ss"; break;
      case 'R': out += "hh:nn"; break;
      case 'D': out += "mm/dd/yy"; break;
      case 'F': out += "yyyy-mm-dd"; break;
      case '%': out += '%'; break;
      default: break;
    }
  }
  return out;
}

}  // namespace velmora
