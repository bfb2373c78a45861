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

class CmdCheckTest : public ::testing::Test {
 protected:
  std::string Save(const velmora::testing::TestWorkbook& wb, const std::string& name) {
    const std::string path = (dir_ / name).string();
    wb.Save(path);
    return path;
  }
  velmora::testing::TempFolder dir_{"velmora-check"};
};

TEST_F(CmdCheckTest, PrintsEachFindingThenTheCountAndExitsByErrors) {
  velmora::testing::TestWorkbook blanks = velmora::testing::Anexo6Workbook();
  blanks.Text(2, 9, " ");  // CAPITAL_SUSCRIPTO of line 3 shows nothing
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
        "anexo; ¿quiso decir CUIT?",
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
    const auto r = RunCli({"check", "--annex", "anexo_6", "--workbook", c.workbook});
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_EQ(Lines(r.out), c.lines);
    EXPECT_EQ(r.err, "");
  }
}

// The shared fixture stops at an empty first cell with rows below it: the review says so.
TEST_F(CmdCheckTest, TheAnexo6FixtureHasRowsBelowItsBlock) {
  const auto r = RunCli({"check", "--annex", "anexo_6", "--workbook",
                         std::string(VELMORA_FIXTURES) + "/xls/anexo_6-libreoffice.xls"});
  EXPECT_EQ(r.code, 1);
  const auto lines = Lines(r.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front().substr(0, lines.front().find('\t')), "14") << r.out;
  EXPECT_NE(lines.front().find("\t\terror\tLa primera celda de la línea 14 está vacía"),
            std::string::npos)
      << r.out;
}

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
