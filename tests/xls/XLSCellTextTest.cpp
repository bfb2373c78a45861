/*
 * Checks how TCellTextRenderer turns a cell value and its number format into display text under
 * two locale settings built here, one with a comma decimal separator (Comma) and one with a full
 * stop (Dot). Most tests render each value through both renderers and compare it with one expected
 * column per locale, so a case whose two columns differ only by separator shows which rules depend
 * on the locale. Render takes the value, a format index, a format string, a flag saying the string
 * came from a loaded file, and a code page. With the flag false and a built-in index, the locale's
 * own layout is used instead of the string. FractionText, the length limit on translated formats,
 * a fixture file and workbook cells are checked through the same renderer.
 */
#include "workbook/model/XLSCellText.h"

#include <gtest/gtest.h>

#include <string>

#include "support/Locales.h"
#include "xls/XLSReader.h"
#include "workbook/model/XLSWorkbook.h"

namespace velmora::xls {
namespace {

// Comma decimal separator, full-stop thousands, slash dates, colon times, "$", Spanish names.
FormatSettings Comma() {
  // Starts from the shared comma-decimal settings and overrides only the time, currency and
  // month-name fields, so every other field keeps that base's value.
  FormatSettings fs = velmora::testing::CommaDecimal();
  fs.TimeSeparator = ":";
  fs.ShortTimeFormat = "hh:nn";
  fs.CurrencyString = "$";
  // Built-in indexes 7 and 5 show these two layouts below: "$ 1.234,50" for a positive amount and
  // "($ 1.234,50)" for a negative one.
  fs.CurrencyFormat = 2;  // "$ 1"
  fs.NegCurrFormat = 14;  // "($ 1)"
  fs.CurrencyDecimals = 2;
  const char* months[] = {"enero", "febrero", "marzo",      "abril",   "mayo",      "junio",
                          "julio", "agosto",  "septiembre", "octubre", "noviembre", "diciembre"};
  // Each short name is the first three letters of the long one, so "enero" gives "ene", which the
  // "d-mmm-yy" cases expect as "1-ene-24".
  for (int i = 0; i < 12; ++i) {
    fs.LongMonthNames[i] = months[i];
    fs.ShortMonthNames[i] = std::string(months[i]).substr(0, 3);
  }
  return fs;
}

// Full-stop decimal separator, comma thousands, English names, US layouts.
FormatSettings Dot() {
  // The invariant settings supply the full-stop decimal and comma thousands separators that give
  // "1,234.50"; only the date, time and currency layouts are set here.
  FormatSettings fs = FormatSettings::Invariant();
  fs.ShortDateFormat = "m/d/yyyy";
  fs.ShortTimeFormat = "h:nn AMPM";
  fs.CurrencyString = "$";
  fs.CurrencyFormat = 0;  // "$1"
  fs.NegCurrFormat = 1;   // "-$1"
  fs.CurrencyDecimals = 2;
  return fs;
}

// Shorthands for the value kinds the tables use. Date marks a serial as a date, which changes how
// General and number formats render it: see "date in general format" and "date in number format".
TCellValue Num(double v) { return TCellValue::FromDouble(v); }
TCellValue Date(double v) { return TCellValue::FromDate(v); }
TCellValue Wide(const std::u16string& s) { return TCellValue::FromWide(s); }

// One row of the loaded-workbook table: the value, the format string as read from a file, and the
// expected text under Comma() and under Dot().
struct Case {
  const char* name;
  TCellValue value;
  const char* format;
  const char* comma;
  const char* dot;
};

// Every case renders as a cell of a loaded workbook (format strings from the file).
TEST(CellText, LoadedWorkbookCasesUnderBothLocales) {
  // 1 + 2.5/24 days is 26.5 hours, so "[h]:mm" gives 26:30, "[mm]:ss" gives 26.5 × 60 = 1590
  // minutes, and "[ss]" gives 1590 × 60 = 95400 seconds.
  const double duration = 1 + 2.5 / 24;  // one day, 2 hours and 30 minutes
  // Text, boolean, empty and null values ignore the format they are given. A date serial and a
  // plain number in a date format both render as dates.
  const Case cases[] = {
      {"general", Num(1234.5), "General", "1234,5", "1234.5"},
      {"general lower case", Num(-0.25), "general", "-0,25", "-0.25"},
      {"thousands", Num(1234.5), "#,##0.00", "1.234,50", "1,234.50"},
      {"integer", Num(1234.56), "0", "1235", "1235"},
      {"percent", Num(0.125), "0.00%", "12,50%", "12.50%"},
      {"percent only when it ends the format", Num(-0.5), "0%;(0%)", "(1%)", "(1%)"},
      {"percent in both sections", Num(-0.5), "0%;(0)%", "(50)%", "(50)%"},
      {"percent with a minus section", Num(-0.5), "0%;-0%", "--50%", "--50%"},
      {"negative in parentheses", Num(-1234), "#,##0;(#,##0)", "(1.234)", "(1,234)"},
      {"negative section with minus", Num(-1234), "#,##0;-#,##0", "--1.234", "--1,234"},
      {"one section negative", Num(-1234), "#,##0", "-1.234", "-1,234"},
      {"third section ignored", Num(0), "#,##0;(#,##0);\"-\"", "0", "0"},
      {"scientific", Num(123456.789), "0.00E+00", "1,23E+05", "1.23E+05"},
      {"text format on a number", Num(1234.5), "@", "1234,5", "1234.5"},
      {"small number in general form", Num(0.00005), "General", "0,00005", "0.00005"},
      {"text with any format", Wide(u"  abc "), "#,##0.00", "  abc ", "  abc "},
      {"unicode text", TCellValue::FromUnicode(u"ñandú"), "General", "ñandú", "ñandú"},
      {"8-bit text decoded",
       TCellValue::FromBytes(std::string("Ca\xF1"
                                         "a\0x",
                                         6)),
       "General", "Caña", "Caña"},
      {"true", TCellValue::FromBool(true), "General", "TRUE", "TRUE"},
      {"false", TCellValue::FromBool(false), "0.00", "FALSE", "FALSE"},
      {"empty", TCellValue(), "0.00", "", ""},
      {"null", TCellValue::Null(), "General", "", ""},
      {"integer kinds", TCellValue::FromInteger(TVarType::varInteger, -42), "0.0", "-42,0",
       "-42.0"},
      // Dates.
      {"built-in short date", Date(45292), "mm/dd/yy", "01/01/24", "01/01/24"},
      {"custom date", Date(45292), "dd/mm/yyyy", "01/01/2024", "01/01/2024"},
      {"short month name", Date(45292), "d-mmm-yy", "1-ene-24", "1-Jan-24"},
      {"month initial", Date(45292), "mmmmm yyyy", "e 2024", "J 2024"},
      {"locale tag", Date(45292), "[$-409]d-mmm-yy", "1-ene-24", "1-Jan-24"},
      {"elapsed hours", Date(duration), "[h]:mm", "26:30", "26:30"},
      {"elapsed minutes and seconds", Date(duration), "[mm]:ss", "1590:00", "1590:00"},
      {"elapsed seconds", Date(duration), "[ss]", "95400", "95400"},
      {"mm without colon is a month", Date(45292.5), "mm:ss", "01:00", "01:00"},
      {"tenths", Date(45292 + 1.25 / 86400), "mm:ss.0", "01:01.250", "01:01.250"},
      {"am/pm marker", Date(45292.75), "h:mm AM/PM", "6:00 PM", "6:00 PM"},
      {"date in general format", Date(45292), "General", "01/01/2024", "1/1/2024"},
      {"date in number format", Date(45292), "0.00", "01/01/2024", "1/1/2024"},
      {"number in a date format", Num(45292), "dd/mm/yyyy", "01/01/2024", "01/01/2024"},
      {"date escapes", Date(45292), "dd\\-mm_-yyyy", "01-01 2024", "01-01 2024"},
      // Tags and currency.
      {"currency tag drops the euro", Num(1234.5), "[$€-2] #,##0.00", " 1.234,50", " 1,234.50"},
      {"colour tag", Num(12.5), "[Red]0.00", "12,50", "12.50"},
      {"colour and condition tags", Num(-12.5), "[Red][<0]0.00", "-12,50", "-12.50"},
      {"accounting layout", Num(-1234), "_($* #,##0_);_($* (#,##0);_($* \"-\"_);_(@_)", "$ (1.234)",
       "$ (1,234)"},
      {"currency spacing", Num(5), "0_$", "5 ", "5 "},
      {"spacing before a percent sign", Num(5), "0_%", "500   %", "500   %"},
      {"fill", Num(5), "* 0", " 5", " 5"},
      // Fractions.
      {"half", Num(0.5), "# ?/?", "1 1/2", "1 1/2"},
      {"three and a half", Num(3.5), "# ?/?", "4 1/2", "4 1/2"},
      {"two-digit fraction", Num(3.14159), "# ?\?/?\?", "3 14/99", "3 14/99"},
      {"fixed denominator", Num(2.75), "# ?/4", "3 3/4", "3 3/4"},
      {"negative fraction keeps its sign", Num(-2.71828), "# ?\?/?\?", "-3 -1/2", "-3 -1/2"},
      {"negative fraction that rounds away", Num(-1.25), "# ?/?", "-1 ", "-1 "},
      {"whole number in fraction format", Num(4), "# ?/?", "4 ", "4 "},
      // Brackets without a close.
      {"open bracket with digits", Num(7), "[10", "[17", "[17"},
      {"open bracket without placeholder", Num(7), "[123", "[123", "[123"},
  };
  // Both renderers are built once and reused for every case, so the expected texts only hold if
  // Render carries nothing over from one call to the next.
  TCellTextRenderer comma(Comma());
  TCellTextRenderer dot(Dot());
  for (const auto& c : cases) {
    // Tags each failure with the case name, since EXPECT_EQ alone would not say which row of the
    // table failed.
    SCOPED_TRACE(c.name);
    // 164 is a custom index and true marks the string as coming from a file, so the format string
    // is used as given. 1252 is the code page that decodes the 8-bit text case.
    EXPECT_EQ(comma.Render(c.value, 164, c.format, true, 1252), c.comma);
    EXPECT_EQ(dot.Render(c.value, 164, c.format, true, 1252), c.dot);
  }
}

// A workbook built in memory has no format strings for built-in ifmt: the locale forms apply.
TEST(CellText, LocaleFormsOfBuiltinFormats) {
  // Rows keyed by built-in index. The format string passed is empty, so the text comes only from
  // the locale's form of that index.
  const struct {
    uint16_t ifmt;
    TCellValue value;
    const char* comma;
    const char* dot;
  } cases[] = {
      {0, Num(1234.5), "1234,5", "1234.5"},
      {4, Num(1234.5), "1.234,50", "1,234.50"},
      {10, Num(0.25), "25,00%", "25.00%"},
      {12, Num(1.5), "2 1/2", "2 1/2"},
      {14, Date(45366), "15/03/2024", "3/15/2024"},
      {15, Date(45366), "15/mar/24", "15/Mar/24"},
      {17, Date(45366), "mar/24", "Mar/24"},
      {22, Date(45366.75), "15/03/2024 18:00", "3/15/2024 6:00 PM"},
      {37, Num(-1234), "(1.234)", "-1,234"},
      // A lone "_" at the end of the positive section stands for three blanks.
      {39, Num(1234.5), "1.234,50", "1,234.50   "},
      {39, Num(-1234.5), "(1.234,50)", "-1,234.50"},
      {7, Num(1234.5), "$ 1.234,50", "$1,234.50"},
      {7, Num(-1234.5), "($ 1.234,50)", "-$1,234.50"},
      {5, Num(-1234.4), "($ 1.234)", "-$1,234"},
      {42, Num(1234), "$ 1.234", "$1,234"},
      {43, Num(-1234.5), "(1.234,50)", "-1,234.50"},
      {49, Num(3), "3", "3"},
      {50, Num(3.5), "3,5", "3.5"},
  };
  TCellTextRenderer comma(Comma());
  TCellTextRenderer dot(Dot());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ifmt);
    // With the flag false and an empty string, each built-in index maps to a locale layout. For
    // example, 14 is the short date, so 45366 shows as 15/03/2024 under Comma() and as 3/15/2024
    // under Dot().
    EXPECT_EQ(comma.Render(c.value, c.ifmt, "", false, 1252), c.comma);
    EXPECT_EQ(dot.Render(c.value, c.ifmt, "", false, 1252), c.dot);
  }
  // From a file, the entry's own string is used even for a built-in ifmt.
  EXPECT_EQ(comma.Render(Date(45366), 14, "mm/dd/yy", true, 1252), "03/15/24");
  // A custom ifmt always uses its string.
  EXPECT_EQ(comma.Render(Num(2), 164, "0.0", false, 1252), "2,0");
}

