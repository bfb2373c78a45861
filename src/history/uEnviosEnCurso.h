// The journal of sends in flight ("APIEnvioEnCurso", one row per send): written before a
// send's request leaves, and removed in the same transaction that records the accepted send, or
// when the service clearly refuses it. An entry still there afterwards is a send whose fate is
// unknown: the service may hold the annex although the history does not. It stays until the
// user settles it, with the operation id they found (it is then recorded as any accepted send,
// with the workbook kept in the entry) or by discarding it.
//
// Rectification numbers are reserved here, not counted: the number of a new rectification is one
// more than the highest of the recorded rectifications of that annex and period (their count and
// their highest number) and of the ones in flight, chosen and written in one transaction. A
// unique key over annex, period and reserved number makes a second sender that chose the same
// number at the same moment fail and choose again, on a Firebird server too.
//
// Every operation uses the history's shared connection and raises std::runtime_error with the
// database's message when the database fails; none leaves a transaction open.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "api/uLogEnvio.h"
#include "core/DateTime.h"

namespace velmora::history {

// One send in flight (or of unknown fate).
struct TEnvioEnCurso {
  std::string Iniciado;  // the key: local start time, "2026-12-14T10:31:05.123"
  TDateTime Periodo = 0;
  std::string AnexoEnviado;  // as "APIEnvio" stores it ("anexo_d")
  std::string Tipo;
  int32_t Version = 0;
  std::string SHA256;  // of the workbook, 64 lower-case hex digits
  std::string Equipo;
  std::string Usuario;
  std::string OperationId;  // when the service gave one that could not be recorded
};

// A rectification number given by the user that is already recorded or in flight for that annex
// and period.
class ENumeroRectificacionUsado : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The SHA-256 of `bytes` as 64 lower-case hex digits.
std::string SHA256Hex(std::string_view bytes);

// The rectification number to propose for that annex (endpoint path) and period (see above).
int32_t ProximaRectificacion(TDateTime periodo, const std::string& urlPath);

// Whether a rectification with that number is recorded or in flight for that annex and period.
bool RectificacionUsada(TDateTime periodo, const std::string& urlPath, int32_t version);

// How many originals of that annex and period are recorded or in flight.
int32_t OriginalesRegistrados(TDateTime periodo, const std::string& urlPath);

// Journals a send about to leave (envio.Periodo, Tipo, Version, URLMethod, ArchivoBytes) and sets
// envio.Iniciado. With `reservarProxima` the send is a rectification whose number is chosen here
// and written into envio.Version. A rectification number given by the caller that is in flight,
// or recorded (unless `aceptarRegistrado`: the user was asked and confirmed), raises
// ENumeroRectificacionUsado and journals nothing.
void AnotarEnvioEnCurso(api::TDatosEnvio& envio, bool reservarProxima,
                        bool aceptarRegistrado = false);

// The entries, oldest first; only those of one annex and period with the second form.
std::vector<TEnvioEnCurso> EnviosSinConfirmar();
std::vector<TEnvioEnCurso> EnviosSinConfirmar(TDateTime periodo, const std::string& urlPath);

// Removes an entry; false when there is none with that key.
bool DescartarEnvioEnCurso(const std::string& iniciado);

// Keeps the operation id the service gave in the entry of a send that could not be recorded.
void AnotarOperacionEnCurso(const std::string& iniciado, const std::string& operationId);

// Records the entry as an accepted send with `operationId` (row count unknown: 0, sent at its
// start time) and its workbook, and removes the entry, in one transaction. False when there is
// no entry with that key. A send already recorded with that operation id is not recorded twice:
// only the entry goes. An empty operation id raises std::invalid_argument.
bool ConfirmarEnvioEnCurso(const std::string& iniciado, const std::string& operationId);

// The window's notice for an entry: "El envío de Anexo D del período 05/2024 iniciado el
// 14/12/2026 10:31 no llegó a confirmarse: el servicio pudo haberlo recibido. Verifique antes de
// volver a enviar."
std::string AvisoEnvioSinConfirmar(const TEnvioEnCurso& envio);

// The user-facing name of a stored annex name ("anexo_d" -> "Anexo D"); the name itself when the
// catalogue has none.
std::string NombreVisibleAnexo(const std::string& anexoEnviado);

}  // namespace velmora::history
