#include "history/uObservacionesServicio.h"

#include <stdexcept>

#include "history/uConexionHistorial.h"
#include "history/uHistorialEnvios.h"

namespace velmora::history {

void GuardarObservaciones(const TObservacionesServicio& o) {
  TTablaObservaciones(Conexion()).Guardar(o);
}

std::optional<TObservacionesServicio> ObtenerObservaciones(int32_t apiEnvioID) {
  return TTablaObservaciones(Conexion()).Leer(apiEnvioID);
}

std::map<int32_t, TObservacionesServicio> ObtenerObservaciones(TDateTime desde, TDateTime hasta) {
  return TTablaObservaciones(Conexion()).LeerPeriodos(desde, hasta);
}

std::optional<int32_t> EnvioDeOperacion(const std::string& idEnvio) {
  // The very lookup of the status update, so that both writes land on the same send even when
  // two sends share an operation id.
  const std::optional<TFilaEnvio> envio = EnvioConOperacion(idEnvio);
  if (!envio) return std::nullopt;
  return envio->APIEnvioID;
}

std::string ResumenObservaciones(const std::vector<std::string>& lineas) {
  if (lineas.empty()) return {};
  if (lineas.size() == 1) return lineas.front();
  return lineas.front() + " (" + std::to_string(lineas.size()) + " en total)";
}

}  // namespace velmora::history
