// "workbook FILE --sheets" and "workbook FILE [--sheet N]": what the workbook reader finds in a
// file, as tab-separated lines (sheets with their visibility, or the stored cells of one sheet).
#include <ostream>
#include <string>

#include "annex/FalloLibro.h"
#include "app/CommandArgs.h"
#include "app/commands/CommandSupport.h"
#include "app/commands/Commands.h"
#include "core/FloatText.h"
#include "core/FormatSettings.h"
#include "core/TextUtils.h"
#include "workbook/model/ReaderSettings.h"
#include "workbook/model/XLSCellText.h"
#include "workbook/model/XLSFile.h"
#include "workbook/WorkbookOpener.h"

namespace velmora::app {

namespace {

// The tests run in order, so the boolean and date kinds are named before the general numeric test
// can claim them. A value that passes none of the tests is reported as "empty".
const char* KindName(const xls::TCellValue& v) {
  if (v.IsText()) return "text";
  if (v.Kind() == xls::TVarType::varBoolean) return "bool";
  if (v.Kind() == xls::TVarType::varDate) return "date";
  if (v.IsNumeric()) return "number";
  return "empty";
}

// Narrow strings are decoded with the reader's code page, and wide text is converted from UTF-16.
// Numbers use the shortest text that reads back as the same double, so 0.1 prints as "0.1" and not
// as a 17-digit expansion. Any other kind gives an empty field.
std::string ValueText(const xls::TCellValue& v) {
  if (v.Kind() == xls::TVarType::varString)
    return xls::CodePageToUtf8(v.AsBytes(), xls::ReaderCodePage());
  if (v.IsWideText()) return Utf16ToUtf8(v.AsWide());
  if (v.Kind() == xls::TVarType::varBoolean) return v.AsBool() ? "TRUE" : "FALSE";
  if (v.IsNumeric()) return ShortestRoundTrip(v.AsDouble());
  return {};
}

}  // namespace

int CmdWorkbook(CommandContext& ctx) {
  CommandArgs args(ctx.args, {"--sheet"}, {"--sheets"});
  if (args.Positional().empty()) throw UsageError("falta el archivo");
  if (args.Positional().size() > 1) throw UsageError("argumento de más: " + args.Positional()[1]);
  const bool listSheets = args.Flag("--sheets");
  // The option is limited to 0..65535. When it is absent the result is empty, and sheet 0 is read
  // below.
  const auto sheetOption = args.IntOption("--sheet", 0, 65535);
  if (listSheets && sheetOption) throw UsageError("--sheets y --sheet no van juntos");

  xls::TXLSFile file;
  const std::string& archivo = args.Positional()[0];
  annex::ConTextoFalloLibro(archivo, [&] { workbook::OpenWorkbook(file, archivo); });
  const xls::TSheets& sheets = file.Workbook().Sheets();
  std::string out;
  if (listSheets) {
    // Each sheet gives one line of index, escaped name and visibility, for example
    // "0<TAB>Hoja1<TAB>visible".
    for (int i = 0; i < sheets.Count(); ++i) {
      const xls::TSheet* s = sheets.GetSheet(i);
      out += std::to_string(i) + '\t';
      AgregarCampoTSV(out, s->Name);
      out += s->Visible ? "\tvisible\n" : "\thidden\n";
    }
    ctx.out << out;
    return 0;
  }

  const xls::TSheet* sheet = nullptr;
  annex::ConTextoFalloLibro(
      archivo, [&] { sheet = sheets.GetSheet(static_cast<int>(sheetOption.value_or(0))); });
  // The renderer translates each number format once, not once per cell; the texts are those
  // of GetValueAsString.
  xls::TCellTextRenderer renderer(FormatSettings::FromEnvironment());
  // Only stored cells are listed, in position order. Each line holds row, column, kind, raw value
  // and the text the cell's number format gives.
  for (const xls::TCell* cell : sheet->Cells().SortedByPosition()) {
    const xls::TCellValue& v = cell->Value();
    out += std::to_string(cell->Row());
    out += '\t';
    out += std::to_string(cell->Col());
    out += '\t';
    out += KindName(v);
    out += '\t';
    AgregarCampoTSV(out, ValueText(v));
    out += '\t';
    AgregarCampoTSV(out, renderer.Render(*cell));
    out += '\n';
    // Once the buffer passes 1 MiB (1048576 bytes) it is written and emptied. This bounds memory
    // on large sheets while keeping writes few; the rest is written after the loop.
    if (out.size() > (1u << 20)) {
      ctx.out << out;
      out.clear();
    }
  }
  ctx.out << out;
  return 0;
}

}  // namespace velmora::app
