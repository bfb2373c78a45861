// The history's headless commands on a throwaway database: init-db, history, history-file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/CommandLine.h"
#include "history/uHistorialEnvios.h"
#include "tests/history/HistoryTestDatabase.h"

namespace velmora::history {
namespace {

namespace fs = std::filesystem;

struct Salida {
  int rc;
  std::string out, err;
};

Salida Ejecutar(const std::vector<std::string>& argv) {
  std::vector<const char*> a{"velmora-anexos"};
  for (const auto& s : argv) a.push_back(s.c_str());
  std::ostringstream out, err;
  std::istringstream in;
  const auto line = app::ParseCommandLine(static_cast<int>(a.size()), a.data());
  const int rc = app::RunCommand(line, "/usr/bin/velmora-anexos", out, err, in);
  return {rc, out.str(), err.str()};
}

TEST(HistoryCommands, InitDbCreatesOnceAndHistoryListsWhatWasRecorded) {
  const fs::path folder = fs::temp_directory_path() / ("velmora-histcmd-" + std::to_string(getpid()));
  fs::create_directories(folder);
  const std::string ini = (folder / "s.ini").string();
  const std::string db = (folder / "Data" / "H.FDB").string();
  std::ofstream(ini) << "[BD]\nDataBase=" << db << "\n";

  Salida r = Ejecutar({"--settings", ini, "init-db"});
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.out, "Base de datos creada: " + db + "\n");
  EXPECT_TRUE(fs::exists(db));
  r = Ejecutar({"--settings", ini, "init-db"});
  EXPECT_EQ(r.rc, 0);
  EXPECT_EQ(r.out, "La base de datos ya existe: " + db + "\n");

  r = Ejecutar({"--settings", ini, "history", "--from", "2024-05-01", "--to", "2024-05-01"});
  EXPECT_EQ(r.rc, 1);  // nothing found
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
  r = Ejecutar({"--settings", ini, "history", "--from", "2024-05-01", "--to", "2024-05-01"});
  EXPECT_EQ(r.rc, 0) << r.err;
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
  r = Ejecutar({"--settings", ini, "history-file", "1", "--output", out});
  EXPECT_EQ(r.rc, 0) << r.err;
  std::ifstream f(out, std::ios::binary);
  const std::string copia((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_EQ(copia, std::string("\xD0\xCF\x11\xE0 libro", 10));
  r = Ejecutar({"--settings", ini, "history-file", "7", "--output", out});
  EXPECT_EQ(r.rc, 1);
  r = Ejecutar({"--settings", ini, "history", "--from", "mayo"});
  EXPECT_EQ(r.rc, 2);
  fs::remove_all(folder);
}

}  // namespace
}  // namespace velmora::history
