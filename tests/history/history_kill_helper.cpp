// A process that records one send and stops between its two inserts, for the crash test:
//   history_kill_helper DATABASE
// prints "between" once the send row is inserted (its transaction still open) and then waits
// to be killed.
#include <unistd.h>

#include <cstdio>

#include "history/uAPIAnexosEntidades.h"
#include "history/uConexionHistorial.h"
#include "history/uEnviosEnCurso.h"
#include "history/uHistorialEnvios.h"

int main(int argc, char** argv) {
  using namespace velmora;
  if (argc != 2) return 2;
  try {
    settings::TConfiguracionBD c;
    c.DataBase = argv[1];
    c.User_Name = "sysdba";
    history::ConfigurarConexionBD(c);
    orm::TORMEntidadConexion* conexion = history::ConexionCompartida();
    conexion->SQLManager().SetOnBeforeSQLExecute([](const std::string& sql) {
      if (sql.rfind("INSERT INTO \"APIEnvioArchivo\"", 0) == 0) {
        std::printf("between\n");
        std::fflush(stdout);
        for (;;) pause();
      }
    });
    api::TDatosEnvio e;
    e.Periodo = EncodeDate(2024, 5, 1);
    e.Tipo = "original";
    e.URLMethod = "/anexo_6";
    e.OperationId = "killed";
    e.ArchivoBytes = std::string(100000, 'k');
    history::TRegistroEnviosBD registro;
    registro.RegistrarEnvio(e);
    std::printf("finished\n");
  } catch (const std::exception& ex) {
    std::printf("error: %s\n", ex.what());
    return 1;
  }
  return 0;
}
