/*
 * Reads one send by its APIEnvioID through the shared history connection and turns it into the
 * history grid's row, raising on a database error rather than answering no send.
 */
#include "history/uConsultaEnvio.h"

#include <stdexcept>

#include "history/uAPIAnexosEntidades.h"
#include "history/uConexionHistorial.h"

namespace velmora::history {

std::optional<TFilaEnvio> ObtenerEnvio(int32_t apiEnvioID) {
  TORMEntidadConexion* conexion = ConexionCompartida();
  // The connection's last error before the read; a different one afterwards means the entity's
  // read failed.
  const std::exception_ptr antes = conexion ? conexion->LastException() : nullptr;
  TAPIEnvio e(apiEnvioID);
  // The entity answers a failed read as "not found"; the kept error tells the two apart.
  if (conexion && conexion->LastException() != antes) {
    const std::string& m = conexion->LastExceptionMessage();
    throw std::runtime_error(m.empty() ? "Error de la base de datos del historial" : m);
  }
  if (e.EsNueva()) return std::nullopt;
  TFilaEnvio f;
  f.APIEnvioID = e.APIEnvioID();
  f.Periodo = e.Periodo();
  f.Tipo = e.Tipo();
  f.Version = e.Version();
  f.AnexoEnviado = e.AnexoEnviado();
  f.IdentificacionEnvio = e.IdentificacionEnvioRealizado();
  // CantFilasEnviadas packs the status code in the millions and the row count below them: 3000125
  // gives code 3 and 125 rows.
  f.FilasEnviadas = e.CantFilasEnviadas() % 1000000;
  f.Momento = e.MomentoEnvio();
  f.Resultado = TextoResultado(e.CantFilasEnviadas());
  f.CodigoEstado = e.CantFilasEnviadas() / 1000000;
  return f;
}

}  // namespace velmora::history
