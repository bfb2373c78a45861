// The .xlsx reader over packages built part by part: every cell kind, the styles that make dates
// and decide which blanks are kept, the 1900 and 1904 date systems, sheets with their visibility,
// hyperlinks and merged ranges, and a table per failure path (damaged container and XML, hostile
// parts, cells past the model's grid).
#include <gtest/gtest.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "core/FloatText.h"
#include "core/TextUtils.h"
#include "cfb/CFile.h"
#include "xlsx/XLSXReader.h"
#include "XlsxSnapshot.h"
#include "XlsxTestWriter.h"

namespace velmora::xlsx {
namespace {

using namespace velmora::xlsx::testing;
using xls::TCell;
using xls::TCellValue;
using xls::TVarType;
using xls::TXLSFile;

// Every test runs three ways: with the fast scanner for parts in the plain form and ISA-L to
// inflate them (as the program reads), with expat alone, and with libzip inflating (as a machine
// without ISA-L reads); all must read, and fail, alike.
struct ReadingWay {
  bool PlainScanner, FastInflate;
  const char* Name;
};
void PrintTo(const ReadingWay& way, std::ostream* os) { *os << way.Name; }
class XLSXReader : public ::testing::TestWithParam<ReadingWay> {
 protected:
  static XlsxLimits Limits(XlsxLimits limits = {}) {
    limits.PlainScanner = GetParam().PlainScanner;
    limits.FastInflate = GetParam().FastInflate;
    return limits;
  }
  void Load(TXLSFile& file, const Parts& parts, const XlsxLimits& given = {}) {
    const XlsxLimits limits = Limits(given);
    const std::string bytes = BuildPackage(parts);
    ReadXLSXBuffer(file, bytes.data(), bytes.size(), limits);
  }
  std::string ErrorOf(const Parts& parts, const XlsxLimits& limits = {}) {
    TXLSFile file;
    try {
      Load(file, parts, limits);
    } catch (const std::exception& e) {
      return e.what();
    }
    return "(no error)";
  }
};
INSTANTIATE_TEST_SUITE_P(Parsers, XLSXReader,
                         ::testing::Values(ReadingWay{true, true, "PlainScanner"},
                                           ReadingWay{false, true, "ExpatOnly"},
                                           ReadingWay{true, false, "LibzipInflate"}),
                         [](const ::testing::TestParamInfo<ReadingWay>& info) {
                           return std::string(info.param.Name);
                         });

std::string At(TXLSFile& file, int row, int col, int sheet = 0) {
  return Describe(file.Workbook().Sheets().GetSheet(sheet)->Cells().FindCell(row, col));
}

TEST_P(XLSXReader, ReadsEveryCellKind) {
  Parts p = OneSheetWorkbook(
      "<row r=\"1\">"
      "<c r=\"A1\" t=\"s\"><v>0</v></c>"
      "<c r=\"B1\" t=\"s\"><v>1</v></c>"
      "<c r=\"C1\" t=\"inlineStr\"><is><r><t>en </t></r><r><t xml:space=\"preserve\">línea "
      "</t></r></is></c>"
      "<c r=\"D1\"><v>-1234.5</v></c>"
      "<c r=\"E1\" t=\"b\"><v>1</v></c>"
      "<c r=\"F1\" t=\"b\"><v>0</v></c>"
      "<c r=\"G1\" t=\"e\"><v>#DIV/0!</v></c>"
      "<c r=\"H1\"><f>1+1</f><v>2</v></c>"
      "<c r=\"I1\" t=\"str\"><f>\"a\"&amp;\"b\"</f><v>ab</v></c>"
      "<c r=\"J1\" t=\"e\"><f>1/0</f><v>#DIV/0!</v></c>"
      "<c r=\"K1\" t=\"str\"><f>\"\"</f><v></v></c>"
      "<c r=\"L1\" t=\"s\"><v>2</v></c>"
      "<c r=\"M1\" t=\"s\"><v>3</v></c>"
      "<c r=\"N1\" t=\"d\"><v>2024-03-15T10:30:00</v></c>"
      "<c r=\"O1\"><v>1E-300</v></c>"
      "</row>");
  p["xl/sharedStrings.xml"] = SharedStringsXml(
      "<si><t>Peña €</t></si>"
      "<si><r><rPr><b/></rPr><t>rico</t></r><r><t xml:space=\"preserve\"> y simple</t></r>"
      "<rPh sb=\"0\" eb=\"1\"><t>フリガナ</t></rPh><phoneticPr fontId=\"1\"/></si>"
      "<si><t>a_x000D__x000A_b _x005F_x0041_ _xZZZZ_</t></si>"
      "<si><t/></si>");
  TXLSFile file;
  Load(file, p);
  struct Case {
    int col;
    const char* expected;
  } cases[] = {
      {0, "text Peña €|Peña €"},
      {1, "text rico y simple|rico y simple"},  // runs joined, the phonetic run left out
      {2, "text en línea |en línea "},
      {3, "number -1234.5|-1234.5"},
      {4, "bool TRUE|TRUE"},
      {5, "bool FALSE|FALSE"},
      {6, "absent"},  // an error constant is no cell, as an .xls BOOLERR error
      {7, "number 2|2"},
      {8, "text ab|ab"},
      {9, "empty |"},   // a formula with an error result is kept without a value
      {10, "empty |"},  // and so is one whose result is the empty string
      {11, "text a\r\nb _x0041_ _xZZZZ_|a\r\nb _x0041_ _xZZZZ_"},
      {12, "text |"},                      // an empty shared string is an empty text
      {13, "date 45366.4375|03/15/2024"},  // General shows a date in the short date form
      {14, "number 1e-300|1E-300"},
  };
  for (const Case& c : cases) EXPECT_EQ(At(file, 0, c.col), c.expected) << "column " << c.col;
  EXPECT_EQ(file.Workbook().Sheets().GetSheet(0)->Cells().Count(), 14);
}

// Texts are 8-bit where an .xls writer would store them "compressed" (every character one byte of
// Windows-1252), else UTF-16: the kind shows in the import's conversion error.
TEST_P(XLSXReader, TextsAreHeldAsTheXlsReaderHoldsThem) {
  struct Case {
    const char* text;
    TVarType kind;
  } cases[] = {
      {"plain", TVarType::varString},
      {"Peña Ñandú ü", TVarType::varString},
      {"precio €", TVarType::varOleStr},  // 0x80 in Windows-1252, not one byte of Latin-1
      {"Ω 中", TVarType::varOleStr},
      {"ctrl _x0085_", TVarType::varOleStr},  // U+0085 has no Windows-1252 byte of its own
  };
  std::string rows = "<row r=\"1\">", strings;
  int i = 0;
  for (const Case& c : cases) {
    strings += std::string("<si><t>") + c.text + "</t></si>";
    rows += "<c t=\"s\"><v>" + std::to_string(i++) + "</v></c>";
  }
  Parts p = OneSheetWorkbook(rows + "</row>");
  p["xl/sharedStrings.xml"] = SharedStringsXml(strings);
  TXLSFile file;
  Load(file, p);
  for (int c = 0; c < static_cast<int>(std::size(cases)); ++c) {
    const TCell* cell = file.Workbook().Sheets().GetSheet(0)->Cells().FindCell(0, c);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->Value().Kind(), cases[c].kind) << cases[c].text;
  }
  EXPECT_EQ(At(file, 0, 1), "text Peña Ñandú ü|Peña Ñandú ü");
}

TEST_P(XLSXReader, CellsWithoutReferencesFollowTheirNeighbours) {
  TXLSFile file;
  Load(file, OneSheetWorkbook("<row><c><v>1</v></c><c><v>2</v></c></row>"
                              "<row r=\"5\"><c r=\"C5\"><v>3</v></c><c><v>4</v></c></row>"
                              "<row><c><v>5</v></c></row>"));
  EXPECT_EQ(At(file, 0, 0), "number 1|1");
  EXPECT_EQ(At(file, 0, 1), "number 2|2");
  EXPECT_EQ(At(file, 4, 2), "number 3|3");
  EXPECT_EQ(At(file, 4, 3), "number 4|4");
  EXPECT_EQ(At(file, 5, 0), "number 5|5");
}

// Number formats by cellXfs: built-in and custom formats, dates by either, and the 1900 rule
// that keeps serials above 60 and moves those up to 60 a day.
TEST_P(XLSXReader, StylesGiveNumberFormatsAndDates) {
  Parts p = OneSheetWorkbook(
      "<row r=\"1\"><c r=\"A1\" s=\"1\"><v>45292</v></c><c r=\"B1\" s=\"2\"><v>45292.5</v></c>"
      "<c r=\"C1\" s=\"3\"><v>1234.5678</v></c><c r=\"D1\" s=\"1\"><v>60</v></c>"
      "<c r=\"E1\" s=\"1\"><v>61</v></c><c r=\"F1\" s=\"4\"><v>0.125</v></c>"
      "<c r=\"G1\" s=\"99\"><v>7</v></c><c r=\"H1\" s=\"5\"><v>3</v></c></row>");
  p["xl/styles.xml"] = StylesXml(
      "<numFmt numFmtId=\"164\" formatCode=\"dd/mm/yyyy hh:mm\"/><numFmt numFmtId=\"165\" "
      "formatCode=\"#,##0.00\"/>",
      "<xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/><xf numFmtId=\"165\"/>"
      "<xf numFmtId=\"10\"/><xf numFmtId=\"200\"/>");
  TXLSFile file;
  Load(file, p);
  EXPECT_EQ(At(file, 0, 0), "date 45292|01/01/24");
  EXPECT_EQ(At(file, 0, 1), "date 45292.5|01/01/2024 12:00");
  EXPECT_EQ(At(file, 0, 2), "number 1234.5678|1,234.57");
  EXPECT_EQ(At(file, 0, 3), "date 61|03/01/00");  // serial 60, the 29 February 1900 that never was
  EXPECT_EQ(At(file, 0, 4), "date 61|03/01/00");
  EXPECT_EQ(At(file, 0, 5), "number 0.125|12.50%");
  EXPECT_EQ(At(file, 0, 6), "number 7|7");  // an unknown style is the default
  EXPECT_EQ(At(file, 0, 7), "number 3|3");  // an unknown numFmtId is General
}

TEST_P(XLSXReader, Date1904ShiftsSerialsByTheEpochs) {
  Parts p = OneSheetWorkbook(
      "<row r=\"1\"><c r=\"A1\" s=\"1\"><v>0</v></c><c r=\"B1\" s=\"1\"><v>43830</v></c>"
      "<c r=\"C1\"><v>43830</v></c></row>");
  p["xl/workbook.xml"] = WorkbookXml("<sheet name=\"Hoja1\" sheetId=\"1\" r:id=\"rId1\"/>",
                                     "<workbookPr date1904=\"1\"/>");
  p["xl/styles.xml"] = StylesXml("<numFmt numFmtId=\"164\" formatCode=\"yyyy-mm-dd\"/>",
                                 "<xf numFmtId=\"0\"/><xf numFmtId=\"164\"/>");
  TXLSFile file;
  Load(file, p);
  EXPECT_EQ(At(file, 0, 0), "date 1462|1904-01-01");
  EXPECT_EQ(At(file, 0, 1), "date 45292|2024-01-01");
  EXPECT_EQ(At(file, 0, 2), "number 43830|43830");  // not a date: the number stays
}

// The plain scanner reads cells and shared strings of the usual shapes in one step; whatever the
// shape, the cells, their order, formats and failures are those expat's events give.
TEST(XLSXReaderShapes, CellsOfEveryShapeReadAsExpatReadsThem) {
  const char* rows[] = {
      // attribute order, quoting and white space
      "<row r=\"1\"><c r=\"A1\" s=\"1\" t=\"s\"><v>0</v></c><c t='s' r='B1'><v>1</v></c>"
      "<c\n r=\"C1\"\ts=\"2\"><v>3.5</v></c><c s=\"3\" r=\"D1\"><v>45000.75</v></c></row>",
      // blanks: formatted, plain, empty element, empty value, no reference, lower case
      "<row r=\"2\"><c r=\"A2\" s=\"4\"/><c r=\"B2\"/><c r=\"C2\" s=\"4\"></c>"
      "<c r=\"D2\"><v></v></c><c s=\"1\"><v>7</v></c><c r=\"f2\"><v>8</v></c>"
      "<c r=\"$G$2\"><v>9</v></c></row>",
      // numbers the one-step parse takes and those it leaves to from_chars
      "<row r=\"3\"><c r=\"A3\"><v>-0</v></c><c r=\"B3\"><v>0.1</v></c>"
      "<c r=\"C3\"><v>123456789012345</v></c><c r=\"D3\"><v>1234567890123456789</v></c>"
      "<c r=\"E3\"><v>1e5</v></c><c r=\"F3\"><v>+5</v></c><c r=\"G3\"><v>.5</v></c>"
      "<c r=\"H3\"><v>5.</v></c><c r=\"I3\"><v>00012.50</v></c>"
      "<c r=\"J3\"><v>0.30000000000000004</v></c><c r=\"K3\"><v>-9.999999999999</v></c>"
      "<c r=\"L3\"><v> 7 </v></c><c r=\"M3\" s=\"3\"><v>60</v></c></row>",
      // every type, a formula, inline text, a date cell under General
      "<row r=\"4\"><c r=\"A4\" t=\"b\"><v>1</v></c><c r=\"B4\" t=\"e\"><v>#N/A</v></c>"
      "<c r=\"C4\" t=\"str\"><v>plain</v></c><c r=\"D4\" t=\"d\"><v>2024-01-02</v></c>"
      "<c r=\"E4\" t=\"n\"><v>4</v></c><c r=\"F4\"><f>1+1</f><v>2</v></c>"
      "<c r=\"G4\" t=\"inlineStr\"><is><t>in</t></is></c><c r=\"H4\" t=\"x\"><v>5</v></c>"
      "<c r=\"I4\" t=\"s\" s=\"99\"><v>2</v></c></row>",
      // out of order, twice, and at the edges of the grid
      "<row r=\"5\"><c r=\"C5\"><v>1</v></c><c r=\"A5\"><v>2</v></c><c r=\"C5\" s=\"1\">"
      "<v>3</v></c><c r=\"IV65536\"><v>4</v></c><c r=\"IW5\" s=\"4\"/></row>",
      // row digits that repeat, grow, shrink, change their quote or run on from cell to cell
      "<row r=\"7\"><c r=\"A9\"><v>1</v></c><c r='B9'><v>2</v></c><c r=\"C99\"><v>3</v></c>"
      "<c r=\"D9\"><v>4.5</v></c><c r=\"E999\"><v>5</v></c><c r=\"F99\"><v>6</v></c>"
      "<c r=\"G9\" t=\"s\"><v>1</v></c><c r=\"H65536\"><v>8</v></c><c r=\"I6553\"><v>9</v></c>"
      "<c r=\"J65536\"><v>10</v></c><c r=\"K1234567\" s=\"4\"/><c r=\"L1234567\" s=\"4\"/>"
      "<c r=\"M9\"><v>11</v></c></row>",
      // decimals about the most digits the one-step parse takes
      "<row r=\"8\"><c r=\"A8\"><v>12345678901234.5</v></c><c r=\"B8\"><v>123456789012345.5</v></c>"
      "<c r=\"C8\"><v>1234567890123.45</v></c><c r=\"D8\"><v>1.50</v></c>"
      "<c r=\"E8\" t=\"s\"><v>002</v></c></row>",
      // styles of one and of many digits, empty or unknown; negative numbers; columns of one,
      // two and three letters; integer and decimal parts about the eight digits read at once
      "<row r=\"9\"><c r=\"A9\" s=\"4\" t=\"s\"><v>0</v></c><c r=\"B9\" s=\"0003\"><v>1</v></c>"
      "<c r=\"C9\" s=\"\"><v>2</v></c><c r=\"D9\" s=\"123456\"><v>3</v></c>"
      "<c r=\"E9\" s=\"1234567\"><v>4</v></c><c r=\"F9\"><v>-12.5</v></c>"
      "<c r=\"G9\"><v>-0.0</v></c><c r=\"H9\" s=\"3\"><v>-1.5</v></c><c r=\"IU9\"><v>5</v></c>"
      "<c r=\"IV9\" t=\"s\"><v>2</v></c>"
      "<c r=\"AAA9\" s=\"4\"/><c r=\"J9\"><v>12345678</v></c><c r=\"K9\"><v>1234567.1234567</v></c>"
      "<c r=\"L9\"><v>1.12345678</v></c><c r=\"M9\"><v>12345678.5</v></c>"
      "<c r=\"N9\"><v>0000000.5</v></c><c r=\"O9\" t=\"s\"><v>-0</v></c></row>",
      // cells of the usual shape across many rows whose start tags come in Excel's form
      "<row r=\"1\" spans=\"1:3\"><c r=\"A1\" s=\"1\"><v>1.25</v></c>"
      "<c r=\"B1\" t=\"s\"><v>1</v></c>"
      "<c r=\"C1\" s=\"3\"><v>45000</v></c></row><row r=\"2\" spans=\"1:3\"><c r=\"A2\" s=\"1\">"
      "<v>2.25</v></c><c r=\"B2\" t=\"s\"><v>0</v></c><c r=\"C2\" s=\"3\"><v>45001</v></c></row>"
      "<row r=\"10\" spans=\"2:3\"><c r=\"B10\" t=\"s\"><v>2</v></c><c r=\"C10\"><v>3</v></c></row>"
      "<row r=\"100\" spans=\"1:1\"><c r=\"A100\"><v>4</v></c></row><row r=\"9\" spans=\"1:1\">"
      "<c r=\"A9\"><v>5</v></c></row><row r=\"101\" spans=\"1:1\"><c><v>6</v></c></row>",
      // failures
      "<row r=\"6\"><c r=\"A6\"><v>1</v></c><c r=\"B6\"><v>x</v></c></row>",
      "<row r=\"6\"><c r=\"A6\" t=\"s\"><v>-1</v></c></row>",
      "<row r=\"6\"><c r=\"A6\"><v>-</v></c></row>",
      "<row r=\"6\"><c r=\"A6\"><v>--1</v></c></row>",
      "<row r=\"6\"><c r='B6'><v>1</v></c><c r=\"C6' t=\"s\"><v>1</v></c></row>",
      "<row r=\"6\"><c r=\"A6\" t=\"s\"><v>9</v></c></row>",
      "<row r=\"6\"><c r=\"A0\"><v>1</v></c></row>",
      "<row r=\"6\"><c r=\"XFE6\"><v>1</v></c></row>",
      "<row r=\"6\"><c r=\"IW6\"><v>1</v></c></row>",
      "<row r=\"6\"><c r=\"A6\" t=\"b\"><v>2</v></c></row>",
      "<row r=\"6\"><c r=\"A6\" t=\"s\"><v>1.0</v></c></row>",
      "<row r=\"6\"><c r=\"A6\" t=\"s\"><v>1.</v></c></row>",
      "<row r=\"6\"><c r=\"A6\"><v>1..5</v></c></row>",
  };
  for (const char* row : rows) {
    Parts p = OneSheetWorkbook(row);
    p["xl/sharedStrings.xml"] = SharedStringsXml(
        "<si><t>uno</t></si><si><t xml:space=\"preserve\"> dos </t></si>"
        "<si><t>tr\u00e9s_x0041_</t></si>");
    p["xl/styles.xml"] = ShapeStyles();
    const std::string general = Snapshot(p, false);
    EXPECT_EQ(Snapshot(p, true), general) << row;
    EXPECT_NE(general, "") << row;
  }
}

// The plain scanner takes the start tag of a row in one step; whatever the row's shape, the rows
// its cells without references land on, and the failures, are those expat's events give.
TEST(XLSXReaderShapes, RowsOfEveryShapeReadAsExpatReadsThem) {
  const char* sheets[] = {
      // with and without r, other attributes, single quotes, a prefixed attribute
      "<row><c><v>1</v></c></row><row spans=\"1:2\"><c><v>2</v></c><c><v>3</v></c></row>"
      "<row r='5' spans=\"1:1\" ht=\"15\" x14ac:dyDescent=\"0.25\" customHeight=\"1\">"
      "<c><v>4</v></c></row><row s=\"2\" customFormat=\"1\"><c><v>5</v></c></row>",
      // an r the reader does not take counts on from the row before
      "<row r=\"3\"><c><v>1</v></c></row><row r=\"0\"><c><v>2</v></c></row>"
      "<row r=\"1048577\"><c><v>3</v></c></row><row r=\"x\"><c><v>4</v></c></row>"
      "<row r=\"\"><c><v>5</v></c></row><row r=\" 9\"><c><v>6</v></c></row>"
      "<row r=\"1048576\"><c s=\"4\"/></row><row r=\"2\"><c><v>7</v></c></row>",
      // empty rows, white space in and after the tag, an end tag with white space
      "<row r=\"4\"/><row><c><v>1</v></c></row><row\n r=\"7\"\t ><c><v>2</v></c></row >"
      "<row r = \"9\"><c><v>3</v></c></row><row r=\"11\" /><row><c><v>4</v></c></row>",
      // namespace declarations, references and characters past ASCII in the tag
      "<row xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" r=\"2\">"
      "<c><v>1</v></c></row><row xmlns:q=\"urn:q\" r=\"4\" q:a=\"1\"><c><v>2</v></c></row>"
      "<row r=\"6\" a=\"&amp;\"><c><v>3</v></c></row><row r=\"8\" a=\"\u00e9\">"
      "<c><v>4</v></c></row><row xmlns=\"urn:other\" r=\"10\"><c><v>5</v></c></row>"
      "<row r=\"12\"><c><v>6</v></c></row>",
      // the scanner gives up inside a row it opened in one step: expat goes on from there
      "<row r=\"2\"><c><v>1</v></c><!-- note --><c><v>2</v></c></row><row><c><v>3</v></c></row>",
      "<row r=\"2\"><c><v>1</v></c></row><row r=\"3\"><c><v>2</v></c>"
      "<![CDATA[x]]></row><row><c><v>3</v></c></row>",
      // unknown elements that start like a row
      "<rows r=\"3\"><c><v>1</v></c></rows><ro r=\"5\"/><c><v>2</v></c>",
      // start tags in Excel's form, and others much like them
      "<row r=\"1\" spans=\"1:2\"><c r=\"A1\"><v>1</v></c></row><row r=\"2\" spans=\"1:2\"/>"
      "<row r=\"3\" spans=\"1:2\" ><c><v>2</v></c></row><row r=\"04\" spans=\"1:2\"><c><v>3</v></c>"
      "</row><row r=\"5\" spans=\"a:b\"><c><v>4</v></c></row><row r=\"6\" spans=\"1\"><c><v>5</v>"
      "</c></row><row r=\"7\" spans=\"1:2\" x14ac:dyDescent=\"0.25\"><c><v>6</v></c></row>"
      "<row r=\"1048577\" spans=\"1:2\"><c><v>7</v></c></row><row r=\"0\" spans=\"1:2\"><c><v>8</v>"
      "</c></row><row r=\"\" spans=\"1:2\"><c><v>9</v></c></row>",
      // one row ends and the next starts after a row that declared a namespace: the declaration
      // ends with its row, so the prefix after it is unbound
      "<row xmlns:q=\"urn:q\" r=\"1\" q:a=\"1\"><c r=\"A1\"><v>1</v></c></row>"
      "<row r=\"2\" spans=\"1:1\"><c r=\"A2\"><v>2</v></c></row><row r=\"3\" spans=\"1:1\">"
      "<c r=\"A3\"><v>3</v></c></row><q:x/>",
      "<row r=\"1\" spans=\"1:1\"><c r=\"A1\"><v>1</v></c></row></row><row r=\"2\" spans=\"1:1\">"
      "<c r=\"A2\"><v>2</v></c></row>",
      "<row r=\"1\" spans=\"1:1\"><c r=\"A1\"><v>1</v></c><x><c r=\"A2\"><v>2</v></c></row>"
      "<row r=\"3\" spans=\"1:1\"><c r=\"A3\"><v>3</v></c></x></row>",
      // malformed tags
      "<row r=\"1\" r=\"2\"><c><v>1</v></c></row>",
      "<row r=\"1\" 1a=\"2\"><c><v>1</v></c></row>",
      "<row r=\"1\" a:=\"2\"><c><v>1</v></c></row>",
      "<row r=\"1\" a:b:c=\"2\"><c><v>1</v></c></row>",
      "<row r=\"1\"a=\"2\"><c><v>1</v></c></row>",
      "<row r=\"1\" a=\"<\"><c><v>1</v></c></row>",
      "<row r=\"1\"><c><v>1</v></c></rows>",
      "<row r=\"1\"><c><v>1</v></c>",
  };
  for (const char* rows : sheets) {
    Parts p = OneSheetWorkbook(rows);
    p["xl/styles.xml"] = ShapeStyles();
    const std::string general = Snapshot(p, false);
    EXPECT_EQ(Snapshot(p, true), general) << rows;
    EXPECT_NE(general, "") << rows;
    if (rows == sheets[0]) {
      // A row without r follows the one before; r='5' is the fifth row.
      for (const char* at : {"0,0 ", "\n1,0 ", "\n1,1 ", "\n4,0 ", "\n5,0 "})
        EXPECT_NE(general.find(at), std::string::npos) << at << " in " << general;
    }
  }
}

// The plain scanner takes shared-string items whose text needs no decoding in one step, ASCII or
// not; whatever the item, the texts and the failures are those expat's events give.
TEST(XLSXReaderShapes, SharedStringsOfEveryShapeReadAsExpatReadsThem) {
  const std::string items[] = {
      // ASCII short and long, about the eight bytes checked at a time, with tab, line feed,
      // carriage return, '>' and ']', references, escapes and preserved spaces
      "<si><t>a</t></si><si><t>abcdefgh</t></si><si><t>abcdefghi</t></si>"
      "<si><t>a text of some thirty characters</t></si><si><t>tab\there</t></si>"
      "<si><t>line\nfeed and more text after it</t></si><si><t>carriage\r\nreturn</t></si>"
      "<si><t>1 &gt; 0 and [x] &amp; y</t></si><si><t>a > b</t></si><si><t>a]b</t></si>"
      "<si><t>_x000D_ and _x005F_x</t></si><si><t xml:space=\"preserve\">  both ends  </t></si>"
      "<si><t></t></si><si><t/></si><si><r><t>run</t></r><r><t> two</t></r></si>"
      "<si><t>base</t><rPh><t>phon</t></rPh></si>",
      // characters past ASCII of two, three and four bytes, at every place in a word
      "<si><t>\u00f1</t></si><si><t>se\u00f1al de prueba n\u00famero</t></si>"
      "<si><t>1234567\u20ac</t></si><si><t>12345678\u20ac</t></si>"
      "<si><t>\U0001F600 y m\u00e1s</t></si>"
      "<si><t>\u00e9\u00e8\u00ea\u00eb\u00e0\u00e2\u00e4\u00f4\u00f6\u00fb</t></si>"
      "<si><t>\u0080\u0085\u009f control C1</t></si>",
      // failures: bytes that are not UTF-8, characters XML does not allow, a bad reference
      "<si><t>abc\x80" "def</t></si>",
      "<si><t>abc\xc3</t></si><si><t>x</t></si>",
      "<si><t>over\xc0\xaf" "long</t></si>",
      "<si><t>surrogate \xed\xa0\x80</t></si>",
      "<si><t>not a character \xef\xbf\xbe</t></si>",
      "<si><t>control \x01 byte</t></si>",
      "<si><t>delete \x7f byte</t></si>",
      "<si><t>a ]]> b</t></si>",
      "<si><t>a & b</t></si>",
      "<si><t>a < b</t></si>",
  };
  for (const std::string& sst : items) {
    // A cell for every item.
    int count = 0;
    for (size_t at = sst.find("<si"); at != std::string::npos; at = sst.find("<si", at + 1))
      count += sst[at + 3] == '>' || sst[at + 3] == '/';
    std::string row = "<row r=\"1\">";
    for (int col = 0; col < count; ++col)
      row += "<c r=\"" + std::string(1, static_cast<char>('A' + col)) + "1\" t=\"s\"><v>" +
             std::to_string(col) + "</v></c>";
    Parts p = OneSheetWorkbook(row + "</row>");
    p["xl/sharedStrings.xml"] = SharedStringsXml(sst);
    const std::string general = Snapshot(p, false);
    EXPECT_EQ(Snapshot(p, true), general) << sst;
    EXPECT_NE(general, "") << sst;
  }
}

// A number cell holds the double nearest to its decimal text, as from_chars reads it, bit for bit:
// short decimals (read by a quicker path) and the rest alike.
TEST_P(XLSXReader, NumbersAreTheNearestDoubles) {
  std::vector<std::string> texts = {
      "0", "-0", "0.1", "0.2", "0.3", "1.005", "2.675", "262.25", "-1234.5", "999999999999999",
      "123456789012345", "1234567890123456", "9007199254740993", "0.000000000000001",
      "1.000000000000001", "4.35", "8.589973e9", "1E-300", "1.7976931348623157e308",
      "4.9406564584124654E-324", "000123.4500", "-0.0000000000000000000000001",
      "12345678901234.5", "123456789012345.5", "99999999999999.9", "1234567890123.45"};
  // Decimals as writers print them ("%.15g" and fewer digits), from a fixed pseudo-random run.
  uint64_t bits = 88172645463325252ull;
  for (int i = 0; i < 2000; ++i) {
    bits ^= bits << 13;
    bits ^= bits >> 7;
    bits ^= bits << 17;
    char buf[40];
    const double v = static_cast<double>(bits % 100000000000ull) / 1e6 * ((bits >> 40) % 2 ? 1 : -1);
    std::snprintf(buf, sizeof buf, "%.*f", static_cast<int>((bits >> 50) % 10), v);
    texts.push_back(buf);
  }
  std::string row;
  for (size_t i = 0; i < texts.size(); ++i)
    row += "<row r=\"" + std::to_string(i + 1) + "\"><c r=\"A" + std::to_string(i + 1) +
           "\"><v>" + texts[i] + "</v></c></row>";
  TXLSFile file;
  Load(file, OneSheetWorkbook(row));
  for (size_t i = 0; i < texts.size(); ++i) {
    double expected = 0;
    std::from_chars(texts[i].data(), texts[i].data() + texts[i].size(), expected);
    const TCell* cell =
        file.Workbook().Sheets().GetSheet(0)->Cells().FindCell(static_cast<int>(i), 0);
    ASSERT_NE(cell, nullptr) << texts[i];
    const double got = cell->Value().AsDouble();
    EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0)
        << texts[i] << ": " << ShortestRoundTrip(got) << " against " << ShortestRoundTrip(expected);
  }
}