TEST(CellText, FractionText) {
  EXPECT_EQ(FractionText(0.5, "?"), "1/2");
  EXPECT_EQ(FractionText(0.14159, "??"), "14/99");
  EXPECT_EQ(FractionText(1.0 / 3, "???"), "1/3");
  // With up to three digits, 332/997 beats 1/3 for 0.333: 1/3 misses by about 0.000333, while
  // 332/997 misses by about 0.000001.
  EXPECT_EQ(FractionText(0.333, "???"), "332/997");
  EXPECT_EQ(FractionText(0.1, "?x"), "1/9");
  EXPECT_EQ(FractionText(0.3, "8"), "2/8");
  // An empty result means there is no fraction part to show. 0.01 is nearer 0 than any allowed
  // ninth or smaller fraction, 7 has no fractional part, and a fixed denominator of 0 gives
  // nothing.
  EXPECT_EQ(FractionText(0.01, "?"), "");
  EXPECT_EQ(FractionText(7, "?"), "");
  // The sign stays on the fraction itself, which is why the negative fraction cases above read
  // like "-3 -1/2".
  EXPECT_EQ(FractionText(-0.71828, "?"), "-1/2");
  EXPECT_EQ(FractionText(0.5, "0"), "");
  // A denominator part that is neither a number nor question marks throws EConvertError, with the
  // integer-conversion message quoting that part.
  for (const char* bad : {"", "x", "4 "}) {
    try {
      FractionText(0.5, bad);
      ADD_FAILURE() << "accepted '" << bad << "'";
    } catch (const EConvertError& e) {
      EXPECT_EQ(std::string(e.what()), "'" + std::string(bad) + "' is not a valid integer value");
    }
  }
}

