/*
 * Parses and prints the commands' dates, reads send keys, escapes tab-separated fields, ties the
 * history connection to a command's scope and latches termination signals. LeerFecha checks the
 * text's shape before any conversion, and OpcionFecha and OpcionPeriodo build on it. CampoTSV is
 * AgregarCampoTSV writing into a fresh string. The connection is configured in the constructor and
 * released in the destructor, so its lifetime follows the object that holds it.
 */
#include "app/commands/CommandSupport.h"

#include <cstdio>
#include <cctype>
#include <charconv>

#include "core/DateTime.h"
#include "core/Platform.h"
#include "history/uConexionHistorial.h"
#include "settings/TIniFile.h"

namespace velmora::app {

void RechazarArgumentosDeMas(const CommandArgs& args) {
  if (!args.Positional().empty()) throw UsageError("argumento de más: " + args.Positional()[0]);
}

TDateTime LeerFecha(const std::string& opcion, const std::string& texto) {
  // The shape test ensures std::stoi sees only digits, so it cannot throw. "2024-02-30" passes the
  // shape, but TryEncodeDate then rejects it.
  bool forma = texto.size() == 10 && texto[4] == '-' && texto[7] == '-';
  for (size_t i = 0; forma && i < texto.size(); ++i)
    if (i != 4 && i != 7) forma = std::isdigit(static_cast<unsigned char>(texto[i])) != 0;
  TDateTime valor = 0;
  if (!forma || !TryEncodeDate(std::stoi(texto.substr(0, 4)), std::stoi(texto.substr(5, 2)),
                               std::stoi(texto.substr(8, 2)), valor))
    throw UsageError("fecha inválida en " + opcion + ": " + texto + " (se espera " + kFormatoFecha +
                     ")");
  return valor;
}

TDateTime OpcionFecha(const CommandArgs& args, const std::string& opcion, TDateTime siFalta) {
  const auto texto = args.Option(opcion);
  return texto ? LeerFecha(opcion, *texto) : siFalta;
}

std::string Fecha(TDateTime v) {
  const DateParts d = DecodeDate(v);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
  return buf;
}

TDateTime PeriodoPorDefecto() {
  const DateParts hoy = DecodeDate(AhoraLocal());
  // January wraps to December of the year before: any day of 2025-01 gives 2024-12-01.
  return hoy.month == 1 ? EncodeDate(hoy.year - 1, 12, 1) : EncodeDate(hoy.year, hoy.month - 1, 1);
}

TDateTime OpcionPeriodo(const CommandArgs& args) {
  const auto texto = args.Option("--period");
  if (!texto) return PeriodoPorDefecto();
  // "2024-03-17" becomes 2024-03-01.
  const DateParts d = DecodeDate(LeerFecha("--period", *texto));
  return EncodeDate(d.year, d.month, 1);
}

int32_t LeerAPIEnvioID(const std::string& texto) {
  int32_t id = 0;
  // from_chars rejects empty text, leading spaces and a leading "+", and it reports overflow as an
  // error. Requiring the parse to reach the end rejects "12a". The check id <= 0 rejects "0" and
  // "-5".
  const auto [fin, ec] = std::from_chars(texto.data(), texto.data() + texto.size(), id);
  if (ec != std::errc() || fin != texto.data() + texto.size() || id <= 0)
    throw UsageError("APIENVIOID no es un número de envío: " + texto);
  return id;
}

void AgregarCampoTSV(std::string& linea, std::string_view valor) {
  // Runs without characters to escape are copied whole: a dump writes millions of fields.
  size_t run = 0;
  for (size_t i = 0; i < valor.size(); ++i) {
    const char c = valor[i];
    // The variable run marks where the pending unescaped stretch begins. For "a<TAB>b" the code
    // appends "a", then "\t", and after the loop "b".
    if (c != '\\' && c != '\t' && c != '\n' && c != '\r') continue;
    linea.append(valor.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '\\': linea += "\\\\"; break;
      case '\t': linea += "\\t"; break;
      case '\n': linea += "\\n"; break;
      // Only '\r' can reach the default case, because of the filter above.
      default: linea += "\\r"; break;
    }
  }
  linea.append(valor.data() + run, valor.size() - run);
}

std::string CampoTSV(std::string_view valor) {
  std::string out;
  AgregarCampoTSV(out, valor);
  return out;
}

settings::TConfiguracionBD ConfiguracionBDDelComando(const CommandContext& ctx) {
  return settings::LeerConfiguracionBD(settings::TIniFile(ctx.settingsPath));
}

ConexionHistorialComando::ConexionHistorialComando(const settings::TConfiguracionBD& c) {
  history::ConfigurarConexionBD(c);
}

// The destructor releases the shared connection even when the command ends by an exception.
ConexionHistorialComando::~ConexionHistorialComando() { history::LiberarConexionBD(); }

SenalesRetenidas::SenalesRetenidas() { platform::TerminationRequests(); }

int SenalesRetenidas::Recibida() {
  // A zero from TakeTerminationRequest keeps the earlier value, so once a signal is recorded the
  // result never returns to 0. A later signal replaces the number.
  if (const int s = platform::TakeTerminationRequest()) senal_ = s;
  return senal_;
}

}  // namespace velmora::app
