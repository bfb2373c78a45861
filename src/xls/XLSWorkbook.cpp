/*
 * Keeps the cells of each sheet, their rows and columns, the sheet list and the workbook's shared
 * format tables. Cells live in fixed-size chunks in storage order and are found through an
 * open-addressing hash keyed by row and column. A new cell is first handed out as a temporary in
 * the next free slot and becomes part of the sheet only when a setter calls Store. Rows and
 * columns follow the same get-then-store pattern, using a per-index lookup. Every cell reaches the
 * font, XF and format tables through the TCommonWorkbookCellData that TWorkbook points at its own
 * tables, so changing a cell's look means finding or adding a matching XF.
 */
#include "xls/XLSWorkbook.h"

#include <algorithm>

#include "core/TextUtils.h"
#include "xls/XLSErrors.h"

namespace velmora::xls {

namespace {
constexpr size_t kMaxTextLength = 65535;
constexpr int kBuiltinDateFormatPosition = 13;  // ifmt 14
constexpr uint8_t kHyperlinkColor = 5;

// The row fills the low 16 bits and the column the high 16, so row 1, column 2 gives 0x00020001.
inline uint32_t CellKey(uint16_t row, uint16_t col) {
  return static_cast<uint32_t>(row) | static_cast<uint32_t>(col) << 16;
}
inline uint32_t HashKey(uint32_t key) {
  // The hash is the high 32 bits of the 64-bit product; callers mask it down to the power-of-two
  // table size.
  return static_cast<uint32_t>((key * 0x9E3779B97F4A7C15ull) >> 32);
}
}  // namespace

// ---- TCell ----

const TCommonWorkbookCellData& TCell::Common() const { return FOwner->Common(); }

TCell::Extra& TCell::EnsureExtra() {
  if (!FExtra) FExtra = std::make_unique<Extra>();
  return *FExtra;
}

void TCell::Store() {
  if (FOwner) FOwner->Store(this);
}

void TCell::SetValue(const TCellValue& value) {
  if (value.Kind() == TVarType::varUInt64) throw EXLSError(EXLS_BADCELLVALUE);
  if (value.IsText() && value.TextLength() > kMaxTextLength) throw EXLSError(EXLS_BADCELLVALUE);
  // A date stored into a cell that held no date and has format index 0 switches the cell to the
  // built-in date format; a cell already holding a date keeps its format.
  if (value.Kind() == TVarType::varDate && FValue.Kind() != TVarType::varDate &&
      GetFormatStringIndex() == 0)
    SetFormatStringIndex(kBuiltinDateFormatPosition);
  if (!(FValue == value)) FValue = value;
  // Only a non-null value makes a temporary cell part of the sheet; setting null leaves it
  // unstored.
  if (value.Kind() != TVarType::varNull) Store();
}

void TCell::SetXFTableIndex(int index) {
  if (static_cast<uint32_t>(index) == FXFIndex) return;
  FXFIndex = static_cast<uint32_t>(index);
  Store();
}

const TXFData& TCell::XF() const { return Common().XFTable->GetXF(static_cast<int>(FXFIndex)); }

int TCell::GetFormatStringIndex() const { return XF().FormatIndex; }

void TCell::ChangeXF(const TXFData& xf) { SetXFTableIndex(Common().XFTable->AddOrFind(xf)); }

void TCell::SetFormatStringIndex(int index) {
  // The XF is copied and the changed copy is found or added in the table, so cells with the same
  // look share one entry and other cells keep theirs.
  TXFData xf = XF();
  if (xf.FormatIndex == index) return;
  xf.FormatIndex = static_cast<uint16_t>(index);
  ChangeXF(xf);
}

const TNumberFormat& TCell::NumberFormat() const {
  return Common().FormatStringsTable->GetFormat(GetFormatStringIndex());
}

namespace {
const std::string kEmpty;
}

const std::string& TCell::Formula() const { return FExtra ? FExtra->Formula : kEmpty; }
const std::string& TCell::RichFormat() const { return FExtra ? FExtra->RichFormat : kEmpty; }
const std::string& TCell::Hyperlink() const { return FExtra ? FExtra->Hyperlink : kEmpty; }
TCellHyperlinkType TCell::HyperlinkType() const {
  return FExtra ? FExtra->HyperlinkType : TCellHyperlinkType::hltAuto;
}

void TCell::SetFormula(const std::string& formula) {
  if (Formula() == formula) return;
  EnsureExtra().Formula = formula;
  Store();
}

void TCell::SetRichFormat(const std::string& richFormat) {
  if (RichFormat() == richFormat) return;
  EnsureExtra().RichFormat = richFormat;
  Store();
}

void TCell::SetHyperlinkType(TCellHyperlinkType type) {
  if (HyperlinkType() == type) return;
  EnsureExtra().HyperlinkType = type;
  Store();
}

void TCell::SetHyperlink(const std::string& hyperlink) {
  if (Hyperlink() == hyperlink) return;
  EnsureExtra().Hyperlink = hyperlink;
  // The link shows as a link: font colour 5, underlined.
  TXLSFontData font = Common().FontTable->GetFont(XF().FontIndex);
  font.ColorIndex = kHyperlinkColor;
  font.Underline = true;
  // An underline style of 0 becomes 1 so that the underline shows; a style already set is kept.
  if (font.UnderlineStyle == 0) font.UnderlineStyle = 1;
  TXFData xf = XF();
  xf.FontIndex = static_cast<uint16_t>(Common().FontTable->AddOrFind(font));
  ChangeXF(xf);
  // An empty cell shows the link text itself, as wide text.
  if (FValue.IsEmpty()) FValue = TCellValue::FromWide(Utf8ToUtf16(hyperlink));
  Store();
}

// ---- TCells ----

TCells::TCells(TCommonWorkbookCellData* common, TSheet* sheet) : FCommon(common), FSheet(sheet) {}
TCells::~TCells() = default;

void TCells::Clear() {
  FChunks.clear();
  FCount = 0;
  FHasTmp = false;
  FTable.clear();
  FMask = 0;
}

int64_t TCells::FindIndex(uint32_t key) const {
  if (FTable.empty()) return -1;
  // Linear probing: from the hashed slot, each slot holding another key moves the search one slot
  // on, wrapping through the mask, until the key or an empty slot is found.
  uint32_t h = HashKey(key) & FMask;
  for (;;) {
    const uint64_t slot = FTable[h];
    if (slot == 0) return -1;
    if (static_cast<uint32_t>(slot >> 32) == key) return static_cast<int64_t>((slot & 0xFFFFFFFFu) - 1);
    h = (h + 1) & FMask;
  }
}

void TCells::InsertKey(uint32_t key, uint32_t index) {
  uint32_t h = HashKey(key) & FMask;
  while (FTable[h] != 0) h = (h + 1) & FMask;
  // A slot holds the key in its high 32 bits and the cell index plus one in its low 32 bits, so
  // index 0 is never mistaken for the empty value 0.
  FTable[h] = static_cast<uint64_t>(key) << 32 | (static_cast<uint64_t>(index) + 1);
}

void TCells::Grow() {
  // Sizes stay powers of two (1024, then doubling), so size minus one works as the mask. Every
  // live slot is reinserted because its position depends on the mask.
  const size_t newSize = FTable.empty() ? 1024 : FTable.size() * 2;
  std::vector<uint64_t> old;
  old.swap(FTable);
  FTable.assign(newSize, 0);
  FMask = static_cast<uint32_t>(newSize - 1);
  for (const uint64_t slot : old)
    if (slot != 0) InsertKey(static_cast<uint32_t>(slot >> 32), static_cast<uint32_t>((slot & 0xFFFFFFFFu) - 1));
}

TCell* TCells::FindCell(int row, int col) const {
  // Columns past 255 are never stored, so they are reported absent instead of being looked up.
  if (col < 0 || col > 255) return nullptr;
  const int64_t i = FindIndex(CellKey(static_cast<uint16_t>(row), static_cast<uint16_t>(col)));
  return i < 0 ? nullptr : &Slot(static_cast<size_t>(i));
}

TCell* TCells::GetCell(int row, int col) {
  if (col < 0 || col > 255) throw EXLSError(EXLS_BADROWCOL);
  const uint16_t r = static_cast<uint16_t>(row);
  const uint16_t c = static_cast<uint16_t>(col);
  const int64_t found = FindIndex(CellKey(r, c));
  if (found >= 0) return &Slot(static_cast<size_t>(found));

  // The temporary cell lives in the slot after the stored cells, so storing it needs no copy.
  if ((FCount >> kChunkBits) >= FChunks.size()) FChunks.push_back(std::make_unique<TCell[]>(kChunkSize));
  // Until Store runs, FCount does not count this slot, so a second GetCell of another unstored
  // position reuses it and an earlier pointer to an unstored cell then refers to the new one.
  TCell& cell = Slot(FCount);
  cell.FOwner = this;
  cell.FValue = TCellValue();
  cell.FExtra.reset();
  cell.FRow = r;
  cell.FCol = c;
  cell.FStored = false;
  cell.FXFIndex = static_cast<uint32_t>(FCommon->XFTable->DefaultIndex());
  FHasTmp = true;
  // While reading, cells get their XF from the records, so only cells created afterwards inherit
  // the row's XF, else the column's.
  if (FCommon->ProcessingState != TXLSProcessingState::psReading && FSheet) {
    // A new cell takes the format of its row, else of its column.
    const TRow* rowItem = FSheet->Rows().Find(r);
    const TColumn* colItem = FSheet->Columns().Find(c);
    if (rowItem && rowItem->HasOwnXF)
      cell.FXFIndex = static_cast<uint32_t>(rowItem->XFTableIndex);
    else if (colItem && colItem->HasOwnXF)
      cell.FXFIndex = static_cast<uint32_t>(colItem->XFTableIndex);
  }
  return &cell;
}

void TCells::Store(TCell* cell) {
  if (FSuspended || cell->FStored) return;
  // Only the current temporary can be stored; any other unstored cell pointer is ignored.
  if (!FHasTmp || cell != &Slot(FCount)) return;
  // Keeps the table at most three quarters full. With 768 cells in 1024 slots, storing the 769th
  // gives 3076 > 3072, so the table doubles first; an empty table grows to 1024 on the first
  // store.
  if ((FCount + 1) * 4 > FTable.size() * 3) Grow();
  InsertKey(CellKey(cell->FRow, cell->FCol), static_cast<uint32_t>(FCount));
  cell->FStored = true;
  ++FCount;
  FHasTmp = false;
}

TCell* TCells::GetItem(int index) const {
  // The index is storage order, not position; SortedByPosition gives row-then-column order.
  if (index < 0 || static_cast<size_t>(index) >= FCount) throw ERangeError(index, false);
  return &Slot(static_cast<size_t>(index));
}

std::vector<TCell*> TCells::SortedByPosition() const {
  std::vector<TCell*> cells;
  cells.reserve(FCount);
  for (size_t i = 0; i < FCount; ++i) cells.push_back(&Slot(i));
  std::sort(cells.begin(), cells.end(), [](const TCell* a, const TCell* b) {
    return a->Row() != b->Row() ? a->Row() < b->Row() : a->Col() < b->Col();
  });
  return cells;
}

// ---- rows and columns ----

template <class T>
T* TXLSLineItems<T>::Find(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= FLookup.size()) return nullptr;
  // FLookup holds position plus one, with 0 meaning no item, for each line index up to the highest
  // one stored.
  const int32_t pos = FLookup[static_cast<size_t>(index)];
  return pos == 0 ? nullptr : FItems[static_cast<size_t>(pos - 1)].get();
}

