#include "api/uLogEnvio.h"

#include <exception>
#include <stdexcept>
#include <utility>

#include "api/uWSRespuestas.h"

namespace velmora::api {

namespace {
// One line, whatever line breaks a message holds.
std::string EnUnaLinea(std::string mensaje) {
  for (char& c : mensaje)
    if (c == '\r' || c == '\n') c = ' ';
  return mensaje;
}

EEnvioSinConfirmar SinConfirmar(const std::string& causa) {
  return EEnvioSinConfirmar(EnUnaLinea(causa) + ". " + std::string(kAvisoEnvioSinConfirmar));
}
}  // namespace

TLogEnvio::TLogEnvio(TAPIEndpoint endpoint, IRegistroEnvios& registro, TEscribirLinea escribir,
                     TEscribirLinea escribirError)
    : endpoint_(std::move(endpoint)),
      registro_(registro),
      escribir_(std::move(escribir)),
      escribirError_(std::move(escribirError)) {}

void TLogEnvio::Ejecutar() {
  if (ModoConsulta) {
    MostrarEstadoEnvio();
  } else {
    EjecutarEnvio();
  }
}

void TLogEnvio::EscribirError(const std::string& linea) {
  if (escribirError_) {
    escribirError_(linea);
  } else {
    escribir_(linea);
  }
}

void TLogEnvio::EscribirEncabezado() {
  Escribir("Conectando " + endpoint_.Host());
  Escribir(URLMethod);
}

TDatosEnvio TLogEnvio::DatosEnvio() const {
  TDatosEnvio envio;
  envio.Periodo = Periodo;
  envio.Tipo = Tipo;
  envio.Version = Version;
  envio.URLMethod = URLMethod;
  envio.ArchivoBytes = ArchivoBytes;
  envio.Iniciado = Iniciado;
  envio.Auditoria = Auditoria;
  return envio;
}

bool TLogEnvio::EjecutarEnvio() {
  if (Iniciado.empty()) {
    // Written before anything leaves: a send the service may hold is never without a trace.
    TDatosEnvio envio = DatosEnvio();
    registro_.IniciarEnvio(envio);
    Iniciado = envio.Iniciado;
  }
  EscribirEncabezado();

  THttpPedido pedido;
  pedido.method = "POST";
  pedido.url = endpoint_.Base() + "/api/v1.1" + URLMethod;
  pedido.headers = {"Authorization: Bearer " + Token, "Accept: application/json",
                    "Content-Type: application/json; charset=UTF-8"};
  pedido.body = JSONObject;
  pedido.caFile = endpoint_.CAFile;
  pedido.cancelacion = &cancelacion_;
  pedido.limites = Limites;
  pedido.enviados = BytesEnviados;
  THttpRespuesta answer;
  try {
    answer = EjecutarPedido(pedido);
  } catch (const EAPITransporte& e) {
    if (e.PedidoEnviado()) throw SinConfirmar(e.what());
    // Nothing reached the service: there is nothing to settle later.
    DescartarEnvio(DatosEnvio());
    throw;
  }
  codigoHTTP_ = static_cast<int>(answer.status);
  // An error status is read like any other answer: the body says why.
  return ProcesarRespuesta(CuerpoComoTexto(answer), ArchivoBytes, answer.status);
}

bool TLogEnvio::ProcesarRespuesta(std::string_view texto, const std::string& archivoBytes,
                                  long codigoHTTP) {
  const std::string http = "(HTTP " + std::to_string(codigoHTTP) + ")";
  // A redirect is not the service's answer about the annex, whatever its body says.
  if (codigoHTTP >= 300 && codigoHTTP < 400)
    throw SinConfirmar("El servicio respondió con una redirección " + http +
                       " en lugar de la respuesta del anexo");
  TWSAnexoResponse respuesta;
  try {
    respuesta = LeerTWSAnexoResponse(texto);
  } catch (const EWSRespuestaInvalida& e) {
    throw SinConfirmar("La respuesta del servicio " + http + " no se pudo leer: " + e.what());
  }
  // A gateway or proxy that answered for the service ("Gateway Timeout", "{}") says nothing
  // about the annex: the service may hold it.
  if (!respuesta.conSuccess)
    throw SinConfirmar("La respuesta del servicio " + http +
                       " no dice si aceptó o rechazó el anexo");
  if (respuesta.success) {
    // Without its id an accepted send could never be consulted: it is not recorded as good.
    if (respuesta.data.operation_id.empty())
      throw SinConfirmar(
          "La respuesta del servicio está incompleta: informa un envío exitoso sin código de "
          "identificación");
    operationId_ = respuesta.data.operation_id;
    TDatosEnvio envio = DatosEnvio();
    envio.ArchivoBytes = archivoBytes;
    envio.OperationId = respuesta.data.operation_id;
    envio.Rows = respuesta.data.rows;
    RegistrarEnvio(envio);
    return true;
  }
  DescartarEnvio(DatosEnvio());
  const TWSError& error = respuesta.data.error;
  EscribirError("Hubo un error al procesar el anexo con mensaje: " + error.message);
  switch (error.code) {
    case 400: EscribirError("Requerimiento erroneo"); break;
    case 401: EscribirError("No autenticado"); break;
    case 422:
      if (!error.required_fields_errors.field.empty())
        EscribirError("Campo/s requerido ausente " + error.required_fields_errors.field);
      if (!error.type_fields_errors.field.empty())
        EscribirError("Campo/s con tipo erroneo " + error.type_fields_errors.field);
      break;
    default: break;
  }
  return false;
}

void TLogEnvio::RegistrarEnvio(const TDatosEnvio& envio) {
  // Recorded before the success line: an output that fails (a closed pipe) cannot come between
  // the service's answer and the history.
  std::string mensaje;
  try {
    registro_.RegistrarEnvio(envio);
    registrado_ = true;
  } catch (const std::exception& e) {
    mensaje = e.what();
    registrado_ = false;
  }
  Escribir("Envío exitoso. Código de identificación recibido " + envio.OperationId);
  if (registrado_) {
    Escribir("Guardado exitoso...");
    return;
  }
  try {
    registro_.AnotarOperacion(envio);
  } catch (const std::exception&) {
    // The journal entry stays without the id; the line below carries it.
  }
  // The service holds the annex; without this line its operation id would be lost.
  EscribirError(
      "El envío fue aceptado pero no se pudo guardar en el historial. Código de "
      "identificación " +
      envio.OperationId + ". Error: " + EnUnaLinea(mensaje) + ". Queda como envío sin confirmar.");
}

void TLogEnvio::DescartarEnvio(const TDatosEnvio& envio) {
  if (envio.Iniciado.empty()) return;
  try {
    registro_.DescartarEnvio(envio);
  } catch (const std::exception& e) {
    // Left in the journal the send shows as unconfirmed: the safe side.
    EscribirError("No se pudo quitar el envío de los envíos en curso: " + EnUnaLinea(e.what()));
  }
}

TEstadoOperacion ConsultarEstadoOperacion(const TAPIEndpoint& endpoint, const std::string& token,
                                          const std::string& idEnvio, const TLimitesEspera& limites,
                                          TCancelacion* cancelacion, int* codigoHTTP) {
  THttpPedido pedido;
  pedido.method = "GET";
  pedido.url = endpoint.Base() + "/api/v1.1/operation/status/" + EncodePathSegment(idEnvio);
  pedido.headers = {"Authorization: Bearer " + token, "Accept: application/json"};
  pedido.caFile = endpoint.CAFile;
  pedido.cancelacion = cancelacion;
  pedido.limites = limites;
  if (codigoHTTP) *codigoHTTP = 0;
  const THttpRespuesta answer = EjecutarPedido(pedido);
  TEstadoOperacion r;
  r.CodigoHTTP = static_cast<int>(answer.status);
  if (codigoHTTP) *codigoHTTP = r.CodigoHTTP;
  const TWSDataOperation estado = LeerTWSDataOperation(CuerpoComoTexto(answer));
  r.ConEstado = estado.conStatus;
  r.Codigo = estado.status.code;
  r.Descripcion = estado.status.description;
  r.Errores = estado.data.listaErrores();
  return r;
}

TVerificacionOperacion VerificarOperacion(const TAPIEndpoint& endpoint, const std::string& token,
                                          const std::string& idEnvio,
                                          const TLimitesEspera& limites) {
  TVerificacionOperacion v;
  int http = 0;
  std::string ilegible;
  try {
    v.Estado = ConsultarEstadoOperacion(endpoint, token, idEnvio, limites, nullptr, &http);
  } catch (const EWSRespuestaInvalida& e) {
    ilegible = EnUnaLinea(e.what());
  } catch (const std::exception& e) {
    v.Motivo = EnUnaLinea(e.what());
    return v;
  }
  if (ilegible.empty() && v.Estado.ConEstado) {
    v.Resultado = TVerificacionOperacion::Conocida;
    return v;
  }
  const bool noLaConoce = http >= 400 && http < 500 && http != 401 && http != 408 && http != 429;
  v.Resultado =
      noLaConoce ? TVerificacionOperacion::Desconocida : TVerificacionOperacion::SinRespuesta;
  v.Motivo = "el servicio respondió HTTP " + std::to_string(http) +
             (ilegible.empty() ? std::string(" sin un estado") : ": " + ilegible);
  return v;
}

int32_t TLogEnvio::MostrarEstadoEnvio() {
  EscribirEncabezado();
  const TEstadoOperacion estado =
      ConsultarEstadoOperacion(endpoint_, Token, IDEnvio, Limites, &cancelacion_, &codigoHTTP_);

  Escribir(std::string(kSeparadorEstado));
  Escribir("Estado (" + std::to_string(estado.Codigo) + "): " + estado.Descripcion);
  Escribir(std::string(kSeparadorEstado));
  // A refused query (no sign-in, unknown operation) carries no status: storing 0 would turn a
  // finished send back into a pending one.
  if (estado.ConEstado) {
    ActualizarCodigoRespuesta(estado.Codigo);
    if (registrado_) GuardarObservaciones(estado.Codigo, estado.Errores);
  } else {
    registrado_ = false;
    EscribirError("La respuesta no informa un estado: el historial no se modificó");
  }
  for (const auto& linea : estado.Errores) Escribir(linea);
  return estado.Codigo;
}

void TLogEnvio::ActualizarCodigoRespuesta(int32_t codigo) {
  std::string mensaje;
  try {
    registrado_ = registro_.ActualizarCodigoRespuesta(IDEnvio, codigo);
  } catch (const std::exception& e) {
    registrado_ = false;
    mensaje = EnUnaLinea(e.what());
  }
  if (registrado_) return;
  EscribirError(mensaje.empty() ? std::string("El código de respuesta no se pudo actualizar...")
                                : "El código de respuesta no se pudo actualizar... " + mensaje);
}

void TLogEnvio::GuardarObservaciones(int32_t codigo, const std::vector<std::string>& lineas) {
  try {
    registro_.GuardarObservaciones(IDEnvio, codigo, lineas);
  } catch (const std::exception& e) {
    // The status is stored; only the lines are not. Said, so that nobody takes the lines shown
    // in the history for this answer's.
    std::string mensaje = e.what();
    for (char& c : mensaje)
      if (c == '\r' || c == '\n') c = ' ';
    EscribirError("Las observaciones del servicio no se pudieron guardar: " + mensaje);
  }
}

}  // namespace velmora::api
