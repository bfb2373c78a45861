#include "app/ui/uHistorialVentana.h"

#include <stdexcept>

#include "app/ui/uTrabajoFondo.h"
#include "history/uAPIAnexosEntidades.h"
#include "history/uHistorialEnvios.h"
#include "settings/Settings.h"
#include "settings/TIniFile.h"

namespace velmora::app {

struct THistorialVentana::Impl {
  history::TRegistroEnviosBD registro;
  TTrabajoFondo preparacion;
};

THistorialVentana::THistorialVentana(std::string settingsPath)
    : settingsPath_(std::move(settingsPath)), impl_(std::make_unique<Impl>()) {}

// The shared connection is the program's: it goes with the main window, while the database
// client is still loaded (left to the end of the process, its release would come after the
// client's own shutdown).
THistorialVentana::~THistorialVentana() {
  impl_->preparacion.Esperar();
  history::LiberarConexionBD();
}

void THistorialVentana::ConfigurarConexionBD() {
  impl_->preparacion.Esperar();
  // A settings file that is missing gives the defaults (the database beside the process).
  history::ConfigurarConexionBD(
      settings::LeerConfiguracionBD(settings::TIniFile(settingsPath_)));
}

void THistorialVentana::ConfigurarConexionBDEnFondo(QObject* contexto,
                                                    std::function<void(std::exception_ptr)> fin) {
  impl_->preparacion.Iniciar(
      contexto,
      [ruta = settingsPath_] {
        history::ConfigurarConexionBD(settings::LeerConfiguracionBD(settings::TIniFile(ruta)));
      },
      std::move(fin));
}

std::vector<TFilaEnvio> THistorialVentana::CargarEnviosRealizados(TDateTime desde,
                                                                  TDateTime hasta) {
  impl_->preparacion.Esperar();
  std::string error;
  auto filas = history::CargarEnviosRealizados(desde, hasta, &error);
  // A failed load leaves the grid empty; the user is told why rather than shown an empty list
  // as if there were no sends.
  if (!error.empty()) throw std::runtime_error(error);
  return filas;
}

int32_t THistorialVentana::ObtenerProximaVersion(TDateTime periodo, const std::string& urlPath,
                                                 const std::string& tipoEnvio) {
  impl_->preparacion.Esperar();
  return history::ObtenerProximaVersion(periodo, urlPath, tipoEnvio);
}

std::string THistorialVentana::LeerArchivoEnviado(int32_t apiEnvioId) {
  impl_->preparacion.Esperar();
  const auto bytes = history::ObtenerArchivoEnviado(apiEnvioId);
  // Writing an empty file in place of a workbook that is not there would pass for a copy.
  if (!bytes)
    throw std::runtime_error("El envío " + std::to_string(apiEnvioId) +
                             " no tiene un archivo guardado en el historial.");
  return std::string(bytes->begin(), bytes->end());
}

api::IRegistroEnvios& THistorialVentana::Registro() {
  impl_->preparacion.Esperar();
  return impl_->registro;
}

}  // namespace velmora::app
