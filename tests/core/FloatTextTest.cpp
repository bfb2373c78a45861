#include "core/FloatText.h"

#include <gtest/gtest.h>

#include <cmath>

namespace velmora {
namespace {

struct Case {
  double value;
  const char* dot;
  const char* comma;
};

TEST(FloatToStr, GeneralFormUnderBothSeparators) {
  const Case cases[] = {
      {0, "0", "0"},
      {12.5, "12.5", "12,5"},
      {1500.25, "1500.25", "1500,25"},
      {-1234.5, "-1234.5", "-1234,5"},
      {20304050607, "20304050607", "20304050607"},
      {1e15, "1E15", "1E15"},
      {999999999999999, "999999999999999", "999999999999999"},
      {5e-5, "5E-5", "5E-5"},
      {0.0001, "0.0001", "0,0001"},
      {1.5e-7, "1.5E-7", "1,5E-7"},
      {0.1 + 0.2, "0.3", "0,3"},
      {1.0 / 3, "0.333333333333333", "0,333333333333333"},
      {123456789012345678.0, "1.23456789012346E17", "1,23456789012346E17"},
      {-2.5e300, "-2.5E300", "-2,5E300"},
      {1e-300, "1E-300", "1E-300"},
      {9.9999999999999999e14, "1E15", "1E15"},
      {0.1, "0.1", "0,1"},
      {123456789012345.6, "123456789012346", "123456789012346"},
      {1234.5600000000002, "1234.56", "1234,56"},
  };
  FormatSettings dot = FormatSettings::Invariant();
  FormatSettings comma = dot;
  comma.DecimalSeparator = ",";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dot);
    EXPECT_EQ(FloatToStr(c.value, dot), c.dot);
    EXPECT_EQ(FloatToStr(c.value, comma), c.comma);
  }
}

TEST(FloatToStr, NonFiniteValues) {
  const FormatSettings fs = FormatSettings::Invariant();
  EXPECT_EQ(FloatToStr(NAN, fs), "NAN");
  EXPECT_EQ(FloatToStr(INFINITY, fs), "INF");
  EXPECT_EQ(FloatToStr(-INFINITY, fs), "-INF");
}

TEST(FloatToStr, NegativeZeroIsZero) {
  EXPECT_EQ(FloatToStr(-0.0, FormatSettings::Invariant()), "0");
}

TEST(RoundToSignificant, GivesDigitsAndExponent) {
  const DecimalDigits d = RoundToSignificant(-0.0012345, 3);
  EXPECT_EQ(d.digits, "123");
  EXPECT_EQ(d.exponent, -3);
  EXPECT_TRUE(d.negative);
  EXPECT_EQ(RoundToSignificant(9.99, 2).digits, "1");
  EXPECT_EQ(RoundToSignificant(9.99, 2).exponent, 1);
}

TEST(ShortestRoundTrip, IsLocaleFreeAndExact) {
  EXPECT_EQ(ShortestRoundTrip(0.1), "0.1");
  EXPECT_EQ(ShortestRoundTrip(45413.5), "45413.5");
}

}  // namespace
}  // namespace velmora
