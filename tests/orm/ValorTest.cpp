/*
 * Unit tests for TValor. They check that kind and value together decide equality, and they render
 * and parse numbers, dates and booleans under a comma-decimal layout and under the invariant
 * layout. They also check that each failed conversion raises EConversionError, and run a seeded
 * random sweep to show that arbitrary texts either convert or raise that error.
 */
#include "orm/uValor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "support/Locales.h"

namespace velmora::orm {
namespace {

// A Spanish (Argentina) layout built by hand, so the tests do not depend on installed locales.
FormatSettings Argentina() {
  // Only LongTimeFormat is changed from the comma-decimal layout, so times with seconds render as
  // hh:nn:ss.
  FormatSettings fs = velmora::testing::CommaDecimal();
  fs.LongTimeFormat = "hh:nn:ss";
  return fs;
}

// Equal numbers of different kinds are unequal: 5 as int32 differs from 5 as int64, and 0 differs
// from byte 0.
TEST(TValor, KindAndValueBothDecideEquality) {
  EXPECT_EQ(TValor(5), TValor(5));
  EXPECT_NE(TValor(5), TValor(int64_t{5}));
  EXPECT_NE(TValor(0), TValor::FromByte(0));
  EXPECT_NE(TValor("1"), TValor(1));
  EXPECT_NE(TValor(1.0), TValor::FromDateTime(1.0));
  EXPECT_EQ(TValor::Null(), TValor::Null());
  // Null and an unassigned value are distinct kinds, even though both render as "".
  EXPECT_NE(TValor::Null(), TValor());
  EXPECT_EQ(TValor(TBytes{1, 2}), TValor(TBytes{1, 2}));
  EXPECT_NE(TValor(TBytes{1, 2}), TValor(TBytes{1, 3}));
  EXPECT_EQ(TValor(true).Tipo(), TTipoValor::vtBoolean);
  EXPECT_EQ(TValor("x").Tipo(), TTipoValor::vtString);
}

// Dates render day-first under the Argentine layout and month-first under the invariant one. Bytes
// render as their characters. 9007199254740993 is 2^53+1, which a double cannot hold exactly, so
// the int64 text shows the value is not passed through a double.
TEST(TValor, ConvertsToTextInTheGivenLocale) {
  const FormatSettings ar = Argentina();
  const FormatSettings inv = FormatSettings::Invariant();
  struct Case {
    TValor valor;
    std::string ar, inv;
  } cases[] = {
      {TValor(), "", ""},
      {TValor::Null(), "", ""},
      {TValor::FromByte(0), "0", "0"},
      {TValor::FromSmallInt(-7), "-7", "-7"},
      {TValor(int64_t{9007199254740993}), "9007199254740993", "9007199254740993"},
      {TValor(1.5), "1,5", "1.5"},
      {TValor(true), "True", "True"},
      {TValor::FromDateTime(EncodeDate(2024, 3, 1)), "01/03/2024", "03/01/2024"},
      {TValor::FromDateTime(EncodeDate(2024, 3, 1) + EncodeTime(13, 5, 9, 0)),
       "01/03/2024 13:05:09", "03/01/2024 13:05:09"},
      {TValor::FromDateTime(EncodeTime(6, 0, 0, 0)), "06:00:00", "06:00:00"},
      {TValor(TBytes{'a', 'b'}), "ab", "ab"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.valor.AsString(ar), c.ar) << NombreTipoValor(c.valor.Tipo());
    EXPECT_EQ(c.valor.AsString(inv), c.inv) << NombreTipoValor(c.valor.Tipo());
  }
}

TEST(TValor, ReadsNumbersAndDatesFromTextInTheGivenLocale) {
  const FormatSettings ar = Argentina();
  // Under the Argentine layout the comma is the decimal mark, so "1.25" raises there. Spaces
  // around the text and an exponent are accepted.
  EXPECT_DOUBLE_EQ(TValor("1,25").AsDouble(ar), 1.25);
  EXPECT_DOUBLE_EQ(TValor(" -2,5E2 ").AsDouble(ar), -250);
  EXPECT_THROW(TValor("1.25").AsDouble(ar), EConversionError);
  EXPECT_DOUBLE_EQ(TValor("1.25").AsDouble(FormatSettings::Invariant()), 1.25);
  EXPECT_EQ(TValor("42").AsInteger(ar), 42);
  // Text to integer rounds half to even: "2,5" gives 2 and "3,5" gives 4.
  EXPECT_EQ(TValor("2,5").AsInteger(ar), 2);  // half to even
  EXPECT_EQ(TValor("3,5").AsInteger(ar), 4);
  EXPECT_DOUBLE_EQ(TValor("01/03/2024").AsDateTime(ar), EncodeDate(2024, 3, 1));
  EXPECT_DOUBLE_EQ(TValor("01/03/2024 12:00:00").AsDateTime(ar), EncodeDate(2024, 3, 1) + 0.5);
  // An ISO year-month-day text is read under the Argentine layout as well.
  EXPECT_DOUBLE_EQ(TValor("2024-03-01").AsDateTime(ar), EncodeDate(2024, 3, 1));
  EXPECT_DOUBLE_EQ(TValor("03/01/2024").AsDateTime(FormatSettings::Invariant()),
                   EncodeDate(2024, 3, 1));
  EXPECT_TRUE(TValor("TRUE").AsBoolean(ar));
  EXPECT_FALSE(TValor("0").AsBoolean(ar));
  // A value read back from its own text is the same value.
  const TDateTime d = EncodeDate(1999, 12, 31) + EncodeTime(23, 59, 58, 0);
  // The tolerance of 1e-9 days is about 86 microseconds, well under the one-second step of the
  // rendered text.
  EXPECT_NEAR(TValor(TValor::FromDateTime(d).AsString(ar)).AsDateTime(ar), d, 1e-9);
  // 0.1 reads back exactly, so the rendered text keeps enough digits to rebuild the same double.
  EXPECT_DOUBLE_EQ(TValor(TValor(0.1).AsString(ar)).AsDouble(ar), 0.1);
}

TEST(TValor, ValuesThatCannotBeConvertedRaise) {
  const FormatSettings fs = FormatSettings::Invariant();
  // Failures tested: empty or non-numeric text, a day that does not exist, Null read as a number
  // or boolean, bytes read as a number, 2^40 out of int32 range, 1e300 out of int64 range, NaN,
  // and an integer read as bytes.
  EXPECT_THROW(TValor("").AsInteger(fs), EConversionError);
  EXPECT_THROW(TValor("abc").AsInteger(fs), EConversionError);
  EXPECT_THROW(TValor("31/02/2024").AsDateTime(Argentina()), EConversionError);
  EXPECT_THROW(TValor::Null().AsInteger(fs), EConversionError);
  EXPECT_THROW(TValor::Null().AsBoolean(fs), EConversionError);
  EXPECT_THROW(TValor(TBytes{1}).AsDouble(fs), EConversionError);
  EXPECT_THROW(TValor(int64_t{1} << 40).AsInteger(fs), EConversionError);
  EXPECT_THROW(TValor(1e300).AsInt64(fs), EConversionError);
  EXPECT_THROW(TValor(std::nan("")).AsInteger(fs), EConversionError);
  EXPECT_THROW(TValor(5).AsBytes(), EConversionError);
  try {
    TValor("x").AsInteger(fs);
  } catch (const EConversionError& e) {
    // The message names the source kind and the target kind.
    EXPECT_STREQ(e.what(), "Could not convert variant of type (String) into type (Integer)");
  }
  // Unassigned reads as zero, like an empty variant.
  EXPECT_EQ(TValor().AsInteger(fs), 0);
  EXPECT_EQ(TValor().AsString(fs), "");
}

// Texts typed by users or read from a database reach the conversions: any text either converts
// or raises EConversionError, and a date that was read renders and reads back the same.
TEST(TValor, ArbitraryTextsConvertOrRaiseConversionErrors) {
  // The fixed seed makes the 5000 texts, each 0 to 23 characters drawn from the alphabet, the same
  // on every run.
  const FormatSettings ar = Argentina();
  const std::string alfabeto = "0123456789/:-., aApPmMTe+\xC3";
  std::mt19937 rng(12345);
  for (int n = 0; n < 5000; ++n) {
    std::string texto;
    const int largo = static_cast<int>(rng() % 24);
    for (int i = 0; i < largo; ++i) texto += alfabeto[rng() % alfabeto.size()];
    const TValor v(texto);
    // Each of the five conversions must either return or raise EConversionError. Any other
    // exception escapes and fails the test, and doubles and dates must also be finite.
    for (int k = 0; k < 5; ++k) {
      try {
        switch (k) {
          case 0: (void)v.AsInteger(ar); break;
          case 1: (void)v.AsInt64(ar); break;
          case 2: EXPECT_TRUE(std::isfinite(v.AsDouble(ar))) << texto; break;
          case 3: (void)v.AsBoolean(ar); break;
          case 4: EXPECT_TRUE(std::isfinite(v.AsDateTime(ar))) << texto; break;
        }
      } catch (const EConversionError&) {
      }
    }
    TDateTime d = 0;
    // Only whole, positive day values are checked, which leaves out texts that carried a time.
    // Such a date, rendered with DateTimeToStr, must parse back to the same value.
    if (TryStrToDateTime(texto, ar, d) && d == std::floor(d) && d > 0) {
      TDateTime otra = 0;
      ASSERT_TRUE(TryStrToDateTime(DateTimeToStr(d, ar), ar, otra)) << texto;
      EXPECT_EQ(otra, d) << texto;
    }
  }
}

}  // namespace
}  // namespace velmora::orm
