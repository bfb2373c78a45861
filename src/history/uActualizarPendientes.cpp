/*
 * Asks the service again about sends whose stored status is not final, and turns the answers into
 * rows and a summary. FiltrarNoFinales picks those sends, ActualizarPendientes runs
 * TActualizadorPendientes::Consultar on each in order and stops on cancellation or a refused
 * token, and Resumir with TextoResumen count the outcomes. Consultar publishes its running log
 * under a mutex, so that Cancelar, called from another thread, can stop the request in flight.
 */
#include "history/uActualizarPendientes.h"

#include <exception>
#include <utility>

namespace velmora::history {

namespace {

constexpr int kNoAutenticado = 401;
// The log's line for an answered status that the history could not store.
constexpr const char* kNoActualizado = "El código de respuesta no se pudo actualizar...";

// The packed row count the history holds after a stored answer with `codigo` (the same 32-bit
// arithmetic as the update), so that its text is the one the history shows.
std::string TextoTrasRespuesta(int32_t filas, int32_t codigo) {
  return TextoResultado(EmpaquetarFilas(filas, codigo));
}

// Turns each CR and LF into a space so that an exception message fits on one line of the results.
std::string UnaLinea(std::string texto) {
  for (char& c : texto)
    if (c == '\r' || c == '\n') c = ' ';
  return texto;
}

}  // namespace

// Codes 0, 1 and 3 may still change; Resumir counts 2 as finished and 4 as finished with errors.
bool EsEstadoNoFinal(int32_t codigoEstado) {
  return codigoEstado == 0 || codigoEstado == 1 || codigoEstado == 3;
}

std::vector<TFilaEnvio> FiltrarNoFinales(const std::vector<TFilaEnvio>& envios) {
  std::vector<TFilaEnvio> pendientes;
  for (const auto& e : envios)
    if (EsEstadoNoFinal(e.CodigoEstado)) pendientes.push_back(e);
  return pendientes;
}

TActualizadorPendientes::TActualizadorPendientes(api::TAPIEndpoint endpoint, std::string token,
                                                 api::TLimitesEspera limites,
                                                 api::IRegistroEnvios& registro)
    : endpoint_(std::move(endpoint)),
      token_(std::move(token)),
      limites_(limites),
      registro_(registro) {}

void TActualizadorPendientes::Cancelar() {
  // Set before the lock is taken, so a query that has not yet published its log still sees the
  // request.
  cancelado_ = true;
  std::lock_guard<std::mutex> lock(mutex_);
  if (enCurso_) enCurso_->Cancelar();
}

TConsultaPendiente TActualizadorPendientes::Consultar(const TFilaEnvio& envio) {
  TConsultaPendiente c;
  c.Envio = envio;
  // Starts from the stored status and text, so a query that gets no answer keeps what the history
  // already shows.
  c.CodigoEstado = envio.CodigoEstado;
  c.Resultado = envio.Resultado;

  bool noActualizado = false;
  // The callback watches the log lines for the one reporting that the history could not store the
  // status.
  api::TLogEnvio log(endpoint_, registro_, [&noActualizado](const std::string& linea) {
    if (linea == kNoActualizado) noActualizado = true;
  });
  log.ModoConsulta = true;
  log.IDEnvio = envio.IdentificacionEnvio;
  log.Token = token_;
  log.Limites = limites_;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    enCurso_ = &log;
  }
  // Cancelar may have run before the log was reachable; the flag covers that gap.
  if (cancelado_) log.Cancelar();
  int32_t codigo = 0;
  try {
    codigo = log.MostrarEstadoEnvio();
  } catch (const std::exception& e) {
    c.Error = UnaLinea(e.what());
  }
  {
    // Cleared under the lock before `log` goes out of scope, so Cancelar never reaches a destroyed
    // log.
    std::lock_guard<std::mutex> lock(mutex_);
    enCurso_ = nullptr;
  }
  // Read even after an exception, so a 401 still stops the loop in ActualizarPendientes.
  c.TokenInvalido = log.CodigoHTTP() == kNoAutenticado;
  // The order of checks sets the error: an exception message first, then a refused token, then a
  // status that could not be stored, and otherwise a missing status with its HTTP code.
  if (c.Error.empty() && log.Registrado()) {
    c.Respondida = true;
    c.CodigoEstado = codigo;
    c.Resultado = TextoTrasRespuesta(envio.FilasEnviadas, codigo);
  } else if (c.Error.empty()) {
    if (c.TokenInvalido)
      c.Error = "el servicio no aceptó el token de la sesión";
    else if (noActualizado)
      c.Error = kNoActualizado;
    else
      c.Error = "la respuesta no informa un estado (HTTP " + std::to_string(log.CodigoHTTP()) + ")";
  }
  return c;
}

std::vector<TConsultaPendiente> ActualizarPendientes(TActualizadorPendientes& actualizador,
                                                     const std::vector<TFilaEnvio>& pendientes,
                                                     const TAvancePendientes& avance) {
  std::vector<TConsultaPendiente> consultas;
  consultas.reserve(pendientes.size());
  for (const auto& envio : pendientes) {
    // Checked before each query, so a cancel stops the loop before the next request; queries
    // already made stay in the result.
    if (actualizador.Cancelado()) break;
    consultas.push_back(actualizador.Consultar(envio));
    // Called with the number of queries done so far, the total and the latest result, so the
    // caller can show progress row by row.
    if (avance) avance(consultas.size(), pendientes.size(), consultas.back());
    // Every later query would be refused the same way, and each refusal costs a request.
    if (consultas.back().TokenInvalido) break;
  }
  return consultas;
}

TResumenPendientes Resumir(const std::vector<TConsultaPendiente>& consultas) {
  TResumenPendientes r;
  for (const auto& c : consultas) {
    ++r.Consultados;
    // Answered codes other than 2 and 4 (0, 1, 3 or any other) all count as still pending.
    if (!c.Respondida)
      ++r.SinRespuesta;
    else if (c.CodigoEstado == 2)
      ++r.Finalizados;
    else if (c.CodigoEstado == 4)
      ++r.ConErrores;
    else
      ++r.Pendientes;
  }
  return r;
}

std::string TextoResumen(const TResumenPendientes& r) {
  std::string texto = std::to_string(r.Consultados) +
                      " consultados: " + std::to_string(r.Finalizados) + " finalizados, " +
                      std::to_string(r.ConErrores) + " con errores";
  // The pending part is omitted when zero. Example: 3 queried, 1 finished, 1 with errors, 1
  // unanswered gives "3 consultados: 1 finalizados, 1 con errores, 1 sin respuesta".
  if (r.Pendientes > 0) texto += ", " + std::to_string(r.Pendientes) + " pendientes";
  texto += ", " + std::to_string(r.SinRespuesta) + " sin respuesta";
  return texto;
}

}  // namespace velmora::history
