// The history's backup and restore through the engine's own backup: backup and restore.
#include <ostream>

#include "app/CommandArgs.h"
#include "app/commands/CommandSupport.h"
#include "app/commands/Commands.h"
#include "history/uCopiaHistorial.h"
#include "settings/Settings.h"

namespace velmora::app {

namespace {

history::TSeguimientoCopia SeguimientoEn(std::ostream& out) {
  history::TSeguimientoCopia s;
  s.Progreso = [&out](const std::string& linea) { out << linea << "\n" << std::flush; };
  return s;
}

}  // namespace

// backup --output FILE.fbk: the engine's backup of the history, checked and written atomically.
int CmdBackup(CommandContext& ctx) {
  const CommandArgs args(ctx.args, {"--output"}, {});
  RechazarArgumentosDeMas(args);
  const std::string salida = args.Required("--output");
  const settings::TConfiguracionBD c = ConfiguracionBDDelComando(ctx);
  const history::TResultadoCopia r = history::CopiarHistorial(c, salida, SeguimientoEn(ctx.out));
  ctx.out << "Copia de seguridad escrita: " << r.Archivo << "\n";
  return 0;
}

// restore FILE.fbk --database PATH [--replace]: a backup restored into a new history file.
int CmdRestore(CommandContext& ctx) {
  const CommandArgs args(ctx.args, {"--database"}, {"--replace"});
  if (args.Positional().size() != 1) throw UsageError("falta el archivo de la copia (FILE.fbk)");
  const std::string destino = args.Required("--database");
  const settings::TConfiguracionBD c = ConfiguracionBDDelComando(ctx);
  const history::TResultadoCopia r = history::RestaurarHistorial(
      c, args.Positional()[0], destino, args.Flag("--replace"), SeguimientoEn(ctx.out));
  ctx.out << "Historial restaurado en " << r.Archivo << "\n";
  return 0;
}

}  // namespace velmora::app
