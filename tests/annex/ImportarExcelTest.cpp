#include "annex/ImportarExcel.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/XlsTestWriter.h"
#include "core/FloatPicture.h"
#include "support/TempFolder.h"
#include "cfb/CFileErrors.h"
#include "workbook/model/XLSErrors.h"

namespace velmora::annex {
namespace {

using velmora::testing::TestWorkbook;

FormatSettings Comma() {
  FormatSettings s = FormatSettings::Invariant();
  s.DecimalSeparator = ",";
  s.ThousandSeparator = ".";
  s.ShortDateFormat = "dd/mm/yyyy";
  return s;
}

FormatSettings Dot() { return FormatSettings::Invariant(); }

const AnnexEntry& Annex(const char* path) {
  const AnnexEntry* a = FindAnnexByPath(path);
  if (!a) throw std::runtime_error(std::string("no annex ") + path);
  return *a;
}

SheetTable TableFor(const AnnexEntry& annex) {
  SheetTable t;
  t.SetColumns(ColumnSpecsFor(annex));
  return t;
}

size_t Col(const SheetTable& t, const char* caption) {
  const size_t c = t.FindColumn(caption);
  if (c == SheetTable::npos) throw std::runtime_error(std::string("no column ") + caption);
  return c;
}

class ImportarExcelTest : public ::testing::Test {
 protected:
  std::string Save(const TestWorkbook& wb, const std::string& name = "libro.xls") {
    const std::string path = (dir_ / name).string();
    wb.Save(path);
    return path;
  }
  velmora::testing::TempFolder dir_{"velmora-import"};
};

std::string Fixture(const char* name) { return std::string(VELMORA_FIXTURES) + "/xls/" + name; }

TEST_F(ImportarExcelTest, AnexoDFixtureWithShuffledAndSpacedHeaders) {
  const AnnexEntry& d = Annex("anexo_d");
  SheetTable t = TableFor(d);
  ImportarExcel(d, Fixture("anexo_d-xlwt.xls"), Comma(), t);
  ASSERT_EQ(t.RowCount(), 18u);
  const size_t nro = Col(t, "NRO_ORDEN"), saldo = Col(t, "SALDO_PROMEDIO_MENSUAL");
  EXPECT_EQ(t.Text(0, nro), "00001");
  EXPECT_EQ(t.Text(17, nro), "00018");
  EXPECT_DOUBLE_EQ(t.Number(0, saldo), 6039110.3);
  EXPECT_DOUBLE_EQ(t.Number(3, saldo), 104842.97);
  EXPECT_EQ(t.Column(saldo).mask, "#,0.00");
}

TEST_F(ImportarExcelTest, Anexo6FixtureStopsAtTheFirstEmptyFirstCell) {
  const AnnexEntry& a6 = Annex("anexo_6");
  SheetTable t = TableFor(a6);
  ImportarExcel(a6, Fixture("anexo_6-libreoffice.xls"), Comma(), t);
  ASSERT_EQ(t.RowCount(), 12u);
  EXPECT_DOUBLE_EQ(t.Number(0, Col(t, "CUIT")), 33474516852.0);
  EXPECT_EQ(t.Text(0, Col(t, "NOMBRE")), "Frigorífico San José S.A.");
  EXPECT_DOUBLE_EQ(t.Number(0, Col(t, "FECHA_ACTA")), 44981.0);
  EXPECT_DOUBLE_EQ(t.Number(3, Col(t, "CEDENTE_CUIT")), 30774299781.0);
  EXPECT_DOUBLE_EQ(t.Number(0, Col(t, "CEDENTE_CUIT")), 0.0);
  EXPECT_DOUBLE_EQ(t.Number(0, Col(t, "CAPITAL_SUSCRIPTO")), 185040.55);
  // The first CUIT shows no decimals, so the column keeps having no mask.
  EXPECT_EQ(t.Column(Col(t, "CUIT")).mask, "");
}

// Header line rules: trimmed, any case, any order, stops at the first empty header, leftmost
// duplicate wins, unmatched columns stay at their defaults.
TEST_F(ImportarExcelTest, HeaderMatching) {
  TestWorkbook wb;
  wb.Text(0, 0, " nro_orden ");
  wb.Text(0, 1, "Saldo_Promedio_Mensual");
  wb.Text(0, 2, "SALDO_PROMEDIO_MENSUAL");  // a duplicate: the leftmost one is used
  wb.Text(1, 0, "7");
  wb.Number(1, 1, 10);
  wb.Number(1, 2, 20);
  const AnnexEntry& d = Annex("anexo_d");
  SheetTable t = TableFor(d);
  ImportarExcel(d, Save(wb), Comma(), t);
  ASSERT_EQ(t.RowCount(), 1u);
  EXPECT_EQ(t.Text(0, 0), "7");
  EXPECT_DOUBLE_EQ(t.Number(0, 1), 10);

  TestWorkbook gap;
  gap.Text(0, 0, "NRO_ORDEN");
  gap.Text(0, 1, "OTRA");
  gap.Text(0, 3, "SALDO_PROMEDIO_MENSUAL");  // after the empty third header: not read
  gap.Text(1, 0, "1");
  gap.Number(1, 3, 99);
  SheetTable g = TableFor(d);
  ImportarExcel(d, Save(gap, "gap.xls"), Comma(), g);
  ASSERT_EQ(g.RowCount(), 1u);
  EXPECT_EQ(g.Text(0, 0), "1");
  EXPECT_DOUBLE_EQ(g.Number(0, 1), 0);
}

TEST_F(ImportarExcelTest, RowCountByTheFirstColumn) {
  const AnnexEntry& d = Annex("anexo_d");
  const struct {
    const char* name;
    std::vector<const char*> firstColumn;  // lines 2, 3, ...; nullptr leaves the cell out
    size_t rows;
  } cases[] = {
      {"empty on line 5", {"a", "b", "c", nullptr, "e", "f"}, 3},
      {"blank text on line 3", {"a", "  ", "c"}, 1},
      {"header only", {}, 0},
      {"all filled", {"a", "b"}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestWorkbook wb;
    wb.Text(0, 0, "NRO_ORDEN");
    wb.Text(0, 1, "SALDO_PROMEDIO_MENSUAL");
    for (size_t i = 0; i < c.firstColumn.size(); ++i) {
      if (c.firstColumn[i]) wb.Text(static_cast<int>(i + 1), 0, c.firstColumn[i]);
      wb.Number(static_cast<int>(i + 1), 1, 1.5);
    }
    SheetTable t = TableFor(d);
    ImportarExcel(d, Save(wb), Comma(), t);
    EXPECT_EQ(t.RowCount(), c.rows);
    EXPECT_EQ(t.ColumnCount(), 2u);
  }
}

// Whether a number cell shows anything is its display text's answer, whatever road finds it:
// formats whose sections or placeholders can show a number as nothing make the cell blank (the
// data block ends at it, a text column keeps "", the survey counts it blank); the others show
// their text.
TEST_F(ImportarExcelTest, NumbersThatShowNothingAreBlank) {
  const struct {
    const char* format;  // nullptr: General
    double value;
    const char* shown;  // "" when it shows nothing
  } cases[] = {
      {nullptr, 0, "0"},
      {"#,##0.00", 0, "0.00"},
      {"#,##0.00", 1234.5, "1,234.50"},
      {"0;-0;;@", 0, "0"},
      {"0;-0;;@", -5, "--5"},
      {"#", 0, ""},
      {"#", 7, "7"},
      {"0;#", -0.4, ""},
      {"\"  \"#", 0, "  "},
      {"0.0E+00", 0.5, "5.0E-01"},
      {"# ?/?", 0.5, "1 1/2"},
      {"# ?/?", 0, ""},
      {"dd/mm/yyyy", 45366, "15/03/2024"},
  };
  const AnnexEntry& d = Annex("anexo_d");
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.format ? c.format : "General") + " " + std::to_string(c.value));
    TestWorkbook wb;
    const uint16_t xf = c.format ? wb.AddFormat(c.format) : 0;
    wb.Text(0, 0, "NRO_ORDEN");
    wb.Text(0, 1, "SALDO_PROMEDIO_MENSUAL");
    wb.Text(1, 0, "a");
    wb.Number(1, 1, c.value, xf);
    wb.Number(2, 0, c.value, xf);
    wb.Number(2, 1, 1);
    wb.Text(3, 0, "c");
    wb.Number(3, 1, 2);
    SheetTable t = TableFor(d);
    ImportSurvey survey;
    ImportarExcel(d, Save(wb), Dot(), t, {}, &survey);
    const bool blank = std::string(c.shown).find_first_not_of(' ') == std::string::npos;
    EXPECT_EQ(t.RowCount(), blank ? 1u : 3u);
    if (!blank) {
      EXPECT_EQ(t.Text(1, 0), c.shown);
      EXPECT_DOUBLE_EQ(t.Number(0, 1), c.value);
    }
    EXPECT_EQ(survey.blankRows[1], blank ? std::vector<uint32_t>{0} : std::vector<uint32_t>{});
  }
}

