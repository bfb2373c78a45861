// The history's headless commands on a throwaway database: init-db, history, history-file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "history/HistoryTestDatabase.h"
#include "history/uEnviosEnCurso.h"
#include "history/uHistorialEnvios.h"
#include "orm/fb/uFDQuery.h"
#include "support/CommandRunner.h"
#include "support/Files.h"
#include "support/TempFolder.h"

namespace velmora::history {
namespace {

namespace fs = std::filesystem;

using velmora::testing::CommandResult;
using velmora::testing::RunCli;

// Each command runs as it would from a shell, against one settings file and one database, so every
// step sees what the steps before it left behind.
TEST(HistoryCommands, InitDbCreatesOnceAndHistoryListsWhatWasRecorded) {
  const velmora::testing::TempFolder folder("velmora-histcmd");
  const std::string ini = (folder / "s.ini").string();
  const std::string db = (folder / "Data" / "H.FDB").string();
  // Nothing here creates the Data folder, so the exists check after the first init-db shows that
  // init-db makes that folder as well as the file.
  std::ofstream(ini) << "[BD]\nDataBase=" << db << "\n";

  CommandResult r = RunCli({"--settings", ini, "init-db"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "Base de datos creada: " + db + "\n");
  EXPECT_TRUE(fs::exists(db));
  r = RunCli({"--settings", ini, "init-db"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "La base de datos ya existe: " + db + "\n");

  // On a database with no sends, an empty listing exits with 1, not 0, so a script can tell
  // "nothing found" from success.
  r = RunCli({"--settings", ini, "history", "--from", "2024-05-01", "--to", "2024-05-01"});
  EXPECT_EQ(r.code, 1);  // nothing found
  {
    settings::TConfiguracionBD c;
    c.DataBase = db;
    c.User_Name = "sysdba";
    // This process opens the database directly to record one send, then lets go of it before the
    // next command opens it.
    ConfigurarConexionBD(c);
    TRegistroEnviosBD registro;
    api::TDatosEnvio e;
    e.Periodo = EncodeDate(2024, 5, 1);
    e.Tipo = "original";
    e.URLMethod = "/anexo_6";
    e.OperationId = "op\t1";
    // The listing shows only the part below the millions, so 2000150 appears as 150 in cell 6.
    e.Rows = 2000150;
    // The length is given so that the string keeps exactly these ten bytes, and history-file must
    // return them byte for byte.
    e.ArchivoBytes = std::string("\xD0\xCF\x11\xE0 libro", 10);
    ASSERT_NO_THROW(registro.RegistrarEnvio(e));
    LiberarConexionBD();
  }
  r = RunCli({"--settings", ini, "history", "--from", "2024-05-01", "--to", "2024-05-01"});
  EXPECT_EQ(r.code, 0) << r.err;
  std::istringstream lines(r.out);
  std::string header, row, extra;
  std::getline(lines, header);
  std::getline(lines, row);
  // A header and exactly one row; a third line would mean a stray row or a value split across
  // lines.
  EXPECT_FALSE(std::getline(lines, extra));
  EXPECT_EQ(
      header,
      "APIEnvioID\tPeríodo\tTipo\tVersión\tAnexo\tID Recibido\tFilas Enviadas\tMomento\tResultado");
  std::vector<std::string> cells;
  std::istringstream cs(row);
  // Splitting on tabs yields nine cells only because the tab inside the operation id is written
  // escaped.
  for (std::string c; std::getline(cs, c, '\t');) cells.push_back(c);
  ASSERT_EQ(cells.size(), 9u) << row;
  // The first send in a fresh database gets key 1, which is the id that history-file is asked for
  // below.
  EXPECT_EQ(cells[0], "1");
  EXPECT_EQ(cells[1], "2024-05-01");
  EXPECT_EQ(cells[5], "op\\t1");  // a tab inside a value is escaped
  EXPECT_EQ(cells[6], "150");
  // The recording moment varies between runs, so only its length is checked.
  EXPECT_EQ(cells[7].size(), 19u);
  EXPECT_EQ(cells[8], "Proceso finalizado");

  const std::string out = (folder / "copia.xls").string();
  r = RunCli({"--settings", ini, "history-file", "1", "--output", out});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(velmora::testing::ReadFile(out), std::string("\xD0\xCF\x11\xE0 libro", 10));
  // An id with no stored send exits with 1, like an empty listing, and is not treated as a usage
  // error.
  r = RunCli({"--settings", ini, "history-file", "7", "--output", out});
  EXPECT_EQ(r.code, 1);
  // A date that does not parse is a usage error, exit code 2.
  r = RunCli({"--settings", ini, "history", "--from", "mayo"});
  EXPECT_EQ(r.code, 2);
  // A start after the end says so, instead of listing nothing.
  r = RunCli({"--settings", ini, "history", "--from", "2024-06-01", "--to", "2024-05-01"});
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("la fecha de --from (2024-06-01) es posterior a la de --to (2024-05-01)"),
            std::string::npos)
      << r.err;
}

// One line on stderr: the command's error report.
bool UnaLinea(const std::string& err) { return !err.empty() && err.find('\n') == err.size() - 1; }

// Every command that needs the history must fail with exit 2 and a one-line message naming both
// the resolved path and init-db, and must create nothing.
TEST(HistoryCommands, AMissingDatabaseIsAnErrorAndOnlyInitDbCreatesIt) {
  const fs::path folder =
      fs::temp_directory_path() / ("velmora-histmiss-" + std::to_string(getpid()));
  fs::create_directories(folder / "conf");
  const std::string ini = (folder / "conf" / "s.ini").string();
  std::ofstream(ini) << "[BD]\nDataBase=Hist/H.FDB\n";
  // Relative to the settings file's folder, not to where the command runs.
  const std::string db = (folder / "conf" / "Hist" / "H.FDB").string();
  const fs::path antes = fs::current_path();
  // Running from the parent folder means a path resolved against the working directory would land
  // in folder/Hist, which the checks below require to be absent.
  fs::current_path(folder);
  const std::string out = (folder / "copia.xls").string();
  // The send command points at the output path as its workbook; that file does not exist either.
  const std::vector<std::vector<std::string>> comandos = {
      {"history"},
      {"history-file", "1", "--output", out},
      {"status", "OP-1"},
      {"send", "--annex", "anexo_b", "--workbook", out, "--rectification", "next"},
  };
  for (const auto& args : comandos) {
    std::vector<std::string> argv{"--settings", ini};
    argv.insert(argv.end(), args.begin(), args.end());
    const CommandResult r = RunCli(argv);
    EXPECT_EQ(r.code, 2) << args[0];
    EXPECT_TRUE(UnaLinea(r.err)) << r.err;
    EXPECT_NE(r.err.find(db), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("init-db"), std::string::npos) << r.err;
  }
  // None of these commands created the database folder, under either base folder, or the output
  // file.
  EXPECT_FALSE(fs::exists(folder / "conf" / "Hist"));
  EXPECT_FALSE(fs::exists(folder / "Hist"));
  EXPECT_FALSE(fs::exists(out));

  CommandResult r = RunCli({"--settings", ini, "init-db"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "Base de datos creada: " + db + "\n");
  r = RunCli({"--settings", ini, "history"});
  // Once the database exists, an empty history exits with 1, no longer 2.
  EXPECT_EQ(r.code, 1) << r.err;  // there, and empty

  // A database that fails: its message, never "nothing there".
  {
    settings::TConfiguracionBD c;
    c.DataBase = db;
    c.User_Name = "sysdba";
    ConfigurarConexionBD(c);
    // With both history tables dropped, the database still opens but every history query fails.
    for (const char* tabla : {"APIEnvioArchivo", "APIEnvio"})
      ConexionCompartida()->SQLConnection()->ExecSQLScalar(std::string("DROP TABLE \"") + tabla +
                                                           "\"");
    LiberarConexionBD();
  }
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"history"},
           {"history-file", "1", "--output", out},
           {"send", "--annex", "anexo_b", "--workbook", out, "--rectification", "next"}}) {
    std::vector<std::string> argv{"--settings", ini};
    argv.insert(argv.end(), args.begin(), args.end());
    r = RunCli(argv);
    EXPECT_EQ(r.code, 2) << args[0] << ": " << r.err;
    EXPECT_TRUE(UnaLinea(r.err)) << r.err;
    // The database's own error reaches stderr with exit 2, rather than being reported as an empty
    // result with exit 1.
    EXPECT_NE(r.err.find("Table unknown"), std::string::npos) << r.err;
  }
  EXPECT_FALSE(fs::exists(out));
  // The working directory is restored before the folder is removed, so later tests do not run
  // inside a deleted directory.
  fs::current_path(antes);
  fs::remove_all(folder);
}

}  // namespace
}  // namespace velmora::history
