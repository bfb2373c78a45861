// The headless "workbook" command: sheets with their visibility, the stored cells of a sheet
// as tab-separated lines with escaped texts, and its errors as exit code 2 with one line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "support/CommandRunner.h"

namespace {

using velmora::testing::CommandResult;
using velmora::testing::RunCli;

std::string Fixture(const char* name) { return std::string(VELMORA_FIXTURES) + "/xls/" + name; }

TEST(WorkbookCommand, ListsSheetsInTabOrderWithVisibility) {
  const CommandResult r = RunCli({"workbook", Fixture("multi-gnumeric.xls"), "--sheets"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out,
            "0\tDatos\tvisible\n1\tOculta\thidden\n2\tMuyOculta\tvisible\n"
            "3\tAño 2024 €\tvisible\n4\tGrafico\tvisible\n");
}

TEST(WorkbookCommand, PrintsStoredCellsByRowThenColumn) {
  const CommandResult r = RunCli({"workbook", Fixture("basics-libreoffice.xls")});
  ASSERT_EQ(r.code, 0) << r.err;
  std::istringstream s(r.out);
  std::vector<std::string> lines;
  for (std::string l; std::getline(s, l);) lines.push_back(l);
  ASSERT_GT(lines.size(), 100u);
  EXPECT_EQ(lines[0].substr(0, 16), "0\t0\ttext\tNombre\t");
  const auto has = [&](const std::string& prefix) {
    for (const auto& l : lines)
      if (l.rfind(prefix, 0) == 0) return true;
    return false;
  };
  EXPECT_TRUE(has("1\t1\tnumber\t1\t"));
  EXPECT_TRUE(has("1\t3\tdate\t45292\t"));
  EXPECT_TRUE(has("1\t4\tbool\tTRUE\t"));
  EXPECT_TRUE(has("3\t7\ttext\tDijo \"hola\" \\\\ barra\t"));  // backslash written as \\ .
  EXPECT_TRUE(has("2\t6\tempty\t\t"));                         // a #DIV/0! formula result
  int previousRow = -1, previousCol = -1;
  for (const auto& l : lines) {
    const int row = std::atoi(l.c_str());
    const int col = std::atoi(l.c_str() + l.find('\t') + 1);
    EXPECT_TRUE(row > previousRow || (row == previousRow && col > previousCol)) << l;
    previousRow = row;
    previousCol = col;
    EXPECT_EQ(std::count(l.begin(), l.end(), '\t'), 4) << l;  // tabs and line ends are escaped
  }
}

TEST(WorkbookCommand, ErrorsAndUsage) {
  const CommandResult missing = RunCli({"workbook", Fixture("excel95-gnumeric.xls"), "--sheets"});
  EXPECT_EQ(missing.code, 2);
  // The reader's own text stays, after a sentence that tells the user what to do.
  EXPECT_EQ(missing.err,
            "El archivo no es un libro de Excel 97 o posterior: si es un libro más antiguo, ábralo "
            "en Excel y guárdelo como .xlsx o .xls. Stream not found: Workbook. File format is not "
            "Excel 97 or higher.\n");
  const CommandResult range =
      RunCli({"workbook", Fixture("basics-libreoffice.xls"), "--sheet", "3"});
  EXPECT_EQ(range.code, 2);
  EXPECT_EQ(range.err, "El libro no tiene esa hoja. List index (3) out of bounds !\n");
  EXPECT_EQ(RunCli({"workbook"}).code, 2);
  EXPECT_EQ(RunCli({"workbook", "a.xls", "--sheets", "--sheet", "1"}).code, 2);
}

}  // namespace
