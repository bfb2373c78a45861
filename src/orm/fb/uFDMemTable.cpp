/*
 * Holds posted rows in FRows, with the inherited cursor FCursor, and builds each new row in a
 * separate edit buffer. Callers add field definitions, call CreateDataSet (which also opens), then
 * for each row call Append, SetFieldValue per column, and Post or Cancel. SetFieldValue coerces
 * each non-empty value to its column's kind, and reads through Cell return the row at the cursor.
 */
#include "orm/fb/uFDMemTable.h"

#include <stdexcept>

#include "core/TextUtils.h"

namespace velmora::orm {

void TFDMemTable::AddFieldDef(const std::string& name, TFieldType dataType, int size) {
  FFieldDefs.push_back(TFieldDef{name, dataType, size});
}

// Clears rows and any pending edit before opening, so calling it again empties a filled table
// while keeping its field definitions.
void TFDMemTable::CreateDataSet() {
  FRows.clear();
  FEditing = false;
  FCreated = true;
  FActive = false;
  Open();
}

void TFDMemTable::Open() {
  // CreateDataSet must have run once; after Close, Open reopens with the rows kept.
  if (!FCreated) throw std::logic_error("la tabla en memoria no fue creada (CreateDataSet)");
  FActive = true;
  First();
}

void TFDMemTable::Close() {
  FActive = false;
  FEditing = false;
  // Rows and FCreated survive Close; only the cursor and the pending edit are dropped.
  FCursor.Reset();
}

void TFDMemTable::First() { FCursor.First(FRows.size()); }

void TFDMemTable::Next() { FCursor.Next(FRows.size()); }

void TFDMemTable::Last() { FCursor.Last(FRows.size()); }

void TFDMemTable::Append() {
  if (!FActive) throw std::logic_error("la tabla en memoria no está abierta");
  // One null per field definition existing now; a second Append before Post discards the unposted
  // row.
  FEditRow.assign(FFieldDefs.size(), TValor::Null());
  FEditing = true;
}

int TFDMemTable::FindField(const std::string& name) const {
  auto lower = [](std::string s) {
    for (char& c : s)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
  };
  const std::string want = lower(name);
  // Linear scan; when two names differ only in case, the first one wins.
  for (size_t i = 0; i < FFieldDefs.size(); ++i)
    if (lower(FFieldDefs[i].Name) == want) return static_cast<int>(i);
  return -1;
}

void TFDMemTable::SetFieldValue(int index, const TValor& value) {
  if (!FEditing) throw std::logic_error("la tabla en memoria no está agregando una fila (Append)");
  if (index < 0 || index >= FieldCount())
    throw std::out_of_range("columna " + std::to_string(index) + " inexistente");
  const TFieldDef& def = FFieldDefs[static_cast<size_t>(index)];
  TValor v = value;
  // A value for which EstaVacio is true is stored unconverted; AsVariant later reports an
  // unassigned one as null.
  if (!v.EstaVacio()) {
    const FormatSettings fs = FormatSettings::Invariant();
    switch (def.DataType) {
      case TFieldType::ftString:
      case TFieldType::ftMemo: {
        std::string text = v.AsString(fs);
        // A Size of 0 means no limit; a positive Size cuts the text with Utf8Left.
        if (def.Size > 0) text = Utf8Left(text, static_cast<size_t>(def.Size));
        v = TValor::FromString(std::move(text));
        break;
      }
      case TFieldType::ftSmallint:
      // ftSmallint is held as the same 32-bit integer kind as ftInteger, not narrowed.
      case TFieldType::ftInteger: v = TValor::FromInteger(v.AsInteger(fs)); break;
      case TFieldType::ftLargeint: v = TValor::FromInt64(v.AsInt64(fs)); break;
      case TFieldType::ftFloat:
      // ftBCD is held as a double, the same as ftFloat.
      case TFieldType::ftBCD: v = TValor::FromDouble(v.AsDouble(fs)); break;
      case TFieldType::ftDate:
      case TFieldType::ftTime:
      case TFieldType::ftDateTime:
      case TFieldType::ftTimeStamp: v = TValor::FromDateTime(v.AsDateTime(fs)); break;
      case TFieldType::ftBoolean: v = TValor::FromBoolean(v.AsBoolean(fs)); break;
      // Other kinds, bytes and blobs among them, keep the value as given.
      default: break;
    }
  }
  FEditRow[static_cast<size_t>(index)] = std::move(v);
}

void TFDMemTable::Post() {
  // Post without a pending Append does nothing. Otherwise the cursor moves to the new last row,
  // making the posted row current.
  if (!FEditing) return;
  FRows.push_back(std::move(FEditRow));
  FEditRow.clear();
  FEditing = false;
  FCursor.Last(FRows.size());
}

void TFDMemTable::Cancel() {
  // The cursor and the posted rows are left untouched.
  FEditRow.clear();
  FEditing = false;
}

std::string TFDMemTable::FieldName(int index) const {
  if (index < 0 || index >= FieldCount())
    throw std::out_of_range("columna " + std::to_string(index) + " inexistente");
  return FFieldDefs[static_cast<size_t>(index)].Name;
}

const TValor& TFDMemTable::Cell(int index) const {
  if (index < 0 || index >= FieldCount())
    throw std::out_of_range("columna " + std::to_string(index) + " inexistente");
  // Checked separately because an open table may have no rows; FilaActual gives the row under the
  // cursor.
  if (FRows.empty()) throw std::out_of_range("la tabla en memoria no tiene filas");
  return FilaActual()[static_cast<size_t>(index)];
}

bool TFDMemTable::IsNull(int index) const { return Cell(index).EstaVacio(); }

TValor TFDMemTable::AsVariant(int index) const {
  const TValor& v = Cell(index);
  return v.EsUnassigned() ? TValor::Null() : v;
}

}  // namespace velmora::orm