// A blank cell is kept only when its format is not plain (fill, border, wrap, indent, unlocked,
// a number format), as an .xls BLANK record.
TEST_P(XLSXReader, FormattedBlanksAreKeptPlainOnesAreNot) {
  Parts p = OneSheetWorkbook(
      "<row r=\"2\"><c r=\"A2\" s=\"0\"/><c r=\"B2\" s=\"1\"/><c r=\"C2\" s=\"2\"/>"
      "<c r=\"D2\" s=\"3\"/><c r=\"E2\" s=\"4\"/><c r=\"F2\" s=\"5\"/><c r=\"G2\" s=\"6\"/>"
      "<c r=\"H2\" s=\"7\"/></row>");
  p["xl/styles.xml"] = StylesXml(
      "",
      "<xf numFmtId=\"0\" fillId=\"0\" borderId=\"0\"/><xf numFmtId=\"0\" fillId=\"2\"/>"
      "<xf numFmtId=\"0\" borderId=\"1\"/><xf numFmtId=\"0\"><alignment wrapText=\"1\"/></xf>"
      "<xf numFmtId=\"0\"><alignment indent=\"2\"/></xf><xf numFmtId=\"0\"><protection "
      "locked=\"0\"/></xf>"
      "<xf numFmtId=\"4\"/><xf numFmtId=\"0\" fillId=\"1\" borderId=\"0\"><alignment "
      "horizontal=\"center\"/></xf>",
      "<fills count=\"3\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill "
      "patternType=\"gray125\"/></fill>"
      "<fill><patternFill patternType=\"solid\"><fgColor "
      "rgb=\"FFFF0000\"/></patternFill></fill></fills>"
      "<borders count=\"2\"><border><left/><right/><top/><bottom/></border>"
      "<border><left style=\"thin\"/><right/><top/><bottom/></border></borders>");
  TXLSFile file;
  Load(file, p);
  const char* expected[] = {"absent",  "empty |", "empty |", "empty |",
                            "empty |", "empty |", "empty |", "empty |"};
  for (int c = 0; c < 8; ++c) EXPECT_EQ(At(file, 1, c), expected[c]) << "column " << c;
}

