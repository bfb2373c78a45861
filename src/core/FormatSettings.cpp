#include "core/FormatSettings.h"

#include <langinfo.h>
#include <locale.h>

#include <climits>

namespace velmora {

namespace {

const std::array<std::string, 12> kEnglishMonths = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};
const std::array<std::string, 7> kEnglishDays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                 "Thursday", "Friday", "Saturday"};

// Negative currency layout from the POSIX sign position, symbol position and spacing.
int NegativeCurrencyLayout(bool precedes, bool separated, int signPosition) {
  static const int kTable[2][2][5] = {
      // symbol after the value
      {{4, 5, 7, 6, 7}, {15, 8, 10, 13, 10}},
      // symbol before the value
      {{0, 1, 3, 1, 2}, {14, 9, 11, 9, 12}},
  };
  if (signPosition < 0 || signPosition > 4) signPosition = 1;
  return kTable[precedes ? 1 : 0][separated ? 1 : 0][signPosition];
}

int LangInfoByte(nl_item item, locale_t loc, int fallback) {
  const char* p = nl_langinfo_l(item, loc);
  if (p == nullptr) return fallback;
  const auto v = static_cast<signed char>(p[0]);
  return v == CHAR_MAX || v < 0 ? fallback : v;
}

std::string LangInfo(nl_item item, locale_t loc) {
  const char* p = nl_langinfo_l(item, loc);
  return p ? std::string(p) : std::string();
}

FormatSettings Build(locale_t loc) {
  FormatSettings fs = FormatSettings::Invariant();
  fs.DecimalSeparator = LangInfo(RADIXCHAR, loc);
  if (fs.DecimalSeparator.empty()) fs.DecimalSeparator = ".";
  fs.ThousandSeparator = LangInfo(THOUSEP, loc);

  const std::string dateLayout = LangInfo(D_FMT, loc);
  for (size_t i = 0; i + 1 < dateLayout.size(); ++i) {
    if (dateLayout[i] == '%') {
      ++i;
      continue;
    }
    fs.DateSeparator = std::string(1, dateLayout[i]);
    break;
  }
  if (!dateLayout.empty()) fs.ShortDateFormat = StrftimeToPattern(dateLayout);

  const std::string timeLayout = LangInfo(T_FMT, loc);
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
    const auto lastSep = fs.LongTimeFormat.rfind(":ss");
    fs.ShortTimeFormat =
        lastSep == std::string::npos ? fs.LongTimeFormat : fs.LongTimeFormat.substr(0, lastSep);
  }
  fs.TimeAMString = LangInfo(AM_STR, loc);
  fs.TimePMString = LangInfo(PM_STR, loc);
  if (fs.TimeAMString.empty()) fs.TimeAMString = "AM";
  if (fs.TimePMString.empty()) fs.TimePMString = "PM";

  static const nl_item kMon[12] = {MON_1, MON_2, MON_3, MON_4,  MON_5,  MON_6,
                                   MON_7, MON_8, MON_9, MON_10, MON_11, MON_12};
  static const nl_item kAbMon[12] = {ABMON_1, ABMON_2, ABMON_3, ABMON_4,  ABMON_5,  ABMON_6,
                                     ABMON_7, ABMON_8, ABMON_9, ABMON_10, ABMON_11, ABMON_12};
  static const nl_item kDay[7] = {DAY_1, DAY_2, DAY_3, DAY_4, DAY_5, DAY_6, DAY_7};
  static const nl_item kAbDay[7] = {ABDAY_1, ABDAY_2, ABDAY_3, ABDAY_4, ABDAY_5, ABDAY_6, ABDAY_7};
  for (int i = 0; i < 12; ++i) {
    fs.LongMonthNames[i] = LangInfo(kMon[i], loc);
    fs.ShortMonthNames[i] = LangInfo(kAbMon[i], loc);
  }
  for (int i = 0; i < 7; ++i) {
    fs.LongDayNames[i] = LangInfo(kDay[i], loc);
    fs.ShortDayNames[i] = LangInfo(kAbDay[i], loc);
  }

  const std::string symbol = LangInfo(__CURRENCY_SYMBOL, loc);
  if (!symbol.empty()) fs.CurrencyString = symbol;
  const int precedes = LangInfoByte(__P_CS_PRECEDES, loc, 1);
  const int separated = LangInfoByte(__P_SEP_BY_SPACE, loc, 0);
  fs.CurrencyFormat = (precedes ? 0 : 1) + (separated ? 2 : 0);
  fs.NegCurrFormat = NegativeCurrencyLayout(LangInfoByte(__N_CS_PRECEDES, loc, precedes) != 0,
                                            LangInfoByte(__N_SEP_BY_SPACE, loc, separated) != 0,
                                            LangInfoByte(__N_SIGN_POSN, loc, 1));
  fs.CurrencyDecimals = LangInfoByte(__FRAC_DIGITS, loc, 2);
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
  locale_t loc = newlocale(LC_ALL_MASK, localeName.c_str(), static_cast<locale_t>(nullptr));
  if (loc == static_cast<locale_t>(nullptr)) return false;
  freelocale(loc);
  return true;
}

FormatSettings FormatSettings::FromLocale(const std::string& localeName) {
  locale_t loc = newlocale(LC_ALL_MASK, localeName.c_str(), static_cast<locale_t>(nullptr));
  if (loc == static_cast<locale_t>(nullptr))
    loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  if (loc == static_cast<locale_t>(nullptr)) return Invariant();
  FormatSettings fs = Build(loc);
  freelocale(loc);
  return fs;
}

FormatSettings FormatSettings::FromEnvironment() { return FromLocale(""); }

std::string StrftimeToPattern(const std::string& layout) {
  std::string out;
  for (size_t i = 0; i < layout.size(); ++i) {
    const char c = layout[i];
    if (c != '%' || i + 1 == layout.size()) {
      out += c;
      continue;
    }
    char d = layout[++i];
    if ((d == 'E' || d == 'O') && i + 1 < layout.size()) d = layout[++i];
    switch (d) {
      case 'd': out += "dd"; break;
      case 'e': out += "d"; break;
      case 'm': out += "mm"; break;
      case 'y': out += "yy"; break;
      case 'Y': out += "yyyy"; break;
      case 'b': case 'h': out += "mmm"; break;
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
