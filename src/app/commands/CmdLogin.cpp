#include <ostream>

#include "app/CommandArgs.h"
#include "app/commands/ApiSession.h"
#include "app/commands/CommandSupport.h"
#include "app/commands/Commands.h"
#include "settings/Settings.h"
#include "settings/TIniFile.h"

namespace velmora::app {

// login [--user EMAIL --password-stdin] [--save] [--timeout SECONDS]: signs in (stored credentials
// when no user is given); --save stores the credentials used, as the main window offers to. The
// token is never printed.
int CmdLogin(CommandContext& ctx) {
  RechazarClaveEnArgumentos(ctx.args);
  const CommandArgs args(ctx.args, {kOpcionUsuario, kOpcionTiempo}, {kOpcionClaveStdin, "--save"});
  RechazarArgumentosDeMas(args);
  const settings::TCredenciales cred = CredencialesDelComando(ctx, args);
  const api::TAPIEndpoint endpoint = LeerEndpointAPI(settings::TIniFile(ctx.settingsPath));
  if (IniciarSesion(ctx, endpoint, cred, LimitesDelComando(args)).empty()) return 1;
  ctx.out << "Conexión exitosa\n";
  if (args.Flag("--save")) {
    settings::GuardarCredenciales(ctx.settingsPath, ClaveCredenciales(), cred.Usuario, cred.Clave);
    ctx.out << "Credenciales guardadas en " << ctx.settingsPath << "\n";
  }
  return 0;
}

}  // namespace velmora::app
