#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "support/CommandRunner.h"
#include "support/Files.h"

namespace velmora::app {
namespace {

using velmora::testing::CommandResult;
using velmora::testing::Lines;
using velmora::testing::RunCli;

TEST(CommandLine, AnnexesListsTheCatalogue) {
  const CommandResult r = RunCli({"annexes"});
  ASSERT_EQ(r.code, 0) << r.err;
  const auto lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 17u);
  EXPECT_EQ(lines[4], "anexo_d\tAnexo D\tNRO_ORDEN:text SALDO_PROMEDIO_MENSUAL:number:#,0.00");
  EXPECT_EQ(lines[15],
            "anexo_l\tAnexo L\tFECHA_DEL_ACONTENCIMIENTO:date TIPO_DE_HECHO:text "
            "DESCRIPCION_DEL_HECHO:text");
  EXPECT_EQ(lines[16],
            "anexo_vinculacion_y_control\tVinculación y Control\tCUIT_SOCIO_PROTECTOR:number "
            "TIPO_RELACION_PROPIEDAD:text RAZON_SOCIAL:text CUIT_PERSONA_JURIDICA:number "
            "PORCENTAJE_VINCULACION:number:#,0.00");
  EXPECT_NE(lines[14].find(" 80_HASTA_MAR_2018:number:#,0.00 120_HASTA_MAR_2018"), std::string::npos);
  EXPECT_EQ(lines[14].find("_80"), std::string::npos);
}

TEST(CommandLine, UsageErrorsExitWithTwoAndOneLine) {
  for (const auto& argv : std::vector<std::vector<std::string>>{
           {"annexes", "extra"}, {"nosuchcommand"}, {"annexes", "--bogus"}, {"--settings"}}) {
    const CommandResult r = RunCli(argv);
    EXPECT_EQ(r.code, 2) << argv[0];
    EXPECT_TRUE(r.out.empty());
    EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
  }
}

TEST(CommandLine, SettingsOptionComesBeforeTheCommand) {
  const char* argv[] = {"velmora-anexos", "--settings", "/tmp/x.ini", "annexes", "--flag"};
  const auto line = ParseCommandLine(5, argv);
  EXPECT_EQ(line.settingsPath, "/tmp/x.ini");
  EXPECT_EQ(line.command, "annexes");
  ASSERT_EQ(line.args.size(), 1u);
  EXPECT_EQ(line.args[0], "--flag");
  const char* window[] = {"velmora-anexos", "--settings", "/tmp/x.ini"};
  EXPECT_TRUE(ParseCommandLine(3, window).command.empty());
}

TEST(CommandLine, DefaultSettingsPath) {
  EXPECT_EQ(DefaultSettingsPath("/tmp/velmora-anexos"), "/tmp/velmora-anexos.ini");
  setenv("XDG_CONFIG_HOME", "/home/u/.cfg", 1);
  EXPECT_EQ(DefaultSettingsPath("/nonexistent/bin/velmora-anexos"),
            "/home/u/.cfg/velmora/velmora-anexos.ini");
  unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace velmora::app
