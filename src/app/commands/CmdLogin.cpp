#include <ostream>

#include "app/CommandArgs.h"
#include "app/commands/ApiSession.h"
#include "app/commands/CommandSupport.h"
#include "app/commands/Commands.h"
#include "settings/Settings.h"
#include "settings/TIniFile.h"
#include "settings/uCredencialesGuardadas.h"
#include "settings/uLlavero.h"

namespace velmora::app {

namespace {

const char* const kGuardar = "--save";
const char* const kEnArchivo = "--store-in-file";
const char* const kOlvidar = "--forget";

// A command never asks anything: a keyring that would have to ask is no keyring here.
constexpr auto kSinPreguntar = settings::TModoLlavero::SinPreguntar;

int Olvidar(CommandContext& ctx) {
  const std::string url = URLDelLlavero(settings::TIniFile(ctx.settingsPath));
  settings::OlvidarCredenciales(ctx.settingsPath, url, kSinPreguntar);
  ctx.out << "Credenciales olvidadas\n";
  return 0;
}

}  // namespace

// login [--user EMAIL --password-stdin] [--save [--store-in-file]] [--forget] [--timeout SECONDS]:
// signs in (stored credentials when no user is given); --save stores the credentials used, as the
// main window offers to: the password in the desktop's keyring, or with --store-in-file as the
// blob of the settings file. --forget deletes what is stored, without signing in. The token is
// never printed.
int CmdLogin(CommandContext& ctx) {
  RechazarClaveEnArgumentos(ctx.args);
  const CommandArgs args(ctx.args, {kOpcionUsuario, kOpcionTiempo},
                         {kOpcionClaveStdin, kGuardar, kEnArchivo, kOlvidar});
  RechazarArgumentosDeMas(args);
  if (args.Flag(kOlvidar)) {
    if (args.Flag(kGuardar) || args.Flag(kEnArchivo) || args.Option(kOpcionUsuario))
      throw UsageError("--forget no se combina con --save ni con --user");
    return Olvidar(ctx);
  }
  const bool enArchivo = args.Flag(kEnArchivo);
  const bool guardar = args.Flag(kGuardar) || enArchivo;
  // Said before the password is asked for or sent: the user chooses again at once.
  if (guardar && !enArchivo) {
    try {
      settings::ExigirLlavero(kSinPreguntar);
    } catch (const settings::ELlaveroNoDisponible& e) {
      ctx.err << e.what()
              << ". Use --password-stdin en cada ejecución, o --save --store-in-file para "
                 "guardar la clave en el archivo de configuración, donde solo queda oculta.\n";
      return 2;
    }
  }
  const settings::TCredenciales cred = CredencialesDelComando(ctx, args);
  const settings::TIniFile ini(ctx.settingsPath);
  const api::TAPIEndpoint endpoint = LeerEndpointAPI(ini);
  if (IniciarSesion(ctx, endpoint, cred, LimitesDelComando(args)).empty()) return 1;
  ctx.out << "Conexión exitosa\n";
  if (!guardar) return 0;
  const std::string url = URLDelLlavero(ini);
  if (enArchivo) {
    settings::GuardarCredencialesEnArchivo(ctx.settingsPath, ClaveCredenciales(), url, cred);
    ctx.out << "Credenciales guardadas en " << ctx.settingsPath << "\n"
            << settings::kAvisoClaveEnArchivo << "\n";
  } else {
    settings::GuardarCredencialesEnLlavero(ctx.settingsPath, url, cred, kSinPreguntar);
    ctx.out << "Clave guardada en el llavero del escritorio; el usuario, en " << ctx.settingsPath
            << "\n";
  }
  return 0;
}

}  // namespace velmora::app
