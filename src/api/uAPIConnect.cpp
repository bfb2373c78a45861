/*
 * Checks and takes apart the API base URL, signs in, turns a refused sign-in's status line into a
 * Spanish sentence, and percent-encodes query values and path segments. Base and Host both read
 * the control-trimmed URL through Authority. DOConnect builds its URL from Base, so a bad URL
 * raises before any request is made. The encoded password lives only inside the request object,
 * whose destructor wipes it however DOConnect ends.
 */
#include "api/uAPIConnect.h"

#include <cctype>
#include <utility>

#include "api/uWSRespuestas.h"
#include "core/Platform.h"
#include "core/TextUtils.h"

namespace velmora::api {

namespace {

constexpr std::string_view kScheme = "https://";

// Takes a char32_t so the same test serves UTF-16 code units and single bytes.
bool Unreserved(char32_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

// Writes digits least significant first into buf, zero-padding to minDigits, then appends them
// reversed: 0x5 with 2 gives "05", 0x20AC gives "20AC"; eight slots hold any 32-bit value.
void AppendHex(std::string& out, unsigned value, int minDigits) {
  static const char kDigits[] = "0123456789ABCDEF";
  char buf[8];
  int n = 0;
  do {
    buf[n++] = kDigits[value & 0xF];
    value >>= 4;
  } while (value != 0 || n < minDigits);
  while (n > 0) out += buf[--n];
}

bool StartsWithScheme(std::string_view url) {
  if (url.size() < kScheme.size()) return false;
  for (size_t i = 0; i < kScheme.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(url[i])) != kScheme[i]) return false;
  return true;
}

// The authority part (between "https://" and the first "/", "?" or "#").
std::string_view Authority(std::string_view url) {
  if (!StartsWithScheme(url)) return {};
  std::string_view rest = url.substr(kScheme.size());
  // With no "/", "?" or "#", find_first_of gives npos and the whole rest is the authority.
  return rest.substr(0, rest.find_first_of("/?#"));
}

}  // namespace

std::string TAPIEndpoint::Base() const {
  std::string base = TrimControl(URL);
  while (!base.empty() && base.back() == '/') base.pop_back();
  // An empty Host also covers a missing scheme; a query or fragment is refused because paths are
  // appended after the base.
  if (!StartsWithScheme(base) || Host().empty() || base.find_first_of("?#") != std::string::npos)
    throw EAPITransporte("La URL de la API no es una dirección https válida: \"" + URL + "\"");
  // The message shows only Host(), which has the user information stripped.
  if (Authority(base).find('@') != std::string_view::npos)
    // The user information is left out of the message: it may be a password.
    throw EAPITransporte(
        "La URL de la API no puede llevar usuario ni contraseña (\"usuario:clave@\"): "
        "quítelos de la URL de https://" +
        Host());
  return base;
}

std::string TAPIEndpoint::Host() const {
  const std::string url = TrimControl(URL);
  std::string_view auth = Authority(url);
  // The last '@' ends the user information, so an '@' inside a password cannot leave part of it in
  // the host.
  if (const auto at = auth.rfind('@'); at != std::string_view::npos) auth.remove_prefix(at + 1);
  // A bracketed IPv6 literal keeps its brackets and loses the port after ']'; "[::1]:8443" gives
  // "[::1]".
  if (!auth.empty() && auth.front() == '[') {
    const auto close = auth.find(']');
    return std::string(close == std::string_view::npos ? auth : auth.substr(0, close + 1));
  }
  return std::string(auth.substr(0, auth.find(':')));
}

TAPIConnect::TAPIConnect(TAPIEndpoint endpoint) : endpoint_(std::move(endpoint)) {}

TAPIConnect::~TAPIConnect() { platform::WipeText(Clave); }

std::string TAPIConnect::APIUrl() { return "https://apianexos.casfog.com.ar"; }

bool TAPIConnect::DOConnect(const TCancelacion* cancelacion) {
  // The request's URL carries the password: its buffers are wiped however the request ends.
  struct TPedidoConClave : THttpPedido {
    std::string clave;
    ~TPedidoConClave() {
      platform::WipeText(url);
      platform::WipeText(clave);
    }
  } pedido;
  pedido.method = "POST";
  pedido.clave = EncodeQueryValue(Clave);
  const std::string inicio =
      endpoint_.Base() + "/api/v1.1/login?email=" + EncodeQueryValue(Usuario) + "&password=";
  // One allocation sized for the whole URL, so appending the password reallocates nothing and
  // leaves no unwiped copy behind.
  pedido.url.reserve(inicio.size() + pedido.clave.size());
  pedido.url.append(inicio).append(pedido.clave);
  pedido.headers = {"Accept: application/json", "Content-Type: application/x-www-form-urlencoded"};
  pedido.caFile = endpoint_.CAFile;
  pedido.cancelacion = cancelacion;
  pedido.limites = Limites;

  const THttpRespuesta answer = EjecutarPedido(pedido);
  // Redirects are not followed, so a 3xx lands here too; Token keeps its old value.
  if (answer.status < 200 || answer.status > 299) {
    ExceptionMessage = answer.statusLine;
    return false;
  }
  // The body is parsed before Token is assigned, so an unreadable body raises with Token
  // unchanged.
  const TWSResponse record = LeerTWSResponse(CuerpoComoTexto(answer));
  Token = record.success.token;
  return true;
}

std::string FraseRechazoInicioSesion(std::string_view statusLine) {
  // "HTTP/1.1 401 Unauthorized": the code is the second word.
  const auto blanco = statusLine.find(' ');
  if (statusLine.rfind("HTTP/", 0) != 0 || blanco == std::string_view::npos) return {};
  const std::string_view resto = statusLine.substr(blanco + 1);
  if (resto.size() < 3) return {};
  int codigo = 0;
  for (int i = 0; i < 3; ++i) {
    if (resto[i] < '0' || resto[i] > '9') return {};
    codigo = codigo * 10 + (resto[i] - '0');
  }
  // The code must be followed by a blank or the end of the line: "HTTP/1.1 4010" gives no
  // sentence, "HTTP/2 404" gives 404.
  if (resto.size() > 3 && resto[3] != ' ') return {};
  switch (codigo) {
    case 401: return "Usuario o clave incorrectos.";
    case 403: return "La cuenta no tiene permiso para usar el servicio.";
    case 404:
      return "La dirección del servicio no es la correcta: revise la URL de la configuración.";
    case 429:
      return "El servicio recibió demasiados pedidos: espere unos minutos y vuelva a intentar.";
    default: break;
  }
  if (codigo >= 300 && codigo <= 399)
    return "La dirección del servicio lleva a otra: revise la URL de la configuración.";
  if (codigo >= 500 && codigo <= 599)
    return "El servicio no pudo atender el pedido: vuelva a intentar más tarde.";
  return {};
}

std::string ConFraseRechazoInicioSesion(std::string_view statusLine, const std::string& texto) {
  const std::string frase = FraseRechazoInicioSesion(statusLine);
  return frase.empty() ? texto : frase + " " + texto;
}

// Each UTF-16 unit is encoded separately: "ñ" (U+00F1) gives "%F1", and a character outside the
// BMP gives two four-digit surrogate units.
std::string EncodeQueryValue(std::string_view text) {
  std::string out;
  for (const char16_t unit : Utf8ToUtf16(text)) {
    if (Unreserved(unit)) {
      out += static_cast<char>(unit);
    } else {
      out += '%';
      AppendHex(out, unit, 2);
    }
  }
  return out;
}

// Works on raw UTF-8 bytes: "ñ" gives "%C3%B1" and "/" gives "%2F".
std::string EncodePathSegment(std::string_view text) {
  std::string out;
  for (const char ch : text) {
    const auto byte = static_cast<unsigned char>(ch);
    if (Unreserved(byte)) {
      out += ch;
    } else {
      out += '%';
      AppendHex(out, byte, 2);
    }
  }
  return out;
}

}  // namespace velmora::api
