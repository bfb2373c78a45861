// One of the senders of the reservation test: takes COUNT rectification numbers of one annex and
// period in a row, as "send --rectification next" does, and records every other one as accepted
// (which removes its journal entry in the same transaction), leaving the rest in flight.
//   history_journal_reserver DATABASE USER PASSWORD TAG COUNT
// The password comes from VELMORA_WRITER_PASSWORD when PASSWORD is "-". Prints the numbers it
// got, space-separated, after "ok".
#include <cstdio>
#include <cstdlib>
#include <string>

#include "history/uConexionHistorial.h"
#include "history/uAPIAnexosEntidades.h"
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
    std::string numeros;
    for (int i = 0; i < count; ++i) {
      api::TDatosEnvio e;
      e.Periodo = EncodeDate(2024, 5, 1);
      e.URLMethod = "/anexo_d";
      e.ArchivoBytes = tag + std::to_string(i);
      history::AnotarEnvioEnCurso(e, true);
      numeros += " " + std::to_string(e.Version);
      if (i % 2 == 0) {
        e.OperationId = tag + "-" + std::to_string(i);
        registro.RegistrarEnvio(e);
      }
    }
    history::LiberarConexionBD();
    std::printf("ok%s\n", numeros.c_str());
  } catch (const std::exception& ex) {
    std::printf("error: %s\n", ex.what());
    return 1;
  }
  return 0;
}
