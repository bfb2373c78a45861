// Sign-in to the annex API and the API's location. TAPIConnect is a short-lived object for one
// sign-in attempt: set Usuario and Clave, call DOConnect, read Token or ExceptionMessage. The
// location (base URL, extra CA certificates) is a TAPIEndpoint, read from the settings file by
// the settings module, so that tests and private installations can point elsewhere.
// Not thread-safe; one object per thread. DOConnect blocks until the answer arrives, within
// Limites, unless cancelled through the TCancelacion given to it.
#pragma once

#include <string>
#include <string_view>

#include "api/HttpClient.h"

namespace velmora::api {

// Where the annex API lives.
struct TAPIEndpoint {
  std::string URL;     // base URL, "https://host[:port]" (a trailing "/" is ignored)
  std::string CAFile;  // empty: the system's CA certificates

  // The base URL without a trailing "/". Raises EAPITransporte unless it is an https URL with
  // a host and without user information ("user:pass@"): credentials and tokens never travel in
  // the clear, and a password written into the URL would go to the service with every request.
  std::string Base() const;
  // The host name shown in the log ("Conectando " + host): the URL without scheme, user
  // information, port and path.
  std::string Host() const;
};

class TAPIConnect {
 public:
  explicit TAPIConnect(TAPIEndpoint endpoint = TAPIEndpoint{APIUrl(), {}});
  // Wipes the password's memory.
  ~TAPIConnect();
  TAPIConnect(const TAPIConnect&) = default;
  TAPIConnect& operator=(const TAPIConnect&) = default;

  std::string Usuario;
  std::string Clave;
  std::string ExceptionMessage;  // status line of the last refused DOConnect
  std::string Token;             // token of the last accepted DOConnect; may be empty
  TLimitesEspera Limites;        // how long the sign-in may wait

  // The product's API base URL, used when the settings name none.
  static std::string APIUrl();
  static int APIPort() { return 443; }

  // POST "/api/v1.1/login?email=..&password=..": true when the answer status is 2xx (Token
  // then holds success.token, possibly empty); false with the status line in ExceptionMessage
  // otherwise (redirects included, Token unchanged). Transport failures and unreadable bodies
  // raise (EAPITransporte, EWSRespuestaInvalida) and change nothing.
  bool DOConnect(const TCancelacion* cancelacion = nullptr);

  const TAPIEndpoint& Endpoint() const { return endpoint_; }

 private:
  TAPIEndpoint endpoint_;
};

// The Spanish sentence said before a refused sign-in's status line ("HTTP/1.1 401 Unauthorized"),
// by its status code: what happened and what to do ("Usuario o clave incorrectos."). Empty when
// the line has no status code this program can explain.
std::string FraseRechazoInicioSesion(std::string_view statusLine);
// The sentence, a blank and `texto` (the kept text of the refusal); `texto` alone without one.
std::string ConFraseRechazoInicioSesion(std::string_view statusLine, const std::string& texto);

// Percent-encodes a UTF-8 text over its UTF-16 code units: A-Z a-z 0-9 - . _ ~ stay, every other
// code unit becomes "%" and its value in upper-case hex, at least two digits ("ñ" -> "%F1",
// "€" -> "%20AC"). This is what the sign-in service expects; it is not UTF-8 percent-encoding.
std::string EncodeQueryValue(std::string_view text);

// Percent-encodes UTF-8 bytes as one URL path segment (RFC 3986 unreserved characters stay), so
// an operation id holding "/", "?" or "#" cannot change the request target.
std::string EncodePathSegment(std::string_view text);

}  // namespace velmora::api
