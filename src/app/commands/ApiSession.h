// Sign-in shared by the headless API commands (login, send, status): credentials from
// "--user EMAIL --password-stdin" (the password is one line of standard input, never an argument)
// or, without --user, the credentials stored in the settings file.
#pragma once

#include <memory>
#include <string>

#include "api/uAPIConnect.h"
#include "api/uLogEnvio.h"
#include "app/CommandArgs.h"
#include "app/CommandLine.h"
#include "app/EndpointAPI.h"
#include "settings/Settings.h"
#include "settings/uCredenciales.h"

namespace velmora::app {

// The options every API command accepts for its sign-in.
inline const char* const kOpcionUsuario = "--user";
inline const char* const kOpcionClaveStdin = "--password-stdin";
// "--timeout SECONDS": the whole wait of the command for the service (sign-in and exchange
// together), and the connect time-out and stall limit of each of its requests.
inline const char* const kOpcionTiempo = "--timeout";

// The key of the credential blob: the running executable's file name.
std::string ClaveCredenciales();

// Raises UsageError for "--password" or "--password=..." anywhere among the arguments.
void RechazarClaveEnArgumentos(const std::vector<std::string>& args);

// The credentials to sign in with; raises UsageError / std::runtime_error when there are none.
settings::TCredenciales CredencialesDelComando(CommandContext& ctx, const CommandArgs& args);

// The waiting limits of --timeout SECONDS, counted from now (see kOpcionTiempo); the defaults of
// TLimitesEspera without it.
api::TLimitesEspera LimitesDelComando(const CommandArgs& args);
// The same for a command of many exchanges: --timeout SECONDS bounds each exchange (the sign-in
// and each query), not the whole run.
api::TLimitesEspera LimitesPorIntercambio(const CommandArgs& args);

// Signs in. Answers the token; on a refusal writes the reason on `avisos` (the command's
// standard output when none is given) and answers "".
std::string IniciarSesion(CommandContext& ctx, const api::TAPIEndpoint& endpoint,
                          const settings::TCredenciales& cred,
                          const api::TLimitesEspera& limites = {}, std::ostream* avisos = nullptr);

// Signs in with the limits of the command's --timeout and makes the log window's exchange, its
// lines printed on the command's output and its failure lines on its error output, with the
// token and those limits set. nullptr when the sign-in was refused (the reason is already printed
// on the error output).
std::unique_ptr<api::TLogEnvio> LogConSesion(CommandContext& ctx, const api::TAPIEndpoint& endpoint,
                                             const settings::TCredenciales& cred,
                                             const CommandArgs& args,
                                             api::IRegistroEnvios& registro);

}  // namespace velmora::app
