// A command or query on a TFDConnection, and the opened result it becomes. The SQL text names
// its parameters ":Param1", ":Param2"... and they are bound by name from Params. Open runs a
// select and fetches every row at once (blob columns included), so the result can be walked
// back and forth and read after the transaction ends; ExecSQL runs any other command and
// records RowsAffected.
//
// Cursor rules: those of TCursorFilas. Reading a column of an empty or closed result raises
// EFBError.
//
// Thread safety: one thread at a time, like its connection.
#pragma once

#include <string>
#include <vector>

#include "orm/fb/uFDConnection.h"

namespace velmora::orm {

class TFDQuery : public TDataSetEnMemoria<fb::FBRow> {
 public:
  explicit TFDQuery(TFDConnection* connection = nullptr) : FConnection(connection) {}

  TFDConnection* Connection() const { return FConnection; }
  void SetConnection(TFDConnection* connection) { FConnection = connection; }
  const std::string& SQL() const { return FSQL; }
  // Replaces the text; an open result is closed.
  void SetSQL(const std::string& sql);
  TParams& Params() { return FParams; }
  const TParams& Params() const { return FParams; }

  // Runs the text as a command; raises EFBError on failure.
  void ExecSQL();
  // Rows touched by the last ExecSQL (or fetched by the last Open).
  int64_t RowsAffected() const { return FRowsAffected; }

  void Open() override;
  void Close() override;
  void First() override;
  void Next() override;
  void Last() override;

  int FieldCount() const override { return static_cast<int>(FColumns.size()); }
  std::string FieldName(int index) const override;
  bool IsNull(int index) const override;
  TValor AsVariant(int index) const override;
  TBytes BlobBytes(int index) const override;

 private:
  const fb::FBValue& Cell(int index) const;

  TFDConnection* FConnection;
  std::string FSQL;
  TParams FParams;
  int64_t FRowsAffected = 0;
  std::vector<fb::FBColumn> FColumns;
};

}  // namespace velmora::orm
