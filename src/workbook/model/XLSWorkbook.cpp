/*
 * Implements the workbook model: a per-row index from cell positions to slot numbers, cells packed
 * into 16-byte slots in owner-tagged chunks, row and column lists, sheets, and the workbook with
 * its shared tables. A reader calls TCells::PutValue for each cell. A value arriving past every
 * stored cell is appended directly. Anything else goes through GetCell, which answers the stored
 * cell or the temporary cell in the slot at FCount, and the cell's setters call Store to turn that
 * temporary cell into a stored one. Cells reach their owner, the shared tables and their rare
 * extra data through the chunk header and the owner's FExtras map, so they carry no pointers.
 */
#include "workbook/model/XLSWorkbook.h"

#include <algorithm>
#include <new>

#include "core/TextUtils.h"
#include "workbook/model/XLSCellIndex.h"
#include "workbook/model/XLSErrors.h"

namespace velmora::xls {

namespace {
constexpr size_t kMaxTextLength = 65535;
constexpr int kBuiltinDateFormatPosition = 13;  // ifmt 14
constexpr uint8_t kHyperlinkColor = 5;

// A row's first hash block has 8 slots and doubles up to 256 slots, where each column below 256
// lands in its own slot.
constexpr uint8_t kFirstBlockBits = 3;
constexpr uint8_t kLastBlockBits = 8;
}  // namespace

// ---- the key table ----

int64_t TCellIndex::Find(uint16_t row, uint16_t col) const {
  // Rows are split into pages of 256; a page never written, or past the end, means the row holds
  // no cells.
  const size_t page = row >> 8;
  if (page >= FRowPages.size() || !FRowPages[page]) return -1;
  const RowSlots& rs = FRowPages[page][row & 0xFF];
  // CapBits 0 is a run: Count consecutive columns from FirstCol at consecutive slot numbers from
  // Offset. Example: FirstCol 4, Count 3, Offset 10 answers column 6 with 12; column 3 makes k
  // wrap to 4294967295, past Count, so -1.
  if (rs.CapBits == 0) {
    const uint32_t k = static_cast<uint32_t>(col) - rs.FirstCol;
    return k < rs.Count ? static_cast<int64_t>(rs.Offset) + k : -1;
  }
  // Otherwise a block of 1 << CapBits entries, each col << 32 | (slot number + 1), so 0 marks an
  // empty entry; probing stops at an empty entry or after every entry.
  const uint32_t mask = (1u << rs.CapBits) - 1;
  const uint64_t* slots = PoolAt(rs.Offset);
  uint32_t h = col & mask;
  for (uint32_t probes = 0; probes <= mask; ++probes) {
    const uint64_t slot = slots[h];
    if (slot == 0) return -1;
    if ((slot >> 32) == col) return static_cast<int64_t>((slot & 0xFFFFFFFFu) - 1);
    h = (h + 1) & mask;
  }
  return -1;
}

// A block comes from the free list for its size, else from the pool; a block that does not fit the
// current chunk starts a new chunk, leaving the old chunk's rest unused.
uint32_t TCellIndex::AllocBlock(uint8_t bits) {
  const uint32_t size = 1u << bits;
  uint32_t offset;
  if (!FFreeBlocks[bits].empty()) {
    offset = FFreeBlocks[bits].back();
    FFreeBlocks[bits].pop_back();
  } else {
    const uint32_t chunk = FPool.size() <= 1 ? kFirstPoolChunk : 1u << kPoolChunkBits;
    if (FPool.empty() || FPoolUsed + size > chunk) {
      const uint32_t next = FPool.empty() ? kFirstPoolChunk : 1u << kPoolChunkBits;
      FPool.push_back(MakeLargeBuffer<uint64_t>(next));
      FPoolUsed = 0;
    }
    // Offsets run across chunks: chunk 0 starts at 0, chunk n at kFirstPoolChunk + ((n - 1) <<
    // kPoolChunkBits).
    const uint32_t base =
        FPool.size() == 1
            ? 0
            : kFirstPoolChunk + static_cast<uint32_t>((FPool.size() - 2) << kPoolChunkBits);
    offset = base + FPoolUsed;
    FPoolUsed += size;
  }
  // Zeroed because 0 marks an empty entry and a reused block still holds old entries.
  std::fill_n(PoolAt(offset), size, uint64_t{0});
  return offset;
}

void TCellIndex::InsertAnyWay(uint16_t row, uint16_t col, uint32_t index) {
  // The last row's RowSlots is cached; it stays valid when FRowPages grows, since each page is its
  // own heap array.
  if (!FLastRow || row != FLastRowIndex) {
    const size_t page = row >> 8;
    if (FRowPages.size() <= page) FRowPages.resize(page + 1);
    if (!FRowPages[page]) FRowPages[page] = std::make_unique<RowSlots[]>(256);
    FLastRow = &FRowPages[page][row & 0xFF];
    FLastRowIndex = row;
  }
  RowSlots& rs = *FLastRow;
  if (rs.CapBits == 0) {
    if (rs.Count == 0) {
      rs.Offset = index;
      rs.FirstCol = static_cast<uint8_t>(col);
      rs.Count = 1;
      return;
    }
    // The next column at the next slot number extends the run, so a row written left to right
    // never needs a block; anything else turns the run into a block.
    if (col == rs.FirstCol + rs.Count && index == rs.Offset + rs.Count) {
      ++rs.Count;
      return;
    }
    RunToBlock(rs);
  }
  PutInBlock(rs, col, index);
}

void TCellIndex::RunToBlock(RowSlots& rs) {
  // The run's Offset is a slot number, not a pool offset, so nothing is freed; PutInBlock recounts
  // Count from zero.
  const RowSlots run = rs;
  rs = RowSlots{};
  rs.CapBits = kFirstBlockBits;
  rs.Offset = AllocBlock(kFirstBlockBits);
  for (uint16_t k = 0; k < run.Count; ++k)
    PutInBlock(rs, static_cast<uint16_t>(run.FirstCol + k), run.Offset + k);
}

void TCellIndex::PutInBlock(RowSlots& rs, uint16_t col, uint32_t index) {
  // Example: an 8-slot block allows 7 entries; adding the 8th gives 8 * 8 = 64 > 7 << 3 = 56, so
  // it moves to 16 slots.
  if (rs.CapBits < kLastBlockBits && (rs.Count + 1u) * 8 > (7u << rs.CapBits)) {
    // Past 7/8 full: move to a block twice the size (at 256 slots every column has its own).
    const uint8_t bits = static_cast<uint8_t>(rs.CapBits + 1);
    const uint32_t offset = AllocBlock(bits);
    const uint64_t* old = PoolAt(rs.Offset);
    uint64_t* slots = PoolAt(offset);
    const uint32_t mask = (1u << bits) - 1;
    for (uint32_t i = 0; i < (1u << rs.CapBits); ++i) {
      if (old[i] == 0) continue;
      uint32_t h = static_cast<uint32_t>(old[i] >> 32) & mask;
      while (slots[h] != 0) h = (h + 1) & mask;
      slots[h] = old[i];
    }
    FFreeBlocks[rs.CapBits].push_back(rs.Offset);
    rs.Offset = offset;
    rs.CapBits = bits;
  }
  const uint32_t mask = (1u << rs.CapBits) - 1;
  uint64_t* slots = PoolAt(rs.Offset);
  uint32_t h = col & mask;
  while (slots[h] != 0) h = (h + 1) & mask;
  // The slot number is kept plus one so slot 0 is not read as an empty entry.
  slots[h] = static_cast<uint64_t>(col) << 32 | (static_cast<uint64_t>(index) + 1);
  ++rs.Count;
}

void TCellIndex::Clear() {
  FLastRow = nullptr;
  FRowPages.clear();
  FPool.clear();
  FPoolUsed = 0;
  for (auto& list : FFreeBlocks) list.clear();
}

// ---- TCell ----

static_assert(sizeof(void*) != 8 || sizeof(TCell) == 16,
              "a cell's fields no longer fit in 16 bytes");

const TCommonWorkbookCellData& TCell::Common() const { return Owner()->Common(); }

// The flag spares a map lookup for the many cells with no formula, rich text or link.
const TCell::Extra* TCell::FindExtra() const {
  if (!HasExtra()) return nullptr;
  const TCells* owner = Owner();
  const auto it = owner->FExtras.find(TCells::ExtraKey(*this));
  return it == owner->FExtras.end() ? nullptr : &it->second;
}

TCell::Extra& TCell::EnsureExtra() {
  Extra& extra = Owner()->FExtras[TCells::ExtraKey(*this)];
  FFlags |= kHasExtra;
  return extra;
}

void TCell::Store() { Owner()->Store(this); }

void TCell::SetValue(const TCellValue& value) {
  // Both checks come before any change, so a refused value leaves the cell as it was.
  if (value.Kind() == TVarType::varUInt64) throw EXLSError(EXLS_BADCELLVALUE);
  if (value.IsText() && value.TextLength() > kMaxTextLength) throw EXLSError(EXLS_BADCELLVALUE);
  // The format is set while FValue still holds the old kind. Example: a General cell (FormatIndex
  // 0) holding a number gets a date and moves to an XF with FormatIndex 13.
  if (value.Kind() == TVarType::varDate && FValue.Kind() != TVarType::varDate &&
      GetFormatStringIndex() == 0)
    SetFormatStringIndex(kBuiltinDateFormatPosition);
  if (!(FValue == value)) FValue = value;
  // A null value does not store, so a temporary cell set to null stays absent.
  if (value.Kind() != TVarType::varNull) Store();
}

void TCell::SetXFTableIndex(int index) {
  if (index < 0 || static_cast<uint32_t>(index) > kMaxXFIndex) throw EListError(index);
  if (static_cast<uint32_t>(index) == XFIndex()) return;
  SetXFIndex(static_cast<uint32_t>(index));
  Store();
}

const TXFData& TCell::XF() const { return Common().XFTable->GetXF(static_cast<int>(XFIndex())); }

int TCell::GetFormatStringIndex() const { return XF().FormatIndex; }

// AddOrFind answers the position of an equal XF or a newly added one; the old XF stays unchanged
// for cells that share it.
void TCell::ChangeXF(const TXFData& xf) { SetXFTableIndex(Common().XFTable->AddOrFind(xf)); }

void TCell::SetFormatStringIndex(int index) {
  TXFData xf = XF();
  if (xf.FormatIndex == index) return;
  xf.FormatIndex = static_cast<uint16_t>(index);
  ChangeXF(xf);
}

const TNumberFormat& TCell::NumberFormat() const {
  return Common().FormatStringsTable->GetFormat(GetFormatStringIndex());
}

namespace {
// A static empty string lets the getters below return a reference for cells without Extra.
const std::string kEmpty;
}

const std::string& TCell::Formula() const {
  const Extra* e = FindExtra();
  return e ? e->Formula : kEmpty;
}
const std::string& TCell::RichFormat() const {
  const Extra* e = FindExtra();
  return e ? e->RichFormat : kEmpty;
}
const std::string& TCell::Hyperlink() const {
  const Extra* e = FindExtra();
  return e ? e->Hyperlink : kEmpty;
}
TCellHyperlinkType TCell::HyperlinkType() const {
  const Extra* e = FindExtra();
  return e ? e->HyperlinkType : TCellHyperlinkType::hltAuto;
}

void TCell::SetFormula(const std::string& formula) {
  // Comparing first keeps an unchanged value, such as an empty formula on a cell without Extra,
  // from adding a map entry or storing the cell.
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
  if (font.UnderlineStyle == 0) font.UnderlineStyle = 1;
  TXFData xf = XF();
  xf.FontIndex = static_cast<uint16_t>(Common().FontTable->AddOrFind(font));
  ChangeXF(xf);
  // Only an empty value takes the link text, converted from UTF-8 to UTF-16.
  if (FValue.IsEmpty()) FValue = TCellValue::FromWide(Utf8ToUtf16(hyperlink));
  Store();
}

// ---- TCells ----

TCells::TCells(TCommonWorkbookCellData* common, TSheet* sheet)
    : FCommon(common), FSheet(sheet), FIndex(std::make_unique<TCellIndex>()) {}
// Clear destroys the constructed cells and frees the aligned chunk blocks.
TCells::~TCells() { Clear(); }

TCell& TCells::NewSlot(size_t index) {
  // The largest chunk must fit inside one kChunkAlign span so masking a cell's address finds its
  // header: 64 + 262144 * 16 = 4194368 bytes, under 8 MB.
  static_assert(kChunkHeader + (size_t{1} << kChunkBits) * sizeof(TCell) <= TCell::kChunkAlign &&
                kChunkHeader % alignof(TCell) == 0 && kChunkHeader >= sizeof(TCells*));
  // Only the slot after the stored cells is ever asked for, so slots are made in order.
  if (index >= FCapacity) {
    const size_t chunk = FChunks.size();
    // Reserving first means a failing reserve loses no block and the push_back below cannot throw.
    FChunks.reserve(chunk + 1);
    auto* base = static_cast<char*>(AllocAlignedBlock(ChunkBytes(chunk), TCell::kChunkAlign));
    new (base) TCells*(this);
    FChunks.push_back(reinterpret_cast<TCell*>(base + kChunkHeader));
    FCapacity += chunk == 0 ? kFirstChunk : size_t{1} << kChunkBits;
  }
  // Callers pass FCount, which never exceeds FConstructed, so only index == FConstructed needs
  // constructing.
  if (index == FConstructed) {
    new (&Slot(index)) TCell();
    ++FConstructed;
  }
  return Slot(index);
}

void TCells::Clear() {
  for (size_t i = 0; i < FConstructed; ++i) Slot(i).~TCell();
  FConstructed = 0;
  FCapacity = 0;
  for (size_t i = 0; i < FChunks.size(); ++i)
    FreeAlignedBlock(reinterpret_cast<char*>(FChunks[i]) - kChunkHeader, ChunkBytes(i));
  FChunks.clear();
  FCount = 0;
  FHasTmp = false;
  FInOrder = true;
  FLastKey = 0;
  FIndex->Clear();
  FExtras.clear();
}

TCell* TCells::FindCell(int row, int col) const {
  // The row is cast to 16 bits, so it is taken modulo 65536, as in GetCell.
  if (col < 0 || col > 255) return nullptr;
  const int64_t i = FIndex->Find(static_cast<uint16_t>(row), static_cast<uint16_t>(col));
  return i < 0 ? nullptr : &Slot(static_cast<size_t>(i));
}

TCell& TCells::NewTemporary(uint16_t row, uint8_t col) {
  // The temporary cell lives in the slot after the stored cells, so storing it needs no copy.
  TCell& cell = NewSlot(FCount);
  // The slot may still hold an earlier temporary cell that was never stored: drop what it had.
  if (cell.HasExtra()) FExtras.erase(ExtraKey(cell));
  cell.FFlags = 0;
  cell.FValue = TCellValue();
  cell.FRow = row;
  cell.FCol = col;
  cell.SetXFIndex(static_cast<uint32_t>(FCommon->XFTable->DefaultIndex()));
  FHasTmp = true;
  return cell;
}

TCell* TCells::GetCell(int row, int col) {
  if (col < 0 || col > 255) throw EXLSError(EXLS_BADROWCOL);
  const uint16_t r = static_cast<uint16_t>(row);
  const uint8_t c = static_cast<uint8_t>(col);
  const int64_t found = FIndex->Find(r, c);
  if (found >= 0) return &Slot(static_cast<size_t>(found));

  TCell& cell = NewTemporary(r, c);
  // A row with its own XF wins over the column; while reading, the cell keeps the default XF until
  // the reader sets one.
  if (FCommon->ProcessingState != TXLSProcessingState::psReading && FSheet) {
    // A new cell takes the format of its row, else of its column.
    const TRow* rowItem = FSheet->Rows().Find(r);
    const TColumn* colItem = FSheet->Columns().Find(c);
    if (rowItem && rowItem->HasOwnXF)
      cell.SetXFIndex(static_cast<uint32_t>(rowItem->XFTableIndex));
    else if (colItem && colItem->HasOwnXF)
      cell.SetXFIndex(static_cast<uint32_t>(colItem->XFTableIndex));
  }
  return &cell;
}

TCell* TCells::Append(uint16_t row, uint8_t col, uint32_t key, TCellValue&& value, uint32_t xf) {
  // Past every stored cell, so absent; while reading, a new cell takes no row or column format.
  // It takes the temporary cell's slot, as GetCell would.
  TCell* cell;
  // FConstructed never exceeds FCount + 1, so a constructed slot at FCount is the unstored
  // temporary cell, whose Extra entry is dropped first.
  if (FCount < FConstructed) {
    cell = &Slot(FCount);
    if (cell->HasExtra()) FExtras.erase(ExtraKey(*cell));
  } else if (FCount < FCapacity) {
    cell = new (&Slot(FCount)) TCell();
    ++FConstructed;
  } else {
    cell = &NewSlot(FCount);
  }
  cell->FValue = std::move(value);
  cell->FFlags = TCell::kStored;
  cell->FRow = row;
  cell->FCol = col;
  cell->SetXFIndex(xf);
  // FInOrder is left alone because callers append only when key is past FLastKey.
  FIndex->Insert(row, col, static_cast<uint32_t>(FCount));
  FLastKey = key;
  ++FCount;
  FHasTmp = false;
  return cell;
}

TCell* TCells::PutValueAnyWay(uint16_t row, uint8_t col, TCellValue value, int xf) {
  const TVarType kind = value.Kind();
  // Example: row 2, column 3 gives (2 << 8 | 3) + 1 = 516; the + 1 keeps 0 meaning no cell yet.
  const uint32_t key = PositionKey(row, col) + 1;
  // A new cell holds no date, and a non-zero FormatIndex means SetValue would keep the format
  // anyway, so its date rule cannot apply.
  if (kind == TVarType::varDate && key > FLastKey && xf >= 0 && xf < FCommon->XFTable->Count() &&
      FCommon->XFTable->GetXF(xf).FormatIndex != 0 &&
      FCommon->ProcessingState == TXLSProcessingState::psReading && !FSuspended)
    // A date in a cell whose format is not General changes nothing else.
    return Append(row, col, key, std::move(value), static_cast<uint32_t>(xf));
  TCell* cell = GetCell(row, col);
  // The XF is set before the value so SetValue's date rule sees the reader's format.
  if (xf >= 0) cell->SetXFTableIndex(xf);
  cell->SetValue(value);
  return cell;
}

void TCells::Store(TCell* cell) {
  if (FSuspended || cell->Stored()) return;
  if (!FHasTmp || cell != &Slot(FCount)) return;
  FIndex->Insert(cell->FRow, cell->FCol, static_cast<uint32_t>(FCount));
  const uint32_t key = PositionKey(cell->FRow, cell->FCol) + 1;
  // Example: storing (0,5) then (0,2) gives keys 6 then 3; 3 is not past 6, so FInOrder turns
  // false and SortedByPosition must sort.
  if (FCount > 0 && key <= FLastKey) FInOrder = false;
  if (key > FLastKey) FLastKey = key;
  cell->FFlags |= TCell::kStored;
  ++FCount;
  FHasTmp = false;
}

TCell* TCells::GetItem(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= FCount) throw ERangeError::Item(index);
  return &Slot(static_cast<size_t>(index));
}

