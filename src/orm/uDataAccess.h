// The data-access contract of the persistence framework: what statements carry to the database
// and what comes back. It holds
//   - TMemoryStream, the byte stream of binary fields and parameters;
//   - TParam / TParams, the named parameters of a command ("Param1", "Param2", ... written in
//     the SQL text as ":Param1"), each with a kind, a direction and a tagged value;
//   - TDataSet, the abstract opened result of a query: a cursor over rows whose columns are read
//     by position, in the order of the select list;
//   - TSQLStatementManager, the abstract executor of statements, with its plain-SQL operations
//     (Execute, ExecuteMany, ExecuteQuery), its events and the record of the last failure.
//
// The Firebird binding implements TDataSet (its query and in-memory table classes) and a
// concrete TSQLStatementManager; it also defines TFDConnection, which this module only names.
// Nothing here knows Firebird, so the statement and SQL-text code is tested without a database.
//
// Ownership: a TParams owns its parameters; a TDataSet owns its rows; a statement manager
// references its connection without owning it. Everything runs on one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "orm/uValor.h"

namespace velmora::orm {

// ---------------------------------------------------------------------------------------------
// Byte stream

// An in-memory byte stream with a read/write position, as binary fields keep their content.
class TMemoryStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(TBytes bytes) : FBytes(std::move(bytes)) {}

  const TBytes& Bytes() const { return FBytes; }
  size_t Size() const { return FBytes.size(); }
  size_t Position() const { return FPosition; }
  // Positions past the end are allowed; the next write fills the gap with zeros.
  void SetPosition(size_t position) { FPosition = position; }

  // Writes at the position, growing the stream as needed, and advances the position.
  void Write(const void* data, size_t count);
  // Reads up to `count` bytes from the position and advances it; answers the bytes read.
  size_t Read(void* data, size_t count);
  // Replaces the whole content; the position goes back to 0.
  void LoadFromBytes(TBytes bytes);
  // Empties the stream.
  void Clear();

 private:
  TBytes FBytes;
  size_t FPosition = 0;
};

// ---------------------------------------------------------------------------------------------
// Parameters

// Declared kind of a parameter or of a column of an in-memory table.
enum class TFieldType {
  ftUnknown,
  ftString,
  ftSmallint,
  ftInteger,
  ftLargeint,
  ftBoolean,
  ftFloat,
  ftBCD,
  ftDate,
  ftTime,
  ftDateTime,
  ftTimeStamp,
  ftBytes,
  ftBlob,
  ftMemo,
  ftTypedBinary,
};

const char* NombreFieldType(TFieldType tipo);

// The kind a parameter takes from a value when none was declared: integers give ftSmallint,
// ftInteger or ftLargeint, a double ftFloat, a date-time ftDateTime, a boolean ftBoolean, a
// text ftString, a byte array ftBlob; unassigned and null give ftUnknown.
TFieldType FieldTypeDeValor(const TValor& valor);

enum class TParamType { ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult };

class TParam {
 public:
  TParam() = default;
  TParam(std::string name, TFieldType dataType, TParamType paramType)
      : FName(std::move(name)), FDataType(dataType), FParamType(paramType) {}

  const std::string& Name() const { return FName; }
  void SetName(std::string name) { FName = std::move(name); }
  TFieldType DataType() const { return FDataType; }
  void SetDataType(TFieldType dataType) { FDataType = dataType; }
  TParamType ParamType() const { return FParamType; }
  void SetParamType(TParamType paramType) { FParamType = paramType; }

  const TValor& Value() const { return FValue; }
  // Stores the value; when no kind was declared yet, the kind follows the value.
  void SetValue(TValor value);
  // Unassigned or null.
  bool IsNull() const { return FValue.EstaVacio(); }

  // The value as a 32-bit integer (0 when null).
  int32_t AsInteger() const;
  // Declares ftInteger and stores the integer.
  void SetAsInteger(int32_t value);
  // The whole stream from position 0 becomes the value (a byte array) and `blobType` the kind.
  void LoadFromStream(const TMemoryStream& stream, TFieldType blobType);

  // Copies name, kind, direction and value.
  void Assign(const TParam& source);

 private:
  std::string FName;
  TFieldType FDataType = TFieldType::ftUnknown;
  TParamType FParamType = TParamType::ptUnknown;
  TValor FValue;
};

// An owning, ordered list of parameters. Names are compared without regard to ASCII case.
class TParams {
 public:
  TParams() = default;
  TParams(const TParams&) = delete;
  TParams& operator=(const TParams&) = delete;