TEST_P(XLSXReader, SheetsInWorkbookOrderWithTheirVisibility) {
  Parts p = OneSheetWorkbook("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>");
  p["xl/workbook.xml"] = WorkbookXml(
      "<sheet name=\"Última\" sheetId=\"9\" r:id=\"rId5\"/><sheet name=\"Hoja1\" sheetId=\"1\" "
      "r:id=\"rId1\" state=\"visible\"/>"
      "<sheet name=\"Oculta\" sheetId=\"2\" r:id=\"rId6\" state=\"hidden\"/>"
      "<sheet name=\"MuyOculta\" sheetId=\"3\" r:id=\"rId7\" state=\"veryHidden\"/>"
      "<sheet name=\"Grafico\" sheetId=\"4\" r:id=\"rId8\"/>");
  p["xl/_rels/workbook.xml.rels"] = RelsXml(
      Rel("rId1", "worksheet", "worksheets/sheet1.xml") +
      Rel("rId2", "sharedStrings", "sharedStrings.xml") + Rel("rId3", "styles", "/xl/styles.xml") +
      Rel("rId5", "worksheet", "/xl/worksheets/last.xml") +
      Rel("rId6", "worksheet", "worksheets/../worksheets/sheet1.xml") +
      Rel("rId7", "worksheet", "worksheets/empty.xml") +
      Rel("rId8", "chartsheet", "chartsheets/sheet1.xml"));
  // Prefixed elements read as the default namespace does.
  p["xl/worksheets/last.xml"] = std::string("<x:worksheet xmlns:x=\"") + kMainNs +
                                "\"><x:sheetData><x:row r=\"3\"><x:c "
                                "r=\"B3\"><x:v>9</x:v></x:c></x:row></x:sheetData></x:worksheet>";
  p["xl/worksheets/empty.xml"] = SheetXml("");
  TXLSFile file;
  Load(file, p);
  const xls::TSheets& sheets = file.Workbook().Sheets();
  ASSERT_EQ(sheets.Count(), 5);
  const char* names[] = {"Última", "Hoja1", "Oculta", "MuyOculta", "Grafico"};
  const bool visible[] = {true, true, false, true,
                          true};  // "veryHidden" as the .xls rule leaves it
  const int cells[] = {1, 1, 1, 0, 0};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(sheets.GetSheet(i)->Name, names[i]);
    EXPECT_EQ(sheets.GetSheet(i)->Visible, visible[i]) << names[i];
    EXPECT_EQ(sheets.GetSheet(i)->Cells().Count(), cells[i]) << names[i];
  }
  EXPECT_EQ(At(file, 2, 1, 0), "number 9|9");
}

