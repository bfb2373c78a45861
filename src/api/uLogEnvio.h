// One exchange with the annex API, reported line by line: the core of the log window, also run by
// the headless "send" and "status" commands.
//   - send mode: is handed the submission message and the workbook's bytes; journals the send
//     through IRegistroEnvios before the request leaves (unless the caller already did), posts
//     the message with the bearer token, reads the answer into TWSAnexoResponse and writes the
//     answer's lines. An accepted annex (success with an operation id) is recorded with the
//     workbook's bytes before its success line is written; a clear refusal removes the journal
//     entry; any other outcome once the request has left leaves the entry, and the send's fate
//     unknown (EEnvioSinConfirmar).
//   - consult mode: asks for the processing status of one operation, writes the status block and
//     the processing errors, and stores the status code through IRegistroEnvios when the answer
//     carries one (a refused query leaves the stored status as it was).
// Lines go out one by one through the callbacks given at construction, on the thread that runs
// the exchange, as soon as each is known: ordinary lines through `escribir`, the lines that report
// a failure through `escribirError` (the same callback when none is given). The exchange blocks
// while the service answers, within Limites; Cancelar, callable from any other thread, stops a
// request under way. Errors that end the exchange are raised after the lines written so far.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "api/HttpClient.h"
#include "api/uAPIConnect.h"
#include "core/DateTime.h"

namespace velmora::api {

// Who sent a send, from which workbook, and what the review found that the user accepted: kept
// with the send (the history adds the OS account, the machine and the program's version).
struct TAuditoriaEnvio {
  std::string ArchivoNombre;    // the workbook's file name, without its folder
  std::string UsuarioServicio;  // the service user (e-mail)
  int32_t Filas = 0;            // rows in the message
  int32_t ErroresAceptados = 0;
  int32_t AvisosAceptados = 0;
};

// A send as the history sees it: journaled before it leaves, recorded when accepted.
struct TDatosEnvio {
  TDateTime Periodo = 0;
  std::string Tipo;          // "original" or "rectificativa"
  int32_t Version = 0;       // 0 for an original, else the rectification number
  std::string URLMethod;     // endpoint path, "/anexo_6"
  std::string ArchivoBytes;  // the workbook's complete bytes, those the message was made from
  std::string OperationId;   // data.operation_id of the answer
  int32_t Rows = 0;          // data.rows of the answer
  std::string Iniciado;      // the key of the send's journal entry ("" until journaled)
  TAuditoriaEnvio Auditoria;
};

// The request left but no usable answer came back (transport failure, time limit, an unreadable
// answer, or a success without an operation id): the service may hold the annex, and the send's
// journal entry stays until the user settles it. The message says both.
class EEnvioSinConfirmar : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The history writes of an exchange; the history module implements them over the database,
// tests with a fake. Called on the exchange's thread. Each raises (std::runtime_error with the
// database's message) when the database did not do it; none answers a failure otherwise.
class IRegistroEnvios {
 public:
  virtual ~IRegistroEnvios() = default;
  // Journals a send before its request leaves and sets envio.Iniciado. When it raises, nothing
  // may be sent.
  virtual void IniciarEnvio(TDatosEnvio& envio) = 0;
  // Records an accepted send and its workbook, and removes its journal entry, in one
  // transaction.
  virtual void RegistrarEnvio(const TDatosEnvio& envio) = 0;
  // The service clearly refused the send, or its request never left: the journal entry goes.
  virtual void DescartarEnvio(const TDatosEnvio& envio) = 0;
  // Keeps envio.OperationId in the journal entry of an accepted send that could not be recorded.
  virtual void AnotarOperacion(const TDatosEnvio& envio) = 0;
  // Stores `codigo` as the status part of the packed row count of the first send whose
  // operation id is `idEnvio`. False when there is no such send.
  virtual bool ActualizarCodigoRespuesta(const std::string& idEnvio, int32_t codigo) = 0;
  // After ActualizarCodigoRespuesta stored `codigo` for `idEnvio`: keeps the processing errors of
  // that answer with the send, replacing the ones kept before. Raises when they cannot be kept.
  // A store that keeps none (a test's fake) need not override it.
  virtual void GuardarObservaciones(const std::string& idEnvio, int32_t codigo,
                                    const std::vector<std::string>& lineas) {
    (void)idEnvio, (void)codigo, (void)lineas;
  }
};

// What the service answered to a status query of one operation id, nothing stored.
struct TEstadoOperacion {
  int CodigoHTTP = 0;
  bool ConEstado = false;  // the answer carried status.code: the service knows the operation
  int32_t Codigo = 0;
  std::string Descripcion;
  std::vector<std::string> Errores;  // listaErrores of the answer
};

// Asks the service for the status of `idEnvio` with the bearer `token`, within `limites`. Raises
// EAPITransporte (and its kin) when no answer came, EWSRespuestaInvalida when it cannot be read;
// `codigoHTTP`, when given, holds the answer's HTTP status also then (0 without an answer).
TEstadoOperacion ConsultarEstadoOperacion(const TAPIEndpoint& endpoint, const std::string& token,
                                          const std::string& idEnvio, const TLimitesEspera& limites,
                                          TCancelacion* cancelacion = nullptr,
                                          int* codigoHTTP = nullptr);

// Whether the service knows an operation id, as settling a send asks it.
struct TVerificacionOperacion {
  enum TResultado { Conocida, Desconocida, SinRespuesta } Resultado = SinRespuesta;
  TEstadoOperacion Estado;  // Conocida: the status it gave
  std::string Motivo;       // Desconocida and SinRespuesta: why, one line, the HTTP status in it
};

// Asks as ConsultarEstadoOperacion does, never raising: an answer with a status is a known id; an
// answer of the client-error kind (4xx, but for 401, 408 and 429) without one is the service not
// knowing it; anything else (no answer, a server error, a refused token) says nothing either way.
TVerificacionOperacion VerificarOperacion(const TAPIEndpoint& endpoint, const std::string& token,
                                          const std::string& idEnvio,
                                          const TLimitesEspera& limites);

class TLogEnvio {
 public:
  using TEscribirLinea = std::function<void(const std::string& linea)>;

