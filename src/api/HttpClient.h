// One blocking HTTPS request over libcurl, as the annex API exchanges need it: HTTP/1.1 (so the
// status line keeps its reason phrase), no redirects followed, the server's certificate and host
// name verified (libcurl's defaults), optionally against our own CA file. A request never waits
// forever: the connection (TLS handshake included) must be made within a limit, and a request
// during which no byte moves either way for a while is abandoned (TLimitesEspera).
// Every call makes and frees its own easy handle; several calls may run at once on different
// threads. A request waiting for its answer can be cancelled from another thread through
// TCancelacion, which libcurl polls from its transfer-progress callback (about once a second
// while idle), so cancelling takes effect within roughly a second.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace velmora::api {

// The request could not be completed: no connection, name resolution, TLS handshake or
// certificate refused, answer too large. The message names the URL (without its query, which may
// hold credentials) and libcurl's reason.
// PedidoEnviado tells whether the request may have reached the service (the connection was made
// and the request started on its way): only then can the service have acted on it.
class EAPITransporte : public std::runtime_error {
 public:
  explicit EAPITransporte(const std::string& mensaje, bool pedidoEnviado = false)
      : std::runtime_error(mensaje), pedidoEnviado_(pedidoEnviado) {}
  bool PedidoEnviado() const { return pedidoEnviado_; }

 private:
  bool pedidoEnviado_;
};

// The request was cancelled by the user before its answer arrived.
class EAPICancelado : public EAPITransporte {
 public:
  using EAPITransporte::EAPITransporte;
};

// A flag another thread raises to stop a request under way. Safe to share between threads.
class TCancelacion {
 public:
  void Cancelar() { flag_.store(true, std::memory_order_relaxed); }
  bool Cancelado() const { return flag_.load(std::memory_order_relaxed); }

 private:
  std::atomic<bool> flag_{false};
};

// How long a request may wait. A server that accepts and then never answers would otherwise hold
// a command (or the log window) for good. The stall limit must leave the service time to process
// a large annex before it answers.
struct TLimitesEspera {
  static constexpr long kConexionPorDefecto = 30;      // seconds
  static constexpr long kInactividadPorDefecto = 300;  // seconds
  long conexionSegundos = kConexionPorDefecto;         // connect and TLS handshake
  long inactividadSegundos = kInactividadPorDefecto;   // no byte sent or received for this long
  // When set, every request ends by this moment, whatever it is doing: a whole command's wait
  // (sign-in and send) is bounded by one figure.
  std::optional<std::chrono::steady_clock::time_point> plazo;
  // When set, each request ends this many seconds after it starts (and by `plazo` too): a run of
  // many exchanges bounds each one, not the whole run.
  std::optional<long> porPedidoSegundos;
};

// The request ran into a TLimitesEspera limit; the service may still have received it.
class EAPITiempoAgotado : public EAPITransporte {
 public:
  using EAPITransporte::EAPITransporte;
};

struct THttpPedido {
  std::string method;                // "GET" or "POST"
  std::string url;                   // full URL, query included
  std::vector<std::string> headers;  // "Name: value"
  std::string body;                  // POST: the request body, possibly empty
  std::string caFile;                // when set, the only CA certificates trusted
  const TCancelacion* cancelacion = nullptr;
  TLimitesEspera limites;
  // When set, the bytes of the body sent so far, for a progress line on another thread.
  std::atomic<int64_t>* enviados = nullptr;
};

struct THttpRespuesta {
  long status = 0;
  std::string statusLine;   // as received, without the line break: "HTTP/1.1 401 Unauthorized"
  std::string contentType;  // empty when the answer had none
  std::string body;         // raw bytes
};

// Answers larger than this are refused: no service answer comes near it.
constexpr size_t kMaxRespuesta = 32u * 1024u * 1024u;

// libcurl's process-wide set-up; runs once, later calls do nothing. Call it at start-up before
// any thread starts; EjecutarPedido calls it too so that tests and tools need not.
void InicializarHttp();

// Performs the request; raises EAPITransporte (EAPICancelado, EAPITiempoAgotado) when there is
// no answer.
// Any HTTP status, 3xx/4xx/5xx included, is an answer.
THttpRespuesta EjecutarPedido(const THttpPedido& pedido);

// The user's text for a request that got no answer: one Spanish sentence naming the service's
// "host:port" and what went wrong, chosen by libcurl's result code, then libcurl's own text
// (`detalle`) as it came. "No se pudo conectar con el servicio (host:443): conexión rechazada."
// for the failures before a connection was made (`conectado` false: refused, no answer, unknown
// name, certificate not valid), "Se cortó la comunicación con el servicio (host:443): ..." for
// the ones after it. The URL's query (it may hold credentials) is never part of the text.
std::string TextoFalloConexion(int codigoCurl, const std::string& url, const std::string& detalle,
                               bool conectado = false);

// "host:port" of an URL, the scheme's port when it names none (443 for https, 80 for http).
std::string HostPuerto(const std::string& url);

// The body as UTF-8: converted from ISO-8859-1 / Windows-1252 when the Content-Type names it,
// taken as UTF-8 otherwise.
std::string CuerpoComoTexto(const THttpRespuesta& respuesta);

}  // namespace velmora::api
