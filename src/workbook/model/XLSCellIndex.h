// The key table of one sheet's cells: (row, column) to the cell's position in its TCells. Private
// to the workbook model (XLSWorkbook.cpp); nothing outside src/xls includes it.
//
// A directory of rows (pages of 256 rows, made on first use). A row whose cells were stored in
// consecutive positions for consecutive columns, as writers lay rows out, is one run (first
// position, first column, count) and is found by arithmetic alone. Any other row has a small
// open-addressed block of slots keyed by column, (column << 32) | (cell index + 1), 0 = empty.
// A block grows by doubling up to 256 slots, where each column has its own slot, so no lookup
// ever probes more than 256 slots whatever the file holds, and the keys of one row sit together
// in memory. Blocks come from pool chunks; blocks left by a growing row are reused by the next
// rows. Single-threaded.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/LargeMemory.h"

namespace velmora::xls {

class TCellIndex {
 public:
  // The index stored for (row, col); -1 when there is none.
  int64_t Find(uint16_t row, uint16_t col) const;
  // Stores `index` for (row, col), which must not be stored yet.
  void Insert(uint16_t row, uint16_t col, uint32_t index) {
    // The common case of a row written left to right: its run grows by one.
    if (FLastRow && row == FLastRowIndex && FLastRow->CapBits == 0 &&
        col == FLastRow->FirstCol + FLastRow->Count &&
        index == FLastRow->Offset + FLastRow->Count) {
      ++FLastRow->Count;
      return;
    }
    InsertAnyWay(row, col, index);
  }
  void Clear();

 private:
  struct RowSlots {
    uint32_t Offset = 0;  // first slot in the pool; for a run, the first cell's index
    uint16_t Count = 0;
    uint8_t CapBits = 0;   // 0: the row is a run (or empty), no block
    uint8_t FirstCol = 0;  // for a run
  };
  void InsertAnyWay(uint16_t row, uint16_t col, uint32_t index);
  void RunToBlock(RowSlots& rs);
  void PutInBlock(RowSlots& rs, uint16_t col, uint32_t index);
  static constexpr uint32_t kFirstPoolChunk = 4096;  // slots; later chunks hold 1 << 18 (2 MB)
  static constexpr uint32_t kPoolChunkBits = 18;

  uint32_t AllocBlock(uint8_t bits);
  uint64_t* PoolAt(uint32_t offset) const {
    if (offset < kFirstPoolChunk) return FPool[0].get() + offset;
    const uint32_t k = offset - kFirstPoolChunk;
    return FPool[1 + (k >> kPoolChunkBits)].get() + (k & ((1u << kPoolChunkBits) - 1));
  }

  std::vector<std::unique_ptr<RowSlots[]>> FRowPages;  // 256 pages of 256 rows
  RowSlots* FLastRow = nullptr;  // the row of the last insertion (pages never move)
  uint16_t FLastRowIndex = 0;
  std::vector<LargeBuffer<uint64_t>> FPool;
  uint32_t FPoolUsed = 0;                // slots handed out from the last pool chunk
  std::vector<uint32_t> FFreeBlocks[9];  // by size (1 << bits)
};

}  // namespace velmora::xls