  // `registro` must outlive the exchange.
  TLogEnvio(TAPIEndpoint endpoint, IRegistroEnvios& registro, TEscribirLinea escribir,
            TEscribirLinea escribirError = {});

  // Set by the opener before Ejecutar (the same properties as the log window).
  bool ModoConsulta = false;
  std::string IDEnvio;     // consult mode: the operation id
  std::string Token;       // both modes: bearer token
  std::string URLMethod;   // send mode: "/anexo_6"
  std::string JSONObject;  // send mode: the submission message
  TDateTime Periodo = 0;
  std::string Tipo;
  int32_t Version = 0;
  // Send mode: the bytes of the workbook the message's rows were imported from, stored as they
  // are.
  std::string ArchivoBytes;
  // Send mode: the key of the journal entry the caller wrote (with a reserved rectification
  // number); when empty the exchange journals the send itself, and sets it.
  std::string Iniciado;
  // Send mode: journaled and recorded with the send.
  TAuditoriaEnvio Auditoria;
  TLimitesEspera Limites;  // how long the request may wait
  // Send mode, when set: the bytes of the message sent so far (read from any thread).
  std::atomic<int64_t>* BytesEnviados = nullptr;

  // Runs the one exchange of the mode (MostrarEstadoEnvio or EjecutarEnvio).
  void Ejecutar();

  // Send mode. True when the service accepted the annex (recorded or not, see Registrado); false
  // when it refused it. Raises, the journal entry left, when the send's fate is unknown
  // (EEnvioSinConfirmar); raises what the journal raised, nothing sent, when the send could not
  // be journaled.
  bool EjecutarEnvio();
  // Reads one submission answer (HTTP status `codigoHTTP`) of the journaled send and writes its
  // lines; records an accepted send with `archivoBytes`. True when accepted. Only a readable
  // JSON object that says "success": false is the service's refusal; an answer without
  // `success`, a body that is not an object or a redirect leaves the send unconfirmed
  // (EEnvioSinConfirmar, the HTTP status in its message): a gateway may have answered for a
  // service that holds the annex.
  bool ProcesarRespuesta(std::string_view texto, const std::string& archivoBytes,
                         long codigoHTTP = 200);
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
  void EscribirError(const std::string& linea);
  void EscribirEncabezado();
  TDatosEnvio DatosEnvio() const;
  void RegistrarEnvio(const TDatosEnvio& envio);
  void DescartarEnvio(const TDatosEnvio& envio);
  void ActualizarCodigoRespuesta(int32_t codigo);
  void GuardarObservaciones(int32_t codigo, const std::vector<std::string>& lineas);

  TAPIEndpoint endpoint_;
  IRegistroEnvios& registro_;
  TEscribirLinea escribir_;
  TEscribirLinea escribirError_;
  TCancelacion cancelacion_;
  std::string operationId_;
  bool registrado_ = false;
  int codigoHTTP_ = 0;
};

// The 51-hyphen line around the status block.
inline constexpr std::string_view kSeparadorEstado =
    "---------------------------------------------------";

// What every unknown fate tells the user after its cause.
inline constexpr std::string_view kAvisoEnvioSinConfirmar =
    "El servicio pudo haber recibido el anexo: el envío queda sin confirmar en el historial "
    "hasta que se verifique.";

}  // namespace velmora::api