  // Appends a new parameter without name, kind or value and answers it (the list keeps it).
  TParam& Add();
  // Appends a new parameter with that name, kind and direction.
  TParam& CreateParam(TFieldType dataType, const std::string& name, TParamType paramType);
  int Count() const { return static_cast<int>(FItems.size()); }
  // Item by position; throws std::out_of_range past the end.
  TParam& Items(int index);
  const TParam& Items(int index) const;
  TParam& operator[](int index) { return Items(index); }
  const TParam& operator[](int index) const { return Items(index); }
  // First parameter with that name, or none.
  TParam* FindParam(const std::string& name);
  const TParam* FindParam(const std::string& name) const;
  // As FindParam, but throws std::out_of_range naming the parameter when there is none.
  TParam& ParamByName(const std::string& name);
  // Makes this list a copy of `source` (name, kind, direction and value of every parameter).
  void Assign(const TParams& source);
  void Clear() { FItems.clear(); }

 private:
  std::vector<std::unique_ptr<TParam>> FItems;
};

// ---------------------------------------------------------------------------------------------
// Datasets

// Row navigation over rows held in memory: the one set of cursor rules that every dataset of
// the framework follows (the Firebird query, the in-memory table, the tests' doubles).
//   - First (and so Open): the current row is the first one; Bof is true; Eof only when there
//     are no rows.
//   - Next: moves on and clears Bof; past the last row Eof becomes true and the current row
//     stays the last one. Nothing happens when there are no rows.
//   - Last: the last row; Bof only when it is also the first, Eof false. With no rows, Bof and
//     Eof.
//   - Reset (a closed dataset): no rows to walk, Bof and Eof.
// The row count is given to each move, so the rows may grow in between (an appended row is
// reached with Last).
class TCursorFilas {
 public:
  void First(size_t count);
  void Next(size_t count);
  void Last(size_t count);
  void Reset();

  bool Bof() const { return FBof; }
  bool Eof() const { return FEof; }
  // The current row's position; meaningful when there are rows.
  size_t Row() const { return FRow; }

 private:
  size_t FRow = 0;
  bool FBof = true;
  bool FEof = true;
};

// An opened query result or in-memory table: a cursor over rows. Columns are read by position
// (from 0) on the current row. Reading a column when there is no current row (Eof on an empty
// result) is the implementation's error to raise.
class TDataSet {
 public:
  virtual ~TDataSet() = default;

  virtual bool Active() const = 0;
  virtual void Open() = 0;
  virtual void Close() = 0;
  virtual void First() = 0;
  virtual void Next() = 0;
  virtual void Last() = 0;
  // At the first row (or the result is empty).
  virtual bool Bof() const = 0;
  // Past the last row (or the result is empty).
  virtual bool Eof() const = 0;

  virtual int FieldCount() const = 0;
  virtual std::string FieldName(int index) const = 0;
  virtual bool IsNull(int index) const = 0;
  // The column's value; a null column gives TValor::Null().
  virtual TValor AsVariant(int index) const = 0;

  // Typed reads. The defaults convert AsVariant with Formato(); a null column gives 0, false or
  // the empty text.
  virtual int32_t AsInteger(int index) const;
  virtual int64_t AsLargeInt(int index) const;
  virtual double AsFloat(int index) const;
  virtual TDateTime AsDateTime(int index) const;
  virtual std::string AsString(int index) const;
  // The bytes of a blob column (what a read blob stream would give); empty when null.
  virtual TBytes BlobBytes(int index) const;

  // The locale that text conversions use: FormatoORM() unless one is set for this dataset.
  const FormatSettings& Formato() const { return FFormato ? *FFormato : FormatoORM(); }
  void SetFormato(const FormatSettings& fs) { FFormato = fs; }

 private:
  std::optional<FormatSettings> FFormato;
};

// A dataset whose rows are all held in memory (a fetched query result, an in-memory table): the
// open flag, the rows and the cursor over them, read the same way by each. What opening and
// moving mean, and what a read without a row raises, stay each one's own.
template <class Fila>
class TDataSetEnMemoria : public TDataSet {
 public:
  bool Active() const override { return FActive; }
  bool Bof() const override { return FCursor.Bof(); }
  bool Eof() const override { return FCursor.Eof(); }
  int RecordCount() const { return static_cast<int>(FRows.size()); }

 protected:
  // The current row; only when there are rows.
  const Fila& FilaActual() const { return FRows[FCursor.Row()]; }

  std::vector<Fila> FRows;
  TCursorFilas FCursor;
  bool FActive = false;
};

// ---------------------------------------------------------------------------------------------
// Statement manager

class TFDConnection;     // the database connection of the Firebird binding
class TORMEntidadBase;   // the entity that issued a statement
class TSelectStatement;  // the four statements (uSQLBuilder)
class TInsertStatement;
class TUpdateStatement;
class TDeleteStatement;