// Number columns: the value is the stored one; the first data row's display text sets the mask.
TEST_F(ImportarExcelTest, NumberValuesAndMasksUnderBothLocales) {
  const struct {
    const char* name;
    const char* format;  // nullptr: General
    double value;
    const char* commaMask;
    const char* dotMask;
  } cases[] = {
      {"three decimals", "#,##0.000", 1234.567, "#,0.000", "#,0.000"},
      {"doubled minus", "#,##0.0;-#,##0.0", -1234.5, "#,0.0", "#,0.0"},
      {"general with decimals", nullptr, 0.25, "#,0.00", "#,0.00"},
      {"general with four decimals", nullptr, 1.2345, "#,0.0000", "#,0.0000"},
      {"no decimals keeps the mask", "#,##0", 1234, "#,0.00", "#,0.00"},
      // Every character after the separator counts, the percent sign too.
      {"percent", "0.0%", 0.5, "#,0.00", "#,0.00"},
  };
  const AnnexEntry& d = Annex("anexo_d");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestWorkbook wb;
    const uint16_t xf = c.format ? wb.AddFormat(c.format) : 0;
    wb.Text(0, 0, "NRO_ORDEN");
    wb.Text(0, 1, "SALDO_PROMEDIO_MENSUAL");
    wb.Text(1, 0, "1");
    wb.Number(1, 1, c.value, xf);
    wb.Text(2, 0, "2");
    wb.Number(2, 1, 7.123456, xf);  // later rows never change the mask
    const std::string path = Save(wb);
    SheetTable comma = TableFor(d), dot = TableFor(d);
    ImportarExcel(d, path, Comma(), comma);
    ImportarExcel(d, path, Dot(), dot);
    EXPECT_DOUBLE_EQ(comma.Number(0, 1), c.value);
    EXPECT_DOUBLE_EQ(dot.Number(0, 1), c.value);
    EXPECT_EQ(comma.Column(1).mask, c.commaMask);
    EXPECT_EQ(dot.Column(1).mask, c.dotMask);
  }
}