TEST_P(XLSXReader, WorkbookWithoutPackageRelationshipsOrStylesStillReads) {
  Parts p = OneSheetWorkbook(
      "<row r=\"1\"><c r=\"A1\" s=\"3\"><v>1.5</v></c><c r=\"B1\" t=\"e\"><f>1/0</f></c></row>");
  p.erase("_rels/.rels");
  p.erase("xl/styles.xml");
  p["xl/_rels/workbook.xml.rels"] = RelsXml(Rel("rId1", "worksheet", "worksheets/sheet1.xml"));
  p.erase("xl/sharedStrings.xml");
  TXLSFile file;
  Load(file, p);
  EXPECT_EQ(At(file, 0, 0), "number 1.5|1.5");
  EXPECT_EQ(At(file, 0, 1), "empty |");
}

TEST_P(XLSXReader, HyperlinksAndMergedRanges) {
  Parts p = OneSheetWorkbook();
  p["xl/worksheets/sheet1.xml"] = SheetXml(
      "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Sitio</t></is></c></row>",
      "<mergeCells count=\"2\"><mergeCell ref=\"A5:B6\"/><mergeCell ref=\"A1:ZZ9\"/></mergeCells>"
      "<hyperlinks><hyperlink ref=\"A1\" r:id=\"rId1\"/><hyperlink ref=\"B2:C2\" r:id=\"rId2\"/>"
      "<hyperlink ref=\"D4\" location=\"'Hoja1'!A1\" display=\"Inicio\"/><hyperlink ref=\"IW1\" "
      "r:id=\"rId1\"/></hyperlinks>");
  p["xl/worksheets/_rels/sheet1.xml.rels"] =
      RelsXml(Rel("rId1", "hyperlink", "https://example.com/año", true) +
              Rel("rId2", "hyperlink", "mailto:a@b.ar", true));
  TXLSFile file;
  Load(file, p);
  xls::TSheet* sheet = file.Workbook().Sheets().GetSheet(0);
  EXPECT_EQ(At(file, 0, 0), "text Sitio|Sitio");  // a cell with text keeps it
  EXPECT_EQ(sheet->Cells().FindCell(0, 0)->Hyperlink(), "https://example.com/año");
  EXPECT_EQ(At(file, 1, 1), "text mailto:a@b.ar|mailto:a@b.ar");  // an empty one shows the link
  EXPECT_EQ(At(file, 1, 2), "text mailto:a@b.ar|mailto:a@b.ar");
  EXPECT_EQ(At(file, 3, 3), "text 'Hoja1'!A1|'Hoja1'!A1");
  EXPECT_EQ(sheet->Cells().FindCell(3, 3)->HyperlinkType(),
            xls::TCellHyperlinkType::hltCurrentWorkbook);
  ASSERT_EQ(sheet->Ranges().size(), 1u);  // the range past column IV is left out
  EXPECT_EQ(sheet->Ranges()[0].Rects[0], (xls::TRect{4, 5, 0, 1}));
}

