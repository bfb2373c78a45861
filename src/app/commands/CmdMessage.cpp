// "message --annex PATH --workbook FILE [--period YYYY-MM-DD] [--rectification N] [--indented]
// [--output FILE]": the submission message the main window builds after importing FILE for that
// annex, on stdout as one line (or indented), or written as the "Guardar Mensaje JSON como TEXTO"
// file: the indented rendering, every line ended by CRLF, in the locale's character set, no BOM.
#include <ostream>
#include <string>

#include "annex/Converters.h"
#include "annex/FalloLibro.h"
#include "annex/ImportarExcel.h"
#include "annex/uAnexosJSONObjects.h"
#include "annex/uMensajeJSON.h"
#include "app/CommandArgs.h"
#include "app/commands/CommandSupport.h"
#include "app/commands/Commands.h"
#include "core/FormatSettings.h"
#include "core/Platform.h"

namespace velmora::app {

int CmdMessage(CommandContext& ctx) {
  CommandArgs args(ctx.args, {"--annex", "--workbook", "--period", "--rectification", "--output"},
                   {"--indented"});
  RechazarArgumentosDeMas(args);
  const std::string annexPath = args.Required("--annex");
  const std::string workbook = args.Required("--workbook");
  const annex::AnnexEntry* entry = annex::FindAnnexByPath(annexPath);
  if (!entry) throw UsageError("anexo desconocido: " + annexPath);
  const TDateTime periodo = OpcionPeriodo(args);
  const auto rectification = args.IntOption("--rectification", 1, 100);
  const auto output = args.Option("--output");

  const FormatSettings fs = FormatSettings::FromEnvironment();
  annex::SheetTable table;
  table.SetColumns(annex::ColumnSpecsFor(*entry));
  annex::ConTextoFalloLibro(workbook, [&] { annex::ImportarExcel(*entry, workbook, fs, table); });
  const std::string message =
      annex::ArmarMensajeJSON(periodo, annex::TipoEnvio(rectification.has_value()),
                              rectification ? static_cast<int32_t>(*rectification) : 0, table, fs);

  if (output) {
    platform::WriteFileAtomically(*output, annex::MensajeJSONComoTexto(message),
                                  platform::FileAccess::OwnerOnly);
    return 0;
  }
  if (args.Flag("--indented"))
    ctx.out << annex::TConverters::JsonReformat(message, true) << "\r\n";
  else
    ctx.out << message << '\n';
  return 0;
}

}  // namespace velmora::app