template <class T>
T* TXLSLineItems<T>::Get(int index) {
  const uint16_t i = static_cast<uint16_t>(index);
  if (T* found = Find(i)) return found;
  // A missing row or column is a temporary with the default XF until Store appends it; a later Get
  // of a new index replaces an unstored temporary.
  FTmp = std::make_unique<T>();
  FTmp->Index = i;
  FTmp->XFTableIndex = DefaultXF;
  return FTmp.get();
}

template <class T>
void TXLSLineItems<T>::Store(T* item) {
  if (!FTmp || item != FTmp.get()) return;
  const size_t i = item->Index;
  // The lookup grows to cover the index, and the new entries stay 0 (no item).
  if (FLookup.size() <= i) FLookup.resize(i + 1, 0);
  FItems.push_back(std::move(FTmp));
  FLookup[i] = static_cast<int32_t>(FItems.size());
}

template <class T>
T* TXLSLineItems<T>::GetItem(int index) const {
  // Unlike Find, which takes the row or column number, GetItem counts in storage order.
  if (index < 0 || index >= Count()) throw ERangeError(index, false);
  return FItems[static_cast<size_t>(index)].get();
}

template class TXLSLineItems<TRow>;
template class TXLSLineItems<TColumn>;

// ---- sheets ----

TSheet::TSheet(TCommonWorkbookCellData* common) : FCells(common, this) {}

