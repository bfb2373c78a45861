// The link table of a workbook: the documents its formulas refer to (this workbook, add-ins,
// other workbooks with their sheet names), the sheet references of EXTERNSHEET and the defined
// names. Filled from SUPBOOK, EXTERNSHEET, EXTERNNAME and NAME while loading; after loading the
// names of this workbook become print areas, print titles and named ranges of its sheets.
// Damaged link records fail the load with EXLS_INVALIDLINKTABLE.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "workbook/model/XLSSheetItems.h"

namespace velmora::xls {

class TWorkbook;
class TEasyStream;  // the .xls reader's record data (xls/BiffStream.h)

enum class TXLSBuiltInName : uint8_t {
  binNoName,
  binConsolidateArea,
  binAutoOpen,
  binAutoClose,
  binExtract,
  binDatabase,
  binCriteria,
  binPrintArea,
  binPrintTitles,
  binRecorder,
  binDataForm,
  binAutoActivate,
  binAutoDeactivate,
  binSheetTitle,
  binFilterDatabase,
};

// The text Excel shows for a built-in name ("Print_Area", ...); empty for binNoName.
const char* BuiltInNameText(TXLSBuiltInName kind);

struct TXLSLinkName {
  std::string Name;  // UTF-8
  int SheetIndex = -1;
  std::vector<TRect> Area;
  TXLSBuiltInName BuiltIn = TXLSBuiltInName::binNoName;
  std::vector<uint8_t> Raw;  // the record's data
};

struct TXLSLinkDocument {
  std::string Name;  // empty for this workbook and for add-ins
  std::vector<std::string> SheetNames;
  std::vector<TXLSLinkName> Names;
  bool Local = false;
  bool AddIn = false;
  std::vector<uint8_t> Raw;
};

// One EXTERNSHEET entry: a document of the list and a span of its sheets.
struct TLinkTableItem {
  int Document = 0;
  int FirstSheet = 0;
  int LastSheet = 0;
};

class TXLSLinkTable {
 public:
  TXLSLinkTable();

  // This workbook; its sheet names are registered as sheets are added.
  TXLSLinkDocument& Local() { return *FLocal; }
  const TXLSLinkDocument& Local() const { return *FLocal; }
  int DocumentCount() const { return static_cast<int>(FDocuments.size()); }
  const TXLSLinkDocument& Document(int index) const { return *FDocuments.at(index); }
  const std::vector<TLinkTableItem>& Items() const { return FItems; }

  void RegisterLocalSheet(const std::string& name) { FLocal->SheetNames.push_back(name); }

  // The .xls records that fill the table, read by the .xls reader (xls/XLSLinkRecords.cpp).
  void ReadSUPBOOK(TEasyStream& data);
  void ReadEXTERNSHEET(TEasyStream& data);
  void ReadEXTERNNAME(TEasyStream& data);
  void ReadNAME(TEasyStream& data);

  // The sheet names of the other documents are only needed while formulas are decoded.
  void DropExternalSheetNames();
  void Clear();

 private:
  std::shared_ptr<TXLSLinkDocument> FLocal;
  std::vector<std::shared_ptr<TXLSLinkDocument>> FDocuments;
  std::vector<TLinkTableItem> FItems;
};

// The names of this workbook as print areas, print titles and named ranges of their sheets.
// A user name holding a blank is no range name and is left out.
void ApplyNamesToSheets(TWorkbook& workbook);

}  // namespace velmora::xls