// Cell kinds converted by column kind; texts keep their spaces.
TEST_F(ImportarExcelTest, ConversionsByColumnKind) {
  TestWorkbook wb;
  const uint16_t dateXf = wb.AddBuiltinFormat(14);
  const char* headers[] = {"NRO_GARANTIA", "FECHA_REAFIANZA", "SALDO_VIGENTE",
                           "REAFIANZADO",  "RAZON_SOCIAL",    "CUIT"};
  for (int c = 0; c < 6; ++c) wb.Text(0, c, headers[c]);
  wb.Number(1, 0, 12);             // a number in a text column: its display text
  wb.Number(1, 1, 45366, dateXf);  // a date cell
  wb.Text(1, 2, "1.234,5");        // a number typed as text, read with the locale
  wb.Bool(1, 3, true);             // true is -1
  wb.Text(1, 4, "  ABC ");
  wb.Number(1, 5, 20304050607.0);
  wb.Text(2, 0, "x");
  wb.Number(2, 1, 45000);  // a plain number in a date column: that day count
  wb.Bool(2, 3, false);
  wb.SharedText(2, 4, "Compañía €");  // from the shared-string table
  const AnnexEntry& e = Annex("anexo_e");
  SheetTable t = TableFor(e);
  ImportarExcel(e, Save(wb), Comma(), t);
  ASSERT_EQ(t.RowCount(), 2u);
  EXPECT_EQ(t.Text(0, 0), "12");
  EXPECT_DOUBLE_EQ(t.Number(0, 1), 45366);
  EXPECT_DOUBLE_EQ(t.Number(0, 2), 1234.5);
  EXPECT_DOUBLE_EQ(t.Number(0, 3), -1);
  EXPECT_EQ(t.Text(0, 4), "  ABC ");
  EXPECT_DOUBLE_EQ(t.Number(0, 5), 20304050607.0);
  EXPECT_DOUBLE_EQ(t.Number(1, 1), 45000);
  EXPECT_DOUBLE_EQ(t.Number(1, 3), 0);
  EXPECT_EQ(t.Text(1, 4), "Compañía €");
  EXPECT_EQ(t.Column(2).mask, "#,0.0");
}

