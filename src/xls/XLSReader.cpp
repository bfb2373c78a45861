/*
 * Reads a BIFF8 workbook from a compound file into the workbook model. Load walks the record
 * stream: FetchRecord supplies each record and Dispatch routes it by type to a Read handler.
 * Handlers that need continued data pull CONTINUE records through NextContinuation; any other
 * record they meet is left unprocessed, so the main loop dispatches it next. Global records
 * (fonts, formats, XFs, palette, shared strings, sheet list) fill workbook tables that later cell
 * records refer to by index, so their order in the stream matters. BOF/EOF counting tracks the
 * current sheet and skips chart and nested substreams. Formula data is collected during the pass
 * and handed to Finish once every record is read.
 */
#include "xls/XLSReader.h"

#include <cmath>
#include <cstring>

#include "core/TextUtils.h"
#include "workbook/model/ReaderSettings.h"
#include "xls/XLSDrawing.h"

namespace velmora::xls {

namespace {
// Record types ([MS-XLS]).
enum : uint16_t {
  rtFORMULA = 0x0006,
  rtEOF = 0x000A,
  rtPASSWORD = 0x0013,
  rtHEADER = 0x0014,
  rtFOOTER = 0x0015,
  rtEXTERNSHEET = 0x0017,
  rtNAME = 0x0018,
  rtNOTE = 0x001C,
  rtEXTERNNAME = 0x0023,
  rtLEFTMARGIN = 0x0026,
  rtRIGHTMARGIN = 0x0027,
  rtTOPMARGIN = 0x0028,
  rtBOTTOMMARGIN = 0x0029,
  rtPRINTHEADERS = 0x002A,
  rtPRINTGRIDLINES = 0x002B,
  rtFILEPASS = 0x002F,
  rtFONT = 0x0031,
  rtCONTINUE = 0x003C,
  rtPANE = 0x0041,
  rtOBJ = 0x005D,
  rtCOLINFO = 0x007D,
  rtWSBOOL = 0x0081,
  rtHCENTER = 0x0083,
  rtVCENTER = 0x0084,
  rtBOUNDSHEET = 0x0085,
  rtPALETTE = 0x0092,
  rtSCL = 0x00A0,
  rtSETUP = 0x00A1,
  rtMULRK = 0x00BD,
  rtMULBLANK = 0x00BE,
  rtXF = 0x00E0,
  rtMERGECELLS = 0x00E5,
  rtMSODRAWINGGROUP = 0x00EB,
  rtMSODRAWING = 0x00EC,
  rtSST = 0x00FC,
  rtLABELSST = 0x00FD,
  rtSUPBOOK = 0x01AE,
  rtTXO = 0x01B6,
  rtHLINK = 0x01B8,
  rtDV = 0x01BE,
  rtBLANK = 0x0201,
  rtNUMBER = 0x0203,
  rtLABEL = 0x0204,
  rtBOOLERR = 0x0205,
  rtSTRING = 0x0207,
  rtROW = 0x0208,
  rtWINDOW2 = 0x023E,
  rtRK = 0x027E,
  rtFORMAT = 0x041E,
  rtFORMULA_OLD = 0x0406,  // the BIFF4 type, written by some programs with the BIFF8 layout
  rtSHRFMLA = 0x04BC,
  rtBOF = 0x0809,
  rtSHEETPROTECTION = 0x0867,
};

// Tried after the given password fails, so files encrypted with this built-in password open
// without one.
constexpr const char16_t* kDefaultPassword = u"VelvetSweatshop";
// Substream type in a BOF record that marks a chart; ReadBOF compares against it.
constexpr uint16_t kSubstreamChart = 0x0020;
// BIFF8 version word; RecordStream accepts a "Book" stream only when its first BOF carries it.
constexpr uint16_t kBIFF8 = 0x0600;

// With bit 1 set, the upper 30 bits are a signed integer, recovered by an arithmetic shift. With
// bit 1 clear, they are the high 30 bits of an IEEE double whose low 34 bits are zero. Bit 0 then
// divides by 100, e.g. 0x193 is integer 100 with bit 0 set, giving 1.0.
double DecodeRK(uint32_t rk) {
  double v;
  if (rk & 2) {
    v = static_cast<double>(static_cast<int32_t>(rk) >> 2);
  } else {
    const uint64_t bits = static_cast<uint64_t>(rk & 0xFFFFFFFCu) << 32;
    std::memcpy(&v, &bits, 8);
  }
  if (rk & 1) v /= 100.0;
  return v;
}

// Text of one record read as count characters of 8-bit (decoded with the code page) or UTF-16;
// nothing when the record holds fewer.
std::string ReadRecordText(TEasyStream& d, size_t count, bool wide) {
  std::string raw;
  if (!d.ReadString(raw, wide ? count * 2 : count)) return {};
  if (!wide) return CodePageToUtf8(raw, ReaderCodePage());
  std::u16string units(count, u'\0');
  // UTF-16 code units are stored as little-endian byte pairs.
  for (size_t i = 0; i < count; ++i)
    units[i] = static_cast<char16_t>(static_cast<uint8_t>(raw[2 * i]) |
                                     static_cast<uint8_t>(raw[2 * i + 1]) << 8);
  return Utf16ToUtf8(units);
}

}  // namespace

// ---- TXLSFile ----

void TXLSFile::OpenFile(const std::string& fileName) { OpenProtectedFile(fileName, ""); }

// Each open uses a fresh reader over this file's workbook; FDataFromFile is set only when reading
// returns without throwing.
void TXLSFile::OpenProtectedFile(const std::string& fileName, const std::string& password) {
  TXLSReader reader(*this);
  reader.OnProgress = OnProgress;
  reader.ReadFromFile(fileName, password, FReaderOptions);
  FDataFromFile = true;
}

void TXLSFile::OpenStream(std::istream* stream) { OpenProtectedStream(stream, ""); }

void TXLSFile::OpenProtectedStream(std::istream* stream, const std::string& password) {
  TXLSReader reader(*this);
  reader.OnProgress = OnProgress;
  reader.ReadFromStream(stream, password, FReaderOptions);
  FDataFromFile = true;
}

// ---- TXLSReader: loading sequence ----

TXLSReader::TXLSReader(TXLSFile& file) : FXLSFile(file), FWorkbook(file.Workbook()) {}

// Releases the reference each SST entry holds and the ones kept for the shared empty buffers;
// LABELSST added separate references for the cells that use the strings.
TXLSReader::~TXLSReader() {
  FMSOData.reset();
  for (TSharedText* t : FSST)
    if (t) t->Release();
  if (FEmptyBytes) FEmptyBytes->Release();
  if (FEmptyWide) FEmptyWide->Release();
}

// The file's data is cleared before reading, so a read that throws leaves partly loaded data
// rather than the previous workbook.
void TXLSReader::ReadFromFile(const std::string& fileName, const std::string& password,
                              const TReaderOptions& options) {
  FOptions = options;
  FPassword = password;
  FXLSFile.Clear();
  TCFile cfile(TCFileCreateMode::cfCreateFromFile, fileName);
  Load(cfile);
}

void TXLSReader::ReadFromStream(std::istream* stream, const std::string& password,
                                const TReaderOptions& options) {
  // A null stream returns at once and leaves the current data untouched.
  if (!stream) return;
  FOptions = options;
  FPassword = password;
  FXLSFile.Clear();
  const auto cfile = TCFile::CreateFromStream(*stream);
  Load(*cfile);
}

TCFileStream& TXLSReader::RecordStream(TCFile& cfile) {
  TCFileItem* item = cfile.Root().FindItem("Workbook");
  if (item && !item->IsStorage()) return *static_cast<TCFileStream*>(item);
  // Some programs store a BIFF8 stream under the Excel 5 name; a real Excel 5 file (BOF version
  // 0x0500) is still refused.
  item = cfile.Root().FindItem("Book");
  if (item && !item->IsStorage()) {
    auto& book = *static_cast<TCFileStream*>(item);
    // The first record must be a BOF of at least 2 bytes whose version word is BIFF8; the stream
    // is then rewound so reading starts at that BOF.
    uint16_t type = 0, size = 0, version = 0;
    book.SetPosition(0);
    if (book.ReadWord(type) && book.ReadWord(size) && book.ReadWord(version) && type == rtBOF &&
        size >= 2 && version == kBIFF8) {
      book.SetPosition(0);
      return book;
    }
  }
  throw EXLSError(EXLS_STREAMNOTFOUND, "Workbook");
}

void TXLSReader::Load(TCFile& cfile) {
  FWorkbookStream = &RecordStream(cfile);
  FWorkbook.SetProcessingState(TXLSProcessingState::psReading);
  FBIFF = std::make_unique<TBIFFStream>(*FWorkbookStream);
  FBIFF->SetPosition(0);
  // FBIFFRecord points into FBIFF and is valid only until FBIFF is reset below; marking it
  // processed makes the first FetchRecord read a new record.
  FBIFFRecord = &FBIFF->BIFFRecord();
  FBIFFRecordProcessed = true;
  while (FetchRecord()) Dispatch();
  FBIFF.reset();
  FBIFFRecord = nullptr;
  FWorkbook.SetProcessingState(TXLSProcessingState::psDataFromFile);
  Finish();
}

void TXLSReader::Finish() {
  ApplyNamesToSheets(FWorkbook);
  if (FOptions.ReadFormulas) FinishFormulas();
  FWorkbook.XFTable().UpdateDefaultIndex();
  FWorkbook.LinkTable().DropExternalSheetNames();
  if (FOptions.ReadDrawings) FinishDrawings();
}

// ---- record consumption ----

bool TXLSReader::FetchRecord() {
  if (FNoMoreRecords) return false;
  // A record that a handler read past is returned once more instead of reading on; returning it a
  // second time without processing throws, which stops a loop on a record nobody consumes.
  if (!FBIFFRecordProcessed) {
    if (++FBIFFRecordFetchCount >= 2) throw EXLSError::Message(kMsgRecordNotProcessed);
    return true;
  }
  if (!FBIFF->ReadBIFFRecord()) {
    FNoMoreRecords = true;
    return false;
  }
  FBIFFRecordProcessed = false;
  FBIFFRecordFetchCount = 0;
  // Progress is the byte position over the stream size; an empty stream reports as complete.
  if (OnProgress) {
    const int32_t size = FBIFF->Size();
    OnProgress(size == 0 ? 1.0 : static_cast<double>(FBIFF->Position()) / size);
  }
  return true;
}

// Marks the current record consumed and fetches the next. A CONTINUE is consumed too and returns
// true; any other record stays unprocessed and returns false, so the caller stops and the main
// loop dispatches it.
bool TXLSReader::NextContinuation() {
  FBIFFRecordProcessed = true;
  if (!FetchRecord()) return false;
  if (FBIFFRecord->RecNum != rtCONTINUE) return false;
  FBIFFRecordProcessed = true;
  return true;
}

// Concatenates the current record's data with every CONTINUE that directly follows it; the first
// non-CONTINUE record is left for Dispatch.
std::vector<uint8_t> TXLSReader::JoinContinuations() {
  // Excel cuts a record of more than 8224 bytes into the record and CONTINUE records.
  const TEasyStream& first = FBIFFRecord->Data;
  std::vector<uint8_t> joined(first.Data(), first.Data() + first.Size());
  while (NextContinuation()) {
    const TEasyStream& d = FBIFFRecord->Data;
    joined.insert(joined.end(), d.Data(), d.Data() + d.Size());
  }
  return joined;
}

TSheet* TXLSReader::CurrentSheet() {
  // The sheet pointer is looked up again only when FCurrentSheetIndex has moved on, as it does
  // after each sheet's EOF.
  if (FSheetCacheIndex != FCurrentSheetIndex || !FSheetCache) {
    FSheetCache = FWorkbook.Sheets().GetSheet(FCurrentSheetIndex);
    FSheetCacheIndex = FCurrentSheetIndex;
  }
  return FSheetCache;
}

TCell* TXLSReader::CellAt(uint16_t row, uint16_t col) {
  return CurrentSheet()->Cells().GetCell(row, col);
}

void TXLSReader::Dispatch() {
  // The record is consumed by its handler; one that reads past it leaves the record it stopped
  // at unprocessed, and that record comes back here.
  FBIFFRecordProcessed = true;
  const uint16_t type = FBIFFRecord->RecNum;
  // A chart's cached series values are cell records whose row is the point and whose column
  // the series: applied to the sheet they would overwrite its cells.
  if (FSkipRecords && type != rtBOF && type != rtEOF) return;
  switch (type) {
    case rtBOF: ReadBOF(); break;
    case rtEOF: ReadEOF(); break;
    case rtFILEPASS: ReadFILEPASS(); break;
    case rtBOUNDSHEET: ReadBOUNDSHEET(); break;
    case rtFONT: ReadFONT(); break;
    case rtFORMAT: ReadFORMAT(); break;
    case rtXF: ReadXF(); break;
    case rtPALETTE: ReadPALETTE(); break;
    case rtSST: ReadSST(); break;
    case rtPASSWORD: ReadPASSWORD(); break;
    case rtLABELSST: ReadLABELSST(); break;
    case rtLABEL: ReadLABEL(); break;
    case rtNUMBER: ReadNUMBER(); break;
    case rtRK: ReadRK(); break;
    case rtMULRK: ReadMULRK(); break;
    case rtBLANK: ReadBLANK(); break;
    case rtMULBLANK: ReadMULBLANK(); break;
    case rtBOOLERR: ReadBOOLERR(); break;
    case rtFORMULA:
    case rtFORMULA_OLD: ReadFORMULA(); break;
    case rtSTRING: ReadSTRING(); break;
    case rtSHRFMLA: ReadSHRFMLA(); break;
    case rtROW: ReadROW(); break;
    case rtCOLINFO: ReadCOLINFO(); break;
    case rtMERGECELLS: ReadMERGECELLS(); break;
    case rtWINDOW2: ReadWINDOW2(); break;
    case rtPANE: ReadPANE(); break;
    case rtSCL: ReadSCL(); break;
    case rtSHEETPROTECTION: ReadSHEETPROTECTION(); break;
    case rtSETUP: ReadSETUP(); break;
    case rtHEADER: ReadHEADERFOOTER(true); break;
    case rtFOOTER: ReadHEADERFOOTER(false); break;
    case rtLEFTMARGIN: ReadMARGIN(&TPageSetup::LeftMargin); break;
    case rtRIGHTMARGIN: ReadMARGIN(&TPageSetup::RightMargin); break;
    case rtTOPMARGIN: ReadMARGIN(&TPageSetup::TopMargin); break;
    case rtBOTTOMMARGIN: ReadMARGIN(&TPageSetup::BottomMargin); break;
    case rtPRINTHEADERS: ReadFLAG(&TPageSetup::PrintHeaders); break;
    case rtPRINTGRIDLINES: ReadFLAG(&TPageSetup::PrintGridLines); break;
    case rtHCENTER: ReadFLAG(&TPageSetup::CenterHorizontally); break;
    case rtVCENTER: ReadFLAG(&TPageSetup::CenterVertically); break;
    case rtWSBOOL: ReadWSBOOL(); break;
    // Link table, names, hyperlinks, validations and drawings.
    case rtSUPBOOK:
    case rtEXTERNSHEET:
    case rtEXTERNNAME:
    case rtNAME:
    case rtHLINK:
    case rtDV:
    case rtMSODRAWINGGROUP:
    case rtMSODRAWING:
    case rtOBJ:
    case rtTXO:
    case rtNOTE: ReadSecondary(); break;
    // A CONTINUE gets here only when no handler pulled it in, and it is dropped like an unknown
    // type.
    case rtCONTINUE:
    default: break;
  }
}

// ---- substreams, encryption, globals ----

void TXLSReader::ReadBOF() {
  // FBOFEOFCounter is the nesting depth; only the outermost BOF's type is read, so a chart nested
  // in a worksheet leaves FChartSubstream unchanged.
  if (++FBOFEOFCounter == 1) {
    TEasyStream& d = FBIFFRecord->Data;
    uint16_t version = 0, type = 0;
    d.ReadWord(version);
    d.ReadWord(type);
    FChartSubstream = type == kSubstreamChart;
  }
  // Records are skipped at depth 2 or more, and at depth 1 inside a top-level chart substream: a
  // worksheet at depth 1 is read, while a chart inside it at depth 2 is not.
  FSkipRecords = FBOFEOFCounter > 1 || (FBOFEOFCounter == 1 && FChartSubstream);
  FBIFF->SetInSubstream(true);
}

void TXLSReader::ReadEOF() {
  // The depth drops before the skip flag is recomputed, so closing a nested chart resumes reading
  // the worksheet around it.
  --FBOFEOFCounter;
  FSkipRecords = FBOFEOFCounter > 1 || (FBOFEOFCounter == 1 && FChartSubstream);
  FBIFF->SetInSubstream(FBOFEOFCounter > 0);
  if (FBOFEOFCounter != 0) return;
  FChartSubstream = false;
  FSkipRecords = false;
  // The first outermost EOF ends the globals and later ones each end a sheet, so substreams map to
  // sheets by stream order: after the globals the index stays 0, and after the first sheet it
  // becomes 1.
  if (!FGlobalSubstreamRead)
    FGlobalSubstreamRead = true;
  else
    ++FCurrentSheetIndex;
}

void TXLSReader::ReadFILEPASS() {
  TEasyStream& d = FBIFFRecord->Data;
  uint16_t type = 0;
  d.ReadWord(type);
  // Only encryption type 1 (RC4) is accepted; after 2 skipped bytes, a second version word other
  // than 1 is refused as strong encryption.
  if (type != 1) throw EXLSError::Message(kMsgUnsupportedEncryption);
  d.SkipBytes(2);
  uint16_t minor = 0;
  d.ReadWord(minor);
  if (minor != 1) throw EXLSError::Message(kMsgStrongEncryption);
  uint8_t salt[16] = {}, verifier[16] = {}, verifierHash[16] = {};
  d.ReadBytes(salt, 16);
  d.ReadBytes(verifier, 16);
  d.ReadBytes(verifierHash, 16);
  std::array<uint8_t, 16> digest{};
  // The user's password is tried first, then the default one; the digest filled by these checks is
  // handed to StartDecryption.
  if (!TBIFFStream::VerifyPassword(Utf8ToUtf16(FPassword), salt, verifier, verifierHash, digest) &&
      !TBIFFStream::VerifyPassword(kDefaultPassword, salt, verifier, verifierHash, digest))
    throw EXLSError::Message(kMsgInvalidPassword);
  FBIFF->StartDecryption(digest);
}

void TXLSReader::ReadBOUNDSHEET() {
  TEasyStream& d = FBIFFRecord->Data;
  // Skips the sheet's 4-byte stream position, because sheets are matched to substreams by order in
  // ReadEOF.
  d.SkipBytes(4);
  uint16_t state = 0;
  uint8_t count = 0, flags = 0;
  d.ReadWord(state);
  d.ReadByte(count);
  d.ReadByte(flags);
  // Flag bit 0 selects UTF-16 for the name, whose character count is the single byte before it.
  TSheet* sheet = FWorkbook.Sheets().Add(ReadRecordText(d, count, flags & 1));
  FWorkbook.LinkTable().RegisterLocalSheet(sheet->Name);
  // State bit 0 marks a hidden sheet.
  if (state & 1) sheet->Visible = false;
}

void TXLSReader::ReadFONT() {
  TVirtualFontTable& fonts = FWorkbook.FontTable();
  // The first FONT record replaces the table's defaults; later ones append to it.
  if (!FFontRecordsExist) {
    fonts.ClearAll();
    FFontRecordsExist = true;
  }
  TEasyStream& d = FBIFFRecord->Data;
  TXLSFontData f;
  uint16_t w = 0;
  // Height is stored in twentieths of a point, e.g. 220 becomes 11.
  if (d.ReadWord(w)) f.Height = std::round(w / 20.0);
  if (d.ReadWord(w)) {
    f.Italic = w & 0x02;
    f.StrikeOut = w & 0x08;
  }
  if (d.ReadWord(w)) f.ColorIndex = FileColorToModel(w);
  // Only a weight of exactly 700 counts as bold.
  if (d.ReadWord(w)) f.Bold = w == 700;
  if (d.ReadWord(w))
    f.SuperSub = w == 1   ? TXLSFontSSS::fsssSuperscript
                 : w == 2 ? TXLSFontSSS::fsssSubscript
                          : TXLSFontSSS::fsssNone;
  uint8_t b = 0;
  if (d.ReadByte(b)) {
    f.UnderlineStyle = b;
    f.Underline = b != 0;
  }
  d.SkipBytes(3);  // family, character set, reserved
  uint8_t count = 0, flags = 0;
  if (d.ReadByte(count) && d.ReadByte(flags)) f.Name = ReadRecordText(d, count, flags & 1);
  fonts.Add(f);
}

void TXLSReader::ReadFORMAT() {
  TEasyStream& d = FBIFFRecord->Data;
  uint16_t ifmt = 0, count = 0;
  uint8_t flags = 0;
  d.ReadWord(ifmt);
  d.ReadWord(count);
  d.ReadByte(flags);
  FWorkbook.FormatStrings().AddFormatAndIfmt(ReadRecordText(d, count, flags & 1), ifmt);
  // Cached XF classifications depend on the format strings, so each new format drops them.
  FXFKinds.clear();
}

void TXLSReader::ReadXF() {
  TVirtualXFTable& table = FWorkbook.XFTable();
  if (!FXFRecordsExist) {
    table.ClearAll();
    FXFRecordsExist = true;
  }
  // A new XF changes the table that the cached classifications index, so the cache is dropped.
  FXFKinds.clear();
  TEasyStream& d = FBIFFRecord->Data;
  TXFData xf;
  uint16_t w = 0;
  uint8_t b = 0;
  uint32_t dw = 0;
  // File font indices skip 4, so indices above 3 move down by one: 5 becomes 4.
  if (d.ReadWord(w)) xf.FontIndex = static_cast<uint16_t>(w > 3 ? w - 1 : w);
  if (d.ReadWord(w)) {
    // The record holds a format id, which is mapped to its position in the format table; an id
    // with no known format falls back to index 0.
    const int pos = FWorkbook.FormatStrings().GetIndexByIfmt(w);
    xf.FormatIndex = static_cast<uint16_t>(pos < 0 ? 0 : pos);
  }
  if (d.ReadWord(w)) {
    xf.Locked = w & 0x01;
    xf.StyleXF = w & 0x04;
  }
  if (d.ReadByte(b)) {
    xf.HAlign = static_cast<TCellHAlignment>(b & 0x07);
    xf.Wrap = b & 0x08;
    const uint8_t v = (b >> 4) & 0x07;
    // Vertical alignment values above 4 fall back to bottom.
    xf.VAlign = v <= 4 ? static_cast<TCellVAlignment>(v) : TCellVAlignment::cvaBottom;
  }
  if (d.ReadByte(b)) xf.Rotation = b;
  if (d.ReadByte(b)) xf.Indent = b & 0x0F;
  d.SkipBytes(1);  // used attributes
  // Four 4-bit border styles come first, then 7-bit left and right palette indices at bits 16 and
  // 23.
  if (d.ReadDWord(dw)) {
    xf.LeftBorderStyle = dw & 0x0F;
    xf.RightBorderStyle = (dw >> 4) & 0x0F;
    xf.TopBorderStyle = (dw >> 8) & 0x0F;
    xf.BottomBorderStyle = (dw >> 12) & 0x0F;
    xf.LeftBorderColor = FileColorToModel((dw >> 16) & 0x7F);
    xf.RightBorderColor = FileColorToModel((dw >> 23) & 0x7F);
  }
  if (d.ReadDWord(dw)) {
    xf.TopBorderColor = FileColorToModel(dw & 0x7F);
    xf.BottomBorderColor = FileColorToModel((dw >> 7) & 0x7F);
    // The top 6 bits hold the fill pattern.
    xf.FillPattern = static_cast<TXLPattern>(dw >> 26);
  }
  if (d.ReadWord(w)) {
    xf.FgColor = FileColorToModel(w & 0x7F);
    xf.BgColor = FileColorToModel((w >> 7) & 0x7F);
  }
  // For a solid fill the two colors are swapped, so the file's foreground color ends up in
  // BgColor.
  if (xf.FillPattern == kPatternSolid) std::swap(xf.FgColor, xf.BgColor);
  xf.Merge = false;
  table.Add(xf);
}

void TXLSReader::ReadPALETTE() {
  TEasyStream& d = FBIFFRecord->Data;
  uint16_t count = 0;
  d.ReadWord(count);
  for (int i = 0; i < count; ++i) {
    uint32_t c = 0;
    if (!d.ReadDWord(c)) break;
    // Entries past kColorCount are read but dropped; colors fill model slots from 1 upward.
    if (i < kColorCount) {
      // Stored as red, green, blue bytes.
      const uint32_t rgb = (c & 0xFF) << 16 | (c & 0xFF00) | ((c >> 16) & 0xFF);
      // Reordered to 0xRRGGBB: a stored 0x00332211 becomes 0x112233.
      GlobalPalette().SetColor(i + 1, rgb);
    }
  }
}

void TXLSReader::ReadPASSWORD() {
  uint16_t hash = 0;
  FBIFFRecord->Data.ReadWord(hash);
  // Before the globals' EOF the hash protects the workbook; after it, the hash belongs to the
  // current sheet.
  if (!FGlobalSubstreamRead)
    FWorkbook.ProtectPasswordHash = hash;
  else
    CurrentSheet()->ProtectPasswordHash = hash;
}

// ---- shared strings and continued text ----

bool TXLSReader::ReadCharacters(uint32_t count, bool wide, std::string& bytes,
                                std::u16string& units, bool& isWide) {
  // Reads count characters that may span CONTINUE records, each piece with its own width. Text
  // stays in bytes while every piece is 8-bit. The first wide piece widens what was collected into
  // units, and later 8-bit pieces are widened one byte per unit. Returns false when the characters
  // run past the last CONTINUE, keeping what was read.
  isWide = false;
  bytes.clear();
  units.clear();
  uint32_t remaining = count;
  for (;;) {
    TEasyStream& d = FBIFFRecord->Data;
    // Counts the whole characters left in this record; a trailing odd byte of a wide piece is not
    // taken.
    const size_t avail = wide ? d.ReadableSize() / 2 : d.ReadableSize();
    const uint32_t take = static_cast<uint32_t>(std::min<size_t>(remaining, avail));
    if (take > 0) {
      const uint8_t* p = d.Data() + d.Position();
      if (wide) {
        if (!isWide) {
          units.reserve(count);
          for (const char c : bytes) units.push_back(static_cast<uint8_t>(c));
          bytes.clear();
          isWide = true;
        }
        for (uint32_t i = 0; i < take; ++i)
          units.push_back(static_cast<char16_t>(p[2 * i] | p[2 * i + 1] << 8));
        d.SkipBytes(static_cast<int64_t>(take) * 2);
      } else {
        if (isWide) {
          for (uint32_t i = 0; i < take; ++i) units.push_back(p[i]);
        } else {
          bytes.append(reinterpret_cast<const char*>(p), take);
        }
        d.SkipBytes(take);
      }
      remaining -= take;
    }
    if (remaining == 0) return true;
    // The characters go on in the next CONTINUE, which opens with a new flag byte.
    if (!NextContinuation()) return false;
    uint8_t flag = 0;
    FBIFFRecord->Data.ReadByte(flag);
    wide = flag & 1;
  }
}

bool TXLSReader::SkipAcross(uint64_t size) {
  // Skips size bytes across CONTINUE boundaries, with no flag bytes between pieces; returns false
  // when the data ends first.
  uint64_t remaining = size;
  for (;;) {
    TEasyStream& d = FBIFFRecord->Data;
    const uint64_t take = std::min<uint64_t>(remaining, d.ReadableSize());
    d.SkipBytes(static_cast<int64_t>(take));
    remaining -= take;
    if (remaining == 0) return true;
    if (!NextContinuation()) return false;
  }
}

void TXLSReader::ReadSST() {
  FBIFFRecord->Data.SkipBytes(8);  // total and unique counts are not trusted
  std::string bytes;
  std::u16string units;
  std::vector<uint8_t> runs;
  for (;;) {
    // A string header may begin in the next CONTINUE; when the record has ended and no CONTINUE
    // follows, the table ends and that record is left for Dispatch.
    if (FBIFFRecord->Data.ReadableSize() < 2 && !NextContinuation()) break;
    uint16_t count = 0;
    FBIFFRecord->Data.ReadWord(count);
    // The flag byte may likewise begin the next CONTINUE.
    if (FBIFFRecord->Data.ReadableSize() == 0 && !NextContinuation()) break;
    TEasyStream& d = FBIFFRecord->Data;
    uint8_t flags = 0;
    uint16_t runCount = 0;
    uint32_t extSize = 0;
    d.ReadByte(flags);
    // Flag bit 3 adds a run count and bit 2 an extension size, both read before the characters.
    if (flags & 0x08) d.ReadWord(runCount);
    if (flags & 0x04) d.ReadDWord(extSize);

    bool isWide = false;
    bool more = ReadCharacters(count, flags & 1, bytes, units, isWide);
    TSharedText* text;
    if (count == 0) {
      // Empty strings share one buffer per width, so a table of empty strings stays small.
      TSharedText*& empty = (flags & 1) ? FEmptyWide : FEmptyBytes;
      if (!empty) empty = (flags & 1) ? TSharedText::NewWide({}) : TSharedText::NewBytes({});
      // Each entry holds its own reference to the shared buffer.
      empty->AddRef();
      text = empty;
    } else {
      text = isWide ? TSharedText::NewWide(units) : TSharedText::NewBytes(bytes);
    }
    // Entries are appended in order, so a LABELSST index is the string's position here.
    FSST.push_back(text);
    std::string richFormat;

    if (more && runCount > 0) {
      // Formatting runs: 4 bytes each (first character, font), continued without flag bytes.
      runs.clear();
      uint32_t need = static_cast<uint32_t>(runCount) * 4;
      for (;;) {
        TEasyStream& rd = FBIFFRecord->Data;
        const uint32_t take = static_cast<uint32_t>(std::min<size_t>(need, rd.ReadableSize()));
        runs.insert(runs.end(), rd.Data() + rd.Position(), rd.Data() + rd.Position() + take);
        rd.SkipBytes(take);
        need -= take;
        if (need == 0) break;
        if (!NextContinuation()) {
          more = false;
          break;
        }
      }
      // Each run ends where the next begins, and the last one at the string's length; runs with
      // font 0 or no length are dropped. E.g. runs (0, font 5) and (3, font 0) in a 10-character
      // string give "0,3,4;".
      const size_t n = runs.size() / 4;
      for (size_t i = 0; i < n; ++i) {
        const uint16_t first = static_cast<uint16_t>(runs[4 * i] | runs[4 * i + 1] << 8);
        uint16_t font = static_cast<uint16_t>(runs[4 * i + 2] | runs[4 * i + 3] << 8);
        if (font > 3) --font;
        const uint32_t end =
            i + 1 < n ? static_cast<uint32_t>(runs[4 * i + 4] | runs[4 * i + 5] << 8) : count;
        if (end > first && font != 0)
          richFormat += std::to_string(first) + "," + std::to_string(end - first) + "," +
                        std::to_string(font) + ";";
      }
      // Rich formats are kept only for strings that have one, keyed by SST index.
      if (!richFormat.empty())
        FSSTRichFormats.emplace(static_cast<uint32_t>(FSST.size() - 1), std::move(richFormat));
    }
    if (!more) break;
    // The extension block is skipped; if it cannot be skipped, the next string cannot be located
    // and the table ends.
    if (extSize > 0 && !SkipAcross(extSize)) break;
  }
}

void TXLSReader::ReadSTRING() {
  // FRow is set only by a FORMULA whose cached result is text; without one the record is ignored,
  // and the reset to -1 below makes a repeated STRING ignored too.
  if (FRow < 0) return;
  TEasyStream& d = FBIFFRecord->Data;
  uint16_t count = 0;
  uint8_t flags = 0;
  d.ReadWord(count);
  d.ReadByte(flags);
  std::string bytes;
  std::u16string units;
  bool isWide = false;
  ReadCharacters(count, flags & 1, bytes, units, isWide);
  const uint16_t row = static_cast<uint16_t>(FRow), col = static_cast<uint16_t>(FColumn);
  const uint16_t xf = static_cast<uint16_t>(FXFIndex);
  FRow = FColumn = FXFIndex = -1;
  TCell* cell = CellAt(row, col);
  cell->SetValue(isWide ? TCellValue::FromWide(std::move(units))
                        : TCellValue::FromBytes(std::move(bytes)));
  ApplyXF(cell, xf);
}

// ---- cells ----

namespace {
// Serial 1 is 1900-01-01 (day 2 here); the stored numbering has a 29 February 1900, so serials
// above 60 are one day ahead of a real calendar and keep their number.
TCellValue SerialToDate(double serial) {
  // Serial 1 becomes day 2; a shifted value above 61 loses one day, e.g. serial 100 gives 101,
  // then 100.
  double d = serial + 2 - 1;
  if (d > 61) d -= 1;
  return TCellValue::FromDate(d);
}
}  // namespace

// Caches each XF's value kind as kind + 1, so 0 marks an entry not yet classified. The cache is
// rebuilt whenever its size no longer matches the XF table, and out-of-range indices give fvkNone.
TFormatValueKind TXLSReader::ClassifyXF(uint16_t xf) {
  const TVirtualXFTable& table = FWorkbook.XFTable();
  if (xf >= table.Count()) return TFormatValueKind::fvkNone;
  if (FXFKinds.size() != static_cast<size_t>(table.Count())) FXFKinds.assign(table.Count(), 0);
  uint8_t& k = FXFKinds[xf];
  if (k == 0)
    k = static_cast<uint8_t>(
            FWorkbook.FormatStrings().ClassifyFormat(table.GetXF(xf).FormatIndex)) +
        1;
  return static_cast<TFormatValueKind>(k - 1);
}

// Indices outside the XF table are ignored. A numeric value that is not already a date becomes one
// when the XF's format classifies as a date.
void TXLSReader::ApplyXF(TCell* cell, uint16_t xf) {
  if (xf >= FWorkbook.XFTable().Count()) return;
  cell->SetXFTableIndex(xf);
  const TCellValue& v = cell->Value();
  if (KindOfXF(xf) == TFormatValueKind::fvkDate && v.IsNumeric() && v.Kind() != TVarType::varDate)
    cell->SetValue(SerialToDate(v.AsDouble()));
}

// Columns above 255 throw. An unknown XF index is stored as -1 and never triggers date conversion,
// and text values are never converted.
TCell* TXLSReader::PutCell(uint16_t row, int col, TCellValue value, uint16_t xf) {
  if (col > 255) throw EXLSError(EXLS_BADROWCOL);
  const bool known = xf < FWorkbook.XFTable().Count();
  if (known && !value.IsText() && KindOfXF(xf) == TFormatValueKind::fvkDate && value.IsNumeric() &&
      value.Kind() != TVarType::varDate)
    value = SerialToDate(value.AsDouble());
  return CurrentSheet()->Cells().PutValue(row, static_cast<uint8_t>(col), std::move(value),
                                          known ? xf : -1);
}

// Follows the same rules as PutCell for a plain number: under a known date XF, the serial is
// stored as a date.
void TXLSReader::PutNumber(uint16_t row, int col, double v, uint16_t xf) {
  if (col > 255) throw EXLSError(EXLS_BADROWCOL);
  const bool known = xf < FWorkbook.XFTable().Count();
  CurrentSheet()->Cells().PutValue(row, static_cast<uint8_t>(col),
                                   known && KindOfXF(xf) == TFormatValueKind::fvkDate
                                       ? SerialToDate(v)
                                       : TCellValue::FromDouble(v),
                                   known ? xf : -1);
}

void TXLSReader::ReadLABELSST() {
  TEasyStream& d = FBIFFRecord->Data;
  uint16_t row = 0, col = 0, xf = 0;
  uint32_t index = 0;
  d.ReadWord(row);
  d.ReadWord(col);
  d.ReadWord(xf);
  d.ReadDWord(index);
  // An index past the table throws, so the SST must come before any LABELSST that uses it.
  if (index >= FSST.size()) throw EListError(index);
  TSharedText* text = FSST[index];
  // Adds a reference for the cell's value, separate from the one the SST entry holds.
  text->AddRef();
  TCell* cell = PutCell(
      row, col,
      TCellValue::FromShared(text->IsWide() ? TVarType::varOleStr : TVarType::varString, text), xf);
  // Rich formats are looked up only when some string had formatting runs.
  if (!FSSTRichFormats.empty()) {
    const auto rich = FSSTRichFormats.find(index);
    if (rich != FSSTRichFormats.end()) cell->SetRichFormat(rich->second);
  }
}

void TXLSReader::ReadLABEL() {
  TEasyStream& d = FBIFFRecord->Data;
  uint16_t row = 0, col = 0, xf = 0, count = 0;
  d.ReadWord(row);
  d.ReadWord(col);
  d.ReadWord(xf);
  d.ReadWord(count);
  // An empty label is stored as an empty UTF-16 value without reading a flag byte.
  if (count == 0) {
    PutCell(row, col, TCellValue::FromUnicode(u""), xf);
    return;
  }
  uint8_t flags = 0;
  d.ReadByte(flags);
  std::string raw;
  if (flags & 1) {
    std::u16string units;
    // When the record is too short, the cell gets an empty string.
    if (d.ReadString(raw, static_cast<size_t>(count) * 2)) {
      units.resize(count);
      for (size_t i = 0; i < count; ++i)
        units[i] = static_cast<char16_t>(static_cast<uint8_t>(raw[2 * i]) |
                                         static_cast<uint8_t>(raw[2 * i + 1]) << 8);
    }
    PutCell(row, col, TCellValue::FromWide(std::move(units)), xf);
  } else {
    d.ReadString(raw, count);
    PutCell(row, col, TCellValue::FromBytes(std::move(raw)), xf);
  }
}

void TXLSReader::ReadNUMBER() {
  TEasyStream& d = FBIFFRecord->Data;
  uint16_t row = 0, col = 0, xf = 0;
  double v = 0;
  d.ReadWord(row);
  d.ReadWord(col);
  d.ReadWord(xf);
  d.ReadDouble(v);
  PutNumber(row, col, v, xf);
}

void TXLSReader::ReadRK() {
  TEasyStream& d = FBIFFRecord->Data;
  uint16_t row = 0, col = 0, xf = 0;
  uint32_t rk = 0;
  d.ReadWord(row);
  d.ReadWord(col);
  d.ReadWord(xf);
  d.ReadDWord(rk);
  PutNumber(row, col, DecodeRK(rk), xf);
}

void TXLSReader::ReadMULRK() {
  TEasyStream& d = FBIFFRecord->Data;
  uint16_t row = 0, col = 0;
  d.ReadWord(row);
  d.ReadWord(col);
  int c = col;
  // Each entry is 6 bytes (XF, RK), and the record ends with a 2-byte last column, so more than 6
  // bytes left means another entry. For example, 3 values leave 20 bytes after the header, which
  // are read as 3 entries with 2 bytes to spare.
  while (d.ReadableSize() > 6) {
    uint16_t xf = 0;
    uint32_t rk = 0;
    d.ReadWord(xf);
    d.ReadDWord(rk);
    PutNumber(row, c++, DecodeRK(rk), xf);
  }
}

void TXLSReader::ReadBLANK() {
  // Blanks are read only when ReadEmptyCells is set, and only when their XF is not plain, so
  // unformatted blanks create no cells.
  if (!FOptions.ReadEmptyCells) return;
  TEasyStream& d = FBIFFRecord->Data;
  uint16_t row = 0, col = 0, xf = 0;
  d.ReadWord(row);
  d.ReadWord(col);
  d.ReadWord(xf);
  if (FWorkbook.XFTable().GetXF(xf).IsPlain()) return;
  ApplyXF(CellAt(row, col), xf);
}

void TXLSReader::ReadMULBLANK() {
  if (!FOptions.ReadEmptyCells) return;
  TEasyStream& d = FBIFFRecord->Data;
  uint16_t row = 0, col = 0;
  d.ReadWord(row);
  d.ReadWord(col);
  int c = col;
  const TVirtualXFTable& table = FWorkbook.XFTable();
  // Entries are 2-byte XF indices followed by the 2-byte last column; unknown or plain XFs are
  // skipped but still advance the column.
  while (d.ReadableSize() > 2) {
    uint16_t xf = 0;
    d.ReadWord(xf);
    if (xf < table.Count() && !table.GetXF(xf).IsPlain())
      ApplyXF(CurrentSheet()->Cells().GetCell(row, c), xf);
    ++c;
  }
}

void TXLSReader::ReadBOOLERR() {
  TEasyStream& d = FBIFFRecord->Data;
  uint16_t row = 0, col = 0, xf = 0, value = 0;
  d.ReadWord(row);
  d.ReadWord(col);
  d.ReadWord(xf);
  d.ReadWord(value);
  if (value > 1) return;  // an error code (#N/A, #DIV/0! ...) sets nothing
  TCell* cell = CellAt(row, col);
  cell->SetValue(TCellValue::FromBool(value == 1));
  ApplyXF(cell, xf);
}

void TXLSReader::ReadFORMULA() {
  TEasyStream& d = FBIFFRecord->Data;
  uint16_t row = 0, col = 0, xf = 0;
  uint8_t result[8] = {};
  d.ReadWord(row);
  d.ReadWord(col);
  d.ReadWord(xf);
  d.ReadBytes(result, 8);
  TCell* cell = CellAt(row, col);
  // Bytes 6 and 7 both 0xFF mark a non-numeric cached result whose type is byte 0: 0 is text, and
  // 1 is a boolean with its value in byte 2. Other types set no value.
  if (result[6] == 0xFF && result[7] == 0xFF) {
    if (result[0] == 0) {
      // The text follows in the next STRING record.
      FRow = row;
      FColumn = col;
      FXFIndex = xf;
    } else if (result[0] == 1) {
      cell->SetValue(TCellValue::FromBool(result[2] == 1));
    }
  } else {
    double v;
    std::memcpy(&v, result, 8);
    cell->SetValue(TCellValue::FromDouble(v));
  }
  // The formula's tokens are kept for Finish, and the cell's formula holds their decimal index
  // into FFormulas, e.g. "2" for the third formula read. A record too short for its token length
  // stores no tokens.
  if (FOptions.ReadFormulas) {
    FormulaData f{FCurrentSheetIndex, row, col, 0, {}};
    uint16_t length = 0;
    d.ReadWord(f.Options);
    d.SkipBytes(4);
    d.ReadWord(length);
    f.Tokens.resize(length);
    if (!d.ReadBytes(f.Tokens.data(), length)) f.Tokens.clear();
    FFormulas.push_back(std::move(f));
    cell->SetFormula(std::to_string(FFormulas.size() - 1));
  }
  ApplyXF(cell, xf);
}

void TXLSReader::ReadSHRFMLA() {
  // The whole record is kept together with the current sheet index.
  if (!FOptions.ReadFormulas) return;
  const TEasyStream& d = FBIFFRecord->Data;
  FSharedFormulas.push_back(
      {FCurrentSheetIndex, std::vector<uint8_t>(d.Data(), d.Data() + d.Size())});
}

// ---- sheet layout and settings ----

void TXLSReader::ReadROW() {
  // Heights are in twentieths of a point, e.g. 300 gives 15. Flag bit 0x40 clear means automatic
  // height, bits 0 to 2 give the outline level, and 0x20 hides the row.
  if (!FOptions.ReadRowFormats) return;
  TEasyStream& d = FBIFFRecord->Data;
  uint16_t index = 0, height = 0, flags = 0, xf = 0;
  d.ReadWord(index);
  d.SkipBytes(4);
  const bool hasHeight = d.ReadWord(height);
  d.SkipBytes(4);
  const bool hasFlags = d.ReadWord(flags);
  const bool hasXF = d.ReadWord(xf);
  TRows& rows = CurrentSheet()->Rows();
  TRow* row = rows.Get(index);
  if (hasHeight) row->Height = height / 20.0;
  if (hasFlags) {
    row->Hidden = flags & 0x20;
    row->OutlineLevel = flags & 0x07;
    row->AutoHeight = !(flags & 0x40);
  }
  // A row XF applies only when flag 0x80 is set and the index is within the XF table.
  if (hasFlags && hasXF && (flags & 0x80) && xf < FWorkbook.XFTable().Count()) {
    row->XFTableIndex = xf;
    row->HasOwnXF = true;
  }
  rows.Store(row);
}

void TXLSReader::ReadCOLINFO() {
  if (!FOptions.ReadColumnFormats) return;
  TEasyStream& d = FBIFFRecord->Data;
  uint16_t first = 0, last = 0, width = 0, xf = 0, flags = 0;
  d.ReadWord(first);
  d.ReadWord(last);
  const bool hasWidth = d.ReadWord(width);
  const bool hasXF = d.ReadWord(xf);
  const bool hasFlags = d.ReadWord(flags);
  // Columns beyond 255 are dropped by clamping the end of the range.
  if (last > 255) last = 255;
  TColumns& columns = CurrentSheet()->Columns();
  for (int c = first; c <= last; ++c) {
    TColumn* column = columns.Get(c);
    // Width is in 1/256 of a character, e.g. 2560 gives 10.
    if (hasWidth) column->Width = width / 256.0;
    if (hasFlags) {
      column->Hidden = flags & 0x01;
      // The outline level sits in bits 8 to 10 of the options.
      column->OutlineLevel = (flags >> 8) & 0x07;
    }
    if (hasXF) {
      column->XFTableIndex = xf;
      column->HasOwnXF = true;
    }
    columns.Store(column);
  }
}

void TXLSReader::ReadMERGECELLS() {
  TEasyStream& d = FBIFFRecord->Data;
  // Skips the range count, then reads 8-byte ranges while a whole one remains, so a trailing
  // partial entry is ignored.
  d.SkipBytes(2);
  TSheet* sheet = CurrentSheet();
  while (d.ReadableSize() > 7) {
    uint16_t r1 = 0, r2 = 0, c1 = 0, c2 = 0;
    d.ReadWord(r1);
    d.ReadWord(r2);
    d.ReadWord(c1);
    d.ReadWord(c2);
    // Each range becomes a merged rectangle given as first and last row, then first and last
    // column.
    sheet->Ranges().push_back(TRange{"", true, {TRect{r1, r2, c1, c2}}});
  }
}

void TXLSReader::ReadWINDOW2() {
  uint16_t flags = 0;
  if (!FBIFFRecord->Data.ReadWord(flags)) return;
  TSheet* sheet = CurrentSheet();
  TWindowOptions& w = sheet->WindowOptions;
  w.DisplayGrids = flags & 0x0002;
  w.DisplayRowColHeaders = flags & 0x0004;
  w.DisplayZero = flags & 0x0010;
  w.DisplayRightToLeft = flags & 0x0040;
  w.PageBreakPreview = flags & 0x0800;
  sheet->Selected = flags & 0x0200;
}

void TXLSReader::ReadPANE() {
  TEasyStream& d = FBIFFRecord->Data;
  uint16_t x = 0, y = 0;
  d.ReadWord(x);
  d.ReadWord(y);
  TWindowOptions& w = CurrentSheet()->WindowOptions;
  // Only the low byte of the column count is kept, in line with the 256-column limit in PutCell.
  w.FreezeCol = x & 0xFF;
  w.FreezeRow = y;
}

void TXLSReader::ReadSCL() {
  TEasyStream& d = FBIFFRecord->Data;
  uint16_t num = 0, den = 0;
  d.ReadWord(num);
  d.ReadWord(den);
  // The zoom is stored as a fraction and converted with integer division: 3/4 gives 75 and 2/3
  // gives 66. A zero denominator leaves the zoom unchanged.
  if (den != 0) CurrentSheet()->WindowOptions.ZoomPercent = num * 100 / den;
}

void TXLSReader::ReadSHEETPROTECTION() {
  TEasyStream& d = FBIFFRecord->Data;
  // Records of 20 bytes or fewer leave the mode unchanged.
  if (d.Size() <= 20) return;
  d.SetPosition(19);
  uint16_t mode = 0;
  if (d.ReadWord(mode)) CurrentSheet()->ProtectMode = mode;
}

void TXLSReader::ReadSETUP() {
  TEasyStream& d = FBIFFRecord->Data;
  TPageSetup& p = CurrentSheet()->PageSetup;
  uint16_t paper = 0, scale = 0, start = 0, fitW = 0, fitH = 0, flags = 0;
  if (d.ReadWord(paper)) p.PaperSize = static_cast<uint8_t>(paper);
  if (d.ReadWord(scale)) p.Scale = scale;
  // The start page number is read even when unused, so later fields stay aligned; it is kept only
  // when flag bit 0x80 is set, and 65535 is stored otherwise.
  d.ReadWord(start);
  if (d.ReadWord(fitW)) p.FitToWidth = fitW;
  if (d.ReadWord(fitH)) p.FitToHeight = fitH;
  if (d.ReadWord(flags)) {
    p.OverThenDown = flags & 0x01;
    p.Portrait = flags & 0x02;
    p.BlackAndWhite = flags & 0x08;
    p.Draft = flags & 0x10;
    p.FirstPageNumber = (flags & 0x80) ? start : 65535;
  }
  d.SkipBytes(4);
  d.ReadDouble(p.HeaderMargin);
  d.ReadDouble(p.FooterMargin);
}

void TXLSReader::ReadHEADERFOOTER(bool header) {
  TEasyStream& d = FBIFFRecord->Data;
  // An empty record leaves the header or footer as it was.
  if (d.Size() == 0) return;
  uint16_t count = 0;
  uint8_t flags = 0;
  d.ReadWord(count);
  d.ReadByte(flags);
  const std::string text = ReadRecordText(d, count, flags & 1);
  THeaderFooterText& hf =
      header ? CurrentSheet()->PageSetup.Header : CurrentSheet()->PageSetup.Footer;
  // The text is split at &L, &C and &R. Text before any of them goes to the center, and other &
  // codes stay in the text, so "&LPage&RDate" gives left "Page" and right "Date".
  hf = THeaderFooterText{};
  hf.Assigned = true;
  std::string* section = &hf.Center;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size() &&
        (text[i + 1] == 'L' || text[i + 1] == 'C' || text[i + 1] == 'R')) {
      section = text[i + 1] == 'L' ? &hf.Left : text[i + 1] == 'C' ? &hf.Center : &hf.Right;
      ++i;
      continue;
    }
    section->push_back(text[i]);
  }
}

// field picks which margin of the current sheet's page setup receives the stored double; a short
// record changes nothing.
void TXLSReader::ReadMARGIN(double TPageSetup::*field) {
  double v = 0;
  if (FBIFFRecord->Data.ReadDouble(v)) CurrentSheet()->PageSetup.*field = v;
}

// Only a stored 1 sets the flag; any other word clears it.
void TXLSReader::ReadFLAG(bool TPageSetup::*field) {
  uint16_t w = 0;
  if (FBIFFRecord->Data.ReadWord(w)) CurrentSheet()->PageSetup.*field = w == 1;
}

void TXLSReader::ReadWSBOOL() {
  uint16_t w = 0;
  if (!FBIFFRecord->Data.ReadWord(w)) return;
  TPageSetup& p = CurrentSheet()->PageSetup;
  p.SummaryRowsBelow = w & 0x0040;
  p.SummaryColumnsRight = w & 0x0080;
  p.FitToPage = w & 0x0100;
}

}  // namespace velmora::xls
