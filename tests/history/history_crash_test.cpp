// Killing the program in the middle of recording a send leaves neither row and a database that
// still opens: the send row's insert is never committed without its file row.
#include <gtest/gtest.h>

#include <chrono>

#include "history/HistoryTestDatabase.h"
#include "history/uEnviosEnCurso.h"
#include "history/uHistorialEnvios.h"
#include "support/ChildProcess.h"

namespace velmora::history {
namespace {

using testing::HistoryTestDatabase;

TEST(HistoryCrash, KillingTheProcessBetweenTheTwoInsertsLeavesNeitherRow) {
  HistoryTestDatabase db;
  velmora::testing::ChildProcess writer({VELMORA_HISTORY_KILL_HELPER, db.Config().DataBase});
  const std::string line = writer.ReadLine(std::chrono::seconds(60));
  writer.Kill();
  ASSERT_EQ(line, "between\n");

  // The database still opens, in this process and in a new connection, and holds nothing.
  auto count = [](const char* tabla) {
    return ConexionCompartida()
        ->SQLConnection()
        ->ExecSQLScalar(std::string("SELECT COUNT(*) FROM \"") + tabla + "\"")
        .AsInteger(FormatSettings::Invariant());
  };
  EXPECT_EQ(count("APIEnvio"), 0);
  EXPECT_EQ(count("APIEnvioArchivo"), 0);
  LiberarConexionBD();
  ConfigurarConexionBD(db.Config());
  EXPECT_EQ(count("APIEnvio"), 0);
  // And it takes the next send normally.
  TRegistroEnviosBD registro;
  api::TDatosEnvio e;
  e.Tipo = "original";
  e.OperationId = "after";
  e.ArchivoBytes = "x";
  EXPECT_NO_THROW(registro.RegistrarEnvio(e));
  EXPECT_EQ(count("APIEnvioArchivo"), 1);
}

}  // namespace
}  // namespace velmora::history
