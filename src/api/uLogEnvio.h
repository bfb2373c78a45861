// One exchange with the annex API, reported line by line: the core of the log window, also run by
// the headless "send" and "status" commands.
//   - send mode: reads the workbook's bytes, posts the submission message with the bearer token,
//     reads the answer into TWSAnexoResponse and writes the answer's lines; an accepted annex is
//     recorded (with the workbook's bytes) through IRegistroEnvios.
//   - consult mode: asks for the processing status of one operation, writes the status block and
//     the processing errors, and stores the status code through IRegistroEnvios when the answer
//     carries one (a refused query leaves the stored status as it was).
// Lines go out one by one through the callback given at construction, on the thread that runs
// the exchange, as soon as each is known. The exchange blocks while the service answers, within
// Limites; Cancelar, callable from any other thread, stops a request under way. Errors that end
// the exchange (transport, unreadable answer, unreadable workbook, cancellation) are raised after
// the lines written so far; nothing is recorded then.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/HttpClient.h"
#include "api/uAPIConnect.h"
#include "core/DateTime.h"

namespace velmora::api {

// What an accepted send leaves in the history.
struct TDatosEnvio {
  TDateTime Periodo = 0;
  std::string Tipo;          // "original" or "rectificativa"
  int32_t Version = 0;       // 0 for an original, else the rectification number
  std::string URLMethod;     // endpoint path, "/anexo_6"
  std::string Archivo;       // path of the workbook that was read
  std::string ArchivoBytes;  // the workbook's complete bytes, read before the post
  std::string OperationId;   // data.operation_id of the answer
  int32_t Rows = 0;          // data.rows of the answer
};

// The two history writes of an exchange; the history module implements it over the database,
// tests with a fake. Called on the exchange's thread.
class IRegistroEnvios {
 public:
  virtual ~IRegistroEnvios() = default;
  // Records an accepted send and its workbook in one transaction. True when stored; false (or an
  // exception) when not, with the database's message in `mensaje`.
  virtual bool RegistrarEnvio(const TDatosEnvio& envio, std::string& mensaje) = 0;
  // Stores `codigo` as the status part of the packed row count of the first send whose operation
  // id is `idEnvio`. False (or an exception) when no such send exists or the update failed.
  virtual bool ActualizarCodigoRespuesta(const std::string& idEnvio, int32_t codigo) = 0;
  // After ActualizarCodigoRespuesta stored `codigo` for `idEnvio`: keeps the processing errors of
  // that answer with the send, replacing the ones kept before. Raises when they cannot be kept.
  // A store that keeps none (a test's fake) need not override it.
  virtual void GuardarObservaciones(const std::string& idEnvio, int32_t codigo,
                                    const std::vector<std::string>& lineas) {
    (void)idEnvio, (void)codigo, (void)lineas;
  }
};

class TLogEnvio {
 public:
  using TEscribirLinea = std::function<void(const std::string& linea)>;

  // `registro` must outlive the exchange.
  TLogEnvio(TAPIEndpoint endpoint, IRegistroEnvios& registro, TEscribirLinea escribir);

  // Set by the opener before Ejecutar (the same properties as the log window).
  bool ModoConsulta = false;
  std::string IDEnvio;     // consult mode: the operation id
  std::string Token;       // both modes: bearer token
  std::string URLMethod;   // send mode: "/anexo_6"
  std::string JSONObject;  // send mode: the submission message
  TDateTime Periodo = 0;
  std::string Tipo;
  int32_t Version = 0;
  std::string Archivo;  // send mode: workbook path
  // Send mode: the bytes of the workbook the message's rows were imported from, stored as they
  // are; when absent, Archivo is read before the post.
  std::optional<std::string> ArchivoBytes;
  TLimitesEspera Limites;  // how long the request may wait

  // Runs the one exchange of the mode (MostrarEstadoEnvio or EjecutarEnvio).
  void Ejecutar();

  // Send mode. True when the service accepted the annex (recorded or not, see Registrado).
  bool EjecutarEnvio();
  // Reads one submission answer and writes its lines; records an accepted send with
  // `archivoBytes`. True when accepted.
  bool ProcesarRespuesta(std::string_view texto, const std::string& archivoBytes);
  // Consult mode. Answers the status code the service gave (0 when it gave none, and then
  // nothing is stored).
  int32_t MostrarEstadoEnvio();

  // Stops the request under way (or the next one) from any thread; it then raises EAPICancelado.
  void Cancelar() { cancelacion_.Cancelar(); }

  // After an exchange: the accepted operation id and whether its send (or status) was stored.
  const std::string& OperationId() const { return operationId_; }
  bool Registrado() const { return registrado_; }
  // The HTTP status of the last answer (0 before one arrived): 401 says the token is not valid.
  int CodigoHTTP() const { return codigoHTTP_; }

 private:
  void Escribir(const std::string& linea) { escribir_(linea); }
  void EscribirEncabezado();
  void RegistrarEnvio(const TDatosEnvio& envio);
  void ActualizarCodigoRespuesta(int32_t codigo);
  void GuardarObservaciones(int32_t codigo, const std::vector<std::string>& lineas);

  TAPIEndpoint endpoint_;
  IRegistroEnvios& registro_;
  TEscribirLinea escribir_;
  TCancelacion cancelacion_;
  std::string operationId_;
  bool registrado_ = false;
  int codigoHTTP_ = 0;
};

// The 51-hyphen line around the status block.
inline constexpr std::string_view kSeparadorEstado =
    "---------------------------------------------------";

// Reads a whole file as bytes; raises std::runtime_error naming the path and the reason.
std::string LeerArchivoCompleto(const std::string& path);

}  // namespace velmora::api
