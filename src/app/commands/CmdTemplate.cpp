// template --annex PATH --output FILE.xlsx: the empty workbook of that annex for a person to fill
// in (PlantillaAnexo.h). An existing FILE is replaced, as every command's --output does.
// Exit: 0 written, 2 bad usage or a file that cannot be written (one line on stderr; the file is
// then as it was).
#include <ostream>

#include "annex/uAnexosJSONObjects.h"
#include "app/CommandArgs.h"
#include "app/commands/CommandSupport.h"
#include "app/commands/Commands.h"
#include "export/PlantillaAnexo.h"

namespace velmora::app {

int CmdTemplate(CommandContext& ctx) {
  const CommandArgs args(ctx.args, {"--annex", "--output"}, {});
  RechazarArgumentosDeMas(args);
  const std::string annexPath = args.Required("--annex");
  const std::string salida = args.Required("--output");
  const annex::AnnexEntry* entry = annex::FindAnnexByPath(annexPath);
  if (!entry) throw UsageError("anexo desconocido: " + annexPath);
  exportacion::EscribirPlantilla(*entry, salida);
  ctx.out << exportacion::TituloPlantilla(*entry) << " guardada en " << salida << "\n";
  return 0;
}

}  // namespace velmora::app
