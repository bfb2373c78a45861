// Bringing every non-final status of the history up to date in one run: the "Actualizar
// pendientes" button of the history view and the headless "status --pending" share it.
//
// Each send is asked for exactly as a double click in the history asks for one (the log window's
// consult mode, TLogEnvio, over the same history writes), so an answered query stores its status
// code and the service's observations, and a failed or refused one leaves both as they were.
// The queries run one after the other on the caller's thread with one sign-in token; the run
// stops at the first answer that says the token is no longer valid, or when it is cancelled.
//
// Threading: Consultar and ActualizarPendientes run on one thread (the history's shared
// connection is used by one thread at a time); Cancelar may be called from any other thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "api/uAPIConnect.h"
#include "api/uLogEnvio.h"
#include "history/uHistorialEnvios.h"

namespace velmora::history {

// Whether a recorded status code still awaits the service: Pendiente (0), Procesando (1) and
// Finalizando con pendientes (3). Finished, failed and unknown codes are final.
bool EsEstadoNoFinal(int32_t codigoEstado);

// The sends of `envios` whose recorded status is not final, in the same order.
std::vector<TFilaEnvio> FiltrarNoFinales(const std::vector<TFilaEnvio>& envios);

// One send's query and what the history holds for it afterwards.
struct TConsultaPendiente {
  TFilaEnvio Envio;            // as listed before the query
  bool Respondida = false;     // the service gave a status and it was stored
  bool TokenInvalido = false;  // the service refused the token (HTTP 401)
  int32_t CodigoEstado = 0;    // the recorded status code after the query
  std::string Resultado;       // its status text ("Proceso finalizado")
  std::string Error;           // why the query was not answered; empty when it was
};

class TActualizadorPendientes {
 public:
  // `registro` must outlive the actualizador.
  TActualizadorPendientes(api::TAPIEndpoint endpoint, std::string token,
                          api::TLimitesEspera limites, api::IRegistroEnvios& registro);

  // Asks for one send's status and records the answer. Errors of the exchange (transport,
  // unreadable answer, cancellation) are answered as an unanswered query, never raised.
  TConsultaPendiente Consultar(const TFilaEnvio& envio);

  // Stops the query under way and every later one; callable from any thread.
  void Cancelar();
  bool Cancelado() const { return cancelado_; }

 private:
  api::TAPIEndpoint endpoint_;
  std::string token_;
  api::TLimitesEspera limites_;
  api::IRegistroEnvios& registro_;
  std::atomic<bool> cancelado_{false};
  std::mutex mutex_;
  api::TLogEnvio* enCurso_ = nullptr;  // guarded by mutex_
};

// Called after each query with the number done so far, the total and that query's result.
using TAvancePendientes =
    std::function<void(size_t hechos, size_t total, const TConsultaPendiente& consulta)>;

// Queries `pendientes` one after the other and answers their results in order. Stops, without
// querying the rest, after an answer that refuses the token or when cancelled; the sends never
// asked for are not in the answer.
std::vector<TConsultaPendiente> ActualizarPendientes(TActualizadorPendientes& actualizador,
                                                     const std::vector<TFilaEnvio>& pendientes,
                                                     const TAvancePendientes& avance = {});

struct TResumenPendientes {
  int Consultados = 0;
  int Finalizados = 0;   // code 2
  int ConErrores = 0;    // code 4
  int Pendientes = 0;    // answered, still not final (or an unknown code)
  int SinRespuesta = 0;  // not answered
};

TResumenPendientes Resumir(const std::vector<TConsultaPendiente>& consultas);

// "12 consultados: 9 finalizados, 2 con errores, 1 sin respuesta"; the part of the sends still
// pending appears only when there are some ("..., 3 pendientes, ...").
std::string TextoResumen(const TResumenPendientes& resumen);

}  // namespace velmora::history