TEST(CellText, ErrorsOfThePlatformFunctions) {
  TCellTextRenderer r(Comma());
  // The translation, not the workbook's string, is measured: 76 characters become 226.
  const std::string spaced = "0" + std::string(75, '_');
  // 74 underscores translate to 1 + 74 × 3 = 223 characters, which is still accepted, so the
  // output is the digit followed by 222 blanks.
  EXPECT_EQ(r.Render(Num(5), 164, "0" + std::string(74, '_'), true, 1252),
            "5" + std::string(222, ' '));
  try {
    r.Render(Num(5), 164, spaced, true, 1252);
    FAIL() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "Format string too long");
  }
  // Only the section in use is measured.
  EXPECT_EQ(r.Render(Num(5), 164, "0;" + spaced, true, 1252), "5");
  // With -5 the second section, "spaced", is the one translated and measured, so the same format
  // string now throws.
  EXPECT_THROW(r.Render(Num(-5), 164, "0;" + spaced, true, 1252), EConvertError);
  // A fraction with nothing after the slash throws EConvertError, as FractionText does for an
  // empty denominator part.
  EXPECT_THROW(r.Render(Num(0.5), 164, "# ?/", true, 1252), EConvertError);
}

TEST(CellText, HostileFormatsEndQuickly) {
  TCellTextRenderer r(Comma());
  // Each input is 60000 characters long. The checks only require each call to finish with a result
  // or the expected error.
  const std::string brackets(60000, '[');
  EXPECT_NO_THROW(r.Render(Num(5), 164, brackets, true, 1252));
  EXPECT_NO_THROW(r.Render(Date(5), 164, std::string(60000, 'd'), true, 1252));
  // The underscore run is far past the translation limit, so this call fails with the length error
  // instead of building a huge text.
  EXPECT_THROW(r.Render(Num(5), 164, "0" + std::string(60000, '_'), true, 1252), EConvertError);
  std::string tags;
  // 10000 colour tags are skipped one after another, leaving "0" to render 5.
  for (int i = 0; i < 10000; ++i) tags += "[Red]";
  EXPECT_EQ(r.Render(Num(5), 164, tags + "0", true, 1252), "5");
}

