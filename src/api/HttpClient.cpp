#include "api/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <type_traits>
#include <string_view>

#include "core/Platform.h"
#include "core/TextUtils.h"

namespace velmora::api {

namespace {

// libcurl and the thirty libraries it pulls in (TLS, Kerberos, LDAP, ...) are loaded on the first
// request instead of at start-up: mapping them took most of the start-up time of the commands
// that never talk to the service, and of the workbook commands above all.
struct CurlApi {
  decltype(&curl_easy_init) easy_init;
  decltype(&curl_easy_setopt) easy_setopt;
  decltype(&curl_easy_perform) easy_perform;
  decltype(&curl_easy_getinfo) easy_getinfo;
  decltype(&curl_easy_strerror) easy_strerror;
  decltype(&curl_easy_cleanup) easy_cleanup;
  decltype(&curl_slist_append) slist_append;
  decltype(&curl_slist_free_all) slist_free_all;
};

CurlApi LoadCurl() {
  // By its soname through the system's library path, as the dynamic linker would have done.
  std::string why;
  void* lib = platform::OpenLibrary("libcurl.so.4", false, &why);
  if (!lib) throw EAPITransporte("No se pudo cargar libcurl: " + why);
  CurlApi api{};
  auto bind = [lib](auto& function, const char* name) {
    function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(
        platform::LibrarySymbol(lib, name));
    if (!function) throw EAPITransporte(std::string("libcurl no ofrece ") + name);
  };
  bind(api.easy_init, "curl_easy_init");
  bind(api.easy_setopt, "curl_easy_setopt");
  bind(api.easy_perform, "curl_easy_perform");
  bind(api.easy_getinfo, "curl_easy_getinfo");
  bind(api.easy_strerror, "curl_easy_strerror");
  bind(api.easy_cleanup, "curl_easy_cleanup");
  bind(api.slist_append, "curl_slist_append");
  bind(api.slist_free_all, "curl_slist_free_all");
  decltype(&curl_global_init) globalInit = nullptr;
  bind(globalInit, "curl_global_init");
  globalInit(CURL_GLOBAL_DEFAULT);
  return api;
}

// Loaded once, before any request thread when the caller starts with InicializarHttp(); a failed
// load is tried again by the next request.
const CurlApi& Curl() {
  static const CurlApi api = LoadCurl();
  return api;
}

struct Transfer {
  THttpRespuesta* answer;
  const TCancelacion* cancelacion;
  std::atomic<int64_t>* enviados = nullptr;
  bool tooLarge = false;
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  if (t->answer->body.size() + n > kMaxRespuesta) {
    t->tooLarge = true;
    return 0;  // makes libcurl stop with a write error
  }
  t->answer->body.append(data, n);
  return n;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  std::string line(data, n);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  // An interim "100 Continue" comes first; the last status line is the answer's.
  if (line.rfind("HTTP/", 0) == 0) t->answer->statusLine = line;
  return n;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t subidos) {
  const auto* t = static_cast<Transfer*>(user);
  if (t->enviados) t->enviados->store(static_cast<int64_t>(subidos), std::memory_order_relaxed);
  return (t->cancelacion && t->cancelacion->Cancelado()) ? 1 : 0;
}

struct CurlDeleter {
  void operator()(CURL* c) const { Curl().easy_cleanup(c); }
};
struct SlistDeleter {
  void operator()(curl_slist* l) const { Curl().slist_free_all(l); }
};

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// The charset parameter of a Content-Type value, lower case, without quotes.
std::string Charset(const std::string& contentType) {
  const std::string ct = Lower(contentType);
  const auto pos = ct.find("charset=");
  if (pos == std::string::npos) return {};
  std::string v = ct.substr(pos + 8);
  const auto end = v.find_first_of(";, \t");
  if (end != std::string::npos) v.resize(end);
  std::erase(v, '"');
  return v;
}

}  // namespace

void InicializarHttp() {
  try {
    Curl();
  } catch (const EAPITransporte&) {
    // Reported by the first request, where the user sees it.
  }
}

THttpRespuesta EjecutarPedido(const THttpPedido& pedido) {
  const CurlApi& api = Curl();
  std::unique_ptr<CURL, CurlDeleter> curl(api.easy_init());
  if (!curl) throw EAPITransporte("No se pudo iniciar la conexión HTTP");

  THttpRespuesta answer;
  Transfer transfer{&answer, pedido.cancelacion, pedido.enviados};
  char errorText[CURL_ERROR_SIZE] = {};

  std::unique_ptr<curl_slist, SlistDeleter> headers;
  for (const auto& h : pedido.headers) {
    // A line break would start a header of its own (a token comes from outside).
    if (h.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
      throw EAPITransporte("Encabezado HTTP inválido: contiene un salto de línea");
    curl_slist* next = api.slist_append(headers.get(), h.c_str());
    if (!next) throw EAPITransporte("Sin memoria para los encabezados HTTP");
    headers.release();
    headers.reset(next);
  }
  // libcurl would otherwise add "Expect: 100-continue" to larger bodies and wait for it.
  if (curl_slist* next = api.slist_append(headers.get(), "Expect:")) {
    headers.release();
    headers.reset(next);
  }

  CURL* c = curl.get();
  api.easy_setopt(c, CURLOPT_URL, pedido.url.c_str());
  api.easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  api.easy_setopt(c, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  api.easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  api.easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
  api.easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  api.easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!pedido.caFile.empty()) api.easy_setopt(c, CURLOPT_CAINFO, pedido.caFile.c_str());
  api.easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
  api.easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  api.easy_setopt(c, CURLOPT_WRITEFUNCTION, &OnBody);
  api.easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
  api.easy_setopt(c, CURLOPT_HEADERFUNCTION, &OnHeader);
  api.easy_setopt(c, CURLOPT_HEADERDATA, &transfer);
  api.easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &OnProgress);
  api.easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
  api.easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  api.easy_setopt(c, CURLOPT_CONNECTTIMEOUT, pedido.limites.conexionSegundos);
  std::optional<std::chrono::steady_clock::time_point> plazo = pedido.limites.plazo;
  if (pedido.limites.porPedidoSegundos) {
    const auto propio =
        std::chrono::steady_clock::now() + std::chrono::seconds(*pedido.limites.porPedidoSegundos);
    if (!plazo || propio < *plazo) plazo = propio;
  }
  if (plazo) {
    const auto resto = std::chrono::duration_cast<std::chrono::milliseconds>(
        *plazo - std::chrono::steady_clock::now());
    if (resto.count() <= 0)
      throw EAPITiempoAgotado("Se agotó el tiempo de espera antes de " + pedido.method + " " +
                              pedido.url.substr(0, pedido.url.find('?')));
    api.easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(resto.count()));
  }
  // Below one byte a second for the whole stall time: nothing is moving.
  api.easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  api.easy_setopt(c, CURLOPT_LOW_SPEED_TIME, pedido.limites.inactividadSegundos);
  if (pedido.method == "POST") {
    api.easy_setopt(c, CURLOPT_POST, 1L);
    api.easy_setopt(c, CURLOPT_POSTFIELDS, pedido.body.data());
    api.easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(pedido.body.size()));
  } else if (pedido.method != "GET") {
    api.easy_setopt(c, CURLOPT_CUSTOMREQUEST, pedido.method.c_str());
  }

  const CURLcode rc = api.easy_perform(c);
  // The sign-in query carries the password: messages name the URL without its query.
  const std::string where = pedido.url.substr(0, pedido.url.find('?'));
  // Counted as sent as soon as the request could start on its way: a failure after that point
  // may come after the service acted on it.
  long requestSize = 0;
  curl_off_t pretransfer = 0;
  api.easy_getinfo(c, CURLINFO_REQUEST_SIZE, &requestSize);
  api.easy_getinfo(c, CURLINFO_PRETRANSFER_TIME_T, &pretransfer);
  const bool enviado = requestSize > 0 || pretransfer > 0 || !answer.statusLine.empty();
  if (rc == CURLE_ABORTED_BY_CALLBACK)
    throw EAPICancelado("Pedido cancelado por el usuario: " + pedido.method + " " + where, enviado);
  if (transfer.tooLarge)
    throw EAPITransporte("La respuesta de " + where + " supera el tamaño admitido", enviado);
  if (rc != CURLE_OK) {
    std::string reason = errorText[0] ? errorText : api.easy_strerror(rc);
    // libcurl's own words never name the query today; should a version quote the URL, the
    // sign-in's password still stays out of the message.
    if (const auto q = pedido.url.find('?'); q != std::string::npos && q + 1 < pedido.url.size()) {
      const std::string_view consulta = std::string_view(pedido.url).substr(q + 1);
      for (auto at = reason.find(consulta); at != std::string::npos; at = reason.find(consulta))
        reason.replace(at, consulta.size(), "...");
    }
    curl_off_t conexion = 0;
    const bool conectado =
        api.easy_getinfo(c, CURLINFO_CONNECT_TIME_T, &conexion) == CURLE_OK && conexion > 0;
    // A stall after the request went out: the service may have received it.
    if (rc == CURLE_OPERATION_TIMEDOUT && conectado)
      throw EAPITiempoAgotado(
          "El servicio no respondió a tiempo (" + pedido.method + " " + where + "): " + reason,
          enviado);
    if (rc == CURLE_OPERATION_TIMEDOUT)
      throw EAPITiempoAgotado(TextoFalloConexion(rc, where, reason, false), enviado);
    throw EAPITransporte(TextoFalloConexion(rc, where, reason, conectado), enviado);
  }
  api.easy_getinfo(c, CURLINFO_RESPONSE_CODE, &answer.status);
  char* ct = nullptr;
  if (api.easy_getinfo(c, CURLINFO_CONTENT_TYPE, &ct) == CURLE_OK && ct) answer.contentType = ct;
  return answer;
}

