// settle STARTED --operation-id ID [--without-checking] [--user EMAIL --password-stdin]
//        [--timeout SECONDS]
// settle STARTED --discard
// Ends the doubt about a send whose fate is unknown (history --unconfirmed lists them by
// STARTED). With the operation id the user found, the service is asked first (signed in as send
// does): an id it does not know is refused, and so is one the history already holds for any
// send; a known id records the send with its workbook, at its start time, with the rows of its
// message and the status the service gave. --without-checking records it without asking, and
// says so. --discard removes the entry (the service did not receive it). Every refusal leaves
// the entry as it was.
// Exit: 0 done, 1 no such unconfirmed send or refused (unknown or already recorded id, sign-in
// refused), 2 error (the service could not be asked, database).
#include <ostream>

#include "api/uLogEnvio.h"
#include "app/CommandArgs.h"
#include "app/commands/ApiSession.h"
#include "app/commands/CommandSupport.h"
#include "app/commands/Commands.h"
#include "history/uEnviosEnCurso.h"
#include "history/uHistorialEnvios.h"
#include "settings/TIniFile.h"

namespace velmora::app {

namespace {

// How the service's answer about the id reads in the command's output.
std::string EstadoInformado(const api::TEstadoOperacion& e) {
  return "Estado (" + std::to_string(e.Codigo) + "): " + e.Descripcion;
}

}  // namespace

int CmdSettle(CommandContext& ctx) {
  RechazarClaveEnArgumentos(ctx.args);
  const CommandArgs args(ctx.args, {"--operation-id", kOpcionUsuario, kOpcionTiempo},
                         {"--discard", "--without-checking", kOpcionClaveStdin});
  if (args.Positional().size() != 1) throw UsageError("falta STARTED (history --unconfirmed)");
  const std::string iniciado = args.Positional()[0];
  const auto id = args.Option("--operation-id");
  const bool descartar = args.Flag("--discard");
  const bool sinVerificar = args.Flag("--without-checking");
  if (descartar == id.has_value()) throw UsageError("indique --operation-id ID o --discard");
  if (id && id->empty()) throw UsageError("el código de operación está vacío");
  if (descartar && (sinVerificar || args.Option(kOpcionUsuario) || args.Option(kOpcionTiempo)))
    throw UsageError("--discard no admite otras opciones");

  ConexionHistorialComando conexion(ConfiguracionBDDelComando(ctx));
  const auto sinEntrada = [&] {
    ctx.err << "No hay un envío sin confirmar iniciado el " << iniciado << "\n";
    return 1;
  };
  if (descartar) {
    if (!history::DescartarEnvioEnCurso(iniciado)) return sinEntrada();
    ctx.out << "Envío descartado: " << iniciado << "\n";
    return 0;
  }

  if (!history::EnvioSinConfirmar(iniciado)) return sinEntrada();
  // Refused before the service is asked: one id names one send.
  if (const auto ya = history::EnvioConOperacion(*id)) {
    ctx.err << "El código de operación " << *id << " ya está registrado en el "
            << history::DescripcionEnvio(*ya) << "; el envío sin confirmar se conserva\n";
    return 1;
  }

  history::TRegularizacion regularizacion;
  regularizacion.OperationId = *id;
  if (sinVerificar) {
    ctx.err << "Aviso: el código de operación " << *id
            << " se registra sin verificarlo con el servicio\n";
  } else {
    const settings::TCredenciales cred = CredencialesDelComando(ctx, args);
    const settings::TIniFile ini(ctx.settingsPath);
    const api::TAPIEndpoint endpoint = LeerEndpointAPI(ini);
    const api::TLimitesEspera limites = LimitesDelComando(args);
    const std::string token = IniciarSesion(ctx, endpoint, cred, limites, &ctx.err);
    if (token.empty()) return 1;
    const api::TVerificacionOperacion v = api::VerificarOperacion(endpoint, token, *id, limites);
    if (v.Resultado == api::TVerificacionOperacion::Desconocida) {
      ctx.err << "El servicio no conoce el código de operación " << *id << " (" << v.Motivo
              << "); el envío sigue sin confirmar\n";
      return 1;
    }
    if (v.Resultado == api::TVerificacionOperacion::SinRespuesta) {
      ctx.err << "No se pudo verificar el código de operación " << *id
              << " con el servicio: " << v.Motivo
              << ". El envío sigue sin confirmar; --without-checking lo registra sin verificar.\n";
      return 2;
    }
    const api::TEstadoOperacion& estado = v.Estado;
    ctx.out << "El servicio informa el código de operación " << *id << ": "
            << EstadoInformado(estado) << "\n";
    regularizacion.Verificado = true;
    regularizacion.CodigoEstado = estado.Codigo;
  }

  try {
    if (!history::ConfirmarEnvioEnCurso(iniciado, regularizacion)) return sinEntrada();
  } catch (const history::EOperacionYaRegistrada& e) {
    ctx.err << e.what() << "\n";
    return 1;
  }
  ctx.out << (sinVerificar ? "Envío registrado sin verificar con el código de identificación "
                           : "Envío registrado con el código de identificación ")
          << *id << "\n";
  return 0;
}

}  // namespace velmora::app
