// The windows' door to the history of sends: the database set-up at start-up, the list of the
// history view, the rectification proposal, a send's stored workbook, and the two history
// writes of the log window. Each operation only forwards to the history core; errors leave as
// exceptions with the core's message. Lives on the user-interface thread, except Registro(),
// which the log window's exchange calls on its own thread while the window is modal, and the
// set-up started by ConfigurarConexionBDEnFondo, which every other operation waits for.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "api/uLogEnvio.h"
#include "app/ui/uModeloEnvios.h"
#include "core/DateTime.h"

class QObject;

namespace velmora::app {

class TAccesoHistorial {
 public:
  explicit TAccesoHistorial(std::string settingsPath);
  ~TAccesoHistorial();

  // Opens the history database the settings name (the shared connection of the program). When
  // the settings name none and the default database does not exist yet, creates it first and
  // answers its path; otherwise answers "" (a missing database raises, naming it and init-db).
  std::string ConfigurarConexionBD();
  // The same on a thread of its own; `fin` then runs on contexto's thread with the error (null
  // when none) and the path of a database made on the way ("" when none). A database server that
  // does not answer keeps only this thread waiting.
  void ConfigurarConexionBDEnFondo(QObject* contexto,
                                   std::function<void(std::exception_ptr, std::string)> fin);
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
