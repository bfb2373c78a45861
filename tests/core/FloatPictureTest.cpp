/*
 * Checks the picture-driven number formatting: FormatFloat, FloatPicture (parsed once, then
 * formatted many times), AlwaysShowsDigit, the fixed-or-scientific cell text of
 * FloatToStrFixedFrom, RoundHalfEven and StrToInt. Each picture case runs under two settings that
 * swap the decimal and thousand separators. The picture always writes "." and "," as placeholders,
 * so for "#,##0.00" and 1234.56 the output is "1,234.56" under one and "1.234,56" under the other.
 * Conversion errors must arrive as EConvertError with the exact messages asserted here.
 */
#include "core/FloatPicture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace velmora {
namespace {

// The invariant settings, which the dot column expects to use "." for decimals and "," for
// grouping.
FormatSettings Dot() { return FormatSettings::Invariant(); }

// Swaps the two separators of the invariant settings, as the comma column expects.
FormatSettings Comma() {
  FormatSettings fs = FormatSettings::Invariant();
  fs.DecimalSeparator = ",";
  fs.ThousandSeparator = ".";
  return fs;
}

// One picture and value with the exact text expected under each of the two settings.
struct PictureCase {
  const char* picture;
  double value;
  const char* dot;
  const char* comma;
};

TEST(FormatFloat, PicturesUnderBothSeparators) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const PictureCase cases[] = {
      {"0", 1234.5678, "1235", "1235"},
      {"0.00", 1234.5678, "1234.57", "1234,57"},
      {"#,##0", 1234567.891, "1,234,568", "1.234.568"},
      {"#,##0.00", -1234567.891, "-1,234,567.89", "-1.234.567,89"},
      {"#,##0.00", 999.999, "1,000.00", "1.000,00"},
      {"#,##0", 0, "0", "0"},
      {"#,##0", 123, "123", "123"},
      // Halves go away from zero on the decimal expansion; 1.005 is stored just below the half.
      {"0.00", 0.125, "0.13", "0,13"},
      {"0", 2.5, "3", "3"},
      {"0", -2.5, "-3", "-3"},
      {"0", 0.5, "1", "1"},
      {"0", 0.4, "0", "0"},
      {"0.00", 1.005, "1.00", "1,00"},
      {"0.00", 2.675, "2.67", "2,67"},
      {"0.00", 1.0051, "1.01", "1,01"},
      {"0.0", 0.25, "0.3", "0,3"},
      {"#,##0.00", 1234.56, "1,234.56", "1.234,56"},
      {"0.000000000000000", 0.1 + 0.2, "0.300000000000000", "0,300000000000000"},
      {"0.00000000000000000", 0.1, "0.10000000000000001", "0,10000000000000001"},
      {"0.00", -0.001, "0.00", "0,00"},
      {"#.##", 0.05, ".05", ",05"},
      {"#", 0, "", ""},
      {"0.0#", 0.5, "0.5", "0,5"},
      {"0.0#", 0.567, "0.57", "0,57"},
      {"00000", 42, "00042", "00042"},
      {"0.", 1.5, "2", "2"},
      {"0", 1e20, "100000000000000000000", "100000000000000000000"},
      // Scientific notation.
      {"0.00E+00", 123456.789, "1.23E+05", "1,23E+05"},
      {"0.00E+00", -0.000123, "-1.23E-04", "-1,23E-04"},
      {"0.00E+00", 0, "0.00E+00", "0,00E+00"},
      {"0.0E-0", 1234, "1.2E3", "1,2E3"},
      {"0.0e-0", 0.00012, "1.2e-4", "1,2e-4"},
      {"##0.0E+0", 123456.789, "123.5E+3", "123,5E+3"},
      // Literals; the sign leads everything the picture writes.
      {"\"$\"#,##0", -5, "-$5", "-$5"},
      {"0 'kg'", 3, "3 kg", "3 kg"},
      {"0 \"a;b\"", 3, "3 a;b", "3 a;b"},
      {"abc", 5, "abc", "abc"},
      {"0%", 25.6, "26%", "26%"},
      // Sections: the negative one is written without sign; zero takes the third.
      {"0;(0)", -3, "(3)", "(3)"},
      {"0;(0);\"cero\"", 0, "cero", "cero"},
      {"0;(0);\"cero\"", 0.2, "cero", "cero"},
      {"0;;\"cero\"", -3, "-3", "-3"},
      // No picture: the general form.
      {"", 1234.5, "1234.5", "1234,5"},
      {"0.00", nan, "NAN", "NAN"},
      {"0.00", -std::numeric_limits<double>::infinity(), "-INF", "-INF"},
  };
  // Both settings use the same picture, so any difference between the two expected texts comes
  // from the separators alone; quoted text such as "a;b" stays literal and does not split
  // sections.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.picture) + " " + std::to_string(c.value));
    EXPECT_EQ(FormatFloat(c.picture, c.value, Dot()), c.dot);
    EXPECT_EQ(FormatFloat(c.picture, c.value, Comma()), c.comma);
  }
}