// The display texts of the formats fixture (a workbook written by another program) under the
// comma locale; column 3 holds the same values without format.
TEST(CellText, FormatsFixtureDisplayTexts) {
  TXLSFile file;
  // Column 1 holds the value under its format, column 2 the value that uses the other section, and
  // column 3 the same value with no format.
  file.OpenFile(std::string(VELMORA_FIXTURES) + "/xls/formats-xlwt.xls");
  TCells& cells = file.Workbook().Sheets().GetSheet(0)->Cells();
  const struct {
    int row;
    const char* value;
    const char* other;
    const char* plain;
  } rows[] = {
      {1, "1234,5678", "-1234,5678", "1234,5678"},
      {2, "1235", "-1235", "1234,5678"},
      {3, "1234,57", "-1234,57", "1234,5678"},
      {4, "1.234.568", "-1.234.568", "1234567,891"},
      {5, "1.234.567,89", "-1.234.567,89", "1234567,891"},
      {6, "26%", "-26%", "0,256"},
      {7, "25,68%", "-25,68%", "0,25678"},
      {8, "1,23E+05", "-1,23E-04", "123456,789"},
      {9, "4 1/2", "-1 ", "3,5"},
      {10, "3 14/99", "-3 -1/2", "3,14159"},
      {11, "1.234.567", "(1.234.567)", "1234567"},
      {12, "1.234.567", "--1.234.567", "1234567"},
      {13, " 1.234,50", "- 1.234,50", "1234,5"},
      {14, "12,50", "-12,50", "12,5"},
      {15, "03/15/24", "03/01/00", "45366"},
      {16, "15-mar-24", "01-ene-00", "45366"},
      {17, "15/03/2024", "31/12/1999", "45366"},
      {18, "15-mar-24", "1-dic-24", "45366"},
      {19, "10:30", "10:30", "0,4375"},
      // Serials up to 60 are read one day later (the 1900 leap day), which elapsed hours show.
      {20, "61:30", "25:00", "1,5625"},
      {21, "15/03/2024 10:30", "01/01/2024 00:00", "45366,4375"},
      {22, "texto en formato @", "0042", "texto en formato @"},
  };
  const FormatSettings fs = Comma();
  TCellTextRenderer renderer(fs);
  for (const auto& r : rows) {
    SCOPED_TRACE(r.row);
    // GetValueAsString and the renderer's cell overload must both match the table, so the path
    // through the cell's XF and the direct render path give the same text.
    EXPECT_EQ(cells.GetCell(r.row, 1)->GetValueAsString(fs), r.value);
    EXPECT_EQ(cells.GetCell(r.row, 2)->GetValueAsString(fs), r.other);
    EXPECT_EQ(cells.GetCell(r.row, 3)->GetValueAsString(fs), r.plain);
    EXPECT_EQ(renderer.Render(*cells.GetCell(r.row, 1)), r.value);
    EXPECT_EQ(renderer.Render(*cells.GetCell(r.row, 2)), r.other);
  }
}

