/*
 * Implements the byte stream, the parameter list, the shared cursor rules, the default typed
 * dataset reads and the plain-SQL operations of the statement manager. A TParam takes its kind
 * from the first value it gets unless a kind was declared. TParams finds parameters by name,
 * ignoring ASCII case. Datasets move through TCursorFilas, which is given the current row count on
 * every move, and each typed read checks IsNull before converting AsVariant with the dataset's
 * Formato. The public statement operations fire OnBeforeSQLExecute and then hand the text to the
 * binding's EjecutarComando or CrearConsulta; RegistrarExcepcion keeps the message and the failure
 * for later reading.
 */
#include "orm/uDataAccess.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace velmora::orm {

// ---------------------------------------------------------------------------------------------
// TMemoryStream

void TMemoryStream::Write(const void* data, size_t count) {
  // A zero-byte write returns here, so a position past the end does not grow the stream when
  // nothing is written.
  if (count == 0) return;
  // The stream grows only when the write reaches past the end, and resize zero-fills any gap left
  // by SetPosition: size 4, position 6, count 2 gives size 8 with bytes 4 and 5 set to zero.
  if (FPosition + count > FBytes.size()) FBytes.resize(FPosition + count);
  std::memcpy(FBytes.data() + FPosition, data, count);
  FPosition += count;
}

size_t TMemoryStream::Read(void* data, size_t count) {
  // A position at or past the end reads nothing and leaves the position where it is.
  if (FPosition >= FBytes.size()) return 0;
  // The read is clamped to what remains: with 10 bytes, position 7 and count 5, n is 3.
  const size_t n = std::min(count, FBytes.size() - FPosition);
  if (n > 0) std::memcpy(data, FBytes.data() + FPosition, n);
  FPosition += n;
  return n;
}

void TMemoryStream::LoadFromBytes(TBytes bytes) {
  // Taking the bytes by value and moving them means a caller passing an rvalue hands over its
  // buffer.
  FBytes = std::move(bytes);
  FPosition = 0;
}

void TMemoryStream::Clear() {
  FBytes.clear();
  FPosition = 0;
}

// ---------------------------------------------------------------------------------------------
// Parameters

const char* NombreFieldType(TFieldType tipo) {
  // Every enumerator has a case, so the final return is reached only by a value outside them, such
  // as a cast integer.
  switch (tipo) {
    case TFieldType::ftUnknown: return "ftUnknown";
    case TFieldType::ftString: return "ftString";
    case TFieldType::ftSmallint: return "ftSmallint";
    case TFieldType::ftInteger: return "ftInteger";
    case TFieldType::ftLargeint: return "ftLargeint";
    case TFieldType::ftBoolean: return "ftBoolean";
    case TFieldType::ftFloat: return "ftFloat";
    case TFieldType::ftBCD: return "ftBCD";
    case TFieldType::ftDate: return "ftDate";
    case TFieldType::ftTime: return "ftTime";
    case TFieldType::ftDateTime: return "ftDateTime";
    case TFieldType::ftTimeStamp: return "ftTimeStamp";
    case TFieldType::ftBytes: return "ftBytes";
    case TFieldType::ftBlob: return "ftBlob";
    case TFieldType::ftMemo: return "ftMemo";
    case TFieldType::ftTypedBinary: return "ftTypedBinary";
  }
  return "ftUnknown";
}

TFieldType FieldTypeDeValor(const TValor& valor) {
  // vtByte falls through to vtSmallInt, so both give ftSmallint; any tag not listed, including
  // unassigned and null, goes to default.
  switch (valor.Tipo()) {
    case TTipoValor::vtByte:
    case TTipoValor::vtSmallInt: return TFieldType::ftSmallint;
    case TTipoValor::vtInteger: return TFieldType::ftInteger;
    case TTipoValor::vtInt64: return TFieldType::ftLargeint;
    case TTipoValor::vtDouble: return TFieldType::ftFloat;
    case TTipoValor::vtDateTime: return TFieldType::ftDateTime;
    case TTipoValor::vtBoolean: return TFieldType::ftBoolean;
    case TTipoValor::vtString: return TFieldType::ftString;
    case TTipoValor::vtBytes: return TFieldType::ftBlob;
    default: return TFieldType::ftUnknown;
  }
}

