// The sheet table: the in-memory rows behind the upper grid. Columns are ordered and typed
// (text, number or date); each row holds one cell per column and a visible flag that the grid
// filter sets (hidden rows stay in the table and in the message). The import fills it, the
// grid shows it, the message reads it.
//
// Storage is by column: a number or date column is one vector of doubles, a text column one
// vector of strings. 65,535 rows of 25 columns then cost a few megabytes and the message
// builder reads each column sequentially. Not thread-safe; one owner at a time.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "core/LargeMemory.h"

namespace velmora::annex {

enum class ColumnKind { Text, Number, Date };
enum class Alignment { Left, Right };

struct SheetColumn {
  std::string caption;
  ColumnKind kind = ColumnKind::Text;
  std::string mask;  // number columns only: "", "#,0.00", "#,0." followed by zeros
  Alignment alignment = Alignment::Left;

  bool operator==(const SheetColumn&) const = default;
};

class SheetTable {
 public:
  // Replaces every column and removes every row.
  void SetColumns(std::vector<SheetColumn> columns);
  const std::vector<SheetColumn>& Columns() const { return columns_; }
  size_t ColumnCount() const { return columns_.size(); }
  const SheetColumn& Column(size_t col) const { return columns_.at(col); }
  void SetMask(size_t col, std::string mask) { columns_.at(col).mask = std::move(mask); }
  // Position of the column with that caption, or npos.
  size_t FindColumn(const std::string& caption) const;
  static constexpr size_t npos = static_cast<size_t>(-1);

  size_t RowCount() const { return visible_.size(); }
  // Removes every row, keeping the columns.
  void ClearRows();
  // Appends `count` rows of default cells (empty text, 0) and answers the first new index.
  size_t AddRows(size_t count = 1);
  void Reserve(size_t rows);

  // Cells. Number and date columns share the double storage (a date is its day count; 0 means
  // no date); reading a text cell of a number column gives "" and the reverse 0.
  const std::string& Text(size_t row, size_t col) const;
  double Number(size_t row, size_t col) const;
  void SetText(size_t row, size_t col, std::string value);
  void SetNumber(size_t row, size_t col, double value);
  // Every row's cell of one column, in row order, for code that walks a whole column: the texts
  // of a text column and the numbers of a number or date column; empty for the other kind. The
  // texts can be written in place (the import renders into them).
  std::span<const std::string> TextColumn(size_t col) const;
  std::span<std::string> TextColumn(size_t col);
  std::span<const double> NumberColumn(size_t col) const;

  bool Visible(size_t row) const { return visible_.at(row) != 0; }
  void SetVisible(size_t row, bool visible) { visible_.at(row) = visible ? 1 : 0; }

  // Puts the rows in a new order: row i of the result is row order[i] of the table.
  // order must be a permutation of 0..RowCount()-1.
  void Reorder(const std::vector<size_t>& order);

  void Swap(SheetTable& other) noexcept;
  bool operator==(const SheetTable&) const = default;

 private:
  struct ColumnData {
    // A big import's text columns are megabytes each; huge pages spare most of their faults.
    std::vector<std::string, LargeAllocator<std::string>> texts;  // text columns
    std::vector<double> numbers;                                  // number and date columns
    bool operator==(const ColumnData&) const = default;
  };
  std::vector<SheetColumn> columns_;
  std::vector<ColumnData> data_;
  std::vector<unsigned char> visible_;
};

}  // namespace velmora::annex
