// What the service said about a send at its last answered status query: the status code, the
// time of the query and the processing errors (listaErrores), kept in "APIEnvioObservacion", one
// row per send. A query that failed or was refused leaves the row as it was; an answered one
// replaces it whole, so the lines shown are always those of one answer.
//
// Every operation here uses the history's shared connection (ConfigurarConexionBD) and raises
// the database's message (std::runtime_error or a subclass) when it fails.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/DateTime.h"
#include "history/uTablasAdicionales.h"

namespace velmora::history {

// Replaces the stored answer of that send.
void GuardarObservaciones(const TObservacionesServicio& observaciones);

// The stored answer of one send; none when no answer was stored for it.
std::optional<TObservacionesServicio> ObtenerObservaciones(int32_t apiEnvioID);

// The stored answers of the sends whose period lies in [desde, hasta], by APIEnvioID.
std::map<int32_t, TObservacionesServicio> ObtenerObservaciones(TDateTime desde, TDateTime hasta);

// The key of the send a status query of `idEnvio` updates: the same first row that
// ActualizarCodigoRespuesta changes. None when no send has that operation id.
std::optional<int32_t> EnvioDeOperacion(const std::string& idEnvio);

// The history grid's cell: the first line and, when there are more, how many there are in all
// ("Fila 3: CUIT (3 en total)"); empty without lines.
std::string ResumenObservaciones(const std::vector<std::string>& lineas);

}  // namespace velmora::history
