// Test doubles of the data-access contract: an in-memory dataset over fixed rows and a
// statement manager that records the commands it is asked to run instead of reaching a
// database.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "orm/uDataAccess.h"

namespace velmora::orm::test {

// Navigates with the framework's own cursor (TCursorFilas), so what the framework does at the end
// of the rows here is what it does on a real query.
class FakeDataSet : public TDataSet {
 public:
  explicit FakeDataSet(std::vector<std::vector<TValor>> rows) : FRows(std::move(rows)) {}

  bool Active() const override { return FActive; }
  void Open() override {
    FActive = true;
    FCursor.First(FRows.size());
    ++Opens;
  }
  void Close() override {
    FActive = false;
    FCursor.Reset();
  }
  void First() override { FCursor.First(FRows.size()); }
  void Next() override { FCursor.Next(FRows.size()); }
  void Last() override { FCursor.Last(FRows.size()); }
  bool Bof() const override { return FCursor.Bof(); }
  bool Eof() const override { return FCursor.Eof(); }
  int FieldCount() const override { return FRows.empty() ? 0 : static_cast<int>(FRows[0].size()); }
  std::string FieldName(int index) const override { return "F" + std::to_string(index); }
  bool IsNull(int index) const override { return Cell(index).EstaVacio(); }
  TValor AsVariant(int index) const override {
    return IsNull(index) ? TValor::Null() : Cell(index);
  }

  size_t Row() const { return FCursor.Row(); }
  int Opens = 0;

 private:
  const TValor& Cell(int index) const {
    if (!FActive || FRows.empty()) throw std::logic_error("no current row");
    return FRows[FCursor.Row()].at(static_cast<size_t>(index));
  }

  std::vector<std::vector<TValor>> FRows;
  TCursorFilas FCursor;
  bool FActive = false;
};

// Records every command; a command equal to FailOn raises, as a database error would.
class RecordingManager : public TSQLStatementManager {
 public:
  RecordingManager() { InicializarGenerador(); }

  void InicializarGenerador() override { ++Initialised; }
  bool EjecutarSelect(TSelectStatement&) override { return false; }
  bool EjecutarInsert(TInsertStatement&) override { return false; }
  bool EjecutarUpdate(TUpdateStatement&) override { return false; }
  bool EjecutarDelete(TDeleteStatement&) override { return false; }
  int32_t ObtenerSecuencia(const std::string&, bool) override { return 0; }
  int32_t ModificarSecuencia(const std::string&, int32_t) override { return 0; }

  struct Command {
    std::string sql;
    int params = -1;  // count of parameters copied in; -1 when none were given
  };
  std::vector<Command> Commands;
  int RowsPerCommand = 1;
  std::string FailOn = "\x01";
  int Initialised = 0;

 protected:
  int32_t EjecutarComando(const std::string& sql, const TParams* params) override {
    if (sql == FailOn) throw std::runtime_error("database says no to: " + sql);
    Commands.push_back({sql, params ? params->Count() : -1});
    return RowsPerCommand;
  }
  std::unique_ptr<TDataSet> CrearConsulta(const std::string& sql, const TParams* params) override {
    Commands.push_back({sql, params ? params->Count() : -1});
    return std::make_unique<FakeDataSet>(std::vector<std::vector<TValor>>{{TValor(1)}});
  }
};

}  // namespace velmora::orm::test
