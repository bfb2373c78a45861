// status --pending [--from D] [--to D] [--user EMAIL --password-stdin] [--timeout SECONDS]: asks
// the service for the status of every send of that range of periods whose recorded status is
// not final, one after the other with one sign-in, and records each answer as "status" does.
// Default range: the current month's period and the twelve before it. Prints one line per send
// queried, APIENVIOID<TAB>ANNEX<TAB>PERIOD<TAB>OPERATION_ID<TAB>STATUS_TEXT, STATUS_TEXT being
// the status the history holds afterwards; why a query went unanswered goes to stderr. Exit: 0
// every query answered (or none needed), 1 some not answered or the sign-in refused, 2 usage or
// database error.
#include <cstdio>
#include <ostream>

#include "app/EndpointAPI.h"
#include "app/CommandArgs.h"
#include "app/commands/ApiSession.h"
#include "app/commands/CommandSupport.h"
#include "app/commands/Commands.h"
#include "history/uAPIAnexosEntidades.h"
#include "history/uConexionHistorial.h"
#include "history/uActualizarPendientes.h"
#include "history/uEnviosEnCurso.h"
#include "history/uHistorialEnvios.h"
#include "settings/Settings.h"
#include "settings/TIniFile.h"

namespace velmora::app {

int CmdStatusPending(CommandContext& ctx) {
  RechazarClaveEnArgumentos(ctx.args);
  const CommandArgs args(ctx.args, {"--from", "--to", kOpcionUsuario, kOpcionTiempo},
                         {"--pending", kOpcionClaveStdin});
  RechazarArgumentosDeMas(args);
  const DateParts hoy = DecodeDate(AhoraLocal());
  const TDateTime desde = OpcionFecha(args, "--from", EncodeDate(hoy.year - 1, hoy.month, 1));
  const TDateTime hasta = OpcionFecha(args, "--to", EncodeDate(hoy.year, hoy.month, 1));

  const settings::TIniFile ini(ctx.settingsPath);
  const ConexionHistorialComando conexion(settings::LeerConfiguracionBD(ini));
  const auto pendientes = history::FiltrarNoFinales(history::CargarEnviosRealizados(desde, hasta));
  // Nothing to ask: no sign-in either.
  if (pendientes.empty()) return 0;

  const settings::TCredenciales cred = CredencialesDelComando(ctx, args);
  const api::TAPIEndpoint endpoint = LeerEndpointAPI(ini);
  const api::TLimitesEspera limites = LimitesDelComando(args);
  // Standard output carries only the lines of the sends; a refused sign-in is told on stderr.
  CommandContext aError{ctx.settingsPath, ctx.args, ctx.err, ctx.err, ctx.in};
  const std::string token = IniciarSesion(aError, endpoint, cred, limites);
  if (token.empty()) return 1;

  history::TRegistroEnviosBD registro;
  history::TActualizadorPendientes actualizador(endpoint, token, limites, registro);
  const auto consultas = history::ActualizarPendientes(
      actualizador, pendientes, [&ctx](size_t, size_t, const history::TConsultaPendiente& c) {
        ctx.out << c.Envio.APIEnvioID << '\t' << CampoTSV(c.Envio.AnexoEnviado) << '\t'
                << Fecha(c.Envio.Periodo) << '\t' << CampoTSV(c.Envio.IdentificacionEnvio) << '\t'
                << CampoTSV(c.Resultado) << '\n'
                << std::flush;
        if (!c.Respondida)
          ctx.err << "Envío " << c.Envio.APIEnvioID << " (" << c.Envio.IdentificacionEnvio
                  << "): sin respuesta: " << c.Error << '\n';
      });
  if (consultas.size() < pendientes.size()) {
    ctx.err << "Se detuvo tras " << consultas.size() << " de " << pendientes.size()
            << " consultas: el servicio no aceptó el token de la sesión\n";
    return 1;
  }
  const history::TResumenPendientes resumen = history::Resumir(consultas);
  return resumen.SinRespuesta == 0 ? 0 : 1;
}

}  // namespace velmora::app
