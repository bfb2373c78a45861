/*
 * Checks the float-to-text routines against fixed expected texts and against `std::to_chars`.
 * `FloatToStr` is tested in general form, under a point and under a comma separator, and for
 * non-finite values and negative zero. `ShortestDigits` and `RoundToSignificant` are compared with
 * the library's conversions over hand-picked edge values and tens of thousands of pseudo-random
 * ones. `LibraryDigits` reduces the library's scientific text to bare digits plus the exponent of
 * the leading digit, so both sides compare as plain strings such as "1234e3".
 */
#include "core/FloatText.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace velmora {
namespace {

// One value with its expected text under a decimal point and under a decimal comma.
struct Case {
  double value;
  const char* dot;
  const char* comma;
};

TEST(FloatToStr, GeneralFormUnderBothSeparators) {
  // The cases show the rule: plain notation up to 15 integer digits, then exponent form with a
  // capital E, no plus sign and no leading zeros (1e15 gives "1E15"). Small values switch too:
  // 0.0001 stays plain, but 5e-5 becomes "5E-5". Rounding is to 15 significant digits: 1/3 gives
  // fifteen threes, and 0.1 + 0.2 gives "0.3". A carry can reach a new power, as
  // 9.9999999999999999e14 printing "1E15" shows. The separator changes only the decimal point.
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
  // The comma settings are a copy of Invariant that differs only in DecimalSeparator, so any
  // difference between the two columns comes from the separator alone.
  FormatSettings comma = dot;
  comma.DecimalSeparator = ",";
  for (const auto& c : cases) {
    // Labels every failure with the expected dot text, so the failing case can be found in the
    // list.
    SCOPED_TRACE(c.dot);
    EXPECT_EQ(FloatToStr(c.value, dot), c.dot);
    EXPECT_EQ(FloatToStr(c.value, comma), c.comma);
  }
}

TEST(FloatToStr, NonFiniteValues) {
  const FormatSettings fs = FormatSettings::Invariant();
  // Non-finite values come out as fixed uppercase words, and NaN carries no sign.
  EXPECT_EQ(FloatToStr(NAN, fs), "NAN");
  EXPECT_EQ(FloatToStr(INFINITY, fs), "INF");
  EXPECT_EQ(FloatToStr(-INFINITY, fs), "-INF");
}

TEST(FloatToStr, NegativeZeroIsZero) {
  // Negative zero loses its sign, unlike -INF above.
  EXPECT_EQ(FloatToStr(-0.0, FormatSettings::Invariant()), "0");
}

// The library's scientific text of v (the shortest one, or with `precision` decimals) as its
// digits without trailing zeros and its exponent: "1234e3".
std::string LibraryDigits(double v, int precision = -1) {
  // 64 bytes is more than a scientific double needs in either mode; a negative subnormal in
  // shortest form takes about 24 characters.
  char buf[64];
  // A negative precision selects the shortest round-trip form. Otherwise exactly `precision`
  // digits follow the point, so 14 gives 15 correctly rounded significant digits.
  const auto res = precision < 0
                       ? std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific)
                       : std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific,
                                       precision);
  // `to_chars` writes no terminator, so `res.ptr` marks where the text ends.
  const std::string text(buf, res.ptr);
  // Scientific format always contains an 'e', so `e` is a valid index.
  const size_t e = text.find('e');
  std::string digits;
  // Drops the point: "1.2340e+03" yields "12340".
  for (size_t i = 0; i < e; ++i)
    if (text[i] != '.') digits += text[i];
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  // `stoi` turns "+03" into 3, removing the plus sign and leading zeros, which gives "1234e3".
  return digits + "e" + std::to_string(std::stoi(text.substr(e + 1)));
}

// The shortest digits as the standard library's shortest conversion gives them, or "" when it
// needs more than 15.
std::string LibraryShortest(double v) {
  const std::string digits = LibraryDigits(v);
  // The position of 'e' equals the digit count. For example, 0.1 + 0.2 needs 17 digits and so
  // yields "", the same empty text OurShortest gives when ShortestDigits refuses.
  return digits.find('e') > 15 ? "" : digits;
}

// Formats ShortestDigits' output the way LibraryDigits does. A false return becomes "", so a
// refusal matches LibraryShortest's "" for values that need more than 15 digits.
std::string OurShortest(double v) {
  char digits[24];
  int n = 0, exponent = 0;
  // Fills `n` digits and the exponent of the first digit, the convention LibraryDigits uses.
  if (!ShortestDigits(v, digits, n, exponent)) return "";
  return std::string(digits, static_cast<size_t>(n)) + "e" + std::to_string(exponent);
}