std::string HostPuerto(const std::string& url) {
  const auto esquema = url.find("://");
  const std::string scheme = esquema == std::string::npos ? "https" : Lower(url.substr(0, esquema));
  std::string autoridad = url.substr(esquema == std::string::npos ? 0 : esquema + 3);
  autoridad.resize(std::min(autoridad.size(), autoridad.find_first_of("/?#")));
  if (const auto arroba = autoridad.rfind('@'); arroba != std::string::npos)
    autoridad.erase(0, arroba + 1);
  // A port follows the last ':' unless that ':' is inside an IPv6 address's brackets.
  const auto dosPuntos = autoridad.rfind(':');
  const auto corchete = autoridad.rfind(']');
  const bool conPuerto =
      dosPuntos != std::string::npos && (corchete == std::string::npos || dosPuntos > corchete);
  if (!conPuerto) autoridad += scheme == "http" ? ":80" : ":443";
  return autoridad;
}

std::string TextoFalloConexion(int codigoCurl, const std::string& url, const std::string& detalle,
                               bool conectado) {
  const char* causa = nullptr;
  bool antes = !conectado;
  switch (static_cast<CURLcode>(codigoCurl)) {
    case CURLE_UNSUPPORTED_PROTOCOL: causa = "la dirección no es https", antes = true; break;
    case CURLE_URL_MALFORMAT: causa = "la dirección no es válida", antes = true; break;
    case CURLE_COULDNT_RESOLVE_PROXY: causa = "nombre del proxy desconocido", antes = true; break;
    case CURLE_COULDNT_RESOLVE_HOST: causa = "nombre desconocido", antes = true; break;
    case CURLE_COULDNT_CONNECT: causa = "conexión rechazada", antes = true; break;
    case CURLE_OPERATION_TIMEDOUT: causa = "sin respuesta"; break;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS: causa = "certificado no válido", antes = true; break;
    case CURLE_SSL_CACERT_BADFILE:
      causa = "no se pudo leer el archivo de certificados (CAFile)", antes = true;
      break;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER: causa = "falló la conexión segura (TLS)", antes = true; break;
    case CURLE_GOT_NOTHING:
      causa = "el servicio cerró la conexión sin responder", antes = false;
      break;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR: causa = "se cortó la conexión"; break;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP2:
    case CURLE_PARTIAL_FILE:
      causa = "la respuesta no es válida o está incompleta", antes = false;
      break;
    case CURLE_OUT_OF_MEMORY: causa = "sin memoria"; break;
    default: break;
  }
  std::string texto = antes ? "No se pudo conectar con el servicio ("
                            : "Se cortó la comunicación con el servicio (";
  texto += HostPuerto(url);
  texto += ")";
  if (causa) {
    texto += ": ";
    texto += causa;
  }
  texto += ".";
  if (!detalle.empty()) texto += " " + detalle;
  return texto;
}

std::string CuerpoComoTexto(const THttpRespuesta& respuesta) {
  const std::string cs = Charset(respuesta.contentType);
  if (cs == "iso-8859-1" || cs == "latin1" || cs == "iso8859-1" || cs == "l1") {
    std::string out;
    out.reserve(respuesta.body.size());
    for (const char ch : respuesta.body) AppendUtf8(out, static_cast<unsigned char>(ch));
    return out;
  }
  if (cs == "windows-1252" || cs == "cp1252") return Cp1252ToUtf8(respuesta.body);
  return respuesta.body;
}

}  // namespace velmora::api
