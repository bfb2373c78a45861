// The in-memory workbook that the reader fills and the worksheet import reads: the sheets in tab
// order, each with its cells, rows and columns, and the shared tables of number formats, cell
// formats (XF) and fonts. Cells are found through a hash table keyed by (row, column); looking
// up a cell the file does not hold never adds one (it answers a temporary cell).
//
// Single-threaded: a workbook and everything in it is used from one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/FormatSettings.h"
#include "core/LargeMemory.h"
#include "workbook/model/XLSCellValue.h"
#include "workbook/model/XLSFont.h"
#include "workbook/model/XLSFormat.h"
#include "workbook/model/XLSFormatStr.h"
#include "workbook/model/XLSFormatXF.h"
#include "workbook/model/XLSNames.h"
#include "workbook/model/XLSSheetItems.h"

namespace velmora::xls {

// psReading suppresses the format inheritance of new cells; psDataFromFile makes the cell-text
// renderer take every format string from the format table.
enum class TXLSProcessingState : uint8_t { psNothing, psReading, psDataFromFile };

// What every cell, row and column of one workbook reaches through one shared pointer.
struct TCommonWorkbookCellData {
  TVirtualFontTable* FontTable = nullptr;
  TVirtualXFTable* XFTable = nullptr;
  TFormatStrings* FormatStringsTable = nullptr;
  TXLPalette* Palette = nullptr;
  TXLSProcessingState ProcessingState = TXLSProcessingState::psNothing;
};

enum class TCellHyperlinkType : uint8_t { hltAuto, hltURL, hltFile, hltUNC, hltCurrentWorkbook };

class TCellIndex;
class TCells;
class TSheet;

class TCell {
 public:
  TCell(const TCell&) = delete;
  TCell& operator=(const TCell&) = delete;

  uint16_t Row() const { return FRow; }
  uint16_t Col() const { return FCol; }
  // Whether the cell is in its sheet's table (a temporary cell is not).
  bool Stored() const { return FFlags & kStored; }

  const TCellValue& Value() const { return FValue; }
  // Accepts every kind but varUInt64; a text longer than 65535 characters or a refused kind
  // raises EXLS_BADCELLVALUE. A date replacing a non-date in a cell whose format index is 0
  // gives the cell the built-in date format (position 13). Stores the cell unless the value is
  // null.
  void SetValue(const TCellValue& value);

  int XFTableIndex() const { return static_cast<int>(XFIndex()); }
  // Stores the cell when the index changes. An index past 16,777,215 (no workbook holds that
  // many formats) raises EListError.
  void SetXFTableIndex(int index);
  // The cell's XF record (EListError when its index is outside the table).
  const TXFData& XF() const;
  // The FormatIndex of the cell's XF: a position in the workbook's TFormatStrings.
  int GetFormatStringIndex() const;
  void SetFormatStringIndex(int index);
  // The cell's number format entry (ifmt and format string); EListError when outside the table.
  const TNumberFormat& NumberFormat() const;

  const std::string& Formula() const;  // 8-bit text
  void SetFormula(const std::string& formula);
  const std::string& RichFormat() const;
  void SetRichFormat(const std::string& richFormat);
  const std::string& Hyperlink() const;  // UTF-8
  // Also gives the cell font colour 5 with underline and, when the cell has no value, the link
  // text as its value.
  void SetHyperlink(const std::string& hyperlink);
  TCellHyperlinkType HyperlinkType() const;
  void SetHyperlinkType(TCellHyperlinkType type);

  // The text the cell shows with its number format under the given locale (ValueAsString).
  // Implemented by the cell-text renderer (XLSCellText.cpp).
  std::string GetValueAsString(const FormatSettings& fs) const;

  const TCommonWorkbookCellData& Common() const;
  // Every cell lives in a chunk of its TCells, whose first slot names the owner.
  TCells* Owner() const {
    return *reinterpret_cast<TCells* const*>(reinterpret_cast<uintptr_t>(this) &
                                             ~(kChunkAlign - 1));
  }

 private:
  friend class TCells;
  // Chunks of cells start at multiples of this and are smaller.
  static constexpr size_t kChunkAlign = size_t{8} << 20;
  TCell() = default;
  struct Extra {
    std::string Formula;
    std::string RichFormat;
    std::string Hyperlink;
    TCellHyperlinkType HyperlinkType = TCellHyperlinkType::hltAuto;
  };
  static constexpr uint8_t kStored = 1;
  static constexpr uint8_t kHasExtra = 2;
  static constexpr uint32_t kMaxXFIndex = 0xFFFFFF;

