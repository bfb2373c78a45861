// The history's reads for the log window, the history view and the headless commands: the list
// of recorded sends for a range of periods with their status texts, one send by its key or by its
// operation id, a send's stored workbook, and its audit details. Recording a send belongs to the
// recorder (uEnviosEnCurso.h), which uses these.
//
// All of them use the shared connection wrapper made by ConfigurarConexionBD and answer as each
// says below.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/DateTime.h"
#include "history/uTablasAdicionales.h"
#include "orm/uValor.h"

namespace velmora::history {

// The status text of a packed row count: "Pendiente" below 1,000,000, else the name of the
// status code, or "Codigo de Respuesta desconocido  " and the code.
std::string TextoResultado(int32_t cantFilasEnviadas);

// The packed row count of `filas` rows (mod 1,000,000) with the status `codigo`, in the
// column's 32-bit arithmetic (a code above 2147 wraps, as it always did).
int32_t EmpaquetarFilas(int32_t filas, int32_t codigo);

// One row of the history grid.
struct TFilaEnvio {
  int32_t APIEnvioID = 0;
  TDateTime Periodo = 0;
  std::string Tipo;
  int32_t Version = 0;
  std::string AnexoEnviado;
  std::string IdentificacionEnvio;
  int32_t FilasEnviadas = 0;  // CantFilasEnviadas mod 1,000,000
  TDateTime Momento = 0;
  std::string Resultado;
  int32_t CodigoEstado = 0;  // CantFilasEnviadas div 1,000,000
  // The service's observations at the last answered query, for the windows that show them
  // (filled by whoever loads them: uObservacionesServicio).
  std::vector<std::string> Observaciones{};
  // Its audit details, for the windows that show them (filled by whoever loads them:
  // CargarAuditorias); none for a send recorded by an older program.
  std::optional<TAuditoria> Auditoria{};
};

// The sends whose period lies in [desde, hasta], ordered by period, kind and version. A failed
// query answers no rows and puts the database's message into `error`; without `error` it raises
// std::runtime_error with that message.
std::vector<TFilaEnvio> CargarEnviosRealizados(TDateTime desde, TDateTime hasta,
                                               std::string* error = nullptr);

// The send with that APIEnvioID as the history grid shows it; none when there is no such send.
// A database error raises std::runtime_error with the database's message.
std::optional<TFilaEnvio> ObtenerEnvio(int32_t apiEnvioID);

// The first send (lowest key) recorded with that operation id (compared cut to its column's 30
// characters); none when there is none. A database error raises std::runtime_error.
std::optional<TFilaEnvio> EnvioConOperacion(const std::string& operationId);

// "envío 12 (Anexo D, período 05/2024)": how a message names a recorded send.
std::string DescripcionEnvio(const TFilaEnvio& envio);

// The audit details of a recorded send (who sent it, from which workbook, the findings accepted,
// how it was settled); none for a send recorded by a program that did not keep them. The second
// form loads those of the sends whose period lies in [desde, hasta], by APIEnvioID. A database
// error raises std::runtime_error.
std::optional<TAuditoria> CargarAuditoria(int32_t apiEnvioID);
std::map<int32_t, TAuditoria> CargarAuditorias(TDateTime desde, TDateTime hasta);

// The audit details as the receipt and the history view show them, one labelled line each
// ("Libro", "Enviado por", ...); a settled send's line says how it was settled.
struct TLineaAuditoria {
  std::string Rotulo;
  std::string Valor;
};
std::vector<TLineaAuditoria> LineasAuditoria(const TAuditoria& auditoria);

// The workbook stored with a send; none when the send has no file row. A database error raises
// std::runtime_error with the database's message.
std::optional<orm::TBytes> ObtenerArchivoEnviado(int32_t apiEnvioID);

// The user-facing name of a stored annex name ("anexo_d" -> "Anexo D"); the name itself when the
// catalogue has none.
std::string NombreVisibleAnexo(const std::string& anexoEnviado);

// The stored annex name of an endpoint path: every "/" removed, cut to 25 characters.
std::string NombreAnexoAlmacenado(const std::string& urlPath);

}  // namespace velmora::history