TEST_P(XLSXReader, ProgressRunsUpToOne) {
  std::string rows;
  for (int r = 1; r <= 2000; ++r)
    rows += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\"><v>" +
            std::to_string(r) + "</v></c></row>";
  TXLSFile file;
  std::vector<double> seen;
  file.OnProgress = [&](double rate) { seen.push_back(rate); };
  Load(file, OneSheetWorkbook(rows));
  ASSERT_FALSE(seen.empty());
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i], seen[i - 1]);
  EXPECT_EQ(seen.back(), 1.0);
}

// One line each, naming what failed and where.
TEST_P(XLSXReader, FailuresSayWhatAndWhere) {
  auto with = [](const std::string& part, const std::string& xml) {
    Parts p = OneSheetWorkbook();
    p[part] = xml;
    return p;
  };
  auto without = [](const std::string& part) {
    Parts p = OneSheetWorkbook();
    p.erase(part);
    return p;
  };
  const std::string deep = [] {
    std::string s;
    for (int i = 0; i < 100; ++i) s += "<a>";
    for (int i = 0; i < 100; ++i) s += "</a>";
    return SheetXml("", "<extLst>" + s + "</extLst>");
  }();
  struct Case {
    const char* what;
    Parts parts;
    const char* message;
  } cases[] = {
      {"workbook part missing", without("xl/workbook.xml"),
       "No se puede leer el libro .xlsx: le falta la parte xl/workbook.xml."},
      {"shared strings part missing", without("xl/sharedStrings.xml"),
       "No se puede leer el libro .xlsx: le falta la parte xl/sharedStrings.xml."},
      {"truncated XML", with("xl/worksheets/sheet1.xml", "<worksheet><sheetData><row>"),
       "No se puede leer el libro .xlsx: la parte xl/worksheets/sheet1.xml tiene el XML dañado "
       "(línea 1, columna 28)."},
      {"not XML", with("xl/styles.xml", "\x01\x02garbage"),
       "No se puede leer el libro .xlsx: la parte xl/styles.xml tiene el XML dañado (línea 1, "
       "columna 1)."},
      {"a DTD",
       with("xl/sharedStrings.xml",
            "<?xml version=\"1.0\"?><!DOCTYPE sst [<!ENTITY a \"aaaa\"><!ENTITY b \"&a;&a;&a;\">]>"
            "<sst><si><t>&b;</t></si></sst>"),
       "No se puede leer el libro .xlsx: la parte xl/sharedStrings.xml declara un DTD, que no se "
       "admite."},
      {"nesting", with("xl/worksheets/sheet1.xml", deep),
       "No se puede leer el libro .xlsx: la parte xl/worksheets/sheet1.xml anida demasiados "
       "elementos."},
      {"column past IV",
       with("xl/worksheets/sheet1.xml", SheetXml("<row r=\"1\"><c r=\"IW1\"><v>1</v></c></row>")),
       "No se puede leer el libro .xlsx: la hoja \"Hoja1\" tiene datos en la celda IW1, fuera de "
       "las 65.536 filas y "
       "256 columnas (A a IV) que se admiten."},
      {"row past 65536",
       with("xl/worksheets/sheet1.xml",
            SheetXml(
                "<row r=\"65537\"><c r=\"B65537\" t=\"inlineStr\"><is><t>x</t></is></c></row>")),
       "No se puede leer el libro .xlsx: la hoja \"Hoja1\" tiene datos en la celda B65537, fuera "
       "de las 65.536 filas "
       "y 256 columnas (A a IV) que se admiten."},
      {"shared string past the table",
       with("xl/worksheets/sheet1.xml",
            SheetXml("<row r=\"1\"><c r=\"C3\" t=\"s\"><v>0</v></c></row>")),
       "No se puede leer el libro .xlsx: la celda C3 de la hoja \"Hoja1\" señala un texto "
       "compartido que no existe."},
      {"a number that is none",
       with("xl/worksheets/sheet1.xml", SheetXml("<row r=\"1\"><c r=\"A1\"><v>1,5</v></c></row>")),
       "No se puede leer el libro .xlsx: la celda A1 de la hoja \"Hoja1\" no tiene un número "
       "válido."},
      {"a bad reference",
       with("xl/worksheets/sheet1.xml", SheetXml("<row r=\"1\"><c r=\"1A\"><v>1</v></c></row>")),
       "No se puede leer el libro .xlsx: la celda 1A de la hoja \"Hoja1\" tiene una referencia "
       "inválida."},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.parts), c.message) << c.what;

  // Formatted blanks past the grid carry nothing and are ignored.
  EXPECT_EQ(ErrorOf(with("xl/worksheets/sheet1.xml",
                         SheetXml("<row r=\"70000\"><c r=\"IZ70000\" s=\"0\"/></row>"))),
            "(no error)");
}

