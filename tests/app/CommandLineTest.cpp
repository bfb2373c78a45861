/*
 * Tests the command-line front end. RunCli runs a command and returns its exit code with the
 * captured stdout and stderr, while the parser, the default settings path, and the date and TSV
 * helpers are called directly. Usage and output errors exit 2 with one stderr line and nothing on
 * stdout, and dates are written YYYY-MM-DD.
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <vector>

#include "app/CommandArgs.h"
#include "app/commands/CommandSupport.h"
#include "support/CommandRunner.h"
#include "support/Files.h"
#include "support/TempFolder.h"

namespace velmora::app {
namespace {

using velmora::testing::CommandResult;
using velmora::testing::Lines;
using velmora::testing::RunCli;

TEST(CommandLine, AnnexesListsTheCatalogue) {
  const CommandResult r = RunCli({"annexes"});
  ASSERT_EQ(r.code, 0) << r.err;
  const auto lines = Lines(r.out);
  // There is one line for each annex, 17 in all: the path, the display name, and the columns as
  // NAME:type, with :format added where a column has one.
  ASSERT_EQ(lines.size(), 17u);
  EXPECT_EQ(lines[4], "anexo_d\tAnexo D\tNRO_ORDEN:text SALDO_PROMEDIO_MENSUAL:number:#,0.00");
  EXPECT_EQ(lines[15],
            "anexo_l\tAnexo L\tFECHA_DEL_ACONTENCIMIENTO:date TIPO_DE_HECHO:text "
            "DESCRIPCION_DEL_HECHO:text");
  EXPECT_EQ(lines[16],
            "anexo_vinculacion_y_control\tVinculación y Control\tCUIT_SOCIO_PROTECTOR:number "
            "TIPO_RELACION_PROPIEDAD:text RAZON_SOCIAL:text CUIT_PERSONA_JURIDICA:number "
            "PORCENTAJE_VINCULACION:number:#,0.00");
  // Column names that begin with a digit are listed as written, with no underscore put in front of
  // them.
  EXPECT_NE(lines[14].find(" 80_HASTA_MAR_2018:number:#,0.00 120_HASTA_MAR_2018"),
            std::string::npos);
  EXPECT_EQ(lines[14].find("_80"), std::string::npos);
}

TEST(CommandLine, UsageErrorsExitWithTwoAndOneLine) {
  // The cases are an extra positional argument, an unknown command, an unknown option, and
  // --settings with no value.
  for (const auto& argv : std::vector<std::vector<std::string>>{
           {"annexes", "extra"}, {"nosuchcommand"}, {"annexes", "--bogus"}, {"--settings"}}) {
    const CommandResult r = RunCli(argv);
    EXPECT_EQ(r.code, 2) << argv[0];
    EXPECT_TRUE(r.out.empty());
    EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
  }
}

TEST(CommandLine, SettingsOptionComesBeforeTheCommand) {
  // Only --settings is read before the command; everything after the command passes through as its
  // arguments, so --flag is not rejected at this stage.
  const char* argv[] = {"velmora-anexos", "--settings", "/tmp/x.ini", "annexes", "--flag"};
  const auto line = ParseCommandLine(5, argv);
  EXPECT_EQ(line.settingsPath, "/tmp/x.ini");
  EXPECT_EQ(line.command, "annexes");
  ASSERT_EQ(line.args.size(), 1u);
  EXPECT_EQ(line.args[0], "--flag");
  const char* window[] = {"velmora-anexos", "--settings", "/tmp/x.ini"};
  EXPECT_TRUE(ParseCommandLine(3, window).command.empty());
}

// Portable (settings beside the executable) only where a settings file already sits there; a
// folder that is merely writable, as /usr is for root, gets the account's configuration folder.
TEST(CommandLine, DefaultSettingsPath) {
  const velmora::testing::TempFolder dir("velmora-portable");
  const std::string exe = (dir / "velmora-anexos").string();
  // The user path is built from XDG_CONFIG_HOME, which is set here so the expected value does not
  // depend on the account running the test.
  setenv("XDG_CONFIG_HOME", "/home/u/.cfg", 1);
  const std::string user = "/home/u/.cfg/velmora/velmora-anexos.ini";
  EXPECT_EQ(DefaultSettingsPath(exe), user) << "a writable folder without settings";
  dir.Write("velmora-anexos.ini", "");
  EXPECT_EQ(DefaultSettingsPath(exe), exe + ".ini") << "settings beside the executable";
  // A directory that carries the settings file's name does not make the path portable.
  std::filesystem::create_directory(dir / "otro.ini");
  EXPECT_EQ(DefaultSettingsPath((dir / "otro").string()), user) << "a folder is no settings file";
  // A missing folder and an empty executable path both fall back to the user path.
  EXPECT_EQ(DefaultSettingsPath("/nonexistent/bin/velmora-anexos"), user);
  EXPECT_EQ(DefaultSettingsPath(""), user);
  unsetenv("XDG_CONFIG_HOME");
}

TEST(CommandLine, HelpSpellsEveryDateTheSameWay) {
  const CommandResult r = RunCli({"--help"});
  ASSERT_EQ(r.code, 0);
  EXPECT_EQ(r.out.find("AAAA"), std::string::npos) << r.out;
  for (const char* option : {"--period YYYY-MM-DD", "--from YYYY-MM-DD", "--to YYYY-MM-DD"})
    EXPECT_NE(r.out.find(option), std::string::npos) << option;
}

// Every command that takes a date rejects the same mistakes with the same words, before it
// opens a workbook or the history.
TEST(CommandSupport, OneWordingForABadDate) {
  // The workbook exists, so any failure comes from the date itself: a one-digit month, month 13,
  // 29 February in a non-leap year, extra characters around the date, and a sign.
  const std::string libro = std::string(VELMORA_FIXTURES) + "/xls/anexo_d-xlwt.xls";
  for (const char* bad :
       {"2024-1-05", "2024-13-01", "2023-02-29", " 2024-01-05", "2024-01-05x", "+024-01-05"}) {
    SCOPED_TRACE(bad);
    const struct {
      std::vector<const char*> argv;
      const char* option;
    } commands[] = {
        {{"history", "--from", bad}, "--from"},
        {{"history", "--to", bad}, "--to"},
        {{"message", "--annex", "anexo_d", "--workbook", libro.c_str(), "--period", bad},
         "--period"},
    };
    for (const auto& c : commands) {
      const CommandResult r = RunCli({c.argv.begin(), c.argv.end()});
      EXPECT_EQ(r.code, 2);
      // rfind at position 0 checks that stderr starts with this text; the usage text that follows
      // is not checked.
      EXPECT_EQ(r.err.rfind(std::string("fecha inválida en ") + c.option + ": " + bad +
                                " (se espera YYYY-MM-DD); uso: velmora-anexos ",
                            0),
                0u)
          << r.err;
    }
  }
}

TEST(CommandSupport, DatesAndPeriods) {
  const CommandArgs args({"--from", "2024-02-29", "--period", "2024-12-31"},
                         {"--from", "--to", "--period"}, {});
  EXPECT_EQ(OpcionFecha(args, "--from", 0), EncodeDate(2024, 2, 29));
  // When the option is absent, the default passed in is returned, here 7.
  EXPECT_EQ(OpcionFecha(args, "--to", 7), 7);
  // A period is the first day of its month.
  EXPECT_EQ(OpcionPeriodo(args), EncodeDate(2024, 12, 1));
  // With no --period, the default is still the first day of a month, the one PeriodoPorDefecto
  // gives.
  const DateParts porDefecto = DecodeDate(OpcionPeriodo(CommandArgs({}, {"--period"}, {})));
  EXPECT_EQ(porDefecto.day, 1);
  EXPECT_EQ(OpcionPeriodo(CommandArgs({}, {"--period"}, {})), PeriodoPorDefecto());
}

TEST(CommandSupport, TsvFieldsCannotBreakTheLayout) {
  // Backslash, tab, newline and carriage return each become a two-character escape, and
  // backslashes are doubled so an existing backslash cannot be read as an escape; other
  // characters, accented ones included, pass through unchanged.
  EXPECT_EQ(CampoTSV("a\\b\tc\nd\re"), "a\\\\b\\tc\\nd\\re");
  EXPECT_EQ(CampoTSV("Año 2024"), "Año 2024");
  std::string linea = "1\t";
  // The escaped field is appended as is, because the separator is already in the line.
  AgregarCampoTSV(linea, "x\ty");
  EXPECT_EQ(linea, "1\tx\\ty");
}

TEST(CommandLine, MessageOutputThatCannotBeWrittenIsOneErrorLine) {
  const std::string libro = std::string(VELMORA_FIXTURES) + "/xls/anexo_d-xlwt.xls";
  const std::string carpeta = std::filesystem::temp_directory_path().string();
  // Pointing --output at a directory makes the write fail: the exit is 2, one line names the path
  // and the system's reason, and the directory is left in place.
  const CommandResult r = RunCli(
      {"message", "--annex", "anexo_d", "--workbook", libro.c_str(), "--output", carpeta.c_str()});
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err, "No se pudo escribir el archivo \"" + carpeta + "\": Is a directory\n");
  EXPECT_TRUE(std::filesystem::is_directory(carpeta));
}

}  // namespace
}  // namespace velmora::app
