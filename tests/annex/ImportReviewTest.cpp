#include "annex/ImportReview.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "annex/ImportarExcel.h"
#include "support/TempFolder.h"
#include "support/XlsTestWriter.h"

namespace velmora::annex {
namespace {

using velmora::testing::TestWorkbook;

// Throwing instead of returning null makes a misspelt annex path fail the test at once.
const AnnexEntry& Annex(const char* path) {
  const AnnexEntry* a = FindAnnexByPath(path);
  if (!a) throw std::runtime_error(std::string("no annex ") + path);
  return *a;
}

// Anexo E: a text, a date, two numbers, a text and a number CUIT.
const std::vector<std::string> kHeadersE = {"NRO_GARANTIA", "FECHA_REAFIANZA", "SALDO_VIGENTE",
                                            "REAFIANZADO",  "RAZON_SOCIAL",    "CUIT"};

// Empty names are skipped, leaving a blank cell in the header row. The cases below use that blank
// to end the header list early.
void Headers(TestWorkbook& wb, const std::vector<std::string>& headers, int sheet = 0) {
  for (size_t c = 0; c < headers.size(); ++c)
    if (!headers[c].empty()) wb.Text(0, static_cast<int>(c), headers[c], 0, sheet);
}

// A complete Anexo E row on `line` (as Excel numbers it).
void RowE(TestWorkbook& wb, int line, double cuit = 20123456786.0) {
  const int r = line - 1;
  wb.Text(r, 0, "G" + std::to_string(line));
  wb.Number(r, 1, 45000);
  wb.Number(r, 2, 1000.5);
  wb.Number(r, 3, 500);
  wb.Text(r, 4, "Acme SA");
  wb.Number(r, 5, cuit);
}

// Anexo 6 headers with one of them written otherwise.
std::vector<std::string> HeadersOf(const AnnexEntry& annex) {
  // Returns the captions in ColumnSpecsFor order, so a test can write an annex's exact headers and
  // then alter one.
  std::vector<std::string> out;
  for (const auto& c : ColumnSpecsFor(annex)) out.push_back(c.caption);
  return out;
}

struct Expected {
  int line;
  std::string column;
  Severity severity;
  std::string text;
  // The defaulted equality over all four fields lets whole finding lists be compared in one
  // assertion.
  bool operator==(const Expected&) const = default;
};

// gtest looks up this overload by name to print mismatching Expected values readably.
void PrintTo(const Expected& e, std::ostream* os) {
  *os << "{" << e.line << ", " << e.column << ", " << SeverityName(e.severity) << ", " << e.text
      << "}";
}

class ImportReviewTest : public ::testing::Test {
 protected:
  std::vector<Finding> Review(const AnnexEntry& annex, const TestWorkbook& wb) {
    // Every call overwrites the same file.
    const std::string path = (dir_ / "libro.xls").string();
    wb.Save(path);
    // Columns come from the annex before the import fills the table. table_ and survey_ persist
    // from one call to the next within a test.
    table_.SetColumns(ColumnSpecsFor(annex));
    ImportarExcel(annex, path, FormatSettings::Invariant(), table_, {}, &survey_);
    return ReviewImport(annex, table_, survey_);
  }
  // Dropping the rows field leaves expectations to compare only line, column, severity and text.
  static std::vector<Expected> Plain(const std::vector<Finding>& findings) {
    std::vector<Expected> out;
    for (const auto& f : findings) out.push_back({f.line, f.column, f.severity, f.text});
    return out;
  }