TEST(FormatFloat, PictureOf225CharactersIsTooLong) {
  // A length of 1 + 223 = 224 characters is still accepted; one more must throw.
  const std::string ok = "0" + std::string(223, 'x');
  EXPECT_EQ(FormatFloat(ok, 7, Dot()), "7" + std::string(223, 'x'));
  try {
    FormatFloat(ok + "x", 7, Dot());
    FAIL() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "Format string too long");
  }
  // The length counts characters as the platform's UTF-16 strings do, not UTF-8 bytes.
  std::string accented = "0";
  // 223 two-byte UTF-8 "é" make 446 bytes, but with the leading "0" only 224 UTF-16 units, so the
  // limit is not reached.
  for (int i = 0; i < 223; ++i) accented += "\xC3\xA9";
  EXPECT_NO_THROW(FormatFloat(accented, 7, Dot()));
}

TEST(FormatFloat, PictureParsedOnceServesManyValues) {
  // The second section formats negatives without their sign, so -1234.5 becomes "(1.234,50)" under
  // the comma settings.
  const FloatPicture picture("#,##0.00;(#,##0.00)");
  EXPECT_EQ(picture.Format(1234.5, Comma()), "1.234,50");
  EXPECT_EQ(picture.Format(-1234.5, Comma()), "(1.234,50)");
  EXPECT_EQ(picture.Format(1234.5, Dot()), "1,234.50");
}

// A picture that answers it always shows a digit must keep that promise for values of every sign
// and size, those that round to nothing included; the pictures that answer no are those where
// some value shows nothing, or that are not looked into (scientific ones).
TEST(FloatPicture, AlwaysShowsDigitOnlyWhenEveryValueShowsOne) {
  const struct {
    const char* picture;
    bool always;
  } cases[] = {
      {"", true},
      {"#,##0.00", true},
      {"0", true},
      {"#,##0;(#,##0)", true},
      {"0;;", true},
      {"0;-0;;@", true},
      {"\"kg\" 0", true},
      {"#.##0", true},
      {"#", false},
      {"#,###.##", false},
      {"0;#", false},
      {"0;0;#", false},
      {";0", false},
      {"\"0\"#", false},
      {"0.00E+00", false},
  };
  // The values include both zeros, magnitudes that round to nothing (±1e-20, ±0.0004, ±0.4), a
  // half, 999.996 (which rounds up to a new digit) and extremes, so every section and the rounding
  // path is reached.
  const double values[] = {0,     -0.0,    1e-20,  -1e-20, 0.0004, -0.0004, 0.4,
                           -0.4,  0.5,     5,      -5,     999.996, 123456.789, -1e20,
                           1e300, -1e-300, 1e15,   0.05};
  // Any ASCII digit counts; separators, signs and literals do not.
  auto showsDigit = [](const std::string& text) {
    return text.find_first_of("0123456789") != std::string::npos;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.picture);
    const FloatPicture picture(c.picture);
    EXPECT_EQ(picture.AlwaysShowsDigit(), c.always);
    // Only pictures answering yes are held to the promise; the no answers are backed by the
    // examples that follow.
    if (c.always) {
      for (double v : values) EXPECT_TRUE(showsDigit(picture.Format(v, Comma()))) << v;
    }
  }
  // The pictures above that answer no for a reason other than being scientific show nothing for
  // some value.
  EXPECT_EQ(FloatPicture("#").Format(0, Dot()), "");
  // -0.4 falls in the negative section "#", which rounds it to 0 and writes nothing.
  EXPECT_EQ(FloatPicture("0;#").Format(-0.4, Dot()), "");
  // The positive section is empty, so 3 writes nothing.
  EXPECT_EQ(FloatPicture(";0").Format(3, Dot()), "");
}

