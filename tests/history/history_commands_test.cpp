// The history's headless commands on a throwaway database: init-db, history, history-file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "history/HistoryTestDatabase.h"
#include "history/uHistorialEnvios.h"
#include "support/CommandRunner.h"
#include "support/Files.h"
#include "support/TempFolder.h"

namespace velmora::history {
namespace {

namespace fs = std::filesystem;

using velmora::testing::CommandResult;
using velmora::testing::RunCli;

TEST(HistoryCommands, InitDbCreatesOnceAndHistoryListsWhatWasRecorded) {
  const velmora::testing::TempFolder folder("velmora-histcmd");
  const std::string ini = (folder / "s.ini").string();
  const std::string db = (folder / "Data" / "H.FDB").string();
  std::ofstream(ini) << "[BD]\nDataBase=" << db << "\n";

  CommandResult r = RunCli({"--settings", ini, "init-db"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "Base de datos creada: " + db + "\n");
  EXPECT_TRUE(fs::exists(db));
  r = RunCli({"--settings", ini, "init-db"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "La base de datos ya existe: " + db + "\n");

  r = RunCli({"--settings", ini, "history", "--from", "2024-05-01", "--to", "2024-05-01"});
  EXPECT_EQ(r.code, 1);  // nothing found
  {
    settings::TConfiguracionBD c;
    c.DataBase = db;
    c.User_Name = "sysdba";
    ConfigurarConexionBD(c);
    TRegistroEnviosBD registro;
    api::TDatosEnvio e;
    e.Periodo = EncodeDate(2024, 5, 1);
    e.Tipo = "original";
    e.URLMethod = "/anexo_6";
    e.OperationId = "op\t1";
    e.Rows = 2000150;
    e.ArchivoBytes = std::string("\xD0\xCF\x11\xE0 libro", 10);
    std::string m;
    ASSERT_TRUE(registro.RegistrarEnvio(e, m)) << m;
    LiberarConexionBD();
  }
  r = RunCli({"--settings", ini, "history", "--from", "2024-05-01", "--to", "2024-05-01"});
  EXPECT_EQ(r.code, 0) << r.err;
  std::istringstream lines(r.out);
  std::string header, row, extra;
  std::getline(lines, header);
  std::getline(lines, row);
  EXPECT_FALSE(std::getline(lines, extra));
  EXPECT_EQ(header, "APIEnvioID\tPeríodo\tTipo\tVersión\tAnexo\tID Recibido\tFilas Enviadas\tMomento\tResultado");
  std::vector<std::string> cells;
  std::istringstream cs(row);
  for (std::string c; std::getline(cs, c, '\t');) cells.push_back(c);
  ASSERT_EQ(cells.size(), 9u) << row;
  EXPECT_EQ(cells[0], "1");
  EXPECT_EQ(cells[1], "2024-05-01");
  EXPECT_EQ(cells[5], "op\\t1");  // a tab inside a value is escaped
  EXPECT_EQ(cells[6], "150");
  EXPECT_EQ(cells[7].size(), 19u);
  EXPECT_EQ(cells[8], "Proceso finalizado");

  const std::string out = (folder / "copia.xls").string();
  r = RunCli({"--settings", ini, "history-file", "1", "--output", out});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(velmora::testing::ReadFile(out), std::string("\xD0\xCF\x11\xE0 libro", 10));
  r = RunCli({"--settings", ini, "history-file", "7", "--output", out});
  EXPECT_EQ(r.code, 1);
  r = RunCli({"--settings", ini, "history", "--from", "mayo"});
  EXPECT_EQ(r.code, 2);
}

}  // namespace
}  // namespace velmora::history
