#include "history/uObservacionesServicio.h"

#include <stdexcept>

#include "core/TextUtils.h"
#include "history/uAPIAnexosEntidades.h"
#include "history/uConexionHistorial.h"
#include "orm/fb/uFDConnection.h"

namespace velmora::history {

using namespace velmora::orm;

namespace {

TFDConnection& Conexion() {
  TORMEntidadConexion* compartida = ConexionCompartida();
  if (!compartida || !compartida->SQLConnection())
    throw std::runtime_error("La base de datos del historial no está abierta");
  return *compartida->SQLConnection();
}

TObservacionesServicio DeFila(const fb::FBRow& fila) {
  TObservacionesServicio o;
  o.APIEnvioID = static_cast<int32_t>(fila.at(0).i);
  o.MomentoConsulta = fila.at(1).d;
  o.CodigoEstado = static_cast<int32_t>(fila.at(2).i);
  if (!fila.at(3).IsNull()) o.Lineas = SepararLineas(fila.at(3).s);
  return o;
}

constexpr const char* kSelect =
    "SELECT o.\"APIEnvioID\", o.\"MomentoConsulta\", o.\"CodigoEstado\", o.\"Lineas\" "
    "FROM \"APIEnvioObservacion\" o ";

}  // namespace

std::string UnirLineas(const std::vector<std::string>& lineas) {
  std::string texto;
  for (size_t i = 0; i < lineas.size(); ++i) {
    if (i) texto += '\n';
    texto += lineas[i];
  }
  return texto;
}

std::vector<std::string> SepararLineas(const std::string& texto) {
  std::vector<std::string> lineas;
  if (texto.empty()) return lineas;
  size_t inicio = 0;
  for (;;) {
    const size_t fin = texto.find('\n', inicio);
    lineas.push_back(
        texto.substr(inicio, fin == std::string::npos ? std::string::npos : fin - inicio));
    if (fin == std::string::npos) break;
    inicio = fin + 1;
  }
  return lineas;
}

void GuardarObservaciones(const TObservacionesServicio& o) {
  TParams params;
  params.CreateParam(TFieldType::ftInteger, "ID", TParamType::ptInput)
      .SetValue(TValor::FromInteger(o.APIEnvioID));
  params.CreateParam(TFieldType::ftTimeStamp, "MOMENTO", TParamType::ptInput)
      .SetValue(TValor::FromDateTime(o.MomentoConsulta));
  params.CreateParam(TFieldType::ftInteger, "CODIGO", TParamType::ptInput)
      .SetValue(TValor::FromInteger(o.CodigoEstado));
  TParam& lineas = params.CreateParam(TFieldType::ftMemo, "LINEAS", TParamType::ptInput);
  if (o.Lineas.empty())
    lineas.SetValue(TValor::Null());
  else
    lineas.SetValue(TValor::FromString(UnirLineas(o.Lineas)));
  // One statement: the row is replaced whole or not at all, with no window in which a reader
  // finds the send without its lines.
  Conexion().RunNamed(
      "UPDATE OR INSERT INTO \"APIEnvioObservacion\" "
      "(\"APIEnvioID\", \"MomentoConsulta\", \"CodigoEstado\", \"Lineas\") "
      "VALUES (:ID, :MOMENTO, :CODIGO, :LINEAS) MATCHING (\"APIEnvioID\")",
      &params);
}

std::optional<TObservacionesServicio> ObtenerObservaciones(int32_t apiEnvioID) {
  TParams params;
  params.CreateParam(TFieldType::ftInteger, "ID", TParamType::ptInput)
      .SetValue(TValor::FromInteger(apiEnvioID));
  const fb::FBResult r =
      Conexion().RunNamed(std::string(kSelect) + "WHERE o.\"APIEnvioID\" = :ID", &params);
  if (r.rows.empty()) return std::nullopt;
  return DeFila(r.rows.front());
}

std::map<int32_t, TObservacionesServicio> ObtenerObservaciones(TDateTime desde, TDateTime hasta) {
  TParams params;
  params.CreateParam(TFieldType::ftDateTime, "DESDE", TParamType::ptInput)
      .SetValue(TValor::FromDateTime(desde));
  params.CreateParam(TFieldType::ftDateTime, "HASTA", TParamType::ptInput)
      .SetValue(TValor::FromDateTime(hasta));
  const fb::FBResult r =
      Conexion().RunNamed(std::string(kSelect) +
                              "JOIN \"APIEnvio\" e ON e.\"APIEnvioID\" = o.\"APIEnvioID\" "
                              "WHERE e.\"Periodo\" >= :DESDE AND e.\"Periodo\" <= :HASTA",
                          &params);
  std::map<int32_t, TObservacionesServicio> porEnvio;
  for (const auto& fila : r.rows) {
    TObservacionesServicio o = DeFila(fila);
    porEnvio.emplace(o.APIEnvioID, std::move(o));
  }
  return porEnvio;
}

std::optional<int32_t> EnvioDeOperacion(const std::string& idEnvio) {
  TAPIEnvio envio(nullptr, true);
  TORMEntidadConexion* conexion = envio.Conexion();
  const std::exception_ptr antes = conexion ? conexion->LastException() : nullptr;
  // The very lookup of the status update, so that both writes land on the same send even when
  // two sends share an operation id.
  const bool hallado = envio.LeerEntidad(4, TValor(Utf8Left(idEnvio, 30)));
  if (conexion && conexion->LastException() != antes) {
    const std::string& m = conexion->LastExceptionMessage();
    throw std::runtime_error(m.empty() ? "Error de la base de datos del historial" : m);
  }
  if (!hallado) return std::nullopt;
  return envio.APIEnvioID();
}

std::string ResumenObservaciones(const std::vector<std::string>& lineas) {
  if (lineas.empty()) return {};
  if (lineas.size() == 1) return lineas.front();
  return lineas.front() + " (" + std::to_string(lineas.size()) + " en total)";
}

}  // namespace velmora::history