// The same rendering under the system's own locales, when they are installed.
TEST(CellText, SystemLocales) {
  const struct {
    const char* locale;
    const char* thousands;
    const char* date;
    const char* month;
  } cases[] = {
      {"es_AR.UTF-8", "1.234,50", "01/01/24", "1-ene-24"},
      {"en_US.UTF-8", "1,234.50", "01/01/2024", "1-Jan-24"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    // Locales that are not installed are skipped rather than failed, so the test passes on systems
    // that lack them.
    if (!FormatSettings::LocaleAvailable(c.locale)) continue;
    TCellTextRenderer r(FormatSettings::FromLocale(c.locale));
    EXPECT_EQ(r.Render(Num(1234.5), 164, "#,##0.00", true, 1252), c.thousands);
    // Index 14 with the flag false takes the system locale's short date, which here differs
    // between the two locales in its order and in the length of the year.
    EXPECT_EQ(r.Render(Date(45292), 14, "", false, 1252), c.date);
    EXPECT_EQ(r.Render(Date(45292), 164, "d-mmm-yy", true, 1252), c.month);
  }
}

// TCell::GetValueAsString takes the cell's format through its XF and the workbook's state.
TEST(CellText, CellOfAWorkbookModel) {
  const FormatSettings fs = Comma();
  // TWorkbook(1) has one sheet. GetCell answers a usable cell even where nothing was set, as (5,5)
  // below shows with empty text.
  TWorkbook wb(1);
  TCells& cells = wb.Sheets().GetSheet(0)->Cells();
  TCell* date = cells.GetCell(0, 0);
  date->SetValue(TCellValue::FromDate(45292));  // gets the built-in short date format
  TCell* number = cells.GetCell(0, 1);
  number->SetValue(TCellValue::FromDouble(-1234.5));
  // AddFormat answers the index of the added string, which the cell takes as its format. -1234.5
  // then uses the second section, with two decimal places.
  number->SetFormatStringIndex(wb.FormatStrings().AddFormat("#,##0.00;(#,##0.00)"));
  EXPECT_EQ(date->GetValueAsString(fs), "01/01/2024");  // the locale's short date
  EXPECT_EQ(number->GetValueAsString(fs), "(1.234,50)");
  EXPECT_EQ(cells.GetCell(5, 5)->GetValueAsString(fs), "");
  // Setting the state to data-from-file is enough to switch the same built-in index from the
  // locale's form to the table's "mm/dd/yy".
  wb.SetProcessingState(TXLSProcessingState::psDataFromFile);
  EXPECT_EQ(date->GetValueAsString(fs), "01/01/24");  // the table's "mm/dd/yy"
}

// Rendering into a string the caller owns gives Render's text over whatever the string held, for
// every kind of value; a cell that ShowsDigits vouches for shows a digit.
TEST(CellText, RenderedIntoAStringAndCellsThatShowDigits) {
  const FormatSettings fs = Comma();
  TWorkbook wb(1);
  TCells& cells = wb.Sheets().GetSheet(0)->Cells();
  // Three custom formats for the cases below. A case with -1 keeps the format its cell gets from
  // the value it is set to.
  const int amounts = wb.FormatStrings().AddFormat("#,##0.00");
  const int optional = wb.FormatStrings().AddFormat("#");
  const int fraction = wb.FormatStrings().AddFormat("# ?/?");
  const struct {
    TCellValue value;
    int format;  // -1: the cell's own
    bool showsDigits;
  } cases[] = {
      {TCellValue::FromBytes("plain"), -1, false},
      {TCellValue::FromBytes(std::string("cut\0off", 7)), -1, false},
      {TCellValue::FromBytes("Compa\xF1\xED"
                             "a"),
       -1, false},
      {Wide(u"ancho"), -1, false},
      {Wide(u"a\u00F1o \u20AC"), -1, false},
      {TCellValue::FromBool(true), -1, false},
      {Num(0), -1, true},
      {Num(-1234.5), amounts, true},
      {TCellValue::FromInteger(TVarType::varInteger, 0), amounts, true},
      {Num(0), optional, false},
      {Num(0.5), fraction, false},
      {Date(45292), -1, false},
  };
  // Each case uses its own column of row 0, so no cell overwrites another.
  int col = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(col);
    TCell* cell = cells.GetCell(0, col++);
    cell->SetValue(c.value);
    if (c.format >= 0) cell->SetFormatStringIndex(c.format);
    // A new renderer for each case keeps one case's call from affecting the next.
    TCellTextRenderer renderer(fs);
    // The string starts long and full, so a Render that appended to it or left old characters
    // behind would not match the other overload's result.
    std::string out = "a previous text long enough to live on the heap";
    renderer.Render(*cell, out);
    EXPECT_EQ(out, renderer.Render(*cell));
    // ShowsDigits promises only one way: true means a digit appears, and false makes no promise,
    // so the digit check below runs only for true.
    EXPECT_EQ(renderer.ShowsDigits(*cell), c.showsDigits);
    if (c.showsDigits) {
      EXPECT_NE(out.find_first_of("0123456789"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace velmora::xls
