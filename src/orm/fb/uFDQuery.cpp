/*
 * Runs SQL text on a connection with parameters bound by name, either as a command (ExecSQL) or as
 * a select (Open). Open moves the whole column list and row set out of the connection's result
 * into the query, so First, Next, Last and the column reads work only on memory through FCursor.
 * Close empties both and resets the cursor, and SetSQL closes first, so the fetched rows always
 * belong to the current text.
 */
#include "orm/fb/uFDQuery.h"

namespace velmora::orm {

void TFDQuery::SetSQL(const std::string& sql) {
  Close();
  FSQL = sql;
}

void TFDQuery::ExecSQL() {
  if (!FConnection) throw EFBError("La consulta no tiene conexión");
  // Zeroed before running, so if RunNamed throws, RowsAffected reads 0 and not the previous count.
  FRowsAffected = 0;
  fb::FBResult r = FConnection->RunNamed(FSQL, &FParams);
  FRowsAffected = static_cast<int64_t>(r.rowsAffected);
}

void TFDQuery::Open() {
  // An open query keeps its rows and cursor position; Close must come first to run the text again.
  if (FActive) return;
  if (!FConnection) throw EFBError("La consulta no tiene conexión");
  fb::FBResult r = FConnection->RunNamed(FSQL, &FParams);
  FColumns = std::move(r.columns);
  FRows = std::move(r.rows);
  FRowsAffected = static_cast<int64_t>(FRows.size());
  FActive = true;
  // FActive is already true here, so First does not call Open again.
  First();
}

void TFDQuery::Close() {
  FActive = false;
  FColumns.clear();
  FRows.clear();
  FCursor.Reset();
}

void TFDQuery::First() {
  // First and Last open the query on demand, but Next on a closed query does nothing.
  if (!FActive) Open();
  FCursor.First(FRows.size());
}

void TFDQuery::Next() {
  if (FActive) FCursor.Next(FRows.size());
}

void TFDQuery::Last() {
  if (!FActive) Open();
  FCursor.Last(FRows.size());
}

std::string TFDQuery::FieldName(int index) const {
  if (index < 0 || index >= FieldCount())
    throw EFBError("Columna " + std::to_string(index) + " inexistente");
  return FColumns[static_cast<size_t>(index)].name;
}

const fb::FBValue& TFDQuery::Cell(int index) const {
  if (!FActive) throw EFBError("La consulta no está abierta");
  if (index < 0 || index >= FieldCount())
    throw EFBError("Columna " + std::to_string(index) + " inexistente");
  // Checked after the column range, so a bad index on an empty result raises the column error.
  if (FRows.empty()) throw EFBError("La consulta no tiene filas");
  return FilaActual()[static_cast<size_t>(index)];
}

bool TFDQuery::IsNull(int index) const { return Cell(index).IsNull(); }

TValor TFDQuery::AsVariant(int index) const {
  return TFDConnection::FromFB(Cell(index), FColumns[static_cast<size_t>(index)]);
}

TBytes TFDQuery::BlobBytes(int index) const {
  const fb::FBValue& v = Cell(index);
  if (v.IsNull()) return {};
  if (v.kind == fb::FBKind::Bytes || v.kind == fb::FBKind::Text)
    return TBytes(v.s.begin(), v.s.end());
  return TDataSet::BlobBytes(index);
}

}  // namespace velmora::orm
