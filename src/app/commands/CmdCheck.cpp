// check --annex PATH --workbook FILE
// Imports FILE for that annex as "message" and "send" do and prints the review of the imported
// rows: one finding per line, then "N errores, M avisos".
// Exit: 0 without errors, 1 with errors, 2 when the workbook cannot be read (or bad usage).
#include <ostream>
#include <string>

#include "annex/ImportReview.h"
#include "annex/ImportarExcel.h"
#include "annex/uAnexosJSONObjects.h"
#include "app/CommandArgs.h"
#include "app/commands/CommandSupport.h"
#include "app/commands/Commands.h"
#include "app/commands/RevisionPrevia.h"
#include "core/FormatSettings.h"

namespace velmora::app {

std::string LineaDeHallazgo(const annex::Finding& hallazgo) {
  std::string linea = hallazgo.line > 0 ? std::to_string(hallazgo.line) : std::string();
  linea += '\t';
  AgregarCampoTSV(linea, hallazgo.column);
  linea += '\t';
  linea += annex::SeverityName(hallazgo.severity);
  linea += '\t';
  AgregarCampoTSV(linea, hallazgo.text);
  return linea;
}

bool RevisionPermiteEnviar(const std::vector<annex::Finding>& hallazgos, std::ostream& err) {
  const annex::FindingCount cuenta = annex::CountFindings(hallazgos);
  if (cuenta.errors == 0) return true;
  // Errors come first, so the first finding is the first error.
  std::string linea = "No se envía: la revisión del libro da " + annex::FindingSummary(cuenta) +
                      "; " + annex::FindingWithPlace(hallazgos.front()) +
                      " (check los lista todos; --accept-findings envía igual)";
  for (char& c : linea)
    if (c == '\n' || c == '\r') c = ' ';
  err << linea << "\n";
  return false;
}

int CmdCheck(CommandContext& ctx) {
  const CommandArgs args(ctx.args, {"--annex", "--workbook"}, {});
  RechazarArgumentosDeMas(args);
  const std::string annexPath = args.Required("--annex");
  const std::string workbook = args.Required("--workbook");
  const annex::AnnexEntry* entry = annex::FindAnnexByPath(annexPath);
  if (!entry) throw UsageError("anexo desconocido: " + annexPath);

  const FormatSettings fs = FormatSettings::FromEnvironment();
  annex::SheetTable table;
  table.SetColumns(annex::ColumnSpecsFor(*entry));
  annex::ImportSurvey relevamiento;
  annex::ImportarExcel(*entry, workbook, fs, table, {}, &relevamiento);
  const std::vector<annex::Finding> hallazgos = annex::ReviewImport(*entry, table, relevamiento);
  for (const annex::Finding& h : hallazgos) ctx.out << LineaDeHallazgo(h) << '\n';
  const annex::FindingCount cuenta = annex::CountFindings(hallazgos);
  ctx.out << annex::FindingSummary(cuenta) << '\n';
  return cuenta.errors == 0 ? 0 : 1;
}

}  // namespace velmora::app
