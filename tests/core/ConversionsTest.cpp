// The one locale number parser in its two uses: typed values refuse digit grouping, cell texts
// skip it; and the date-time text the fields show reads back.
#include "core/Conversions.h"

#include <gtest/gtest.h>

#include "support/Locales.h"

namespace velmora {
namespace {

FormatSettings Comma() { return velmora::testing::CommaDecimal(); }

TEST(TryStrToFloat, GroupingRefusedOrSkipped) {
  const struct {
    const char* text;
    bool refusedOk;
    bool skippedOk;
    double value;
  } cases[] = {
      {"1.234,5", false, true, 1234.5}, {"1.5", false, true, 15},
      {" -12,25 ", true, true, -12.25}, {",5", true, true, 0.5},
      {"2,5E-1", true, true, 0.25},     {"+7", true, true, 7},
      {".5", false, false, 0},  // a separator before any digit is no grouping
      {"1,2,3", false, false, 0},       {"1e", false, false, 0},
      {"1e999", false, false, 0},       {"", false, false, 0},
      {"-", false, false, 0},           {"12 kg", false, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    double v = -1;
    EXPECT_EQ(TryStrToFloat(c.text, Comma(), v, DigitGrouping::Refused), c.refusedOk);
    if (c.refusedOk) {
      EXPECT_DOUBLE_EQ(v, c.value);
    }
    v = -1;
    EXPECT_EQ(TryStrToFloat(c.text, Comma(), v, DigitGrouping::Skipped), c.skippedOk);
    if (c.skippedOk) {
      EXPECT_DOUBLE_EQ(v, c.value);
    }
  }
  // A locale without a decimal separator reads "." in its place.
  FormatSettings none = Comma();
  none.DecimalSeparator.clear();
  double v = 0;
  EXPECT_TRUE(TryStrToFloat("2.5", none, v));
  EXPECT_DOUBLE_EQ(v, 2.5);
}

TEST(DateTimeToStr, ReadsBackThroughTryStrToDateTime) {
  const FormatSettings fs = Comma();
  const TDateTime conHora = EncodeDate(2024, 3, 15) + EncodeTime(8, 5, 9, 0);
  EXPECT_EQ(DateTimeToStr(EncodeDate(2024, 3, 15), fs), "15/03/2024");
  EXPECT_EQ(DateTimeToStr(conHora, fs), "15/03/2024 08:05:09");
  TDateTime leido = 0;
  ASSERT_TRUE(TryStrToDateTime(DateTimeToStr(conHora, fs), fs, leido));
  EXPECT_NEAR(leido, conHora, 1e-9);
  EXPECT_FALSE(TryStrToDateTime("31/02/2024", fs, leido));
}

}  // namespace
}  // namespace velmora
