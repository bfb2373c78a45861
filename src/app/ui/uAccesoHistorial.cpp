#include "app/ui/uAccesoHistorial.h"

#include <memory>
#include <stdexcept>

#include "app/ui/uTrabajoFondo.h"
#include "history/uBaseDatosHistorial.h"
#include "history/uConexionHistorial.h"
#include "history/uEnviosEnCurso.h"
#include "history/uHistorialEnvios.h"
#include "history/uObservacionesServicio.h"
#include "settings/Settings.h"
#include "settings/TIniFile.h"

namespace velmora::app {

struct TAccesoHistorial::Impl {
  history::TRegistroEnviosBD registro;
  TTrabajoFondo preparacion;
};

// The database is first used on worker threads (its opening, a send's record), and the client's
// first load sets the environment, which the window's thread reads all the time: it is readied
// here, on the window's thread.
TAccesoHistorial::TAccesoHistorial(std::string settingsPath)
    : settingsPath_(std::move(settingsPath)), impl_(std::make_unique<Impl>()) {
  history::PrepararClienteBD();
}

// The shared connection is the program's: it goes with the main window, while the database
// client is still loaded (left to the end of the process, its release would come after the
// client's own shutdown).
TAccesoHistorial::~TAccesoHistorial() {
  impl_->preparacion.Esperar();
  history::LiberarConexionBD();
}

namespace {

// The very first run with the default path starts a history; any other missing database is an
// error (a mistyped path must not show an empty history and restart the numbering).
std::string AbrirBaseDeDatos(const std::string& settingsPath) {
  // A settings file that is missing gives the defaults (the database beside where the file goes).
  const settings::TConfiguracionBD c =
      settings::LeerConfiguracionBD(settings::TIniFile(settingsPath));
  std::string creada;
  if (c.DataBasePorDefecto && history::AsegurarBaseDatosHistorial(c)) creada = c.DataBase;
  history::ConfigurarConexionBD(c);
  return creada;
}

}  // namespace

std::string TAccesoHistorial::ConfigurarConexionBD() {
  impl_->preparacion.Esperar();
  return AbrirBaseDeDatos(settingsPath_);
}

void TAccesoHistorial::ConfigurarConexionBDEnFondo(
    QObject* contexto, std::function<void(std::exception_ptr, std::string)> fin) {
  auto creada = std::make_shared<std::string>();
  impl_->preparacion.Iniciar(
      contexto, [ruta = settingsPath_, creada] { *creada = AbrirBaseDeDatos(ruta); },
      [creada, fin = std::move(fin)](std::exception_ptr error) { fin(error, *creada); });
}

std::vector<TFilaEnvio> TAccesoHistorial::CargarEnviosRealizados(TDateTime desde, TDateTime hasta) {
  impl_->preparacion.Esperar();
  std::string error;
  auto filas = history::CargarEnviosRealizados(desde, hasta, &error);
  // A failed load leaves the grid empty; the user is told why rather than shown an empty list
  // as if there were no sends.
  if (!error.empty()) throw std::runtime_error(error);
  auto observaciones = history::ObtenerObservaciones(desde, hasta);
  for (auto& f : filas) {
    const auto o = observaciones.find(f.APIEnvioID);
    // Lines kept for another status than the recorded one belong to an older answer (a program
    // that does not keep them has queried since): they are not this status's.
    if (o != observaciones.end() && o->second.CodigoEstado == f.CodigoEstado)
      f.Observaciones = std::move(o->second.Lineas);
  }
  return filas;
}

int32_t TAccesoHistorial::ObtenerProximaVersion(TDateTime periodo, const std::string& urlPath,
                                                const std::string& tipoEnvio) {
  impl_->preparacion.Esperar();
  return history::ObtenerProximaVersion(periodo, urlPath, tipoEnvio);
}

std::string TAccesoHistorial::LeerArchivoEnviado(int32_t apiEnvioId) {
  impl_->preparacion.Esperar();
  const auto bytes = history::ObtenerArchivoEnviado(apiEnvioId);
  // Writing an empty file in place of a workbook that is not there would pass for a copy.
  if (!bytes)
    throw std::runtime_error("El envío " + std::to_string(apiEnvioId) +
                             " no tiene un archivo guardado en el historial.");
  return std::string(bytes->begin(), bytes->end());
}

api::IRegistroEnvios& TAccesoHistorial::Registro() {
  impl_->preparacion.Esperar();
  return impl_->registro;
}

}  // namespace velmora::app
