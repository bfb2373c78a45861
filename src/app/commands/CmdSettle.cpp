// settle STARTED --operation-id ID | settle STARTED --discard: ends the doubt about a send whose
// fate is unknown (history --unconfirmed lists them by STARTED). With the operation id the user
// found at the service, the send is recorded with its workbook as any accepted send; --discard
// removes it (the service did not receive it). Exit: 0 done, 1 no such unconfirmed send, 2 error.
#include <ostream>

#include "app/CommandArgs.h"
#include "app/commands/CommandSupport.h"
#include "app/commands/Commands.h"
#include "history/uEnviosEnCurso.h"

namespace velmora::app {

int CmdSettle(CommandContext& ctx) {
  const CommandArgs args(ctx.args, {"--operation-id"}, {"--discard"});
  if (args.Positional().size() != 1) throw UsageError("falta STARTED (history --unconfirmed)");
  const std::string iniciado = args.Positional()[0];
  const auto id = args.Option("--operation-id");
  const bool descartar = args.Flag("--discard");
  if (descartar == id.has_value()) throw UsageError("indique --operation-id ID o --discard");
  if (id && id->empty()) throw UsageError("el código de operación está vacío");

  ConexionHistorialComando conexion(ConfiguracionBDDelComando(ctx));
  const bool hecho = descartar ? history::DescartarEnvioEnCurso(iniciado)
                               : history::ConfirmarEnvioEnCurso(iniciado, {*id});
  if (!hecho) {
    ctx.err << "No hay un envío sin confirmar iniciado el " << iniciado << "\n";
    return 1;
  }
  if (descartar) {
    ctx.out << "Envío descartado: " << iniciado << "\n";
  } else {
    ctx.out << "Envío registrado con el código de identificación " << *id << "\n";
  }
  return 0;
}

}  // namespace velmora::app