  const Extra* FindExtra() const;
  Extra& EnsureExtra();
  void Store();
  void ChangeXF(const TXFData& xf);
  uint32_t XFIndex() const { return FXFLow | uint32_t{FXFHigh} << 16; }
  void SetXFIndex(uint32_t index) {
    FXFLow = static_cast<uint16_t>(index);
    FXFHigh = static_cast<uint8_t>(index >> 16);
  }
  bool HasExtra() const { return FFlags & kHasExtra; }

  // A big sheet holds millions of cells, so a cell is kept to 16 bytes: the small fields sit in
  // the value's padding (a column is below 256, an XF index takes 24 bits), the owner is found
  // from the cell's address, and the rare formula, rich-text and link data live in the owner's
  // map.
  [[no_unique_address]] TCellValue FValue;
  uint8_t FFlags = 0;  // kStored, kHasExtra
  uint8_t FCol = 0;
  uint8_t FXFHigh = 0;
  uint16_t FRow = 0;
  uint16_t FXFLow = 0;
};

// The cells of one sheet: stored cells in a hash table keyed by (row, column), kept in
// insertion order, plus one temporary cell for lookups of absent keys.
class TCells {
 public:
  explicit TCells(TCommonWorkbookCellData* common, TSheet* sheet);
  ~TCells();
  TCells(const TCells&) = delete;
  TCells& operator=(const TCells&) = delete;

  // Cells[row, col]: the stored cell, else a fresh temporary cell (valid until the next lookup
  // of an absent key, or for good once it is stored). A column of 256 or more raises
  // EXLS_BADROWCOL; the row is taken modulo 65536.
  TCell* GetCell(int row, int col);
  // The stored cell or null; never creates a temporary cell.
  TCell* FindCell(int row, int col) const;
  // What a reader does for each cell it meets: the cell at (row, col) gets `value` and, when
  // `xf` is not negative, that XF index; the cell is stored unless the value is null. Answers
  // the cell. A new cell after every stored one (by row, then column) costs no search, so a
  // file written row by row loads in one pass. Keeps every rule of SetValue.
  TCell* PutValue(uint16_t row, uint8_t col, TCellValue value, int xf) {
    if (xf >= 0 && TakenAsItIs(value))
      return PutKnownValue(row, col, std::move(value), static_cast<uint32_t>(xf));
    return PutValueAnyWay(row, col, std::move(value), xf);
  }
  // PutValue for a reader that vouches for what it puts (TakenAsItIs): a number that is not a
  // date, or a text of at most 65535 characters. The same rules, without the questions about the
  // value.
  TCell* PutKnownValue(uint16_t row, uint8_t col, TCellValue&& value, uint32_t xf) {
    const uint32_t key = PositionKey(row, col) + 1;
    if (key > FLastKey && xf <= TCell::kMaxXFIndex &&
        FCommon->ProcessingState == TXLSProcessingState::psReading && !FSuspended)
      return Append(row, col, key, std::move(value), xf);
    return PutValueAnyWay(row, col, std::move(value), static_cast<int>(xf));
  }
  // Number of stored cells.
  int Count() const { return static_cast<int>(FCount); }
  // The i-th stored cell in insertion order; outside 0..Count-1 raises ERangeError.
  TCell* GetItem(int index) const;
  // Stored cells ordered by row, then column (in insertion order when that is the same).
  std::vector<TCell*> SortedByPosition() const;

  const TCommonWorkbookCellData& Common() const { return *FCommon; }
  TSheet* Sheet() const { return FSheet; }
  // While suspended, items asking to be stored are left as they are.
  void SetStoreSuspended(bool suspended) { FSuspended = suspended; }
  void Clear();

 private:
  friend class TCell;
  // Cells live in chunks that never move: a first small one, then chunks of 262144 cells
  // (4 MB, whole huge pages). Each chunk starts at a multiple of TCell::kChunkAlign with a header
  // naming the owner, so a cell needs no pointer of its own. A slot is constructed when it is
  // first used.
  static constexpr size_t kFirstChunk = 4096;
  static constexpr size_t kChunkBits = 18;
  static constexpr size_t kChunkHeader = 64;

