/*
 * Turns link-table names into sheet settings. BuiltInNameText gives the text of a built-in name
 * kind. The link table always holds a local document marked Local, and Clear replaces it with a
 * new one. ApplyNamesToSheets walks the local names and copies print areas, print titles and plain
 * names onto the sheet each one is scoped to.
 */
#include "workbook/model/XLSNames.h"

#include "workbook/model/XLSWorkbook.h"

namespace velmora::xls {

const char* BuiltInNameText(TXLSBuiltInName kind) {
  static const char* const kNames[] = {
      "",          "Consolidate_Area", "Auto_Open",       "Auto_Close",   "Extract",
      "Database",  "Criteria",         "Print_Area",      "Print_Titles", "Recorder",
      "Data_Form", "Auto_Activate",    "Auto_Deactivate", "Sheet_Title",  "_FilterDatabase"};
  // The enum value is the array position, so it must lie in 0..14.
  return kNames[static_cast<int>(kind)];
}

TXLSLinkTable::TXLSLinkTable() : FLocal(std::make_shared<TXLSLinkDocument>()) {
  FLocal->Local = true;
}

void TXLSLinkTable::Clear() {
  // A new shared document is made rather than clearing in place, so holders of the old pointer
  // keep its contents.
  FLocal = std::make_shared<TXLSLinkDocument>();
  FLocal->Local = true;
  FDocuments.clear();
  FItems.clear();
}

void TXLSLinkTable::DropExternalSheetNames() {
  // Only non-local documents lose their sheet names.
  for (auto& doc : FDocuments)
    if (!doc->Local) doc->SheetNames.clear();
}

void ApplyNamesToSheets(TWorkbook& workbook) {
  TSheets& sheets = workbook.Sheets();
  for (const TXLSLinkName& name : workbook.LinkTable().Local().Names) {
    // Names whose SheetIndex is negative or past the last sheet are skipped.
    if (name.SheetIndex < 0 || name.SheetIndex >= sheets.Count()) continue;
    TSheet* sheet = sheets.GetSheet(name.SheetIndex);
    switch (name.BuiltIn) {
      case TXLSBuiltInName::binPrintArea:
        // Appended, not assigned, so several print-area names for one sheet add up their areas.
        sheet->PageSetup.PrintArea.insert(sheet->PageSetup.PrintArea.end(), name.Area.begin(),
                                          name.Area.end());
        break;
      case TXLSBuiltInName::binPrintTitles:
        if (!name.Area.empty()) {
          // The first area supplies the title rows and the second the title columns. A name with a
          // single area sets only the rows.
          sheet->PageSetup.PrintTitleFirstRow = name.Area[0].FirstRow;
          sheet->PageSetup.PrintTitleLastRow = name.Area[0].LastRow;
        }
        if (name.Area.size() > 1) {
          sheet->PageSetup.PrintTitleFirstCol = name.Area[1].FirstCol;
          sheet->PageSetup.PrintTitleLastCol = name.Area[1].LastCol;
        }
        break;
      case TXLSBuiltInName::binNoName:
        // No range name holds a blank ("Excel_BuiltIn__FilterDatabase_1 1" comes from an office
        // suite's export); such a name stays in the link table, where formulas count names.
        if (name.Name.find(' ') != std::string::npos) break;
        // A plain name becomes a sheet range carrying its areas, with its flag set false.
        sheet->Ranges().push_back(TRange{name.Name, false, name.Area});
        break;
      default: break;
    }
  }
}

}  // namespace velmora::xls
