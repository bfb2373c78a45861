/*
 * Checks the fixed invariant settings and those FormatSettings::FromLocale reads from installed
 * system locales. A test is skipped when its locale is missing, and an unknown locale name falls
 * back to the C locale's values. StrftimeToPattern maps strftime specifiers to this code's picture
 * letters, for example %M to "nn" and %p to "AMPM".
 */
#include "core/FormatSettings.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(FormatSettings, InvariantUsesFullStopAndEnglishNames) {
  const FormatSettings fs = FormatSettings::Invariant();
  EXPECT_EQ(fs.DecimalSeparator, ".");
  EXPECT_EQ(fs.ThousandSeparator, ",");
  EXPECT_EQ(fs.LongMonthNames[0], "January");
  EXPECT_EQ(fs.ShortDayNames[0], "Sun");
}

TEST(FormatSettings, ArgentineLocale) {
  // Without the installed locale, FromLocale would give the C fallback and the expectations would
  // fail for reasons that have nothing to do with the code under test.
  if (!FormatSettings::LocaleAvailable("es_AR.UTF-8")) GTEST_SKIP() << "es_AR.UTF-8 missing";
  const FormatSettings fs = FormatSettings::FromLocale("es_AR.UTF-8");
  EXPECT_EQ(fs.DecimalSeparator, ",");
  EXPECT_EQ(fs.ThousandSeparator, ".");
  EXPECT_EQ(fs.DateSeparator, "/");
  EXPECT_EQ(fs.ShortDateFormat, "dd/mm/yy");
  EXPECT_EQ(fs.LongMonthNames[4], "mayo");
  EXPECT_EQ(fs.CurrencyString, "$");
}

TEST(FormatSettings, UnitedStatesLocale) {
  if (!FormatSettings::LocaleAvailable("en_US.UTF-8")) GTEST_SKIP() << "en_US.UTF-8 missing";
  const FormatSettings fs = FormatSettings::FromLocale("en_US.UTF-8");
  EXPECT_EQ(fs.DecimalSeparator, ".");
  EXPECT_EQ(fs.ThousandSeparator, ",");
  EXPECT_EQ(fs.ShortDateFormat, "mm/dd/yyyy");
  EXPECT_EQ(fs.CurrencyString, "$");
  EXPECT_EQ(fs.CurrencyFormat, 0);
  EXPECT_EQ(fs.NegCurrFormat, 1);
}

TEST(FormatSettings, MissingLocaleFallsBackToC) {
  const FormatSettings fs = FormatSettings::FromLocale("xx_NOWHERE.UTF-8");
  EXPECT_EQ(fs.DecimalSeparator, ".");
  // The C locale defines no digit grouping, so the thousands separator is empty rather than ",".
  EXPECT_EQ(fs.ThousandSeparator, "");
}

TEST(StrftimeToPattern, Translates) {
  EXPECT_EQ(StrftimeToPattern("%d/%m/%Y"), "dd/mm/yyyy");
  EXPECT_EQ(StrftimeToPattern("%H:%M:%S"), "hh:nn:ss");
  EXPECT_EQ(StrftimeToPattern("%I:%M:%S %p"), "hh:nn:ss AMPM");
  // %e, the day without padding, maps to a single "d", and literal text outside % specifiers
  // passes through unchanged.
  EXPECT_EQ(StrftimeToPattern("%e de %B"), "d de mmmm");
}

}  // namespace
}  // namespace velmora