void TParam::SetValue(TValor value) {
  // The kind is taken only while it is still undeclared: SetValue(5) and then SetValue("x") keeps
  // ftInteger.
  if (FDataType == TFieldType::ftUnknown) FDataType = FieldTypeDeValor(value);
  FValue = std::move(value);
}

int32_t TParam::AsInteger() const {
  // A null value answers 0 before any conversion; the conversion uses the invariant format, not
  // FormatoORM.
  if (IsNull()) return 0;
  return FValue.AsInteger(FormatSettings::Invariant());
}

void TParam::SetAsInteger(int32_t value) {
  // Unlike SetValue, this overwrites any declared kind.
  FDataType = TFieldType::ftInteger;
  FValue = TValor(value);
}

void TParam::LoadFromStream(const TMemoryStream& stream, TFieldType blobType) {
  FDataType = blobType;
  // The whole byte array is copied, whatever the stream's current position is.
  FValue = TValor(stream.Bytes());
}

void TParam::Assign(const TParam& source) {
  if (&source == this) return;
  FName = source.FName;
  FDataType = source.FDataType;
  FParamType = source.FParamType;
  FValue = source.FValue;
}

namespace {

bool MismoNombre(const std::string& a, const std::string& b) {
  // With four iterators, std::equal also compares lengths, so "Param1" and "param10" differ. Only
  // A to Z are folded (adding 32 gives the lowercase letter); every other byte, including
  // non-ASCII, must match exactly.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    auto low = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    return low(x) == low(y);
  });
}

}  // namespace

TParam& TParams::Add() {
  // Each parameter lives on the heap behind a unique_ptr, so a returned reference stays valid when
  // later appends make the vector reallocate.
  FItems.push_back(std::make_unique<TParam>());
  return *FItems.back();
}

TParam& TParams::CreateParam(TFieldType dataType, const std::string& name, TParamType paramType) {
  FItems.push_back(std::make_unique<TParam>(name, dataType, paramType));
  return *FItems.back();
}

TParam& TParams::Items(int index) {
  // The index is an int, so negatives are rejected too; the message carries the bad index.
  if (index < 0 || index >= Count())
    throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
  return *FItems[static_cast<size_t>(index)];
}

// The const overload reuses the non-const lookup through const_cast; the lookup changes nothing.
const TParam& TParams::Items(int index) const { return const_cast<TParams*>(this)->Items(index); }

TParam* TParams::FindParam(const std::string& name) {
  // The scan runs in insertion order, so when names repeat the earliest parameter wins.
  for (auto& p : FItems)
    if (MismoNombre(p->Name(), name)) return p.get();
  return nullptr;
}

const TParam* TParams::FindParam(const std::string& name) const {
  return const_cast<TParams*>(this)->FindParam(name);
}

TParam& TParams::ParamByName(const std::string& name) {
  TParam* p = FindParam(name);
  if (p == nullptr) throw std::out_of_range("Parameter '" + name + "' not found");
  return *p;
}

void TParams::Assign(const TParams& source) {
  if (&source == this) return;
  // The copy is built aside and moved in only at the end, so if allocating or copying a parameter
  // throws, this list is left as it was.
  std::vector<std::unique_ptr<TParam>> copia;
  copia.reserve(source.FItems.size());
  for (const auto& p : source.FItems) {
    copia.push_back(std::make_unique<TParam>());
    copia.back()->Assign(*p);
  }
  FItems = std::move(copia);
}

// ---------------------------------------------------------------------------------------------
// TDataSet typed reads

void TCursorFilas::First(size_t count) {
  // With zero rows, Bof and Eof are both true after First.
  FRow = 0;
  FBof = true;
  FEof = count == 0;
}

void TCursorFilas::Next(size_t count) {
  // With no rows Next does nothing, so Bof is not cleared.
  if (count == 0) return;
  FBof = false;
  // With count 3 at row 1 the row moves to 2; at row 2, 2 + 1 < 3 fails, so Eof is set and the row
  // stays 2.
  if (FRow + 1 < count)
    ++FRow;
  else
    FEof = true;
}