TEST_P(XLSXReader, ContainerFailures) {
  TXLSFile file;
  const std::string notZip = "PK\x03\x04 this is no archive";
  try {
    ReadXLSXBuffer(file, notZip.data(), notZip.size(), Limits());
    FAIL() << "read";
  } catch (const EXLSXError& e) {
    EXPECT_STREQ(
        e.what(),
        "No se puede leer el libro .xlsx: el archivo está dañado (no es un archivo ZIP válido).");
  }
  // A truncated archive: its central directory is gone.
  const std::string whole =
      BuildPackage(OneSheetWorkbook("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"));
  const std::string cut = whole.substr(0, whole.size() / 2);
  EXPECT_THROW(ReadXLSXBuffer(file, cut.data(), cut.size(), Limits()), EXLSXError);
  // An entry whose data was damaged after it was written: inflating or its CRC fails.
  std::string damaged = whole;
  const size_t at = damaged.find("xl/worksheets/sheet1.xml");
  ASSERT_NE(at, std::string::npos);
  for (size_t i = at + 30; i < at + 60; ++i) damaged[i] = static_cast<char>(damaged[i] ^ 0x5A);
  try {
    ReadXLSXBuffer(file, damaged.data(), damaged.size(), Limits());
    FAIL() << "read";
  } catch (const EXLSXError& e) {
    EXPECT_NE(std::string(e.what()).find("No se puede leer el libro .xlsx: "), std::string::npos)
        << e.what();
  }
  // Bytes that inflate well but whose CRC is not the one the archive keeps (in the entry's local
  // header and in the central directory alike) were damaged too.
  std::string badCrc = whole;
  const std::string name = "xl/worksheets/sheet1.xml";
  int patched = 0;
  for (size_t at = badCrc.find(name); at != std::string::npos; at = badCrc.find(name, at + 1)) {
    if (at >= 30 && badCrc.compare(at - 30, 4, "PK\x03\x04") == 0) {
      badCrc[at - 30 + 14] = static_cast<char>(badCrc[at - 30 + 14] ^ 0x01);
      ++patched;
    } else if (at >= 46 && badCrc.compare(at - 46, 4, "PK\x01\x02") == 0) {
      badCrc[at - 46 + 16] = static_cast<char>(badCrc[at - 46 + 16] ^ 0x01);
      ++patched;
    }
  }
  ASSERT_EQ(patched, 2);
  try {
    ReadXLSXBuffer(file, badCrc.data(), badCrc.size(), Limits());
    FAIL() << "read";
  } catch (const EXLSXError& e) {
    EXPECT_STREQ(e.what(),
                 "No se puede leer el libro .xlsx: el archivo está dañado (la parte "
                 "xl/worksheets/sheet1.xml no se puede descomprimir).");
  }
}

// A part that inflates to much more than the archive holds is stopped by the ratio, one that
// is merely big by the size limit, whatever the archive claims.
TEST_P(XLSXReader, InflatedSizeAndRatioAreBounded) {
  const std::string filler(std::size_t{20} << 20, ' ');
  Parts p = OneSheetWorkbook();
  p["xl/worksheets/sheet1.xml"] = SheetXml("", "<extLst>" + filler + "</extLst>");
  EXPECT_EQ(ErrorOf(p),
            "No se puede leer el libro .xlsx: la parte xl/worksheets/sheet1.xml se descomprime en "
            "una proporción sospechosa.");
  XlsxLimits small;
  small.MaxPartBytes = 1 << 20;
  EXPECT_EQ(ErrorOf(p, small),
            "No se puede leer el libro .xlsx: la parte xl/worksheets/sheet1.xml se descomprime a "
            "un tamaño excesivo.");
  XlsxLimits shortText;
  shortText.MaxText = 16;
  Parts q = OneSheetWorkbook(
      "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>diecisiete letras</t></is></c></row>");
  EXPECT_EQ(ErrorOf(q, shortText),
            "No se puede leer el libro .xlsx: la parte xl/worksheets/sheet1.xml tiene un texto "
            "demasiado largo.");
}

// A failure after some sheets were read leaves them in the workbook; a later load starts afresh.
TEST_P(XLSXReader, LoadEmptiesTheWorkbookFirst) {
  TXLSFile file;
  Load(file, OneSheetWorkbook("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"));
  Load(file, OneSheetWorkbook("<row r=\"2\"><c r=\"B2\"><v>2</v></c></row>"));
  ASSERT_EQ(file.Workbook().Sheets().Count(), 1);
  EXPECT_EQ(At(file, 0, 0), "absent");
  EXPECT_EQ(At(file, 1, 1), "number 2|2");
}

