// The Spanish sentences said before the texts the libraries give: libcurl's failures by result
// code, and a refused sign-in by its status line. The kept texts follow the sentence unchanged.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <string>

#include "api/HttpClient.h"
#include "api/uAPIConnect.h"

namespace velmora::api {
namespace {

// Each case pairs a libcurl result code with the sentence expected for it. The prefix is chosen by
// whether the connection was made (conectado), and the library's detail follows after one space.
// For example, CURLE_COULDNT_CONNECT with false must give antes + "conexión rechazada." + " " +
// "libcurl: " + its strerror text.
TEST(TextoFalloConexion, EveryCommonCurlFailureHasItsSentence) {
  // The URL carries a port, a path and a query with a password, yet the expected prefixes hold
  // only "api.example.com:8443". So host and port are the only parts of the URL that reach the
  // message.
  const std::string url = "https://api.example.com:8443/api/v1.1/login?email=a&password=secreta";
  // conectado tells whether the connection was made before the failure.
  struct Case {
    CURLcode code;
    bool conectado;
    const char* sentence;
  };
  // antes is the expected prefix when conectado is false, and despues when it is true.
  const char* antes = "No se pudo conectar con el servicio (api.example.com:8443): ";
  const char* despues = "Se cortó la comunicación con el servicio (api.example.com:8443): ";
  // Several codes share one sentence. The four certificate codes give "certificado no válido.",
  // three TLS codes give the TLS sentence, and the send and receive errors give "se cortó la
  // conexión.".
  const Case cases[] = {
      {CURLE_COULDNT_CONNECT, false, "conexión rechazada."},
      {CURLE_OPERATION_TIMEDOUT, false, "sin respuesta."},
      {CURLE_COULDNT_RESOLVE_HOST, false, "nombre desconocido."},
      {CURLE_COULDNT_RESOLVE_PROXY, false, "nombre del proxy desconocido."},
      {CURLE_PEER_FAILED_VERIFICATION, false, "certificado no válido."},
      {CURLE_SSL_ISSUER_ERROR, false, "certificado no válido."},
      {CURLE_SSL_PINNEDPUBKEYNOTMATCH, false, "certificado no válido."},
      {CURLE_SSL_INVALIDCERTSTATUS, false, "certificado no válido."},
      {CURLE_SSL_CACERT_BADFILE, false, "no se pudo leer el archivo de certificados (CAFile)."},
      {CURLE_SSL_CONNECT_ERROR, false, "falló la conexión segura (TLS)."},
      {CURLE_SSL_CERTPROBLEM, false, "falló la conexión segura (TLS)."},
      {CURLE_SSL_CIPHER, false, "falló la conexión segura (TLS)."},
      {CURLE_UNSUPPORTED_PROTOCOL, false, "la dirección no es https."},
      {CURLE_URL_MALFORMAT, false, "la dirección no es válida."},
      {CURLE_OUT_OF_MEMORY, false, "sin memoria."},
      {CURLE_GOT_NOTHING, true, "el servicio cerró la conexión sin responder."},
      {CURLE_SEND_ERROR, true, "se cortó la conexión."},
      {CURLE_RECV_ERROR, true, "se cortó la conexión."},
      {CURLE_WEIRD_SERVER_REPLY, true, "la respuesta no es válida o está incompleta."},
      {CURLE_PARTIAL_FILE, true, "la respuesta no es válida o está incompleta."},
      {CURLE_HTTP2, true, "la respuesta no es válida o está incompleta."},
  };
  for (const Case& c : cases) {
    // Tags any failure with the code's own libcurl text, so the failing case can be told apart
    // from the others.
    SCOPED_TRACE(curl_easy_strerror(c.code));
    // detalle stands for the text the library gives. The expected result keeps it unchanged at the
    // end.
    const std::string detalle = std::string("libcurl: ") + curl_easy_strerror(c.code);
    EXPECT_EQ(TextoFalloConexion(c.code, url, detalle, c.conectado),
              std::string(c.conectado ? despues : antes) + c.sentence + " " + detalle);
  }
  // A connection that never was made says so whatever the code; the others follow the transfer.
  EXPECT_EQ(TextoFalloConexion(CURLE_RECV_ERROR, url, "x", false),
            std::string(antes) + "se cortó la conexión. x");
  // The reverse also holds: a connect-phase code keeps the "No se pudo conectar" prefix even when
  // conectado is true.
  EXPECT_EQ(TextoFalloConexion(CURLE_COULDNT_CONNECT, url, "x", true),
            std::string(antes) + "conexión rechazada. x");
  // A code without a sentence of its own still names the service; the query never shows.
  EXPECT_EQ(TextoFalloConexion(CURLE_TOO_MANY_REDIRECTS, url, "y", true),
            "Se cortó la comunicación con el servicio (api.example.com:8443). y");
  // With an empty detail the message ends at the sentence's period, with no trailing space.
  EXPECT_EQ(TextoFalloConexion(CURLE_COULDNT_CONNECT, url, "", false),
            std::string(antes) + "conexión rechazada.");
}

TEST(TextoFalloConexion, HostAndPortOfTheUrl) {
  const struct {
    const char* url;
    const char* hostPort;
  } cases[] = {
      {"https://api.example.com/api/v1.1/login?x=1", "api.example.com:443"},
      {"https://localhost:34379", "localhost:34379"},
      {"https://user@host:9?a=b", "host:9"},
      {"http://host/x", "host:80"},
      {"https://[::1]/x", "[::1]:443"},
      {"https://[::1]:8443#f", "[::1]:8443"},
  };
  // Streams the URL after a failed check, so the failing input is named.
  for (const auto& c : cases) EXPECT_EQ(HostPuerto(c.url), c.hostPort) << c.url;
}

// The status code taken from the line picks the sentence. Both 500 and 503 share one sentence, and
// HTTP/2 with no reason phrase still maps. A code with no sentence (418), a four-digit code, an
// empty line or a non-HTTP line all give "".
TEST(FraseRechazoInicioSesion, ByTheStatusCode) {
  const struct {
    const char* line;
    const char* sentence;
  } cases[] = {
      {"HTTP/1.1 401 Unauthorized", "Usuario o clave incorrectos."},
      {"HTTP/1.1 403 Forbidden", "La cuenta no tiene permiso para usar el servicio."},
      {"HTTP/1.1 404 Not Found",
       "La dirección del servicio no es la correcta: revise la URL de la configuración."},
      {"HTTP/1.1 429 Too Many Requests",
       "El servicio recibió demasiados pedidos: espere unos minutos y vuelva a intentar."},
      {"HTTP/1.1 302 Found",
       "La dirección del servicio lleva a otra: revise la URL de la configuración."},
      {"HTTP/1.1 500 Internal Server Error",
       "El servicio no pudo atender el pedido: vuelva a intentar más tarde."},
      {"HTTP/2 503", "El servicio no pudo atender el pedido: vuelva a intentar más tarde."},
      {"HTTP/1.1 418 I'm a teapot", ""},
      {"HTTP/1.1 4011 Odd", ""},
      {"", ""},
      {"garbage 401", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(FraseRechazoInicioSesion(c.line), c.sentence);
    // kept stands for the message already built from the status line.
    const std::string kept =
        std::string("El proceso de conexión ha fallado con el mensaje: ") + c.line;
    // When there is a sentence, it and one space are put before the kept text. Otherwise the kept
    // text comes back unchanged. For example, 401 gives "Usuario o clave incorrectos. El proceso
    // de conexión ha fallado con el mensaje: HTTP/1.1 401 Unauthorized".
    EXPECT_EQ(ConFraseRechazoInicioSesion(c.line, kept),
              *c.sentence ? std::string(c.sentence) + " " + kept : kept);
  }
}

}  // namespace
}  // namespace velmora::api
