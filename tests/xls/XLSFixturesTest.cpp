// The workbooks under tests/fixtures/xls, written by independent spreadsheet programs, against
// what an independent reader found in them (<name>.expected.json). Where our rules differ from
// that reader's, ours hold: a formula whose result is the empty string is an empty cell; serials
// up to 60 are one day later (1900-01-01 is serial 1 and day 2 of our numbering); the 1904 date
// system is read as 1900-based; which formats make a date follows our classification.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "core/TextUtils.h"
#include "cfb/CFile.h"
#include "workbook/model/ReaderSettings.h"
#include "xls/XLSReader.h"

using namespace velmora::xls;
using nlohmann::json;

namespace {

// Builds a fixture path from the VELMORA_FIXTURES root and the xls directory.
std::string Fixture(const std::string& name) {
  return std::string(VELMORA_FIXTURES) + "/xls/" + name;
}

json LoadExpected(const std::string& xlsName) {
  // Drops the last four characters, the ".xls" extension, so "formats-xlwt.xls" looks for
  // "formats-xlwt.expected.json".
  const std::string base = Fixture(xlsName.substr(0, xlsName.size() - 4) + ".expected.json");
  std::ifstream in(base);
  if (in) return json::parse(in);
  // The large one is kept compressed.
  std::string text;
  // When the plain file is missing, the .gz copy is piped through gzip. If that produces nothing,
  // text stays empty and json::parse throws, which fails the test.
  if (FILE* p = popen(("gzip -dc '" + base + ".gz'").c_str(), "r")) {
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
    pclose(p);
  }
  return json::parse(text);
}

std::string TextOf(const TCellValue& v) {
  // 8-bit text is raw bytes in the reader's code page and is converted so it can be compared with
  // the UTF-8 JSON. Other text is UTF-16 and is converted from that.
  if (v.Kind() == TVarType::varString) return CodePageToUtf8(v.AsBytes(), ReaderCodePage());
  return velmora::Utf16ToUtf8(v.AsWide());
}

// Compares every cell of every sheet; answers the number of cells checked.
int CompareWithExpected(const TWorkbook& wb, const json& expected) {
  const auto& sheets = expected.at("sheets");
  // That reader leaves chart sheets out; ours keeps them as ordinary (empty) sheets.
  EXPECT_GE(wb.Sheets().Count(), static_cast<int>(sheets.size()));
  int checked = 0;
  // Stops at whichever list is shorter, so sheets found only by our reader, such as chart sheets
  // at the end, are not compared.
  for (size_t s = 0; s < sheets.size() && static_cast<int>(s) < wb.Sheets().Count(); ++s) {
    const TSheet* sheet = wb.Sheets().GetSheet(static_cast<int>(s));
    EXPECT_EQ(sheet->Name, sheets[s].at("name").get<std::string>());
    // Hidden is bit 0 of the visibility byte only: "very hidden" (2) counts as visible.
    EXPECT_EQ(sheet->Visible, sheets[s].at("visibility") != "hidden") << sheet->Name;
    for (const auto& c : sheets[s].at("cells")) {
      // Each expected cell is an array of row, column, type name and, for most types, a value. For
      // dates the value is an object that holds the serial.
      const int row = c[0], col = c[1];
      const std::string type = c[2];
      const TCell* cell = sheet->Cells().FindCell(row, col);
      // A missing cell is compared as an empty value, so expected empty, blank or error cells pass
      // whether or not a cell exists.
      const TCellValue empty;
      const TCellValue& v = cell ? cell->Value() : empty;
      SCOPED_TRACE(sheet->Name + " row " + std::to_string(row) + " col " + std::to_string(col));
      ++checked;
      if (type == "empty" || type == "blank" || type == "error") {
        EXPECT_TRUE(v.IsEmpty());
      } else if (type == "text") {
        const std::string want = c[3];
        if (want.empty() && v.IsEmpty()) continue;  // empty-string formula result: no value
        EXPECT_TRUE(v.IsText());
        EXPECT_EQ(TextOf(v), want);
      } else if (type == "number") {
        EXPECT_TRUE(v.IsNumeric() && v.Kind() != TVarType::varDate) << static_cast<int>(v.Kind());
        // Doubles are compared exactly, not within a tolerance, so the reader must keep each
        // stored number bit for bit.
        EXPECT_EQ(v.AsDouble(), c[3].get<double>());
      } else if (type == "date") {
        EXPECT_EQ(v.Kind(), TVarType::varDate);
        const double serial = c[3].at("serial");
        // Applies the one-day shift described above: an expected serial of 60 must read as 61,
        // while serials of 61 and above are unchanged.
        EXPECT_DOUBLE_EQ(v.AsDouble(), serial > 60 ? serial : serial + 1);
      } else if (type == "bool") {
        EXPECT_EQ(v.Kind(), TVarType::varBoolean);
        EXPECT_EQ(v.AsBool(), c[3].get<bool>());
      } else {
        ADD_FAILURE() << "unknown type " << type;
      }
    }
  }
  return checked;
}

class FixtureLoad : public ::testing::TestWithParam<const char*> {};

TEST_P(FixtureLoad, CellsMatchTheIndependentReader) {
  const std::string name = GetParam();
  TXLSFile file;
  file.OpenFile(Fixture(name));
  EXPECT_TRUE(file.DataFromFile());
  EXPECT_EQ(file.Workbook().ProcessingState(), TXLSProcessingState::psDataFromFile);
  // At least one cell must be checked, so an empty or mismatched expected file cannot pass without
  // checking anything.
  EXPECT_GT(CompareWithExpected(file.Workbook(), LoadExpected(name)), 0);
}

INSTANTIATE_TEST_SUITE_P(Workbooks, FixtureLoad,
                         ::testing::Values("basics-libreoffice.xls", "formats-xlwt.xls",
                                           "anexo_d-xlwt.xls", "anexo_6-libreoffice.xls",
                                           "multi-gnumeric.xls", "features-libreoffice.xls",
                                           "dates1904-xlwt.xls", "sst-continue-xlwt.xls"));

TEST(FixtureLoad, DefaultPasswordWorkbookHasTheCellsOfItsPlainTwin) {
  TXLSFile plain, encrypted;
  plain.OpenFile(Fixture("basics-libreoffice.xls"));
  encrypted.OpenFile(Fixture("encrypted-velvetsweatshop-libreoffice.xls"));
  const TCells& a = plain.Workbook().Sheets().GetSheet(0)->Cells();
  const TCells& b = encrypted.Workbook().Sheets().GetSheet(0)->Cells();
  // Each cell of the plain file is looked up by row and column in the encrypted one, so the order
  // in which the two files store cells does not matter.
  ASSERT_EQ(a.Count(), b.Count());
  for (int i = 0; i < a.Count(); ++i) {
    const TCell* ca = a.GetItem(i);
    const TCell* cb = b.FindCell(ca->Row(), ca->Col());
    ASSERT_NE(cb, nullptr);
    EXPECT_TRUE(ca->Value() == cb->Value()) << ca->Row() << "," << ca->Col();
  }
  // Both workbooks are also checked against the plain file's expectations and must cover the same
  // number of cells.
  EXPECT_EQ(CompareWithExpected(encrypted.Workbook(), LoadExpected("basics-libreoffice.xls")),
            CompareWithExpected(plain.Workbook(), LoadExpected("basics-libreoffice.xls")));
}

TEST(FixtureLoad, PasswordProtectedWorkbookNeedsItsPassword) {
  TXLSFile file;
  try {
    file.OpenFile(Fixture("encrypted-libreoffice.xls"));
    FAIL() << "opened without its password";
  } catch (const EXLSError& e) {
    EXPECT_STREQ(e.what(), "Error: file is protected, and password is invalid!");
  }
  EXPECT_FALSE(file.DataFromFile());
  // The rejected password differs from the accepted one only in the case of its first letter, so
  // the match is case-sensitive.
  EXPECT_THROW(file.OpenProtectedFile(Fixture("encrypted-libreoffice.xls"), "Secreto"), EXLSError);

  file.OpenProtectedFile(Fixture("encrypted-libreoffice.xls"), "secreto");
  EXPECT_TRUE(file.DataFromFile());
  // Once opened with the right password, the cells must match the plain workbook's expectations.
  CompareWithExpected(file.Workbook(), LoadExpected("basics-libreoffice.xls"));
}

TEST(FixtureLoad, WrongFormatsFailWithTheirMessages) {
  struct Case {
    const char* file;
    const char* message;
  } cases[] = {
      {"excel95-gnumeric.xls",
       "Stream not found: Workbook. File format is not Excel 97 or higher."},
      {"xlsx-renamed.xls", "Can not open a file (probably it is already opened or does not exist)"},
      {"no-such-file.xls", "Can not open a file (probably it is already opened or does not exist)"},
  };
  for (const auto& c : cases) {
    TXLSFile file;
    try {
      file.OpenFile(Fixture(c.file));
      ADD_FAILURE() << c.file << " opened";
    } catch (const std::exception& e) {
      // Every std::exception is caught, so the message is checked whatever the exception's type. A
      // renamed xlsx and a missing file must give the same text.
      EXPECT_STREQ(e.what(), c.message) << c.file;
    }
  }
}

TEST(FixtureLoad, ChartSheetIsAnEmptySheetInTabOrder) {
  TXLSFile file;
  file.OpenFile(Fixture("multi-gnumeric.xls"));
  const TSheets& sheets = file.Workbook().Sheets();
  // Five sheets in tab order. Sheet 1 is hidden, and the last one is the chart sheet, kept with no
  // cells.
  ASSERT_EQ(sheets.Count(), 5);
  EXPECT_EQ(sheets.GetSheet(3)->Name, "Año 2024 €");
  EXPECT_FALSE(sheets.GetSheet(1)->Visible);
  EXPECT_EQ(sheets.GetSheet(4)->Name, "Grafico");
  EXPECT_EQ(sheets.GetSheet(4)->Cells().Count(), 0);
}

TEST(FixtureLoad, OpenStreamReadsFromTheStartWhateverThePosition) {
  std::ifstream in(Fixture("anexo_d-xlwt.xls"), std::ios::binary);
  // The stream is left at offset 1000, and the load must still read the file from its start.
  in.seekg(1000);
  TXLSFile file;
  file.OpenStream(&in);
  EXPECT_TRUE(file.DataFromFile());
  CompareWithExpected(file.Workbook(), LoadExpected("anexo_d-xlwt.xls"));
}

TEST(FixtureLoad, ProgressGoesUpToOne) {
  TXLSFile file;
  double last = -1;
  bool monotonic = true;
  // Keeps the latest rate and clears the flag if any rate falls below the one before it.
  file.OnProgress = [&](double rate) {
    if (rate < last) monotonic = false;
    last = rate;
  };
  file.OpenFile(Fixture("basics-libreoffice.xls"));
  EXPECT_TRUE(monotonic);
  // The final rate must be above one half and never above one.
  EXPECT_GT(last, 0.5);
  EXPECT_LE(last, 1.0);
}

}  // namespace