// Elements and attributes count only in their own namespace: an extension's element of the same
// local name (Excel 2013's <x15:workbookPr> after <workbookPr date1904="1"/>) changes nothing, the
// strict namespace reads as the transitional one, any prefix does, and markup-compatibility
// wrappers are read through to their fallback.
TEST_P(XLSXReader, ElementsCountOnlyInTheirOwnNamespace) {
  const std::string x15 = "http://schemas.microsoft.com/office/spreadsheetml/2010/11/main";
  const std::string mc = "http://schemas.openxmlformats.org/markup-compatibility/2006";
  const std::string strictMain = "http://purl.oclc.org/ooxml/spreadsheetml/main";
  const std::string strictRel = "http://purl.oclc.org/ooxml/officeDocument/relationships";
  const std::string dated = "<row r=\"1\"><c r=\"A1\" s=\"1\"><v>43830</v></c></row>";
  struct Case {
    const char* what;
    std::string workbook, sheet;
    const char* a1;
  } cases[] = {
      {"an extension's workbookPr after the real one",
       std::string("<workbook xmlns=\"") + kMainNs + "\" xmlns:r=\"" + kRelNs +
           "\"><workbookPr date1904=\"1\"/><sheets><sheet name=\"Hoja1\" sheetId=\"1\" "
           "r:id=\"rId1\"/></sheets><extLst><ext uri=\"{140A7094-0E35-4892-8432-C4D2E57EDEB5}\" "
           "xmlns:x15=\"" +
           x15 + "\"><x15:workbookPr chartTrackingRefBase=\"1\"/></ext></extLst></workbook>",
       "", "date 45292|2024-01-01"},
      {"strict namespaces",
       "<workbook xmlns=\"" + strictMain + "\" xmlns:r=\"" + strictRel +
           "\"><workbookPr date1904=\"true\"/><sheets><sheet name=\"Hoja1\" sheetId=\"1\" "
           "r:id=\"rId1\"/></sheets></workbook>",
       "<worksheet xmlns=\"" + strictMain + "\"><sheetData>" + dated + "</sheetData></worksheet>",
       "date 45292|2024-01-01"},
      {"other prefixes",
       std::string("<s:workbook xmlns:s=\"") + kMainNs + "\" xmlns:rel=\"" + kRelNs +
           "\"><s:workbookPr date1904=\"1\"/><s:sheets><s:sheet name=\"Hoja1\" sheetId=\"1\" "
           "rel:id=\"rId1\"/></s:sheets></s:workbook>",
       "", "date 45292|2024-01-01"},
      {"a foreign attribute of a known name",
       WorkbookXml("<sheet name=\"Hoja1\" sheetId=\"1\" r:id=\"rId1\"/>",
                   "<workbookPr xmlns:o=\"urn:o\" o:date1904=\"1\"/>"),
       "", "date 43830|2019-12-31"},
      {"a wrapper's fallback is read, its choice is not",
       WorkbookXml("<sheet name=\"Hoja1\" sheetId=\"1\" r:id=\"rId1\"/>"),
       SheetXml("<row r=\"1\"><mc:AlternateContent xmlns:mc=\"" + mc +
                "\"><mc:Choice Requires=\"x14\"><c r=\"A1\"><v>1</v></c></mc:Choice>"
                "<mc:Fallback><c r=\"A1\"><v>2</v></c></mc:Fallback></mc:AlternateContent></row>"),
       "number 2|2"},
      {"a cell in another namespace",
       WorkbookXml("<sheet name=\"Hoja1\" sheetId=\"1\" r:id=\"rId1\"/>"),
       SheetXml("<row r=\"1\"><o:c xmlns:o=\"urn:o\" r=\"A1\"><v>1</v></o:c></row>"), "absent"},
      {"a foreign attribute on a cell",
       WorkbookXml("<sheet name=\"Hoja1\" sheetId=\"1\" r:id=\"rId1\"/>"),
       SheetXml("<row r=\"1\"><c r=\"A1\" xmlns:o=\"urn:o\" o:t=\"s\"><v>5</v></c></row>"),
       "number 5|5"},
  };
  for (const Case& c : cases) {
    Parts p = OneSheetWorkbook(dated);
    p["xl/workbook.xml"] = c.workbook;
    if (!c.sheet.empty()) p["xl/worksheets/sheet1.xml"] = c.sheet;
    p["xl/styles.xml"] = StylesXml("<numFmt numFmtId=\"164\" formatCode=\"yyyy-mm-dd\"/>",
                                   "<xf numFmtId=\"0\"/><xf numFmtId=\"164\"/>");
    TXLSFile file;
    Load(file, p);
    EXPECT_EQ(At(file, 0, 0), c.a1) << c.what;
  }
}

// A part whose root is of another namespace would be passed over whole: it is refused.
TEST_P(XLSXReader, APartOfAnotherNamespaceIsRefused) {
  struct Case {
    const char* part;
    std::string xml;
  } cases[] = {
      {"xl/workbook.xml",
       "<workbook><sheets><sheet name=\"Hoja1\" sheetId=\"1\" r:id=\"rId1\"/></sheets>"
       "</workbook>"},
      {"xl/worksheets/sheet1.xml",
       "<worksheet xmlns=\"urn:otro\"><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"
       "</sheetData></worksheet>"},
      {"xl/_rels/workbook.xml.rels", std::string("<Relationships xmlns=\"") + kMainNs + "\"/>"},
  };
  for (const Case& c : cases) {
    Parts p = OneSheetWorkbook();
    p[c.part] = c.xml;
    EXPECT_EQ(ErrorOf(p), std::string("No se puede leer el libro .xlsx: la parte ") + c.part +
                              " no está escrita en el espacio de nombres que le corresponde.")
        << c.part;
  }
}

// A differential format (conditional formats, tables) carries a numFmt of its own id: it never
// replaces the cell format of that id.
TEST_P(XLSXReader, DifferentialFormatsLeaveCellFormatsAlone) {
  Parts p = OneSheetWorkbook("<row r=\"1\"><c r=\"A1\" s=\"1\"><v>45292</v></c></row>");
  p["xl/styles.xml"] = std::string("<styleSheet xmlns=\"") + kMainNs +
                       "\"><numFmts count=\"1\"><numFmt numFmtId=\"164\" "
                       "formatCode=\"dd/mm/yyyy\"/></numFmts><cellXfs><xf numFmtId=\"0\"/><xf "
                       "numFmtId=\"164\"/></cellXfs><dxfs count=\"1\"><dxf><numFmt "
                       "numFmtId=\"164\" formatCode=\"0.0\"/><fill><patternFill "
                       "patternType=\"solid\"/></fill></dxf></dxfs></styleSheet>";
  TXLSFile file;
  Load(file, p);
  EXPECT_EQ(At(file, 0, 0), "date 45292|01/01/2024");
}

