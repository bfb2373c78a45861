// receipt APIENVIOID --output FILE.pdf: the "constancia de envío" of that send, a one-page PDF
// with the stored workbook's SHA-256. Exit: 0 written, 2 usage error, unknown send, no stored
// workbook, database error or a file that cannot be written (one line on stderr; the file is
// then as it was).
#include <ostream>

#include "app/CommandArgs.h"
#include "app/commands/CommandSupport.h"
#include "app/commands/Commands.h"
#include "history/uAPIAnexosEntidades.h"
#include "history/uConexionHistorial.h"
#include "receipt/uConstanciaPDF.h"
#include "receipt/uDatosConstancia.h"

namespace velmora::app {

int CmdReceipt(CommandContext& ctx) {
  const CommandArgs args(ctx.args, {"--output"}, {});
  if (args.Positional().size() != 1) throw UsageError("falta APIENVIOID");
  const int32_t id = LeerAPIEnvioID(args.Positional()[0]);
  const std::string salida = args.Required("--output");
  const ConexionHistorialComando conexion(ConfiguracionBDDelComando(ctx));
  const receipt::TDatosConstancia datos = receipt::ArmarDatosConstancia(id, AhoraLocal());
  receipt::GuardarConstanciaPDF(datos, salida);
  ctx.out << "Constancia del envío " << id << " guardada en " << salida << "\n";
  return 0;
}

}  // namespace velmora::app
