// Loading an Excel 97-2003 workbook into a TXLSFile (workbook/model/XLSFile.h), whose Open
// members are defined here. TXLSReader walks the BIFF8 records of the "Workbook" stream once and
// fills sheets, cells, number formats, XF and font tables and sheet settings; the records of
// defined names, external links, hyperlinks, data validation and drawings go to the link table, the
// cells and the sheets' validations, images and comments.
//
// Workbooks are read as Excel and other programs really write them: the cached values of a chart
// (a chart sheet, or a chart embedded in a worksheet) never become cells; drawing records cut into
// CONTINUE records are joined before they are read; damaged or foreign drawing data costs the
// workbook its pictures and comments, never its cells.
//
// Every failure leaves as ECFileError, EXLSError, EListError or ERangeError; a stream that
// simply ends ends loading with what was read. Single-threaded.
#pragma once

#include <functional>
#include <istream>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "cfb/CFile.h"
#include "workbook/model/XLSErrors.h"
#include "workbook/model/XLSFile.h"
#include "workbook/model/XLSWorkbook.h"
#include "xls/BiffStream.h"
#include "xls/XLSFormula.h"

namespace velmora::xls {

class TMSOData;

class TXLSReader {
 public:
  explicit TXLSReader(TXLSFile& file);
  ~TXLSReader();

  void ReadFromFile(const std::string& fileName, const std::string& password,
                    const TReaderOptions& options);
  void ReadFromStream(std::istream* stream, const std::string& password,
                      const TReaderOptions& options);
  TProgressEvent OnProgress;

 private:
  struct FormulaData {
    int Sheet;
    uint16_t Row, Col;
    uint16_t Options;
    std::vector<uint8_t> Tokens;
  };
  struct SharedFormulaData {
    int Sheet;
    std::vector<uint8_t> Record;
  };

  void Load(TCFile& cfile);
  TCFileStream& RecordStream(TCFile& cfile);
  void Finish();
  bool FetchRecord();
  bool NextContinuation();
  std::vector<uint8_t> JoinContinuations();
  void Dispatch();
  TSheet* CurrentSheet();
  TCell* CellAt(uint16_t row, uint16_t col);
  void ApplyXF(TCell* cell, uint16_t xf);
  // What the number format of that XF shows (fvkNone past the table), classified once per XF.
  TFormatValueKind KindOfXF(uint16_t xf) {
    if (xf < FXFKinds.size() && FXFKinds[xf] != 0)
      return static_cast<TFormatValueKind>(FXFKinds[xf] - 1);
    return ClassifyXF(xf);
  }
  TFormatValueKind ClassifyXF(uint16_t xf);
  // A value record's cell: the value (a date when its XF shows dates) and the XF, in one go.
  TCell* PutCell(uint16_t row, int col, TCellValue value, uint16_t xf);
  void PutNumber(uint16_t row, int col, double v, uint16_t xf);
  bool ReadCharacters(uint32_t count, bool wide, std::string& bytes, std::u16string& units,
                      bool& isWide);
  bool SkipAcross(uint64_t size);
  std::string ReadShortText(TEasyStream& d, bool countIsByte);

  void ReadBOF();
  void ReadEOF();
  void ReadFILEPASS();
  void ReadBOUNDSHEET();
  void ReadFONT();
  void ReadFORMAT();
  void ReadXF();
  void ReadPALETTE();
  void ReadSST();
  void ReadPASSWORD();
  void ReadLABELSST();
  void ReadLABEL();
  void ReadNUMBER();
  void ReadRK();
  void ReadMULRK();
  void ReadBLANK();
  void ReadMULBLANK();
  void ReadBOOLERR();
  void ReadFORMULA();
  void ReadSTRING();
  void ReadSHRFMLA();
  void ReadROW();
  void ReadCOLINFO();
  void ReadMERGECELLS();
  void ReadWINDOW2();
  void ReadPANE();
  void ReadSCL();
  void ReadSHEETPROTECTION();
  void ReadSETUP();
  void ReadHEADERFOOTER(bool header);
  void ReadMARGIN(double TPageSetup::*field);
  void ReadFLAG(bool TPageSetup::*field);
  void ReadWSBOOL();

  // Link table, names, hyperlinks, validations, drawings and formula text
  // (XLSReaderSecondary.cpp).
  void ReadSecondary();
  void ReadDrawing();
  void ReadDrawingGroup();
  void ReadOBJ();
  void ReadTXO();
  void FinishFormulas();
  void FinishDrawings();
  void RefuseDrawings();
  TPtgParser& PtgParser();

  TXLSFile& FXLSFile;
  TWorkbook& FWorkbook;
  TCFileStream* FWorkbookStream = nullptr;
  std::unique_ptr<TBIFFStream> FBIFF;
  TBIFFRecord* FBIFFRecord = nullptr;
  TReaderOptions FOptions;
  int FBOFEOFCounter = 0;
  bool FChartSubstream = false;  // the top-level substream is a chart sheet
  bool FSkipRecords = false;     // inside a chart: only BOF and EOF are read
  bool FGlobalSubstreamRead = false;
  int FCurrentSheetIndex = 0;
  bool FBIFFRecordProcessed = true;
  int FBIFFRecordFetchCount = 0;
  bool FNoMoreRecords = false;
  bool FFontRecordsExist = false;
  bool FXFRecordsExist = false;
  int32_t FRow = -1, FColumn = -1, FXFIndex = -1;
  std::string FPassword;
  // Per XF, its format's kind + 1 (0: not classified yet); emptied by every FORMAT or XF record.
  std::vector<uint8_t> FXFKinds;
  std::vector<TSharedText*> FSST;                             // counted references
  std::unordered_map<uint32_t, std::string> FSSTRichFormats;  // by SST index, the few with runs
  TSharedText* FEmptyBytes = nullptr;  // shared by the empty entries of the table
  TSharedText* FEmptyWide = nullptr;
  std::vector<FormulaData> FFormulas;
  std::vector<SharedFormulaData> FSharedFormulas;
  TSheet* FSheetCache = nullptr;
  int FSheetCacheIndex = -1;
  std::unique_ptr<TPtgParser> FPtgParser;
  std::unique_ptr<TMSOData> FMSOData;
  bool FDrawingsRefused = false;  // damaged drawing data: the rest is read past
  int64_t FHyperlinkCells = 0;    // cells given a hyperlink so far
};

}  // namespace velmora::xls