  TCell& Slot(size_t index) const {
    if (index < kFirstChunk) return FChunks[0][index];
    const size_t k = index - kFirstChunk;
    return FChunks[1 + (k >> kChunkBits)][k & ((size_t{1} << kChunkBits) - 1)];
  }
  static size_t ChunkBytes(size_t chunk) {
    return kChunkHeader + (chunk == 0 ? kFirstChunk : size_t{1} << kChunkBits) * sizeof(TCell);
  }
  TCell& NewSlot(size_t index);
  TCell& NewTemporary(uint16_t row, uint8_t col);
  // Whether a value put past every stored cell, while reading with storing on, may skip the
  // general rules: a kind a cell takes as it is (a date may change the cell's format).
  static bool TakenAsItIs(const TCellValue& value) {
    const TVarType kind = value.Kind();
    return kind != TVarType::varNull && kind != TVarType::varUInt64 && kind != TVarType::varDate &&
           (!value.IsText() || value.TextLength() <= 65535);
  }
  TCell* Append(uint16_t row, uint8_t col, uint32_t key, TCellValue&& value, uint32_t xf);
  TCell* PutValueAnyWay(uint16_t row, uint8_t col, TCellValue value, int xf);
  void Store(TCell* cell);
  static uint32_t ExtraKey(const TCell& cell) { return (uint32_t{cell.FRow} << 8) | cell.FCol; }
  static uint32_t PositionKey(uint16_t row, uint8_t col) { return uint32_t{row} << 8 | col; }

  TCommonWorkbookCellData* FCommon;
  TSheet* FSheet;
  std::vector<TCell*> FChunks;  // the cells of each chunk, kChunkHeader bytes into its block
  size_t FConstructed = 0;  // slots constructed so far
  size_t FCapacity = 0;     // slots in the chunks
  size_t FCount = 0;        // stored cells; the slot at FCount is the temporary cell
  bool FHasTmp = false;
  bool FSuspended = false;
  // Whether the stored cells are in position order, and the position of the last one (+1, so
  // 0 means none), which tells a cell that arrives in order without looking it up.
  bool FInOrder = true;
  uint32_t FLastKey = 0;
  // The key table: per row, a small open-addressed block keyed by column (XLSCellIndex.h), so
  // no lookup probes more than 256 slots whatever the file holds.
  std::unique_ptr<TCellIndex> FIndex;
  std::unordered_map<uint32_t, TCell::Extra> FExtras;  // by ExtraKey, for cells with kHasExtra
};

// A row or column with its own format or size. Absent ones are answered by a temporary item.
struct TRow {
  uint16_t Index = 0;
  double Height = 12.75;  // points
  bool Hidden = false;
  bool AutoHeight = true;
  uint8_t OutlineLevel = 0;
  int XFTableIndex = 0;
  bool HasOwnXF = false;
};

struct TColumn {
  uint16_t Index = 0;
  double Width = 8.43;  // characters of the default font
  bool Hidden = false;
  uint8_t OutlineLevel = 0;
  int XFTableIndex = 0;
  bool HasOwnXF = false;
};

// Rows or columns of a sheet, keyed by their 16-bit index, in insertion order.
template <class T>
class TXLSLineItems {
 public:
  // The stored item, else a fresh temporary one (not stored until Store).
  T* Get(int index);
  T* Find(int index) const;
  void Store(T* item);
  int Count() const { return static_cast<int>(FItems.size()); }
  T* GetItem(int index) const;
  int DefaultXF = 0;  // XF of a new item

 private:
  std::vector<std::unique_ptr<T>> FItems;
  std::vector<int32_t> FLookup;  // index -> position + 1 (grown on demand)
  std::unique_ptr<T> FTmp;
};
using TRows = TXLSLineItems<TRow>;
using TColumns = TXLSLineItems<TColumn>;

// A named or merged range: one or more rectangles.
struct TRange {
  std::string Name;  // empty for a merge
  bool Merged = false;
  std::vector<TRect> Rects;
};

struct THeaderFooterText {
  std::string Left, Center, Right;
  bool Assigned = false;
};

struct TPageSetup {
  uint8_t PaperSize = 9;  // A4
  uint16_t Scale = 100;
  uint16_t FirstPageNumber = 65535;
  uint16_t FitToWidth = 1;
  uint16_t FitToHeight = 1;
  bool OverThenDown = false;  // print order (bit 0 of SETUP)
  bool Portrait = true;
  bool BlackAndWhite = false;
  bool Draft = false;
  bool FitToPage = false;
  double HeaderMargin = 0.5, FooterMargin = 0.5;
  double LeftMargin = 0.75, RightMargin = 0.75, TopMargin = 1.0, BottomMargin = 1.0;
  THeaderFooterText Header, Footer;
  bool PrintHeaders = false, PrintGridLines = false;
  bool CenterHorizontally = false, CenterVertically = false;
  bool SummaryRowsBelow = true, SummaryColumnsRight = true;
  std::vector<TRect> PrintArea;
  int PrintTitleFirstRow = -1, PrintTitleLastRow = -1;
  int PrintTitleFirstCol = -1, PrintTitleLastCol = -1;
};

struct TWindowOptions {
  bool DisplayGrids = true;
  bool DisplayRightToLeft = false;
  bool DisplayRowColHeaders = true;
  bool DisplayZero = true;
  int FreezeRow = 0;
  int FreezeCol = 0;
  int ZoomPercent = 100;
  bool PageBreakPreview = false;
};

class TSheet {
 public:
  explicit TSheet(TCommonWorkbookCellData* common);