// Short decimals take a quicker road than other values; both must give the library's digits,
// near the edges of that road too (2^53, ten to the 15th, tiny and huge magnitudes, values one
// ulp away from a short decimal).
TEST(ShortestDigits, AgreeWithTheLibrarysShortestConversion) {
  std::vector<double> values = {1,
                                0.1,
                                0.3,
                                0.1 + 0.2,
                                1234.81,
                                1234.56 * 4999 + 0.25,
                                20304050607.0 + 65535,
                                999999999999999,
                                999999999999999.9,
                                1e15,
                                1e15 + 1,
                                9007199254740991.0,
                                9007199254740992.0,
                                9007199254740993.0,
                                4503599627370495.5,
                                123456789012345.6,
                                12345678901234.56,
                                0.000123,
                                1e-5,
                                1e-22,
                                1e-23,
                                5e-324,
                                2.2250738585072014e-308,
                                1.7976931348623157e308,
                                1e22,
                                1e23,
                                100,
                                1200000,
                                0.5,
                                2.5e-7};
  // For each base, `v` climbs one ulp at a time toward 2 * base, which lies above it since every
  // base is positive. The second push mirrors each step below the base, so values on both sides of
  // a short decimal are checked.
  for (double base : {1234.81, 0.1, 1e15, 0.3, 20304050607.0, 1.5e-7})
    for (double v = base, k = 0; k < 3; ++k) {
      v = std::nextafter(v, 2 * base);
      values.push_back(v);
      values.push_back(std::nextafter(base, 0.0) - (v - base));
    }
  // A fixed seed makes the pseudo-random values the same on every run, so a failure can be
  // reproduced.
  std::mt19937_64 random(20240501);
  std::uniform_int_distribution<int64_t> whole(0, 999999999999999);
  std::uniform_int_distribution<int> decimals(0, 20);
  // Under IEEE 754, bit patterns 1 through 0x7FEFFFFFFFFFFFFF are every positive finite double,
  // from the smallest subnormal to the largest value.
  std::uniform_int_distribution<uint64_t> bits(1, 0x7FEFFFFFFFFFFFFF);
  for (int i = 0; i < 20000; ++i) {
    // The modulo keeps the integer below 2^k, where k cycles from 1 to 50. Dividing by 10^d then
    // gives short decimals of varied size and magnitude.
    values.push_back(static_cast<double>(whole(random) % (int64_t{1} << (i % 50 + 1))) /
                     std::pow(10.0, decimals(random)));
    const uint64_t b = bits(random);
    double any;
    // Reinterprets the random bits as a double.
    std::memcpy(&any, &b, sizeof any);
    values.push_back(any);
  }
  for (double v : values) {
    // Zero from the decimal generator is skipped; `!(v > 0)` would also skip NaN.
    if (!(v > 0)) continue;
    SCOPED_TRACE(LibraryShortest(v) + " / " + std::to_string(v));
    EXPECT_EQ(OurShortest(v), LibraryShortest(v));
  }
}

// Rounding to 15 digits takes a direct road for most magnitudes; it must give the digits of the
// library's correctly rounded conversion, for values just beside a rounding boundary too.
TEST(RoundToSignificant, FifteenDigitsAgreeWithTheLibrarysRounding) {
  // Precision 14 after the point is 15 significant digits, as the library rounds them correctly.
  auto library = [](double v) { return LibraryDigits(v, 14); };
  std::vector<double> values = {1234.56 * 4999 + 0.25,
                                0.1 + 0.2,
                                999999999999999.4,
                                999999999999999.5,
                                999999999999999.6,
                                99999999999999.95,
                                0.999999999999999949,
                                1e-8,
                                1.0000000000000002e-8,
                                9.999999999999999e-9,
                                1e14,
                                1e15 - 0.125,
                                123456789012345.5,
                                12345678901234.25,
                                0.5,
                                2.5,
                                1.0 / 3,
                                2.0 / 3,
                                20304050607,
                                1200000,
                                999999999999999,
                                100000000000000,
                                1,
                                7};
  std::mt19937_64 random(15);
  std::uniform_real_distribution<double> mantissa(1, 10);
  // Powers from -10 to 16 reach the magnitudes on both sides of the direct road.
  std::uniform_int_distribution<int> power(-10, 16);
  std::uniform_int_distribution<int64_t> digits15(100000000000000, 999999999999999);
  for (int i = 0; i < 20000; ++i) {
    values.push_back(mantissa(random) * std::pow(10.0, power(random)));
    // For small powers `trunc` yields 0. Zero is therefore checked too, and is expected as "0e0".
    values.push_back(std::trunc(mantissa(random) * std::pow(10.0, power(random))));
    // Just beside a 16-digit half: ...5 at the 16th digit, one ulp either way.
    const double half =
        (static_cast<double>(digits15(random)) + 0.5) * std::pow(10.0, power(random) - 14);
    values.push_back(half);
    values.push_back(std::nextafter(half, 0.0));
    values.push_back(std::nextafter(half, 1e300));
  }
  for (double v : values) {
    // The digits are compared without trailing zeros and with the exponent of the leading digit:
    // 1200000 must give "12" and 6, and 7 must give "7" and 0.
    const DecimalDigits d = RoundToSignificant(v, 15);
    SCOPED_TRACE(library(v));
    EXPECT_EQ(d.digits + "e" + std::to_string(d.exponent), library(v));
  }
}

TEST(RoundToSignificant, GivesDigitsAndExponent) {
  // -0.0012345 is 1.2345e-3, so three digits give "123" with exponent -3. The sign is held in
  // `negative`, apart from the digits.
  const DecimalDigits d = RoundToSignificant(-0.0012345, 3);
  EXPECT_EQ(d.digits, "123");
  EXPECT_EQ(d.exponent, -3);
  EXPECT_TRUE(d.negative);
  // 9.99 rounds to 10 at two digits. The carry moves the exponent to 1 and the trailing zero is
  // dropped, leaving "1".
  EXPECT_EQ(RoundToSignificant(9.99, 2).digits, "1");
  EXPECT_EQ(RoundToSignificant(9.99, 2).exponent, 1);
}

TEST(ShortestRoundTrip, IsLocaleFreeAndExact) {
  // ShortestRoundTrip takes no settings, so its separator is always a point.
  EXPECT_EQ(ShortestRoundTrip(0.1), "0.1");
  EXPECT_EQ(ShortestRoundTrip(45413.5), "45413.5");
}

}  // namespace
}  // namespace velmora
