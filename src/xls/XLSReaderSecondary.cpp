// The reader's handlers for the secondary records: link table and names, hyperlinks, data
// validations, drawings and comments, and the formula-text step after loading.
#include "workbook/model/ReaderSettings.h"
#include "xls/XLSDrawing.h"
#include "workbook/model/XLSErrors.h"
#include "xls/XLSHyperlinkRecord.h"
#include "workbook/model/XLSNames.h"
#include "xls/XLSReader.h"
#include "xls/XLSValidation.h"

namespace velmora::xls {

namespace {
enum : uint16_t {
  rtEXTERNSHEET = 0x0017,
  rtNAME = 0x0018,
  rtNOTE = 0x001C,
  rtEXTERNNAME = 0x0023,
  rtCONTINUE = 0x003C,
  rtOBJ = 0x005D,
  rtMSODRAWINGGROUP = 0x00EB,
  rtMSODRAWING = 0x00EC,
  rtSUPBOOK = 0x01AE,
  rtTXO = 0x01B6,
  rtHLINK = 0x01B8,
  rtDV = 0x01BE,
};
constexpr int kObjectComment = 25;
}  // namespace

TPtgParser& TXLSReader::PtgParser() {
  if (!FPtgParser)
    FPtgParser = std::make_unique<TPtgParser>(FWorkbook.LinkTable(), ReaderListSeparator());
  return *FPtgParser;
}

void TXLSReader::ReadSecondary() {
  TEasyStream& d = FBIFFRecord->Data;
  TXLSLinkTable& links = FWorkbook.LinkTable();
  switch (FBIFFRecord->RecNum) {
    case rtSUPBOOK: links.ReadSUPBOOK(d); return;
    case rtEXTERNSHEET: links.ReadEXTERNSHEET(d); return;
    case rtEXTERNNAME: links.ReadEXTERNNAME(d); return;
    case rtNAME: links.ReadNAME(d); return;
    case rtHLINK: ReadHyperlink(d, *CurrentSheet(), FHyperlinkCells); return;
    case rtDV:
      CurrentSheet()->CellValidations.push_back(ReadValidation(
          d, PtgParser(), FCurrentSheetIndex, FOptions.RaiseErrorOnReadUnknownFormula));
      return;
    default: break;
  }
  if (!FOptions.ReadDrawings || FDrawingsRefused) return;
  if (!FMSOData) FMSOData = std::make_unique<TMSOData>();
  // Pictures and comments are never worth a workbook's cells: damaged drawing data is read past
  // as if drawings were not read at all.
  try {
    switch (FBIFFRecord->RecNum) {
      case rtMSODRAWINGGROUP: ReadDrawingGroup(); break;
      case rtMSODRAWING: ReadDrawing(); break;
      case rtOBJ: ReadOBJ(); break;
      case rtTXO: ReadTXO(); break;
      case rtNOTE: FMSOData->ReadNOTE(d, FCurrentSheetIndex); break;
      default: break;
    }
  } catch (const EXLSError& e) {
    if (e.ErrorCode != EXLS_INVALIDDRAWING) throw;
    RefuseDrawings();
  }
}

void TXLSReader::RefuseDrawings() {
  FDrawingsRefused = true;
  FMSOData.reset();
  TSheets& sheets = FWorkbook.Sheets();
  for (int i = 0; i < sheets.Count(); ++i) {
    sheets.GetSheet(i)->Images.clear();
    sheets.GetSheet(i)->CellComments.clear();
  }
}

void TXLSReader::ReadDrawing() {
  const std::vector<uint8_t> data = JoinContinuations();
  FMSOData->ReadDrawing(data.data(), data.size(), FCurrentSheetIndex);
}

void TXLSReader::ReadDrawingGroup() {
  // The group is cut into the record and its CONTINUE (or further MSODRAWINGGROUP) records.
  std::vector<uint8_t> joined;
  for (;;) {
    const TEasyStream& d = FBIFFRecord->Data;
    joined.insert(joined.end(), d.Data(), d.Data() + d.Size());
    FBIFFRecordProcessed = true;
    if (!FetchRecord()) break;
    if (FBIFFRecord->RecNum != rtCONTINUE && FBIFFRecord->RecNum != rtMSODRAWINGGROUP) break;
  }
  FMSOData->ReadDrawingGroup(joined.data(), joined.size());
}

void TXLSReader::ReadOBJ() {
  FMSOData->ReadOBJ(FBIFFRecord->Data);
  // Drawing data written right after the object comes as CONTINUE records, cut anywhere.
  if (!NextContinuation()) return;
  const std::vector<uint8_t> data = JoinContinuations();
  FMSOData->ReadDrawing(data.data(), data.size(), FCurrentSheetIndex);
}

void TXLSReader::ReadTXO() {
  // The text, then its formatting runs; a third CONTINUE is drawing data again. Only a comment
  // object's text is kept: text boxes and other shapes with text have no cell.
  const bool comment = FMSOData->LastObjectType() == kObjectComment;
  if (!NextContinuation()) return;
  if (comment) FMSOData->ReadCommentText(FBIFFRecord->Data);
  if (!NextContinuation()) return;
  if (comment) FMSOData->ReadCommentRuns(FBIFFRecord->Data);
  if (!NextContinuation()) return;
  const std::vector<uint8_t> data = JoinContinuations();
  FMSOData->ReadDrawing(data.data(), data.size(), FCurrentSheetIndex);
}

void TXLSReader::FinishFormulas() {
  TSharedFormulas shared;
  for (const auto& s : FSharedFormulas) {
    TSharedFormula f;
    if (ParseSharedFormula(s.Record.data(), s.Record.size(), s.Sheet, f)) shared.Add(std::move(f));
  }
  TSheets& sheets = FWorkbook.Sheets();
  for (const auto& f : FFormulas) {
    if (f.Sheet >= sheets.Count()) continue;
    TCell* cell = sheets.GetSheet(f.Sheet)->Cells().FindCell(f.Row, f.Col);
    if (!cell) continue;
    std::string text;
    bool ok = false;
    try {
      ok = PtgParser().Decode(f.Tokens, f.Sheet, f.Row, f.Col, shared, text);
    } catch (const std::exception&) {
      ok = false;
    }
    if (ok) {
      cell->SetFormula(text);
    } else {
      if (FOptions.RaiseErrorOnReadUnknownFormula) throw EXLSError(EXLS_UNKNOWNFORMULA);
      cell->SetFormula("");
    }
  }
}

void TXLSReader::FinishDrawings() {
  if (!FMSOData) return;
  try {
    FMSOData->Finish(FWorkbook);
  } catch (const EXLSError& e) {
    if (e.ErrorCode != EXLS_INVALIDDRAWING) throw;
    RefuseDrawings();
  }
}

}  // namespace velmora::xls
