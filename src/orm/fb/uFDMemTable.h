// An in-memory table usable wherever a dataset is read: column definitions (name, kind, size),
// rows appended and posted one at a time (a posted row becomes the current one), and the cursor
// rules of TCursorFilas. Entity
// collections build one of their items for grids and exports.
//
// A value set on a column is kept as given, except that a text is cut to the column's size
// (when the size is not 0) and an integer column keeps integers: what the table holds is what a
// reader of the column's kind sees.
#pragma once

#include <string>
#include <vector>

#include "orm/uDataAccess.h"

namespace velmora::orm {

struct TFieldDef {
  std::string Name;
  TFieldType DataType = TFieldType::ftUnknown;
  int Size = 0;
};

class TFDMemTable : public TDataSetEnMemoria<std::vector<TValor>> {
 public:
  // Column definitions; change them only before CreateDataSet.
  std::vector<TFieldDef>& FieldDefs() { return FFieldDefs; }
  const std::vector<TFieldDef>& FieldDefs() const { return FFieldDefs; }
  void AddFieldDef(const std::string& name, TFieldType dataType, int size = 0);

  // Makes the table empty with the defined columns, and opens it.
  void CreateDataSet();
  // Starts a new row (all columns null) at the end; Post keeps it.
  void Append();
  // Sets a column of the row being appended; raises std::logic_error when none is.
  void SetFieldValue(int index, const TValor& value);
  // Index of a column by name (ASCII case ignored), -1 when absent.
  int FindField(const std::string& name) const;
  void Post();
  // Abandons the row being appended.
  void Cancel();

  void Open() override;
  void Close() override;
  void First() override;
  void Next() override;
  void Last() override;
  int FieldCount() const override { return static_cast<int>(FFieldDefs.size()); }
  std::string FieldName(int index) const override;
  bool IsNull(int index) const override;
  TValor AsVariant(int index) const override;

 private:
  const TValor& Cell(int index) const;

  std::vector<TFieldDef> FFieldDefs;
  std::vector<TValor> FEditRow;
  bool FEditing = false;
  bool FCreated = false;
};

}  // namespace velmora::orm
