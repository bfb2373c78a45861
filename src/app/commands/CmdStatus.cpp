// status OPERATION_ID [--user EMAIL --password-stdin] [--timeout SECONDS]: the consult-mode lines
// of the log window for one operation; the status code is stored in the send's history row. Exit: 0
// shown and stored, 1 refused sign-in, an answer without a status (nothing stored) or no send with
// that id to store into, 2 error.
#include <ostream>

#include "api/uLogEnvio.h"
#include "app/CommandArgs.h"
#include "app/commands/ApiSession.h"
#include "app/commands/CommandSupport.h"
#include "app/commands/Commands.h"
#include "history/uAPIAnexosEntidades.h"
#include "history/uEnviosEnCurso.h"
#include "history/uHistorialEnvios.h"
#include "settings/Settings.h"
#include "settings/TIniFile.h"

namespace velmora::app {

int CmdStatus(CommandContext& ctx) {
  for (const auto& a : ctx.args)
    if (a == "--pending") return CmdStatusPending(ctx);
  RechazarClaveEnArgumentos(ctx.args);
  const CommandArgs args(ctx.args, {kOpcionUsuario, kOpcionTiempo}, {kOpcionClaveStdin});
  if (args.Positional().size() != 1) throw UsageError("falta el código de operación");
  const std::string id = args.Positional()[0];

  const settings::TIniFile ini(ctx.settingsPath);
  // The database opens before anything is sent: an accepted send must find it ready.
  const ConexionHistorialComando conexion(settings::LeerConfiguracionBD(ini));
  history::TRegistroEnviosBD registro;
  const settings::TCredenciales cred = CredencialesDelComando(ctx, args);
  const api::TAPIEndpoint endpoint = LeerEndpointAPI(ini);
  const auto log = LogConSesion(ctx, endpoint, cred, args, registro);
  if (!log) return 1;
  log->ModoConsulta = true;
  log->IDEnvio = id;
  log->MostrarEstadoEnvio();
  return log->Registrado() ? 0 : 1;
}

}  // namespace velmora::app
