// The windows' door to the history of sends: the database set-up at start-up, the list of the
// history view, the rectification proposal, a send's stored workbook, and the two history
// writes of the log window. Each operation only forwards to the history core; errors leave as
// exceptions with the core's message. Lives on the user-interface thread, except Registro(),
// which the log window's exchange calls on its own thread while the window is modal.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "api/uLogEnvio.h"
#include "app/ui/uModeloEnvios.h"
#include "core/DateTime.h"

namespace velmora::app {

class THistorialVentana {
 public:
  explicit THistorialVentana(std::string settingsPath);
  ~THistorialVentana();

  // Opens the history database the settings name (the shared connection of the program). When
  // the settings name none and the default database does not exist yet, creates it first and
  // answers its path; otherwise answers "" (a missing database raises, naming it and init-db).
  std::string ConfigurarConexionBD();
  // Sends whose period lies between the two dates (both included), by period, kind, version.
  std::vector<TFilaEnvio> CargarEnviosRealizados(TDateTime desde, TDateTime hasta);
  // One more than the recorded sends of that annex, period and kind.
  int32_t ObtenerProximaVersion(TDateTime periodo, const std::string& urlPath,
                                const std::string& tipoEnvio);
  // The workbook bytes stored with a send.
  std::string LeerArchivoEnviado(int32_t apiEnvioId);
  // The history writes of the log window.
  api::IRegistroEnvios& Registro();

 private:
  struct Impl;
  std::string settingsPath_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace velmora::app