std::vector<TCell*> TCells::SortedByPosition() const {
  std::vector<TCell*> cells;
  cells.reserve(FCount);
  for (size_t i = 0; i < FCount; ++i) cells.push_back(&Slot(i));
  if (FInOrder) return cells;
  std::sort(cells.begin(), cells.end(), [](const TCell* a, const TCell* b) {
    return a->Row() != b->Row() ? a->Row() < b->Row() : a->Col() < b->Col();
  });
  return cells;
}

// ---- rows and columns ----

template <class T>
T* TXLSLineItems<T>::Find(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= FLookup.size()) return nullptr;
  // FLookup holds position + 1, so 0 means no item.
  const int32_t pos = FLookup[static_cast<size_t>(index)];
  return pos == 0 ? nullptr : FItems[static_cast<size_t>(pos - 1)].get();
}

template <class T>
T* TXLSLineItems<T>::Get(int index) {
  const uint16_t i = static_cast<uint16_t>(index);
  if (T* found = Find(i)) return found;
  // Each call for an absent index replaces, and destroys, the previous temporary item.
  FTmp = std::make_unique<T>();
  FTmp->Index = i;
  FTmp->XFTableIndex = DefaultXF;
  return FTmp.get();
}

template <class T>
void TXLSLineItems<T>::Store(T* item) {
  if (!FTmp || item != FTmp.get()) return;
  const size_t i = item->Index;
  // Example: storing row 300 first grows FLookup to 301 zeros, then sets FLookup[300] to 1.
  if (FLookup.size() <= i) FLookup.resize(i + 1, 0);
  FItems.push_back(std::move(FTmp));
  FLookup[i] = static_cast<int32_t>(FItems.size());
}