// Any failure leaves the table, its rows and its masks exactly as they were.
TEST_F(ImportarExcelTest, FailuresLeaveTheTableAsItWas) {
  const AnnexEntry& e = Annex("anexo_e");
  // A first import leaves rows and a mask behind.
  TestWorkbook good;
  const char* headers[] = {"NRO_GARANTIA", "FECHA_REAFIANZA", "SALDO_VIGENTE"};
  for (int c = 0; c < 3; ++c) good.Text(0, c, headers[c]);
  good.Text(1, 0, "G1");
  good.Number(1, 2, 1.5);
  SheetTable t = TableFor(e);
  ImportarExcel(e, Save(good, "bueno.xls"), Comma(), t);
  ASSERT_EQ(t.Column(2).mask, "#,0.0");
  const SheetTable before = t;

  auto withRows = [&](auto fill) {
    TestWorkbook wb;
    for (int c = 0; c < 3; ++c) wb.Text(0, c, headers[c]);
    for (int r = 1; r <= 3; ++r) {
      wb.Text(r, 0, "F" + std::to_string(r));
      wb.Number(r, 2, 2.25 * r);
    }
    fill(wb);
    return wb;
  };
  const std::string tooLong = "0" + std::string(230, 'x');
  const struct {
    const char* name;
    TestWorkbook wb;
    const char* message;
  } cases[] = {
      {"text in a number column", withRows([](TestWorkbook& wb) { wb.Text(3, 2, "n/a"); }),
       "línea 4, columna SALDO_VIGENTE: «n/a» no es un número"},
      {"date typed as text", withRows([](TestWorkbook& wb) { wb.Text(2, 1, "15/03/2024"); }),
       "línea 3, columna FECHA_REAFIANZA: «15/03/2024» no es una fecha"},
      {"16-bit text in a number column", withRows([](TestWorkbook& wb) { wb.Text(2, 2, "n° €"); }),
       "línea 3, columna SALDO_VIGENTE: «n° €» no es un número"},
      {"format the renderer refuses",
       withRows([&](TestWorkbook& wb) { wb.Number(2, 2, 5, wb.AddFormat(tooLong)); }),
       "Format string too long"},
      {"no sheet", TestWorkbook(0), "List index (0) out of bounds !"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Save(c.wb, "malo.xls");
    try {
      ImportarExcel(e, path, Comma(), t);
      ADD_FAILURE() << "no error";
    } catch (const std::exception& ex) {
      EXPECT_EQ(std::string(ex.what()), c.message);
    }
    EXPECT_TRUE(t == before);
  }
  // A file that is not there, and one that is not a workbook: the reader's messages.
  EXPECT_THROW(ImportarExcel(e, (dir_ / "no-existe.xls").string(), Comma(), t), xls::ECFileError);
  const std::string text = (dir_ / "texto.xls").string();
  { std::ofstream(text) << "esto no es un libro"; }
  EXPECT_ANY_THROW(ImportarExcel(e, text, Comma(), t));
  EXPECT_TRUE(t == before);
  // An empty name does nothing.
  ImportarExcel(e, "", Comma(), t);
  EXPECT_TRUE(t == before);
}

// With several failing cells, the error is the one a column-by-column, row-by-row reading meets
// first, whatever order the file stores the cells in.
TEST_F(ImportarExcelTest, FirstErrorInColumnOrder) {
  const AnnexEntry& e = Annex("anexo_e");
  const std::string tooLong = "0" + std::string(230, 'x');
  {
    TestWorkbook wb;
    const uint16_t refused = wb.AddFormat(tooLong);
    wb.Text(0, 0, "NRO_GARANTIA");
    wb.Text(0, 1, "SALDO_VIGENTE");    // grid column 2
    wb.Text(0, 2, "FECHA_REAFIANZA");  // grid column 1
    for (int r = 1; r <= 3; ++r) wb.Text(r, 0, "G");
    wb.Text(1, 1, "n/a");  // stored first, but in a later grid column
    wb.Number(3, 2, 5, refused);
    SheetTable t = TableFor(e);
    try {
      ImportarExcel(e, Save(wb), Comma(), t);
      FAIL() << "no error";
    } catch (const EConvertError& ex) {
      EXPECT_STREQ(ex.what(), "Format string too long");
    }
  }
  {
    TestWorkbook wb;
    const uint16_t refused = wb.AddFormat(tooLong);
    wb.Text(0, 0, "NRO_GARANTIA");
    wb.Text(0, 1, "SALDO_VIGENTE");
    for (int r = 1; r <= 3; ++r) wb.Text(r, 0, "G");
    wb.Text(3, 1, "n/a");  // stored first, but on a later row
    wb.Number(2, 1, 5, refused);
    SheetTable t = TableFor(e);
    try {
      ImportarExcel(e, Save(wb, "filas.xls"), Comma(), t);
      FAIL() << "no error";
    } catch (const EConvertError& ex) {
      EXPECT_STREQ(ex.what(), "Format string too long");
    }
  }
}

TEST(TryStrToFloat, CellTextsSkipTheGrouping) {
  const struct {
    const char* text;
    bool ok;
    double comma;
  } cases[] = {
      {"1.234,5", true, 1234.5},
      {" -12 ", true, -12},
      {"+3,25", true, 3.25},
      {"1e3", true, 1000},
      {"2,5E-1", true, 0.25},
      {",5", true, 0.5},
      {"1.234.567", true, 1234567},
      {"15/03/2024", false, 0},
      {"n/a", false, 0},
      {"", false, 0},
      {"-", false, 0},
      {"1,2,3", false, 0},
      {"1e", false, 0},
      {".5", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    double v = 0;
    EXPECT_EQ(TryStrToFloat(c.text, Comma(), v, DigitGrouping::Skipped), c.ok);
    if (c.ok) {
      EXPECT_DOUBLE_EQ(v, c.comma);
    }
  }
  double v = 0;
  EXPECT_TRUE(TryStrToFloat("1,234.5", Dot(), v, DigitGrouping::Skipped));
  EXPECT_DOUBLE_EQ(v, 1234.5);
}

// Another annex's columns are replaced by the chosen annex's; the same annex keeps its masks.
TEST_F(ImportarExcelTest, ColumnsOfTheChosenAnnex) {
  TestWorkbook wb;
  wb.Text(0, 0, "NRO_ORDEN");
  wb.Text(1, 0, "1");
  const std::string path = Save(wb);
  const AnnexEntry& d = Annex("anexo_d");
  SheetTable other = TableFor(Annex("anexo_e"));
  ImportarExcel(d, path, Comma(), other);
  EXPECT_EQ(other.Columns(), ColumnSpecsFor(d));
  SheetTable same = TableFor(d);
  same.SetMask(1, "#,0.000");
  ImportarExcel(d, path, Comma(), same);
  EXPECT_EQ(same.Column(1).mask, "#,0.000");
  EXPECT_EQ(same.RowCount(), 1u);
}

// A sheet filled to its last row and its last column imports without wrapping around.
TEST_F(ImportarExcelTest, FullSheetEndsAtTheLastRowAndColumn) {
  TestWorkbook wb;
  wb.Text(0, 0, "NRO_ORDEN");
  for (int c = 1; c < 256; ++c) wb.Text(0, c, "H" + std::to_string(c));
  for (int r = 1; r <= 65535; ++r) wb.Text(r, 0, "x");
  const AnnexEntry& d = Annex("anexo_d");
  SheetTable t = TableFor(d);
  std::vector<double> progress;
  ImportarExcel(d, Save(wb), Comma(), t, [&](double rate) { progress.push_back(rate); });
  EXPECT_EQ(t.RowCount(), 65535u);
  ASSERT_FALSE(progress.empty());
  EXPECT_LE(progress.back(), 1.0);
  EXPECT_GE(progress.back(), 0.99);
}

}  // namespace
}  // namespace velmora::annex
