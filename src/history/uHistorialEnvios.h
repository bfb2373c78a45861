// The history's operations for the log window, the history view and the headless commands:
// the two writes of an exchange (RegistrarEnvio after an accepted send, ActualizarCodigoRespuesta
// after a status query), the list of recorded sends for a range of periods with their status
// texts, the rectification number to propose, and a send's stored workbook.
//
// All of them use the shared connection wrapper made by ConfigurarConexionBD. The writes raise
// std::runtime_error with the database's message when the database fails; the reads answer as
// each says below.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/uLogEnvio.h"
#include "core/DateTime.h"
#include "orm/uValor.h"

namespace velmora::history {

// The status text of a packed row count: "Pendiente" below 1,000,000, else the name of the
// status code, or "Codigo de Respuesta desconocido  " and the code.
std::string TextoResultado(int32_t cantFilasEnviadas);

// The history writes of the log window over the database (the journal: uEnviosEnCurso.h).
class TRegistroEnviosBD : public api::IRegistroEnvios {
 public:
  // Journals the send with the number it carries (AnotarEnvioEnCurso).
  void IniciarEnvio(api::TDatosEnvio& envio) override;
  // Records the send and its workbook (envio.ArchivoBytes), the send's key from the generator
  // "APIEnvio", and removes its journal entry (envio.Iniciado, when set), in one transaction.
  // A send already recorded with the same operation id, annex, period, kind and number (settled
  // by hand while its answer was on the way) is not recorded twice: only the entry goes.
  void RegistrarEnvio(const api::TDatosEnvio& envio) override;
  void DescartarEnvio(const api::TDatosEnvio& envio) override;
  void AnotarOperacion(const api::TDatosEnvio& envio) override;
  // Replaces the status part of CantFilasEnviadas of the first send (lowest key) with that
  // operation id (the id is compared cut to its column's 30 characters). False when there is
  // none.
  bool ActualizarCodigoRespuesta(const std::string& idEnvio, int32_t codigo) override;
  // Keeps the answer's lines, its code and the time with that same send
  // (uObservacionesServicio); raises the database's message when they cannot be kept.
  void GuardarObservaciones(const std::string& idEnvio, int32_t codigo,
                            const std::vector<std::string>& lineas) override;
};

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
};

// The sends whose period lies in [desde, hasta], ordered by period, kind and version. A failed
// query answers no rows and puts the database's message into `error`; without `error` it raises
// std::runtime_error with that message.
std::vector<TFilaEnvio> CargarEnviosRealizados(TDateTime desde, TDateTime hasta,
                                               std::string* error = nullptr);

// The number to propose: for a rectification, one more than the highest of the recorded
// rectifications of that period and annex (endpoint path without "/", cut to the stored 25
// characters), counted and by number, and of those in flight (ProximaRectificacion); for another
// kind, the count of its recorded sends plus 1. A failure raises std::runtime_error with the
// database's message.
int32_t ObtenerProximaVersion(TDateTime periodo, const std::string& urlPath,
                              const std::string& tipoEnvio);

// The workbook stored with a send; none when the send has no file row. A database error raises
// std::runtime_error with the database's message.
std::optional<orm::TBytes> ObtenerArchivoEnviado(int32_t apiEnvioID);

// The stored annex name of an endpoint path: every "/" removed, cut to 25 characters.
std::string NombreAnexoAlmacenado(const std::string& urlPath);

}  // namespace velmora::history
