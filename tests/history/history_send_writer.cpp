// One of the desktops of the concurrency test: records COUNT sends to the history database,
// each with its own workbook bytes, as fast as it can.
//   history_send_writer DATABASE USER PASSWORD TAG COUNT
// The password comes from the environment variable VELMORA_WRITER_PASSWORD when PASSWORD is "-",
// so it does not show in the process list. Prints "ok N" with the sends it recorded.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "history/HistoryWorkbookBytes.h"
#include "history/uAPIAnexosEntidades.h"
#include "history/uConexionHistorial.h"
#include "history/uEnviosEnCurso.h"
#include "history/uHistorialEnvios.h"

int main(int argc, char** argv) {
  using namespace velmora;
  if (argc != 6) return 2;
  try {
    settings::TConfiguracionBD c;
    c.DataBase = argv[1];
    c.User_Name = argv[2];
    const char* envPassword = std::getenv("VELMORA_WRITER_PASSWORD");
    c.Password = std::string(argv[3]) == "-" && envPassword ? envPassword : argv[3];
    const std::string tag = argv[4];
    const int count = std::atoi(argv[5]);
    history::ConfigurarConexionBD(c);
    history::TRegistroEnviosBD registro;
    int recorded = 0;
    for (int i = 0; i < count; ++i) {
      api::TDatosEnvio e;
      e.Periodo = EncodeDate(2024, 5, 1);
      e.Tipo = "original";
      e.URLMethod = "/anexo_d";
      e.OperationId = tag + "-" + std::to_string(i);
      e.Rows = i;
      e.ArchivoBytes = history::testing::WorkbookBytesFor(e.OperationId);
      try {
        registro.RegistrarEnvio(e);
      } catch (const std::exception& ex) {
        std::printf("error %s: %s\n", e.OperationId.c_str(), ex.what());
        return 1;
      }
      ++recorded;
    }
    history::LiberarConexionBD();
    std::printf("ok %d\n", recorded);
  } catch (const std::exception& ex) {
    std::printf("error: %s\n", ex.what());
    return 1;
  }
  return 0;
}
