// The headless "check" command: the review of the imported rows, one finding a line, and its exit
// codes.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/CommandRunner.h"
#include "support/Files.h"
#include "support/ReviewWorkbooks.h"
#include "support/TempFolder.h"

namespace velmora::app {
namespace {

using velmora::testing::Lines;
using velmora::testing::RunCli;

// Each test gets a fresh fixture, so the temporary folder and the workbooks saved in it are not
// shared between tests.
class CmdCheckTest : public ::testing::Test {
 protected:
  // Writes the workbook into the fixture's folder and returns the path as the text the command
  // takes after --workbook.
  std::string Save(const velmora::testing::TestWorkbook& wb, const std::string& name) {
    const std::string path = (dir_ / name).string();
    wb.Save(path);
    return path;
  }
  velmora::testing::TempFolder dir_{"velmora-check"};
};

// The output is one tab-separated finding a line (line, column, severity, text) followed by a
// count line; the exit is 1 when any error is found and 0 otherwise, so warnings alone still exit
// 0.
TEST_F(CmdCheckTest, PrintsEachFindingThenTheCountAndExitsByErrors) {
  velmora::testing::TestWorkbook blanks = velmora::testing::Anexo6Workbook();
  blanks.Text(2, 9, " ");  // CAPITAL_SUSCRIPTO of line 3 shows nothing
  velmora::testing::TestWorkbook cuitTexto = velmora::testing::Anexo6Workbook();
  cuitTexto.Text(3, 2, "20-62143795-0");  // line 4
  // A header row with no data rows: the review reports on the workbook as a whole, so the line and
  // column fields are empty.
  const velmora::testing::TestWorkbook soloEncabezados =
      velmora::testing::Anexo6Workbook("CUIT", 0);
  const struct {
    const char* name;
    std::string workbook;
    int code;
    std::vector<std::string> lines;
  } cases[] = {
      {"clean", Save(velmora::testing::Anexo6Workbook(), "limpio.xls"), 0, {"0 errores, 0 avisos"}},
      {"CUlT",
       Save(velmora::testing::Anexo6Workbook("CUlT"), "cult.xls"),
       1,
       {"\tCUIT\terror\tEl encabezado \"CUlT\" (columna C) no coincide con ninguna columna del "
        "anexo; ¿quiso decir CUIT? CUIT se enviará como 0 en las 3 filas",
        "1 error, 0 avisos"}},
      {"a CUIT typed as text",
       Save(cuitTexto, "cuit-texto.xls"),
       1,
       {"4\tCUIT\terror\tlínea 4, columna CUIT: «20-62143795-0» no es un número",
        "1 error, 0 avisos"}},
      {"headers only",
       Save(soloEncabezados, "encabezados.xls"),
       1,
       {"\t\terror\tEl libro no tiene filas de datos del Anexo 6: se enviarían 0 filas.",
        "1 error, 0 avisos"}},
      {"avisos only",
       Save(blanks, "vacias.xls"),
       0,
       {"3\tCAPITAL_SUSCRIPTO\taviso\tLa columna CAPITAL_SUSCRIPTO tiene 1 celda vacía que se "
        "envía como 0 (línea 3)",
        "0 errores, 1 aviso"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case is reviewed as anexo_6, and stderr must stay empty even when the exit is 1,
    // because findings go to stdout.
    const auto r = RunCli({"check", "--annex", "anexo_6", "--workbook", c.workbook});
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_EQ(Lines(r.out), c.lines);
    EXPECT_EQ(r.err, "");
  }
}

// The shared fixture stops at an empty first cell with rows below it: the review says so.
TEST_F(CmdCheckTest, TheAnexo6FixtureHasRowsBelowItsBlock) {
  // The data block of this fixture ends at an empty first cell with more rows below it, and the
  // review counts that as an error.
  const auto r = RunCli({"check", "--annex", "anexo_6", "--workbook",
                         std::string(VELMORA_FIXTURES) + "/xls/anexo_6-libreoffice.xls"});
  EXPECT_EQ(r.code, 1);
  const auto lines = Lines(r.out);
  ASSERT_FALSE(lines.empty());
  // The line field of the first finding is the line of that empty cell, 14, and its column field
  // is empty.
  EXPECT_EQ(lines.front().substr(0, lines.front().find('\t')), "14") << r.out;
  EXPECT_NE(lines.front().find("\t\terror\tLa primera celda está vacía"), std::string::npos)
      << r.out;
}

// A text where a number is wanted is worded alike by "check" (a finding) and "message" (which
// builds nothing from it).
TEST_F(CmdCheckTest, ATextInANumberColumnIsOneSentenceEverywhere) {
  velmora::testing::TestWorkbook wb = velmora::testing::Anexo6Workbook();
  wb.Text(3, 2, "20-62143795-0");
  const std::string libro = Save(wb, "cuit-texto.xls");
  const std::string frase = "línea 4, columna CUIT: «20-62143795-0» no es un número";
  // check reports the text as a finding and exits 1, while message builds nothing: its stdout is
  // empty and stderr carries the same sentence instead of a raw conversion error.
  const auto check = RunCli({"check", "--annex", "anexo_6", "--workbook", libro});
  EXPECT_EQ(check.code, 1);
  EXPECT_NE(check.out.find("\t" + frase + "\n"), std::string::npos) << check.out;
  const auto message = RunCli({"message", "--annex", "anexo_6", "--workbook", libro});
  EXPECT_NE(message.code, 0);
  EXPECT_EQ(message.out, "");
  EXPECT_NE(message.err.find(frase), std::string::npos) << message.err;
  EXPECT_EQ(message.err.find("Could not convert"), std::string::npos) << message.err;
}

// Failures to read or to call exit 2, which keeps them apart from the 1 used for findings; stdout
// stays empty and stderr holds exactly one line.
TEST_F(CmdCheckTest, AnUnreadableWorkbookOrABadCallExitsTwo) {
  std::ofstream(dir_ / "texto.xls") << "no soy un libro";
  const struct {
    const char* name;
    std::vector<std::string> args;
  } cases[] = {
      {"not a workbook",
       {"check", "--annex", "anexo_6", "--workbook", (dir_ / "texto.xls").string()}},
      {"missing file", {"check", "--annex", "anexo_6", "--workbook", (dir_ / "no.xls").string()}},
      {"unknown annex",
       {"check", "--annex", "anexo_z", "--workbook", (dir_ / "texto.xls").string()}},
      {"no workbook", {"check", "--annex", "anexo_6"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = RunCli(c.args);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
  }
}

}  // namespace
}  // namespace velmora::app