  velmora::testing::TempFolder dir_{"velmora-review"};
  SheetTable table_;
  ImportSurvey survey_;
};

constexpr Severity E = Severity::Error;
constexpr Severity W = Severity::Warning;

// One workbook per rule, with every finding the review gives for it, in order.
TEST_F(ImportReviewTest, EachRuleGivesItsExactFindings) {
  const struct {
    const char* name;
    const char* annex;
    std::function<void(TestWorkbook&)> build;
    std::vector<Expected> findings;
  } cases[] = {
      {"a clean workbook with valid CUITs",
       "anexo_e",
       [](TestWorkbook& wb) {
         Headers(wb, kHeadersE);
         RowE(wb, 2, 20123456786.0);
         RowE(wb, 3, 30712345671.0);
         RowE(wb, 4, 20400000000.0);
       },
       {}},
      {"a header one letter off",
       "anexo_6",
       [](TestWorkbook& wb) {
         auto h = HeadersOf(Annex("anexo_6"));
         h[2] = "CUlT";
         Headers(wb, h);
         // Numbers in all 13 columns make a single data row, so the finding counts 1 row sent as
         // 0.
         for (int c = 0; c < 13; ++c) wb.Number(1, c, 33474516852.0);
       },
       {{0, "CUIT", E,
         "El encabezado \"CUlT\" (columna C) no coincide con ninguna columna del anexo; ¿quiso "
         "decir CUIT? CUIT se enviará como 0 en 1 fila"}}},
      {"a column with no header at all",
       "anexo_e",
       [](TestWorkbook& wb) {
         // Column E has a header that matches no caption, and RAZON_SOCIAL has no column at all.
         // The missing column is an error, while the stray header is only a warning.
         Headers(wb, {"NRO_GARANTIA", "FECHA_REAFIANZA", "SALDO_VIGENTE", "REAFIANZADO",
                      "OBSERVACIONES DEL ANALISTA", "CUIT"});
         RowE(wb, 2);
       },
       {{0, "RAZON_SOCIAL", E,
         "La columna RAZON_SOCIAL del anexo no tiene encabezado en el libro: todas las filas "
         "envían un texto vacío"},
        {0, "", W,
         "El encabezado \"OBSERVACIONES DEL ANALISTA\" (columna E) no coincide con ninguna "
         "columna del anexo: esa columna no se envía"}}},
      {"the workbook of another annex",
       "anexo_d",
       [](TestWorkbook& wb) {
         // Anexo E's headers share no caption with Anexo D, so the finding names the annex those
         // headers do belong to.
         Headers(wb, kHeadersE);
         RowE(wb, 2);
       },
       {{0, "", E,
         "Ninguna columna del Anexo D está en el libro; sus encabezados son los del Anexo E"}}},
      {"almost none of the annex's columns",
       "anexo_6",
       [](TestWorkbook& wb) {
         // Against Anexo 6 the same headers match only 1 of its 13 captions.
         Headers(wb, kHeadersE);
         RowE(wb, 2);
       },
       {{0, "", E,
         "Solo 1 de las 13 columnas del Anexo 6 está en el libro; sus encabezados son los del "
         "Anexo E"}}},
      {"rows below an empty first cell",
       "anexo_e",
       [](TestWorkbook& wb) {
         Headers(wb, kHeadersE);
         RowE(wb, 2);
         RowE(wb, 3);
         wb.Number(3, 2, 7);  // line 4: its first cell is empty
         RowE(wb, 5);
         // Only lines holding data are counted below the break: 4, 5 and 9, which makes 3.
         wb.Text(8, 9, "nota");  // line 9, far to the right
       },
       // One line number for the finding: the line whose empty first cell ends the import.
       {{4, "", E,
         "La primera celda está vacía y ahí termina la importación: no se importan 3 líneas con "
         "datos (4, 5, 9)"}}},
      {"headers after an empty header cell",
       "anexo_e",
       [](TestWorkbook& wb) {
         // The empty fifth name leaves E1 blank. RAZON_SOCIAL and CUIT after it are reported, but
         // NOTAS is not, since it matches no caption.
         Headers(wb, {"NRO_GARANTIA", "FECHA_REAFIANZA", "SALDO_VIGENTE", "REAFIANZADO", "",
                      "RAZON_SOCIAL", "CUIT", "NOTAS"});
         wb.Text(1, 0, "G1");
         wb.Number(1, 1, 45000);
         wb.Number(1, 2, 1);
         wb.Number(1, 3, 1);
       },
       {{0, "RAZON_SOCIAL", E,
         "El encabezado \"RAZON_SOCIAL\" (columna F) está después de la celda vacía E1, donde "
         "termina la lista de encabezados: sus datos no se leen y todas las filas envían un "
         "texto vacío"},
        {0, "CUIT", E,
         "El encabezado \"CUIT\" (columna G) está después de la celda vacía E1, donde termina la "
         "lista de encabezados: sus datos no se leen y todas las filas envían 0"}}},
      {"CUITs in a number column",
       "anexo_e",
       [](TestWorkbook& wb) {
         // There is one row per CUIT fault, and findings report them by these Excel lines. A
         // fraction falls under the digit-count fault, and a zero is only a warning.
         Headers(wb, kHeadersE);
         RowE(wb, 2, 20123456786.0);  // valid
         RowE(wb, 3, 2012345678.0);   // ten digits
         RowE(wb, 4, 99123456784.0);  // not an issued prefix
         RowE(wb, 5, 20123456780.0);  // wrong check digit
         RowE(wb, 6, 20123456760.0);  // remainder 10: no digit is right
         RowE(wb, 7, 20123456.5);     // not a whole number
         RowE(wb, 8, 0.0);            // a zero sends what an empty cell sends
       },
       {{3, "CUIT", E, "El CUIT 2012345678 de la columna CUIT no tiene 11 dígitos"},
        {4, "CUIT", E,
         "El CUIT 99123456784 de la columna CUIT empieza con 99, que no es un prefijo de CUIT"},
        {5, "CUIT", E,
         "El CUIT 20123456780 de la columna CUIT tiene un dígito verificador que no corresponde"},
        {6, "CUIT", E,
         "El CUIT 20123456760 de la columna CUIT tiene un dígito verificador que no corresponde"},
        {7, "CUIT", E, "El CUIT 20123456.5 de la columna CUIT no tiene 11 dígitos"},
        {8, "CUIT", W, "La columna CUIT tiene 1 celda en 0 que se envía como 0 (línea 8)"}}},
      {"CUITs in a text column",
       "anexo_g",
       [](TestWorkbook& wb) {
         Headers(wb, HeadersOf(Annex("anexo_g")));
         const char* cuits[] = {"20-12345678-6", " 30712345671 ", "20-12345678-0",
                                "99123456784",   "s/d",           "20.12345678.6"};
         for (int r = 1; r <= 6; ++r) {
           wb.Text(r, 0, "G" + std::to_string(r));
           wb.Text(r, 1, cuits[r - 1]);
           wb.Text(r, 2, "C");
           wb.Text(r, 3, "T");
           for (int c = 4; c < 11; ++c) wb.Number(r, c, 1);
         }
       },
       {{4, "CUIT_PARTICIPE_O_TERCERO", E,
         "El CUIT 20-12345678-0 de la columna CUIT_PARTICIPE_O_TERCERO tiene un dígito "
         "verificador que no corresponde"},
        {5, "CUIT_PARTICIPE_O_TERCERO", E,
         "El CUIT 99123456784 de la columna CUIT_PARTICIPE_O_TERCERO empieza con 99, que no es un "
         "prefijo de CUIT"},
        {6, "CUIT_PARTICIPE_O_TERCERO", W,
         "La columna CUIT_PARTICIPE_O_TERCERO tiene \"s/d\", que no tiene la forma de un CUIT"},
        {7, "CUIT_PARTICIPE_O_TERCERO", W,
         "La columna CUIT_PARTICIPE_O_TERCERO tiene \"20.12345678.6\", que no tiene la forma de "
         "un CUIT"}}},
      {"empty cells that go out as defaults",
       "anexo_e",
       [](TestWorkbook& wb) {
         Headers(wb, kHeadersE);
         for (int line = 2; line <= 9; ++line) {
           wb.Text(line - 1, 0, "G");
           if (line != 3) wb.Number(line - 1, 5, 20123456786.0);  // CUIT empty on line 3
           if (line % 2 == 0) wb.Number(line - 1, 1, 45000);      // dates on even lines only
           wb.Text(line - 1, 2, "  ");                            // SALDO_VIGENTE shows nothing
           wb.Number(line - 1, 3, 1);
           // RAZON_SOCIAL empty everywhere: a text column goes out as "" and says so itself
         }
       },
       {{3, "FECHA_REAFIANZA", W,
         "La columna FECHA_REAFIANZA tiene 4 celdas vacías que se envían sin fecha (\"\") "
         "(líneas 3, 5, 7, 9)"},
        {2, "SALDO_VIGENTE", W,
         "La columna SALDO_VIGENTE tiene 8 celdas vacías que se envían como 0 (líneas 2, 3, 4, "
         "5, 6, …)"},
        {3, "CUIT", W, "La columna CUIT tiene 1 celda vacía que se envía como 0 (línea 3)"}}},
      {"the same header twice",
       "anexo_e",
       [](TestWorkbook& wb) {
         // Headers match regardless of case, so CUIT and cuit collide. The first column is used,
         // and its spelling is the one quoted.
         Headers(wb, {"NRO_GARANTIA", "FECHA_REAFIANZA", "SALDO_VIGENTE", "REAFIANZADO",
                      "RAZON_SOCIAL", "CUIT", "cuit", "Notas", "NOTAS"});
         RowE(wb, 2);
       },
       {{0, "CUIT", W,
         "Las columnas F y G del libro tienen el mismo encabezado \"CUIT\": se usa la F"},
        {0, "", W,
         "Las columnas H e I del libro tienen el mismo encabezado \"Notas\": se usa la H"},
        {0, "", W,
         "El encabezado \"Notas\" (columna H) no coincide con ninguna columna del anexo: esa "
         "columna no se envía"}}},
      {"the annex is on another sheet",
       "anexo_d",
       [](TestWorkbook& wb) {
         // Sheet index 2 is the one named Hoja3 in the finding. A1 of the first sheet holds an
         // unrelated word, so that sheet has content but no annex header.
         wb.Text(0, 0, "Resumen");
         Headers(wb, {"NRO_ORDEN", "SALDO_PROMEDIO_MENSUAL"}, 2);
       },
       {{0, "", E, "El libro no tiene filas de datos del Anexo D: se enviarían 0 filas."},
        {0, "", E, "Ninguna columna del Anexo D está en el libro"},
        {0, "", W,
         "La primera hoja (\"Hoja1\") no tiene ningún encabezado del Anexo D, pero la hoja "
         "\"Hoja3\" sí; solo se importa la primera hoja"}}},
      {"headers and no data rows",
       "anexo_e",
       [](TestWorkbook& wb) { Headers(wb, kHeadersE); },
       {{0, "", E, "El libro no tiene filas de datos del Anexo E: se enviarían 0 filas."}}},
      {"an empty workbook",
       "anexo_6",
       [](TestWorkbook&) {},
       {{0, "", E, "El libro no tiene filas de datos del Anexo 6: se enviarían 0 filas."},
        {0, "", E, "Ninguna columna del Anexo 6 está en el libro"}}},
      {"another annex's headers sharing a column with this one",
       "anexo_j2",
       [](TestWorkbook& wb) {
         // Anexo J1's headers share one caption with Anexo J2, and the number in column A gives
         // the workbook a data row.
         Headers(wb, HeadersOf(Annex("anexo_j1")));
         wb.Number(1, 0, 1);
       },
       {{0, "", E,
         "Solo 1 de las 4 columnas del Anexo J2 está en el libro; sus encabezados son los del "
         "Anexo J1"}}},
      {"zeros and empty cells in a CUIT number column",
       "anexo_e",
       [](TestWorkbook& wb) {
         Headers(wb, kHeadersE);
         RowE(wb, 2, 0.0);
         RowE(wb, 3);
         RowE(wb, 4);
         RowE(wb, 5, 0.0);
         wb.Text(5, 0, "G6");
         wb.Number(5, 1, 45000);
         wb.Number(5, 2, 1);
         wb.Number(5, 3, 1);
         wb.Text(5, 4, "Acme SA");  // line 6: CUIT left empty
       },
       {{2, "CUIT", W,
         "La columna CUIT tiene 3 celdas vacías o en 0 que se envían como 0 (líneas 2, 5, 6)"}}},
      {"texts where a number or a date is wanted",
       "anexo_e",
       [](TestWorkbook& wb) {
         Headers(wb, kHeadersE);
         for (int line = 2; line <= 6; ++line) RowE(wb, line);
         wb.Text(6, 0, "G7");
         wb.Text(6, 1, "15/03/2024");
         wb.Number(6, 2, 1);
         wb.Number(6, 3, 1);
         wb.Text(6, 5, "20-62143795-0");
       },
       {{7, "FECHA_REAFIANZA", E, "línea 7, columna FECHA_REAFIANZA: «15/03/2024» no es una fecha"},
        {7, "CUIT", E, "línea 7, columna CUIT: «20-62143795-0» no es un número"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every workbook has three sheets, which the another-sheet case needs.
    TestWorkbook wb(3);
    c.build(wb);
    EXPECT_EQ(Plain(Review(Annex(c.annex), wb)), c.findings);
  }
}

// The grid marks the cells a finding is about: one cell for a bad value, every empty cell for the
// defaults, the column header (no rows) for a column-wide finding.
TEST_F(ImportReviewTest, FindingsNameTheRowsTheGridMarks) {
  TestWorkbook wb;
  Headers(wb, {"NRO_GARANTIA", "FECHA_REAFIANZA", "SALDO_VIGENTE", "REAFIANZADO", "RAZON_SOCIA",
               "CUIT"});
  RowE(wb, 2, 20123456780.0);
  RowE(wb, 3);
  wb.Text(3, 0, "G4");
  const auto findings = Review(Annex("anexo_e"), wb);
  ASSERT_EQ(findings.size(), 6u);
  EXPECT_EQ(findings[0].column, "RAZON_SOCIAL");  // the near miss: every cell goes out empty
  EXPECT_EQ(findings[0].rows, (std::vector<uint32_t>{0, 1, 2}));
  EXPECT_EQ(findings[1].line, 2);  // the bad check digit
  EXPECT_EQ(findings[1].rows, std::vector<uint32_t>{0});
  for (size_t k = 2; k < 6; ++k) {  // line 4 is empty but for its first cell
    EXPECT_EQ(findings[k].severity, Severity::Warning);
    EXPECT_EQ(findings[k].rows, std::vector<uint32_t>{2}) << findings[k].column;
  }
  // The singular form is used for exactly 1, and the plural for 0 and for more than 1.
  EXPECT_EQ(FindingSummary(CountFindings(findings)), "2 errores, 4 avisos");
  EXPECT_EQ(FindingSummary({1, 1}), "1 error, 1 aviso");
  EXPECT_EQ(FindingSummary({0, 0}), "0 errores, 0 avisos");
}

// What the import saw is recorded as it was, and only when the import succeeds.
TEST_F(ImportReviewTest, TheSurveyRecordsWhatTheImportSaw) {
  TestWorkbook wb(2);
  // In the survey, blanks around a header are trimmed but its case is kept. The fourth header
  // comes after the blank C1, so it goes to headersAfterGap.
  Headers(wb, {" nro_orden ", "SALDO_PROMEDIO_MENSUAL", "", "SALDO_PROMEDIO_MENSUAL"});
  wb.Text(1, 0, "1");
  wb.Text(2, 0, "2");
  wb.Number(2, 1, 5);
  wb.Text(4, 3, "x");  // line 5, below the empty first cell of line 4
  wb.Text(0, 0, "A", 0, 1);
  wb.Text(0, 1, "B", 0, 1);
  const auto& d = Annex("anexo_d");
  Review(d, wb);
  EXPECT_EQ(survey_.sheetName, "Hoja1");
  EXPECT_EQ(survey_.headers,
            (std::vector<SurveyedHeader>{{0, "nro_orden"}, {1, "SALDO_PROMEDIO_MENSUAL"}}));
  EXPECT_EQ(survey_.headersAfterGap, (std::vector<SurveyedHeader>{{3, "SALDO_PROMEDIO_MENSUAL"}}));
  EXPECT_EQ(survey_.dataRows, 2u);
  EXPECT_EQ(survey_.linesAfterBlock, std::vector<int>{5});
  // For each annex column, the workbook column it was read from.
  EXPECT_EQ(survey_.sourceColumn, (std::vector<int>{0, 1}));
  EXPECT_EQ(survey_.blankRows, (std::vector<std::vector<uint32_t>>{{}, {0}}));
  // The second sheet is recorded by name along with its header cells.
  EXPECT_EQ(survey_.otherSheets, (std::vector<SurveyedSheet>{{"Hoja2", {{0, "A"}, {1, "B"}}}}));

  EXPECT_TRUE(survey_.notNumbers.empty());

  // A text where a number is wanted is surveyed, its cell left at 0, and the import goes on.
  TestWorkbook texts;
  Headers(texts, {"NRO_ORDEN", "SALDO_PROMEDIO_MENSUAL"});
  texts.Text(1, 0, "1");
  texts.Text(1, 1, " n/a ");
  texts.Text(2, 0, "2");
  texts.Number(2, 1, 7);
  Review(d, texts);
  // The text is recorded trimmed, together with its data row and annex column.
  EXPECT_EQ(survey_.notNumbers, (std::vector<SurveyedNotANumber>{{0, 1, "n/a"}}));
  EXPECT_EQ(table_.Number(0, 1), 0);
  EXPECT_EQ(table_.Number(1, 1), 7);

  // A failed import leaves the survey of the last good one.
  const ImportSurvey before = survey_;
  const std::string path = (dir_ / "malo.xls").string();
  { std::ofstream(path) << "no es un libro"; }
  EXPECT_ANY_THROW(ImportarExcel(d, path, FormatSettings::Invariant(), table_, {}, &survey_));
  EXPECT_EQ(survey_, before);
}

// A period after the current month is told; the current month and any earlier one are not.
TEST(ReviewPeriod, APeriodAfterTheCurrentMonthIsAWarning) {
  // The comparison is by month, so any day of December 2026 makes December the current month.
  const TDateTime today = EncodeDate(2026, 12, 14);
  const struct {
    int year, month;
    const char* text;  // nullptr: no finding
  } cases[] = {
      {2027, 11,
       "El período 11/2027 es posterior al mes en curso (12/2026): el servicio recibirá un "
       "período que todavía no terminó"},
      {2027, 1,
       "El período 01/2027 es posterior al mes en curso (12/2026): el servicio recibirá un "
       "período que todavía no terminó"},
      {2026, 12, nullptr},
      {2026, 11, nullptr},
      {2020, 12, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.month) + "/" + std::to_string(c.year));
    // Each period is passed as the first day of its month.
    const auto f = ReviewPeriod(EncodeDate(c.year, c.month, 1), today);
    ASSERT_EQ(f.has_value(), c.text != nullptr);
    if (!f) continue;
    EXPECT_EQ(f->severity, Severity::Warning);
    EXPECT_EQ(f->line, 0);
    EXPECT_EQ(f->text, c.text);
  }
}

// Where a finding is, before its sentence; a sentence that names its own line says it once.
TEST(FindingWithPlace, NamesTheLineAndColumnOnce) {
  // The place is "línea N" when line is nonzero and the column name when it is non-empty, joined
  // by a comma and followed by a colon before the sentence.
  EXPECT_EQ(FindingWithPlace({5, "CUIT", Severity::Error, "x", {}}), "línea 5, CUIT: x");
  EXPECT_EQ(FindingWithPlace({0, "CUIT", Severity::Error, "x", {}}), "CUIT: x");
  EXPECT_EQ(FindingWithPlace({4, "", Severity::Error, "x", {}}), "línea 4: x");
  EXPECT_EQ(FindingWithPlace({0, "", Severity::Error, "x", {}}), "x");
  // This text already begins with its own line and column, so nothing is added in front.
  EXPECT_EQ(FindingWithPlace({7,
                              "CUIT",
                              Severity::Error,
                              "línea 7, columna CUIT: «20-62143795-0» no es un número",
                              {}}),
            "línea 7, columna CUIT: «20-62143795-0» no es un número");
}

// Asking for the survey changes nothing in what is imported.
TEST_F(ImportReviewTest, TheSurveyLeavesTheImportedTableAsItWas) {
  const struct {
    const char* fixture;
    const char* annex;
  } cases[] = {{"xls/anexo_6-libreoffice.xls", "anexo_6"},
               {"xls/anexo_d-xlwt.xls", "anexo_d"},
               {"xlsx/anexo_6-xlsxwriter.xlsx", "anexo_6"},
               {"xlsx/anexo_d-openpyxl.xlsx", "anexo_d"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    const AnnexEntry& annex = Annex(c.annex);
    const std::string path = std::string(VELMORA_FIXTURES) + "/" + c.fixture;
    SheetTable plain, surveyed;
    ImportSurvey survey;
    ImportarExcel(annex, path, FormatSettings::Invariant(), plain);
    // The same file is imported with and without a survey. The tables must match, and the survey's
    // data-row count must equal the table's row count.
    ImportarExcel(annex, path, FormatSettings::Invariant(), surveyed, {}, &survey);
    EXPECT_EQ(plain, surveyed);
    EXPECT_EQ(survey.dataRows, plain.RowCount());
  }
}

TEST(CheckCuitDigits, PrefixAndModuloElevenCheckDigit) {
  const struct {
    const char* digits;
    CuitFault fault;
  } cases[] = {
      {"20123456786", CuitFault::None},
      {"30712345671", CuitFault::None},
      {"27000000014", CuitFault::None},
      {"20400000000", CuitFault::None},
      {"33474516852", CuitFault::None},
      {"20123456785", CuitFault::CheckDigit},
      {"20123456760", CuitFault::CheckDigit},  // remainder 10
      {"21123456786", CuitFault::Prefix},
      {"00000000000", CuitFault::Prefix},
      {"2012345678", CuitFault::NotElevenDigits},
      {"201234567860", CuitFault::NotElevenDigits},
      {"2012345678a", CuitFault::NotElevenDigits},
      {"", CuitFault::NotElevenDigits},
  };
  // Prefixes 20, 30, 27 and 33 pass, while 21, 00 and 99 fail. Any length other than 11, or any
  // non-digit, is reported as NotElevenDigits, and so is the empty string.
  for (const auto& c : cases) EXPECT_EQ(CheckCuitDigits(c.digits), c.fault) << c.digits;
}

TEST(CaselessEditDistance, CountsCharactersNotBytesAndStopsAtTheLimit) {
  const struct {
    const char* a;
    const char* b;
    size_t limit;
    size_t distance;
  } cases[] = {
      {"CUlT", "CUIT", 2, 1},          {"cuit", "CUIT", 2, 0},    {"CUIT_PART", "CUIT_PARTE", 2, 1},
      {"CÓDIGO", "CODIGO", 2, 1},      {"MONEDA", "MONTO", 2, 3}, {"PLAZO", "PLAZA_", 2, 2},
      {"NRO", "SALDO_PROMEDIO", 2, 3}, {"", "AB", 2, 2},
  };
  // CÓDIGO against CODIGO gives 1 even though Ó takes two bytes in UTF-8. Past the limit the
  // result stops at limit plus one: NRO against SALDO_PROMEDIO gives 3. At exactly the limit the
  // true distance comes back, as with empty against AB.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(CaselessEditDistance(c.a, c.b, c.limit), c.distance);
  }
}

}  // namespace
}  // namespace velmora::annex