// Called with the text of every command sent through Execute, ExecuteMany and ExecuteQuery.
using TORMOnBeforeSQLExecute = std::function<void(const std::string& sqlstring)>;
// Called for every recorded failure, with the failure and the entity whose statement failed.
using TORMOnExceptionEvent =
    std::function<void(const std::exception_ptr& e, TORMEntidadBase* unaEntidad)>;

// The message text of a captured exception ("" when there is none; a generic text for an
// exception that is not a std::exception).
std::string MensajeDeExcepcion(const std::exception_ptr& e);

// Executes statements against one connection. A concrete manager turns statements into SQL
// text through its generator manager and runs them; the Ejecutar... operations catch every
// failure, record it with RegistrarExcepcion and answer false.
class TSQLStatementManager {
 public:
  // No connection, no last failure, no events. A concrete manager calls InicializarGenerador
  // from its own constructor (a base constructor cannot reach the derived class).
  TSQLStatementManager() = default;
  virtual ~TSQLStatementManager() = default;
  TSQLStatementManager(const TSQLStatementManager&) = delete;
  TSQLStatementManager& operator=(const TSQLStatementManager&) = delete;

  // Creates the generator manager that writes the SQL text.
  virtual void InicializarGenerador() = 0;
  virtual bool EjecutarSelect(TSelectStatement& select) = 0;
  virtual bool EjecutarInsert(TInsertStatement& insert) = 0;
  virtual bool EjecutarUpdate(TUpdateStatement& update) = 0;
  virtual bool EjecutarDelete(TDeleteStatement& del) = 0;
  // The current value of a generator, advanced by one first when `proximoValor` is true.
  virtual int32_t ObtenerSecuencia(const std::string& sSecuencia, bool proximoValor) = 0;
  // Restarts a generator at `valor`; answers the rows affected.
  virtual int32_t ModificarSecuencia(const std::string& sSecuencia, int32_t valor) = 0;

  TFDConnection* SQLConnection() const { return FSQLConnection; }
  // Stores the connection (not owned).
  void SetSQLConnection(TFDConnection* SQLConn) { FSQLConnection = SQLConn; }

  // Fires OnBeforeSQLExecute, runs one command with a copy of `params` (when given) and answers
  // the rows affected. Failures reach the caller.
  int32_t Execute(const std::string& sComando, const TParams* params = nullptr);
  // Fires OnBeforeSQLExecute once with the whole text, then runs every piece between ";" (not
  // trimmed, empty pieces kept) like Execute, with the same params, and answers the sum. A
  // failure stops the run; the pieces before it stay executed.
  int32_t ExecuteMany(const std::string& sComando, const TParams* params = nullptr);
  // Fires OnBeforeSQLExecute and answers a new, unopened query with that text and a copy of
  // `params`; the caller owns it.
  std::unique_ptr<TDataSet> ExecuteQuery(const std::string& sQuery,
                                         const TParams* params = nullptr);

  // Records a failure: its message becomes LastExceptionMessage, the failure LastException,
  // then OnExceptionEvent is called when assigned.
  void RegistrarExcepcion(std::exception_ptr e, TORMEntidadBase* unaEntidad);

  const std::string& LastExceptionMessage() const { return FLastExceptionMessage; }
  // The last recorded failure (empty until one is recorded); rethrow it to inspect it.
  const std::exception_ptr& LastException() const { return FLastException; }

  const TORMOnBeforeSQLExecute& OnBeforeSQLExecute() const { return FOnBeforeSQLExecute; }
  void SetOnBeforeSQLExecute(TORMOnBeforeSQLExecute handler) {
    FOnBeforeSQLExecute = std::move(handler);
  }
  const TORMOnExceptionEvent& OnExceptionEvent() const { return FOnExceptionEvent; }
  void SetOnExceptionEvent(TORMOnExceptionEvent handler) { FOnExceptionEvent = std::move(handler); }

 protected:
  // Database hooks of the binding. EjecutarComando creates a query on the connection with the
  // text, copies `params` into it when given, executes it, destroys it and answers the rows
  // affected. CrearConsulta answers a new, unopened query with the text and a copy of `params`.
  // Neither fires OnBeforeSQLExecute (the public operations do) and neither catches failures.
  virtual int32_t EjecutarComando(const std::string& sql, const TParams* params) = 0;
  virtual std::unique_ptr<TDataSet> CrearConsulta(const std::string& sql,
                                                  const TParams* params) = 0;

 private:
  std::string FLastExceptionMessage;
  TFDConnection* FSQLConnection = nullptr;
  std::exception_ptr FLastException;
  TORMOnBeforeSQLExecute FOnBeforeSQLExecute;
  TORMOnExceptionEvent FOnExceptionEvent;
};

}  // namespace velmora::orm