// With -5 the text stays fixed for magnitudes down to 0.00001 and turns scientific below that
// (0.000001 gives "1E-6"). At the top end, 15 digits stay fixed while 1e15 turns scientific, and
// 1/3 shows 15 significant digits.
TEST(FloatToStrFixedFrom, CellTextsStayFixedDownToOneHundredThousandth) {
  const struct {
    double value;
    const char* comma;
  } cases[] = {
      {1234.5, "1234,5"},
      {-1234.5678, "-1234,5678"},
      {0.00005, "0,00005"},
      {0.00001, "0,00001"},
      {-0.0000123, "-0,0000123"},
      {0.000001, "1E-6"},
      {0.0001, "0,0001"},
      {1e15, "1E15"},
      {999999999999999, "999999999999999"},
      {1e20, "1E20"},
      {0, "0"},
      {1.0 / 3, "0,333333333333333"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.comma);
    EXPECT_EQ(FloatToStrFixedFrom(c.value, Comma(), -5), c.comma);
  }
  EXPECT_EQ(FloatToStrFixedFrom(0.00005, Dot(), -5), "0.00005");
  // Lowering the limit to -4 makes 0.00005 fall below it and turn scientific.
  EXPECT_EQ(FloatToStrFixedFrom(0.00005, Dot(), -4), "5E-5");
}

// Results beyond the int64_t range saturate at INT64_MAX or INT64_MIN.
TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour) {
  const struct {
    double in;
    int64_t out;
  } cases[] = {{0.5, 0},    {1.5, 2},   {2.5, 2},          {3.5, 4},
               {-0.5, 0},   {-1.5, -2}, {-2.5, -2},        {2.4999, 2},
               {2.5001, 3}, {-7.2, -7}, {1e30, INT64_MAX}, {-1e30, INT64_MIN}};
  for (const auto& c : cases) EXPECT_EQ(RoundHalfEven(c.in), c.out) << c.in;
  // NaN has no neighbour and yields 0.
  EXPECT_EQ(RoundHalfEven(std::nan("")), 0);
}

// Leading blanks are accepted but trailing ones are not; "$" and "0x" both mark hexadecimal, and
// the range is that of a 32-bit int, so INT32_MIN is accepted while 2147483648 is refused.
TEST(StrToInt, AcceptsWhatThePlatformAccepts) {
  EXPECT_EQ(StrToInt("8"), 8);
  EXPECT_EQ(StrToInt("  12"), 12);
  EXPECT_EQ(StrToInt("-5"), -5);
  EXPECT_EQ(StrToInt("+16"), 16);
  EXPECT_EQ(StrToInt("$1F"), 31);
  EXPECT_EQ(StrToInt("0x10"), 16);
  EXPECT_EQ(StrToInt("-2147483648"), INT32_MIN);
  for (const char* bad :
       {"", " ", "-", "1.5", "abc", "12 ", "2147483648", "99999999999999999999"}) {
    try {
      StrToInt(bad);
      ADD_FAILURE() << "accepted '" << bad << "'";
    } catch (const EConvertError& e) {
      // Each refusal names the rejected text in quotes, the empty text included.
      EXPECT_EQ(std::string(e.what()), "'" + std::string(bad) + "' is not a valid integer value");
    }
  }
}

}  // namespace
}  // namespace velmora