void TCursorFilas::Last(size_t count) {
  // An empty row set goes through Reset, which gives row 0 with Bof and Eof both set.
  if (count == 0) {
    Reset();
    return;
  }
  FRow = count - 1;
  // With count 1 the only row is also the first, so Bof is true; with count 5 the row is 4 and Bof
  // is false.
  FBof = count == 1;
  FEof = false;
}

void TCursorFilas::Reset() {
  FRow = 0;
  FBof = FEof = true;
}

int32_t TDataSet::AsInteger(int index) const {
  // Each typed read answers its zero value for a null column before converting, so the TValor
  // conversion never receives a null; Formato() is this dataset's locale when one was set,
  // otherwise FormatoORM.
  if (IsNull(index)) return 0;
  return AsVariant(index).AsInteger(Formato());
}

int64_t TDataSet::AsLargeInt(int index) const {
  if (IsNull(index)) return 0;
  return AsVariant(index).AsInt64(Formato());
}

double TDataSet::AsFloat(int index) const {
  if (IsNull(index)) return 0;
  return AsVariant(index).AsDouble(Formato());
}

TDateTime TDataSet::AsDateTime(int index) const {
  if (IsNull(index)) return 0;
  return AsVariant(index).AsDateTime(Formato());
}

std::string TDataSet::AsString(int index) const {
  if (IsNull(index)) return std::string();
  return AsVariant(index).AsString(Formato());
}

TBytes TDataSet::BlobBytes(int index) const {
  if (IsNull(index)) return TBytes();
  return AsVariant(index).AsBytes();
}

// ---------------------------------------------------------------------------------------------
// TSQLStatementManager

std::string MensajeDeExcepcion(const std::exception_ptr& e) {
  // An empty exception_ptr gives the empty text without rethrowing.
  if (!e) return std::string();
  try {
    // Rethrowing is the only way to reach the stored object; std::exception gives what(), and
    // anything else gives the fixed text.
    std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    return ex.what();
  } catch (...) {
    return "Unknown exception";
  }
}

int32_t TSQLStatementManager::Execute(const std::string& sComando, const TParams* params) {
  // The event fires before the command runs, so it sees the text even when the command then
  // throws.
  if (FOnBeforeSQLExecute) FOnBeforeSQLExecute(sComando);
  return EjecutarComando(sComando, params);
}

int32_t TSQLStatementManager::ExecuteMany(const std::string& sComando, const TParams* params) {
  if (FOnBeforeSQLExecute) FOnBeforeSQLExecute(sComando);
  // "A;B;" splits into "A", "B" and "", so EjecutarComando is called three times, the last time
  // with the empty trailing piece; the rows affected are summed.
  int32_t total = 0;
  size_t inicio = 0;
  while (true) {
    const size_t fin = sComando.find(';', inicio);
    // For the last piece fin is npos, and substr with npos takes the rest of the text.
    const std::string pieza =
        sComando.substr(inicio, fin == std::string::npos ? std::string::npos : fin - inicio);
    total += EjecutarComando(pieza, params);
    if (fin == std::string::npos) break;
    // Skips the ';' itself.
    inicio = fin + 1;
  }
  return total;
}

std::unique_ptr<TDataSet> TSQLStatementManager::ExecuteQuery(const std::string& sQuery,
                                                             const TParams* params) {
  if (FOnBeforeSQLExecute) FOnBeforeSQLExecute(sQuery);
  return CrearConsulta(sQuery, params);
}

void TSQLStatementManager::RegistrarExcepcion(std::exception_ptr e, TORMEntidadBase* unaEntidad) {
  // The message is read before e is moved into the member, because e is empty after the move; the
  // event then receives the stored member.
  FLastExceptionMessage = MensajeDeExcepcion(e);
  FLastException = std::move(e);
  if (FOnExceptionEvent) FOnExceptionEvent(FLastException, unaEntidad);
}

}  // namespace velmora::orm
