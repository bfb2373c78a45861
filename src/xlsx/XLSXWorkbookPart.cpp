// The workbook part and the order of reading: the sheets in workbook order, then the styles,
// the shared strings and each worksheet.
#include <cstring>

#include "xlsx/XLSXReading.h"

namespace velmora::xlsx::detail {

using namespace velmora::xls;

namespace {

struct SheetEntry {
  std::string Name, RelId;
  bool Hidden = false;
};

class WorkbookHandler : public XmlPartHandler {
 public:
  void Start(std::string_view name, const XmlAttributes& a) override {
    if (name == "workbookPr") {
      Date1904 = IsTrue(a.Get("date1904"));
    } else if (name == "sheet") {
      const char* n = a.Get("name");
      const char* id = a.Get(XmlNs::Relationships, "id");
      const char* state = a.Get("state");
      Sheets.push_back(
          SheetEntry{n ? n : "", id ? id : "", state && std::strcmp(state, "hidden") == 0});
    }
  }
  void End(std::string_view, std::string&) override {}
  bool Date1904 = false;
  std::vector<SheetEntry> Sheets;
};

}  // namespace

void XlsxReader::Read() {
  file_.Clear();
  const std::string workbookPart = FindOfficeDocument();
  WorkbookHandler workbook;
  package_.Parse(workbookPart, workbook);
  date1904_ = workbook.Date1904;
  const std::string relsPart = RelationshipsPartOf(workbookPart);
  Relationships rels;
  if (package_.Has(relsPart)) rels = ReadRelationships(relsPart);

  std::string stylesPart, stringsPart;
  for (const auto& [id, rel] : rels) {
    if (rel.External) continue;
    if (EndsWith(rel.Type, "/styles")) stylesPart = ResolvePartName(workbookPart, rel.Target);
    if (EndsWith(rel.Type, "/sharedStrings"))
      stringsPart = ResolvePartName(workbookPart, rel.Target);
  }
  workbook_.SetProcessingState(TXLSProcessingState::psReading);
  ReadStyles(stylesPart);

  // Which sheets are worksheets, and how many bytes the progress covers.
  std::vector<std::string> sheetParts;
  progressTotal_ = 1;
  for (const SheetEntry& s : workbook.Sheets) {
    // A sheet whose relationship is missing, or names no part of the package, is an empty sheet,
    // as Excel shows it.
    const auto rel = rels.find(s.RelId);
    std::string sheetPart;
    if (rel != rels.end() && !rel->second.External && EndsWith(rel->second.Type, "/worksheet")) {
      sheetPart = ResolvePartName(workbookPart, rel->second.Target);
      if (!package_.Has(sheetPart)) sheetPart.clear();
    }
    if (!sheetPart.empty()) progressTotal_ += package_.ClaimedSize(sheetPart);
    sheetParts.push_back(std::move(sheetPart));
  }
  if (!stringsPart.empty()) progressTotal_ += package_.ClaimedSize(stringsPart);

  if (!stringsPart.empty()) ReadSharedStrings(stringsPart);
  for (size_t i = 0; i < workbook.Sheets.size(); ++i) {
    TSheet* sheet = workbook_.Sheets().Add(workbook.Sheets[i].Name);
    if (workbook.Sheets[i].Hidden) sheet->Visible = false;
    if (!sheetParts[i].empty()) ReadSheet(sheetParts[i], *sheet);
  }
  workbook_.SetProcessingState(TXLSProcessingState::psDataFromFile);
  workbook_.XFTable().UpdateDefaultIndex();
  if (file_.OnProgress) file_.OnProgress(1.0);
}

}  // namespace velmora::xlsx::detail