TSheet* TSheets::GetSheet(int index) const {
  if (index < 0 || index >= Count()) throw ERangeError(index, true);
  return FSheets[static_cast<size_t>(index)].get();
}

TSheet* TSheets::GetSheetByName(const std::string& name) const {
  for (const auto& s : FSheets)
    if (s->Name == name) return s.get();
  return nullptr;
}

TSheet* TSheets::Add(const std::string& name) {
  // Length is counted in UTF-16 units and must be 1 to 255. A name that TrimControl leaves empty,
  // or one equal byte for byte to an existing name, is refused.
  const size_t length = Utf8ToUtf16(name).size();
  if (length == 0 || length > 255) throw EXLSError(EXLS_BADSHEETNAMELENGTH);
  if (TrimControl(name).empty() || GetSheetByName(name)) throw EXLSError(EXLS_BADSHEETNAME);
  auto sheet = std::make_unique<TSheet>(FCommon);
  sheet->Name = name;
  // The index is the sheet's position in the list when it is added.
  sheet->Index = Count();
  FSheets.push_back(std::move(sheet));
  return FSheets.back().get();
}

// ---- workbook ----

TWorkbook::TWorkbook(int sheetCount) {
  // The shared data points into this workbook's own tables, so sheets and cells created through
  // FSheets reach those tables without owning them.
  FCommon.FontTable = &FFontTable;
  FCommon.XFTable = &FXFTable;
  FCommon.FormatStringsTable = &FFormatStrings;
  FCommon.Palette = &FPalette;
  FCommon.ProcessingState = TXLSProcessingState::psNothing;
  FSheets = std::make_unique<TSheets>(&FCommon);
  // With sheetCount 3 the sheets are Sheet1, Sheet2 and Sheet3, and only the first is selected.
  for (int i = 0; i < sheetCount; ++i) FSheets->Add("Sheet" + std::to_string(i + 1));
  if (sheetCount > 0) FSheets->GetSheet(0)->Selected = true;
}

void TWorkbook::Clear() {
  FSheets->Clear();
  FFormatStrings.Reset();
  FFontTable.Reset();
  FXFTable.Reset();
  ProtectPasswordHash = 0;
}

}  // namespace velmora::xls