  TCells& Cells() { return FCells; }
  const TCells& Cells() const { return FCells; }
  TRows& Rows() { return FRows; }
  TColumns& Columns() { return FColumns; }
  std::vector<TRange>& Ranges() { return FRanges; }
  const std::vector<TRange>& Ranges() const { return FRanges; }

  std::string Name;  // UTF-8
  int Index = 0;
  TPageSetup PageSetup;
  TWindowOptions WindowOptions;
  uint16_t ProtectPasswordHash = 0;
  uint16_t ProtectMode = 0x4400;
  bool Visible = true;
  bool Selected = false;
  std::vector<TCellValidation> CellValidations;
  std::vector<TXLSImage> Images;
  std::vector<TCellComment> CellComments;

 private:
  TCells FCells;
  TRows FRows;
  TColumns FColumns;
  std::vector<TRange> FRanges;
};

class TSheets {
 public:
  explicit TSheets(TCommonWorkbookCellData* common) : FCommon(common) {}
  int Count() const { return static_cast<int>(FSheets.size()); }
  // Sheets[i], 0-based; outside 0..Count-1 raises ERangeError "List index (i) out of bounds !".
  TSheet* GetSheet(int index) const;
  // Exact, case-sensitive; null when absent.
  TSheet* GetSheetByName(const std::string& name) const;
  // A name of 0 or more than 255 characters raises EXLS_BADSHEETNAMELENGTH; one that is empty
  // after trimming or already used raises EXLS_BADSHEETNAME.
  TSheet* Add(const std::string& name);
  void Clear() { FSheets.clear(); }

 private:
  TCommonWorkbookCellData* FCommon;
  std::vector<std::unique_ptr<TSheet>> FSheets;
};

class TWorkbook {
 public:
  // sheetCount sheets named "Sheet1", "Sheet2", ...; the first is selected.
  explicit TWorkbook(int sheetCount = 1);
  TWorkbook(const TWorkbook&) = delete;
  TWorkbook& operator=(const TWorkbook&) = delete;

  TSheets& Sheets() { return *FSheets; }
  const TSheets& Sheets() const { return *FSheets; }
  TFormatStrings& FormatStrings() { return FFormatStrings; }
  const TFormatStrings& FormatStrings() const { return FFormatStrings; }
  TVirtualFontTable& FontTable() { return FFontTable; }
  TVirtualXFTable& XFTable() { return FXFTable; }
  const TVirtualXFTable& XFTable() const { return FXFTable; }
  TXLPalette& Palette() { return FPalette; }
  TXLSLinkTable& LinkTable() { return FLinkTable; }
  const TXLSLinkTable& LinkTable() const { return FLinkTable; }

  TXLSProcessingState ProcessingState() const { return FCommon.ProcessingState; }
  void SetProcessingState(TXLSProcessingState state) { FCommon.ProcessingState = state; }
  const TCommonWorkbookCellData& Common() const { return FCommon; }

  uint16_t ProtectPasswordHash = 0;
  bool IsProtected() const { return ProtectPasswordHash != 0; }

  // No sheets, built-in formats only, the default font and XF, an empty link table, no
  // protection; the palette and the processing state stay.
  void Clear();

 private:
  TFormatStrings FFormatStrings;
  TVirtualFontTable FFontTable;
  TVirtualXFTable FXFTable;
  TXLPalette FPalette;
  TXLSLinkTable FLinkTable;
  TCommonWorkbookCellData FCommon;
  std::unique_ptr<TSheets> FSheets;
};

}  // namespace velmora::xls