template <class T>
T* TXLSLineItems<T>::GetItem(int index) const {
  if (index < 0 || index >= Count()) throw ERangeError::Item(index);
  return FItems[static_cast<size_t>(index)].get();
}

// The member templates are defined here, so only these two instantiations exist for other files to
// link against.
template class TXLSLineItems<TRow>;
template class TXLSLineItems<TColumn>;

// ---- sheets ----

TSheet::TSheet(TCommonWorkbookCellData* common) : FCells(common, this) {}

TSheet* TSheets::GetSheet(int index) const {
  if (index < 0 || index >= Count()) throw ERangeError::Sheet(index);
  return FSheets[static_cast<size_t>(index)].get();
}

TSheet* TSheets::GetSheetByName(const std::string& name) const {
  for (const auto& s : FSheets)
    if (s->Name == name) return s.get();
  return nullptr;
}

TSheet* TSheets::Add(const std::string& name) {
  // The length is counted in UTF-16 code units.
  const size_t length = Utf8ToUtf16(name).size();
  if (length == 0 || length > 255) throw EXLSError(EXLS_BADSHEETNAMELENGTH);
  if (TrimControl(name).empty() || GetSheetByName(name)) throw EXLSError(EXLS_BADSHEETNAME);
  auto sheet = std::make_unique<TSheet>(FCommon);
  sheet->Name = name;
  sheet->Index = Count();
  FSheets.push_back(std::move(sheet));
  return FSheets.back().get();
}

// ---- workbook ----

TWorkbook::TWorkbook(int sheetCount) {
  // The shared struct points at this workbook's tables before TSheets receives its address, so
  // every sheet and cell sees the same tables.
  FCommon.FontTable = &FFontTable;
  FCommon.XFTable = &FXFTable;
  FCommon.FormatStringsTable = &FFormatStrings;
  FCommon.Palette = &FPalette;
  FCommon.ProcessingState = TXLSProcessingState::psNothing;
  FSheets = std::make_unique<TSheets>(&FCommon);
  // Example: TWorkbook(3) gives Sheet1, Sheet2 and Sheet3 with Sheet1 selected; 0 gives none.
  for (int i = 0; i < sheetCount; ++i) FSheets->Add("Sheet" + std::to_string(i + 1));
  if (sheetCount > 0) FSheets->GetSheet(0)->Selected = true;
}

void TWorkbook::Clear() {
  FSheets->Clear();
  FFormatStrings.Reset();
  FFontTable.Reset();
  FXFTable.Reset();
  FLinkTable.Clear();
  ProtectPasswordHash = 0;
}

}  // namespace velmora::xls
