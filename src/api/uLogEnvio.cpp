#include "api/uLogEnvio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <utility>

#include "api/uWSRespuestas.h"

namespace velmora::api {

TLogEnvio::TLogEnvio(TAPIEndpoint endpoint, IRegistroEnvios& registro, TEscribirLinea escribir)
    : endpoint_(std::move(endpoint)), registro_(registro), escribir_(std::move(escribir)) {}

void TLogEnvio::Ejecutar() {
  if (ModoConsulta) {
    MostrarEstadoEnvio();
  } else {
    EjecutarEnvio();
  }
}

void TLogEnvio::EscribirEncabezado() {
  Escribir("Conectando " + endpoint_.Host());
  Escribir(URLMethod);
}

bool TLogEnvio::EjecutarEnvio() {
  // The workbook is read before the post: once the service has accepted the annex its operation
  // id must not be lost to a file that has gone or cannot be read.
  const std::string bytes = ArchivoBytes ? *ArchivoBytes : LeerArchivoCompleto(Archivo);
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
  const THttpRespuesta answer = EjecutarPedido(pedido);
  // An error status is read like any other answer: the body says why.
  return ProcesarRespuesta(CuerpoComoTexto(answer), bytes);
}

bool TLogEnvio::ProcesarRespuesta(std::string_view texto, const std::string& archivoBytes) {
  const TWSAnexoResponse respuesta = LeerTWSAnexoResponse(texto);
  if (respuesta.success) {
    operationId_ = respuesta.data.operation_id;
    Escribir("Envío exitoso. Código de identificación recibido " + respuesta.data.operation_id);
    TDatosEnvio envio;
    envio.Periodo = Periodo;
    envio.Tipo = Tipo;
    envio.Version = Version;
    envio.URLMethod = URLMethod;
    envio.Archivo = Archivo;
    envio.ArchivoBytes = archivoBytes;
    envio.OperationId = respuesta.data.operation_id;
    envio.Rows = respuesta.data.rows;
    RegistrarEnvio(envio);
    return true;
  }
  const TWSError& error = respuesta.data.error;
  Escribir("Hubo un error al procesar el anexo con mensaje: " + error.message);
  switch (error.code) {
    case 400: Escribir("Requerimiento erroneo"); break;
    case 401: Escribir("No autenticado"); break;
    case 422:
      if (!error.required_fields_errors.field.empty())
        Escribir("Campo/s requerido ausente " + error.required_fields_errors.field);
      if (!error.type_fields_errors.field.empty())
        Escribir("Campo/s con tipo erroneo " + error.type_fields_errors.field);
      break;
    default: break;
  }
  return false;
}

void TLogEnvio::RegistrarEnvio(const TDatosEnvio& envio) {
  std::string mensaje;
  bool ok = false;
  try {
    ok = registro_.RegistrarEnvio(envio, mensaje);
  } catch (const std::exception& e) {
    mensaje = e.what();
  }
  registrado_ = ok;
  if (ok) {
    Escribir("Guardado exitoso...");
  } else {
    // The service holds the annex; without this line its operation id would be lost. One line,
    // whatever line breaks the database's message holds.
    for (char& c : mensaje)
      if (c == '\r' || c == '\n') c = ' ';
    Escribir(
        "El envío fue aceptado pero no se pudo guardar en el historial. Código de "
        "identificación " +
        envio.OperationId + ". Error: " + mensaje);
  }
}

int32_t TLogEnvio::MostrarEstadoEnvio() {
  EscribirEncabezado();

  THttpPedido pedido;
  pedido.method = "GET";
  pedido.url = endpoint_.Base() + "/api/v1.1/operation/status/" + EncodePathSegment(IDEnvio);
  pedido.headers = {"Authorization: Bearer " + Token, "Accept: application/json"};
  pedido.caFile = endpoint_.CAFile;
  pedido.cancelacion = &cancelacion_;
  pedido.limites = Limites;
  codigoHTTP_ = 0;
  const THttpRespuesta answer = EjecutarPedido(pedido);
  codigoHTTP_ = static_cast<int>(answer.status);
  const TWSDataOperation estado = LeerTWSDataOperation(CuerpoComoTexto(answer));

  Escribir(std::string(kSeparadorEstado));
  Escribir("Estado (" + std::to_string(estado.status.code) + "): " + estado.status.description);
  Escribir(std::string(kSeparadorEstado));
  // A refused query (no sign-in, unknown operation) carries no status: storing 0 would turn a
  // finished send back into a pending one.
  const std::vector<std::string> errores = estado.data.listaErrores();
  if (estado.conStatus) {
    ActualizarCodigoRespuesta(estado.status.code);
    if (registrado_) GuardarObservaciones(estado.status.code, errores);
  } else {
    registrado_ = false;
    Escribir("La respuesta no informa un estado: el historial no se modificó");
  }
  for (const auto& linea : errores) Escribir(linea);
  return estado.status.code;
}

void TLogEnvio::ActualizarCodigoRespuesta(int32_t codigo) {
  bool ok = false;
  try {
    ok = registro_.ActualizarCodigoRespuesta(IDEnvio, codigo);
  } catch (const std::exception&) {
    ok = false;  // a database failure reads the same as a missing row
  }
  registrado_ = ok;
  if (!ok) Escribir("El código de respuesta no se pudo actualizar...");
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
    Escribir("Las observaciones del servicio no se pudieron guardar: " + mensaje);
  }
}

std::string LeerArchivoCompleto(const std::string& path) {
  const auto fail = [&path](const char* what, int err) {
    return std::runtime_error(std::string("No se pudo ") + what + " el archivo \"" + path +
                              "\": " + std::strerror(err));
  };
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw fail("abrir", errno);
  struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) throw fail("leer", errno);
  if (!S_ISREG(st.st_mode)) throw fail("leer", EISDIR);
  std::string bytes;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw fail("leer", errno);
    }
    if (n == 0) break;
    bytes.append(buf, static_cast<size_t>(n));
  }
  return bytes;
}

}  // namespace velmora::api