// What Excel opens without a word is read as Excel shows it.
TEST_P(XLSXReader, WhatExcelOpensIsRead) {
  auto base = [] {
    Parts p = OneSheetWorkbook("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>");
    p["xl/workbook.xml"] = WorkbookXml(
        "<sheet name=\"Hoja1\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"Rara\" sheetId=\"2\" "
        "r:id=\"rId9\"/>");
    return p;
  };
  struct Case {
    const char* what;
    Parts parts;
  };
  std::vector<Case> cases;
  cases.push_back({"a sheet whose relationship is missing", base()});
  cases.push_back({"a sheet with an empty r:id", base()});
  cases.back().parts["xl/workbook.xml"] = WorkbookXml(
      "<sheet name=\"Hoja1\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"Rara\" sheetId=\"2\" "
      "r:id=\"\"/>");
  cases.push_back({"a sheet whose part is not in the package", base()});
  cases.back().parts["xl/_rels/workbook.xml.rels"] = RelsXml(
      Rel("rId1", "worksheet", "worksheets/sheet1.xml") +
      Rel("rId9", "worksheet", "worksheets/gone.xml") +
      Rel("rId2", "sharedStrings", "sharedStrings.xml") + Rel("rId3", "styles", "styles.xml"));
  for (const Case& c : cases) {
    TXLSFile file;
    Load(file, c.parts);
    const xls::TSheets& sheets = file.Workbook().Sheets();
    ASSERT_EQ(sheets.Count(), 2) << c.what;
    EXPECT_EQ(sheets.GetSheet(1)->Name, "Rara") << c.what;
    EXPECT_EQ(sheets.GetSheet(1)->Cells().Count(), 0) << c.what;
    EXPECT_EQ(At(file, 0, 0), "number 1|1") << c.what;
  }

  // An empty <v/> in a shared-string cell, a time without a date, and U+0000 within a text.
  Parts p = OneSheetWorkbook(
      "<row r=\"1\"><c r=\"A1\" t=\"s\"><v/></c><c r=\"B1\" t=\"s\" s=\"1\"><v></v></c>"
      "<c r=\"C1\" t=\"d\"><v>10:30:00</v></c><c r=\"D1\" t=\"d\"><v>T06:00</v></c>"
      "<c r=\"E1\" t=\"s\"><v>0</v></c><c r=\"F1\" t=\"inlineStr\"><is><t>x_x0000_y</t></is>"
      "</c></row>");
  p["xl/sharedStrings.xml"] = SharedStringsXml("<si><t>antes_x0000_después</t></si>");
  p["xl/styles.xml"] =
      StylesXml("", "<xf numFmtId=\"0\"/><xf numFmtId=\"0\" fillId=\"1\"/>",
                "<fills count=\"2\"><fill><patternFill patternType=\"none\"/>"
                "</fill><fill><patternFill patternType=\"solid\"/></fill></fills>");
  TXLSFile file;
  Load(file, p);
  EXPECT_EQ(At(file, 0, 0), "absent");   // a plain empty cell is no cell
  EXPECT_EQ(At(file, 0, 1), "empty |");  // a formatted one is kept, as a blank
  // Day 0 plus the time; General shows a date in the short date form, as for any other date.
  EXPECT_EQ(At(file, 0, 2), "date 0.4375|12/30/1899");
  EXPECT_EQ(At(file, 0, 3), "date 0.25|12/30/1899");
  EXPECT_EQ(At(file, 0, 4), std::string("text antes") + '\0' + "después|antes" + '\0' + "después");
  EXPECT_EQ(At(file, 0, 5), std::string("text x") + '\0' + "y|x" + '\0' + "y");

  // Styles the relationships name but the package lacks: the default styles.
  Parts q = OneSheetWorkbook("<row r=\"1\"><c r=\"A1\" s=\"1\"><v>2.5</v></c></row>");
  q.erase("xl/styles.xml");
  TXLSFile noStyles;
  Load(noStyles, q);
  EXPECT_EQ(At(noStyles, 0, 0), "number 2.5|2.5");
}

// A date cell holds a real date and time or the workbook is refused; what the calendar has reads.
TEST_P(XLSXReader, DateCellsHoldRealDatesOrAreRefused) {
  struct Case {
    const char* value;
    const char* read;  // null: refused
  } cases[] = {
      {"2024-02-29", "date 45351|02/29/2024"},
      {"2024-03-15T10:30:00Z", "date 45366.4375|03/15/2024"},
      {"2024-03-15T10:30:00.5", "date 45366.437505787035|03/15/2024"},
      {"1900-01-01T00:00", "date 2|01/01/1900"},
      {"2024-02-31", nullptr},
      {"2023-02-29", nullptr},
      {"2024-04-31", nullptr},
      {"2024-13-01", nullptr},
      {"2024-00-10", nullptr},
      {"2024-03-15T-1:30:00", nullptr},
      {"2024-03-15T10:-5:00", nullptr},
      {"2024-03-15T24:00:00", nullptr},
      {"2024-03-15T10:30:60", nullptr},
      {"2024-03-15T10:30:00+02:00", nullptr},
      {"+024-03-15", nullptr},
      {"2024-03-15 10:30", nullptr},
      {"-10:30", nullptr},
      {"10:30Z", nullptr},
  };
  for (const Case& c : cases) {
    Parts p = OneSheetWorkbook(std::string("<row r=\"1\"><c r=\"B2\" t=\"d\"><v>") + c.value +
                               "</v></c></row>");
    if (!c.read) {
      EXPECT_EQ(ErrorOf(p),
                "No se puede leer el libro .xlsx: la celda B2 de la hoja \"Hoja1\" no tiene una "
                "fecha válida.")
          << c.value;
      continue;
    }
    TXLSFile file;
    Load(file, p);
    EXPECT_EQ(At(file, 1, 1), c.read) << c.value;
  }
}

// The bytes of a package whose entry `from` is renamed `to` (of the same length) in place, in its
// local header and in the central directory: a package two writers' entries would make.
std::string Renamed(std::string bytes, const std::string& from, const std::string& to) {
  for (size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + 1))
    bytes.replace(at, to.size(), to);
  return bytes;
}

// Two entries of one name: which one is the part is anybody's guess, so the package is refused.
TEST_P(XLSXReader, TwoEntriesOfOneNameAreRefused) {
  for (const char* twin : {"xl/workbook.xml", "XL/Workbook.xml"}) {
    Parts p = OneSheetWorkbook("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>");
    p["xl/workbook.xmx"] = WorkbookXml("<sheet name=\"Otra\" sheetId=\"1\" r:id=\"rId1\"/>");
    const std::string bytes = Renamed(BuildPackage(p), "xl/workbook.xmx", twin);
    TXLSFile file;
    try {
      ReadXLSXBuffer(file, bytes.data(), bytes.size(), Limits());
      ADD_FAILURE() << twin << " read";
    } catch (const EXLSXError& e) {
      EXPECT_EQ(std::string(e.what()),
                std::string("No se puede leer el libro .xlsx: el archivo está dañado (tiene dos "
                            "entradas con el nombre ") +
                    (twin[0] == 'x' ? "xl/workbook.xml" : "XL/Workbook.xml") + ").")
          << twin;
    }
  }
}

// No more shared strings than a sheet has cells (65,536 x 256, the default limit): past the
// limit the part is refused.
TEST_P(XLSXReader, SharedStringsAreBounded) {
  EXPECT_EQ(XlsxLimits{}.MaxSharedStrings, size_t{65536} * 256);
  XlsxLimits few;
  few.MaxSharedStrings = 3;
  Parts p = OneSheetWorkbook("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>2</v></c></row>");
  p["xl/sharedStrings.xml"] = SharedStringsXml("<si/><si><t>b</t></si><si><t>c</t></si>");
  TXLSFile file;
  Load(file, p, few);
  EXPECT_EQ(At(file, 0, 0), "text c|c");
  p["xl/sharedStrings.xml"] = SharedStringsXml("<si/><si/><si/><si/>");
  EXPECT_EQ(ErrorOf(p, few),
            "No se puede leer el libro .xlsx: la parte xl/sharedStrings.xml tiene más textos "
            "compartidos de los que caben en una hoja.");
}

// Tens of thousands of shared texts, distinct, repeated and long: every cell finds its own,
// whichever end of the table it is at.
TEST_P(XLSXReader, ManySharedTextsAreEachFoundByTheirIndex) {
  constexpr int kTexts = 40000;
  std::string items;
  for (int i = 0; i < kTexts; ++i)
    items += i % 3 == 0   ? "<si><t>t" + std::to_string(i) + "</t></si>"
             : i % 3 == 1 ? std::string("<si><t>again</t></si>")
                          : "<si><t>a long text of its own " + std::to_string(i) + "</t></si>";
  const int indices[] = {0, 1, 2, 16383, 16384, 16385, 32767, 32768, 39998, kTexts - 1};
  std::string row = "<row r=\"1\">";
  for (int col = 0; col < static_cast<int>(std::size(indices)); ++col)
    row += "<c r=\"" + std::string(1, static_cast<char>('A' + col)) + "1\" t=\"s\"><v>" +
           std::to_string(indices[col]) + "</v></c>";
  Parts p = OneSheetWorkbook(row + "</row>");
  p["xl/sharedStrings.xml"] = SharedStringsXml(items);
  TXLSFile file;
  Load(file, p);
  for (int col = 0; col < static_cast<int>(std::size(indices)); ++col) {
    const int i = indices[col];
    const std::string text = i % 3 == 0   ? "t" + std::to_string(i)
                             : i % 3 == 1 ? std::string("again")
                                          : "a long text of its own " + std::to_string(i);
    EXPECT_EQ(At(file, 0, col), "text " + text + "|" + text) << i;
  }
}

}  // namespace
}  // namespace velmora::xlsx
