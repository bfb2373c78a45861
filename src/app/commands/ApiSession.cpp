/*
 * Turns a headless command's options into credentials, waiting limits and a signed-in session. The
 * password comes from one stdin line when --user and --password-stdin come together, otherwise
 * from what is stored under the settings file, without prompting. IniciarSesion answers the token
 * or "", and LogConSesion chains these into a TLogEnvio holding the token and limits. Refusals are
 * printed; bad usage and missing credentials are thrown.
 */
#include "app/commands/ApiSession.h"

#include <chrono>
#include <istream>
#include <ostream>
#include <stdexcept>

#include "core/Platform.h"
#include "settings/Settings.h"
#include "settings/TIniFile.h"
#include "settings/uCredencialesGuardadas.h"

namespace velmora::app {

std::string ClaveCredenciales() {
  const std::string name = settings::NombreEjecutable(platform::ExecutablePath());
  // Falls back to the product name when the executable's name is unknown, so the key is never
  // empty.
  return name.empty() ? std::string("velmora-anexos") : name;
}

void RechazarClaveEnArgumentos(const std::vector<std::string>& args) {
  for (const auto& a : args)
    if (a == "--password" || a.rfind("--password=", 0) == 0)
      throw UsageError("la contraseña no se acepta en la línea de comandos; use --password-stdin");
}

settings::TCredenciales CredencialesDelComando(CommandContext& ctx, const CommandArgs& args) {
  const auto user = args.Option(kOpcionUsuario);
  const bool fromStdin = args.Flag(kOpcionClaveStdin);
  // The two options come together or not at all; with neither, stored credentials are used.
  if (user && !fromStdin) throw UsageError("--user requiere --password-stdin");
  if (!user && fromStdin) throw UsageError("--password-stdin requiere --user");
  if (user) {
    std::string clave;
    if (!std::getline(ctx.in, clave))
      throw UsageError("no se recibió la contraseña por la entrada estándar");
    // Drops the CR a CRLF line leaves, so "pw\r\n" yields "pw".
    if (!clave.empty() && clave.back() == '\r') clave.pop_back();
    settings::TCredenciales cred{*user, clave};
    // cred already holds its own copy, so the local buffer is wiped.
    platform::WipeText(clave);
    return cred;
  }
  const settings::TIniFile ini(ctx.settingsPath);
  // Keyring first, then a blob written before the keyring or by choice; never a prompt.
  auto stored = settings::LeerCredencialesGuardadas(ini, ClaveCredenciales(), URLDelLlavero(ini),
                                                    settings::TModoLlavero::SinPreguntar);
  if (!stored.Credenciales) {
    // A problem the lookup reported takes precedence over the generic "none stored" message.
    if (!stored.Problema.empty())
      throw std::runtime_error(stored.Problema + "; use --user EMAIL --password-stdin");
    throw std::runtime_error("no hay credenciales guardadas en " + ctx.settingsPath +
                             "; use --user EMAIL --password-stdin");
  }
  return std::move(*stored.Credenciales);
}

api::TLimitesEspera LimitesDelComando(const CommandArgs& args) {
  api::TLimitesEspera limites;
  if (args.Option(kOpcionTiempo)) {
    // IntOption bounds it to 1..86400; e.g. --timeout 30 sets both per-request limits to 30 s and
    // a deadline 30 s from now.
    const long segundos = static_cast<long>(*args.IntOption(kOpcionTiempo, 1, 86400));
    limites.conexionSegundos = segundos;
    limites.inactividadSegundos = segundos;
    limites.plazo = std::chrono::steady_clock::now() + std::chrono::seconds(segundos);
  }
  return limites;
}

std::string IniciarSesion(CommandContext& ctx, const api::TAPIEndpoint& endpoint,
                          const settings::TCredenciales& cred, const api::TLimitesEspera& limites,
                          std::ostream* avisos) {
  std::ostream& salida = avisos ? *avisos : ctx.out;
  api::TAPIConnect session(endpoint);
  session.Limites = limites;
  session.Usuario = cred.Usuario;
  session.Clave = cred.Clave;
  if (!session.DOConnect()) {
    salida << api::ConFraseRechazoInicioSesion(session.ExceptionMessage, session.ExceptionMessage)
           << "\n";
    return {};
  }
  // A success without a token still answers "", which callers treat as a refusal.
  if (session.Token.empty()) salida << "El servicio no devolvió un token\n";
  return session.Token;
}

std::unique_ptr<api::TLogEnvio> LogConSesion(CommandContext& ctx, const api::TAPIEndpoint& endpoint,
                                             const settings::TCredenciales& cred,
                                             const CommandArgs& args,
                                             api::IRegistroEnvios& registro) {
  const api::TLimitesEspera limites = LimitesDelComando(args);
  // One deadline covers the sign-in and the exchange; refusals go to the error output.
  const std::string token = IniciarSesion(ctx, endpoint, cred, limites, &ctx.err);
  if (token.empty()) return nullptr;
  // Flushed per line so progress shows while the exchange runs.
  const auto salida = [&ctx](const std::string& l) { ctx.out << l << '\n' << std::flush; };
  const auto errores = [&ctx](const std::string& l) { ctx.err << l << '\n' << std::flush; };
  auto log = std::make_unique<api::TLogEnvio>(endpoint, registro, salida, errores);
  log->Token = token;
  log->Limites = limites;
  return log;
}

}  // namespace velmora::app
