#include "app/ui/uHistorialVentana.h"

#include <stdexcept>

namespace velmora::app {

namespace {

// Until the history core is part of the program every history operation reports this.
const char* const kSinHistorial =
    "El historial de envíos no está disponible en esta versión del programa.";

class TRegistroNoDisponible : public api::IRegistroEnvios {
 public:
  bool RegistrarEnvio(const api::TDatosEnvio&, std::string& mensaje) override {
    mensaje = kSinHistorial;
    return false;
  }
  bool ActualizarCodigoRespuesta(const std::string&, int32_t) override { return false; }
};

}  // namespace

struct THistorialVentana::Impl {
  TRegistroNoDisponible registro;
};

THistorialVentana::THistorialVentana(std::string settingsPath)
    : settingsPath_(std::move(settingsPath)), impl_(std::make_unique<Impl>()) {}

THistorialVentana::~THistorialVentana() = default;

void THistorialVentana::ConfigurarConexionBD() { throw std::runtime_error(kSinHistorial); }

std::vector<TFilaEnvio> THistorialVentana::CargarEnviosRealizados(TDateTime, TDateTime) {
  throw std::runtime_error(kSinHistorial);
}

int32_t THistorialVentana::ObtenerProximaVersion(TDateTime, const std::string&,
                                                 const std::string&) {
  throw std::runtime_error(kSinHistorial);
}

std::string THistorialVentana::LeerArchivoEnviado(int32_t) {
  throw std::runtime_error(kSinHistorial);
}

api::IRegistroEnvios& THistorialVentana::Registro() { return impl_->registro; }

}  // namespace velmora::app
