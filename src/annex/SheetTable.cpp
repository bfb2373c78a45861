/*
 * A grid kept column by column: each column holds texts or numbers according to its kind, and
 * visible_ holds one flag per row, so its size is the row count every accessor checks against.
 * SetColumns empties the table, AddRows grows every column in step, Reorder permutes all columns
 * and flags together, and Swap exchanges everything at once, so a table built aside can replace
 * another whole.
 */
#include "annex/SheetTable.h"

#include <stdexcept>

namespace velmora::annex {

namespace {
// Text returns a reference, so a number column needs a string that outlives the call.
const std::string kEmpty;
}

void SheetTable::SetColumns(std::vector<SheetColumn> columns) {
  columns_ = std::move(columns);
  // New columns discard every row: one empty ColumnData per column and no visibility flags leave
  // zero rows.
  data_.assign(columns_.size(), ColumnData{});
  visible_.clear();
}

size_t SheetTable::FindColumn(const std::string& caption) const {
  for (size_t i = 0; i < columns_.size(); ++i)
    if (columns_[i].caption == caption) return i;
  return npos;
}

void SheetTable::ClearRows() {
  for (auto& d : data_) {
    d.texts.clear();
    d.numbers.clear();
  }
  visible_.clear();
}

size_t SheetTable::AddRows(size_t count) {
  // New rows start at the current count; with 3 rows and count 2, every column grows to 5 and 3 is
  // returned. New texts are empty, new numbers 0.0, new rows visible.
  const size_t first = visible_.size();
  const size_t total = first + count;
  for (size_t c = 0; c < columns_.size(); ++c) {
    if (columns_[c].kind == ColumnKind::Text)
      data_[c].texts.resize(total);
    else
      data_[c].numbers.resize(total, 0.0);
  }
  visible_.resize(total, 1);
  return first;
}

void SheetTable::Reserve(size_t rows) {
  for (size_t c = 0; c < columns_.size(); ++c) {
    if (columns_[c].kind == ColumnKind::Text)
      data_[c].texts.reserve(rows);
    else
      data_[c].numbers.reserve(rows);
  }
  visible_.reserve(rows);
}

const std::string& SheetTable::Text(size_t row, size_t col) const {
  if (row >= visible_.size()) throw std::out_of_range("fila fuera de rango");
  const auto& d = data_.at(col);
  // Reading a cell of the other kind answers the empty text (or 0 in Number) rather than throwing;
  // the setters throw instead.
  return columns_[col].kind == ColumnKind::Text ? d.texts[row] : kEmpty;
}

double SheetTable::Number(size_t row, size_t col) const {
  if (row >= visible_.size()) throw std::out_of_range("fila fuera de rango");
  const auto& d = data_.at(col);
  return columns_[col].kind == ColumnKind::Text ? 0.0 : d.numbers[row];
}

void SheetTable::SetText(size_t row, size_t col, std::string value) {
  if (row >= visible_.size()) throw std::out_of_range("fila fuera de rango");
  if (columns_.at(col).kind != ColumnKind::Text)
    throw std::logic_error("la columna " + columns_[col].caption + " no es de texto");
  data_[col].texts[row] = std::move(value);
}

// The span views the column's vector, so resizing it (AddRows, ClearRows, SetColumns) may
// invalidate it; a number column gives an empty span.
std::span<const std::string> SheetTable::TextColumn(size_t col) const {
  return data_.at(col).texts;
}

std::span<std::string> SheetTable::TextColumn(size_t col) { return data_.at(col).texts; }

std::span<const double> SheetTable::NumberColumn(size_t col) const { return data_.at(col).numbers; }

void SheetTable::SetNumber(size_t row, size_t col, double value) {
  if (row >= visible_.size()) throw std::out_of_range("fila fuera de rango");
  if (columns_.at(col).kind == ColumnKind::Text)
    throw std::logic_error("la columna " + columns_[col].caption + " es de texto");
  data_[col].numbers[row] = value;
}

void SheetTable::Reorder(const std::vector<size_t>& order) {
  const size_t n = visible_.size();
  // order[i] names the old row that becomes row i; with order {2,0,1}, old row 2 comes first. A
  // duplicate or out-of-range index throws before any column moves, leaving the table unchanged.
  if (order.size() != n) throw std::invalid_argument("orden de filas inválido");
  std::vector<unsigned char> seen(n, 0);
  for (size_t i : order) {
    if (i >= n || seen[i]) throw std::invalid_argument("orden de filas inválido");
    seen[i] = 1;
  }
  for (size_t c = 0; c < columns_.size(); ++c) {
    if (columns_[c].kind == ColumnKind::Text) {
      decltype(ColumnData::texts) v(n);
      for (size_t i = 0; i < n; ++i) v[i] = std::move(data_[c].texts[order[i]]);
      data_[c].texts.swap(v);
    } else {
      std::vector<double> v(n);
      for (size_t i = 0; i < n; ++i) v[i] = data_[c].numbers[order[i]];
      data_[c].numbers.swap(v);
    }
  }
  std::vector<unsigned char> vis(n);
  for (size_t i = 0; i < n; ++i) vis[i] = visible_[order[i]];
  visible_.swap(vis);
}

void SheetTable::Swap(SheetTable& other) noexcept {
  columns_.swap(other.columns_);
  data_.swap(other.data_);
  visible_.swap(other.visible_);
}

}  // namespace velmora::annex
