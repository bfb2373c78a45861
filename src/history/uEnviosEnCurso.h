// The recorder: the one owner of recording a send. It journals a send before its request leaves
// (the journal of sends in flight, "APIEnvioEnCurso", one row per send), records an accepted send
// ("APIEnvio" and "APIEnvioArchivo" in, the journal entry out, one transaction), keeps the
// operation id of an accepted send it could not record, settles an entry whose fate was unknown
// with the operation id the user found, and discards an entry the service never received. The
// history's other units only read; none of them writes a send.
//
// An entry still there after its exchange is a send whose fate is unknown: the service may hold
// the annex although the history does not. It stays until the user settles it (it is then
// recorded as any accepted send, at its start time, with the rows of its message and its
// workbook kept in the entry) or discards it.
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
#include <optional>
#include <string_view>
#include <vector>

#include "api/uLogEnvio.h"
#include "core/DateTime.h"
#include "history/uHistorialEnvios.h"
#include "history/uTablasAdicionales.h"

namespace velmora::history {

// One send in flight (or of unknown fate): its journal entry and the rows of its message (0 when
// an older program journaled it).
struct TEnvioEnCurso : TFilaEnCurso {
  int32_t Filas = 0;          // rows of the journaled message; 0 when an older program journaled it
  std::string ArchivoNombre;  // the workbook's file name, without its folder; "" likewise
};

// A rectification number given by the user that is already recorded or in flight for that annex
// and period.
class ENumeroRectificacionUsado : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An operation id that the history already holds for another send: settling with it is refused.
// The message names that send (number, annex, period).
class EOperacionYaRegistrada : public std::runtime_error {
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

// The number to propose: for a rectification, ProximaRectificacion; for another kind, the count
// of its recorded sends plus 1. A failure raises std::runtime_error with the database's message.
int32_t ObtenerProximaVersion(TDateTime periodo, const std::string& urlPath,
                              const std::string& tipoEnvio);

// Journals a send about to leave (envio.Periodo, Tipo, Version, URLMethod, ArchivoBytes) and sets
// envio.Iniciado. With `reservarProxima` the send is a rectification whose number is chosen here
// and written into envio.Version. A rectification number given by the caller that is in flight,
// or recorded (unless `aceptarRegistrado`: the user was asked and confirmed), raises
// ENumeroRectificacionUsado and journals nothing. envio.Auditoria (rows of the message, workbook
// name, service user, findings accepted) is kept with the entry.
void AnotarEnvioEnCurso(api::TDatosEnvio& envio, bool reservarProxima,
                        bool aceptarRegistrado = false);

// The entries, oldest first; only those of one annex and period with the second form.
std::vector<TEnvioEnCurso> EnviosSinConfirmar();
std::vector<TEnvioEnCurso> EnviosSinConfirmar(TDateTime periodo, const std::string& urlPath);

// One entry; none when there is none with that key.
std::optional<TEnvioEnCurso> EnvioSinConfirmar(const std::string& iniciado);

// Removes an entry; false when there is none with that key.
bool DescartarEnvioEnCurso(const std::string& iniciado);

// Keeps the operation id the service gave in the entry of a send that could not be recorded.
void AnotarOperacionEnCurso(const std::string& iniciado, const std::string& operationId);

// How an entry is settled: the operation id the user found, and whether the service confirmed it
// (then with the status code its answer gave).
struct TRegularizacion {
  std::string OperationId;
  bool Verificado = false;
  int32_t CodigoEstado = 0;
};

// Records the entry as an accepted send with that operation id, at its start time, with the rows
// of its message, the status code of the check and its workbook, keeps its audit details and how
// it was settled, and removes the entry, in one transaction. False when there is no entry with
// that key. An operation id already recorded for any send raises EOperacionYaRegistrada and
// changes nothing; an empty one raises std::invalid_argument.
bool ConfirmarEnvioEnCurso(const std::string& iniciado, const TRegularizacion& regularizacion);

// The history writes of an exchange over the database.
class TRegistroEnviosBD : public api::IRegistroEnvios {
 public:
  // Journals the send with the number it carries (AnotarEnvioEnCurso).
  void IniciarEnvio(api::TDatosEnvio& envio) override;
  // Records the send and its workbook (envio.ArchivoBytes), the send's key from the generator
  // "APIEnvio", its audit details, and removes its journal entry (envio.Iniciado, when set), in
  // one transaction. A send already recorded with the same operation id, annex, period, kind and
  // number (settled by hand while its answer was on the way) is not recorded twice: only the
  // entry goes.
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

// The window's notice for an entry: "El envío de Anexo D del período 05/2024 iniciado el
// 14/12/2026 10:31 no llegó a confirmarse: el servicio pudo haberlo recibido. Verifique antes de
// volver a enviar."
std::string AvisoEnvioSinConfirmar(const TEnvioEnCurso& envio);

}  // namespace velmora::history
