/*
 * Keeps a process-wide registry of connection definitions, keyed by lowercased name under one
 * mutex, and builds the connection over an fb::FBDatabase. Opening looks the definition up by
 * name, maps its "Key=Value" lines to FBConnectParams and attaches. RunNamed rewrites ":Name"
 * parameters as positional ones, binds each by name and runs the command. ToFB and FromFB
 * translate values both ways; ToFB chooses by the parameter's declared field type first and falls
 * back to the value's own type.
 */
#include "orm/fb/uFDConnection.h"

#include <firebird/Interface.h>

#include <algorithm>
#include <map>
#include <mutex>

#include "orm/fb/FBNamedParams.h"

namespace velmora::orm {

namespace {

// Lowercases ASCII only: every other byte, including each byte of a UTF-8 sequence, passes
// unchanged, so "Ñ" and "ñ" stay different keys.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Guards every access to Defs(); the map is a function-local static, so it is built on first use,
// whatever the order of static initialization.
std::mutex gDefsMutex;
std::map<std::string, TFDConnectionDef>& Defs() {
  static std::map<std::string, TFDConnectionDef> defs;
  return defs;
}

}  // namespace

// The key is the text before the first '=', not trimmed, so a value may itself contain '=' and "
// Database=x" does not match "Database". Lines are scanned in order and the first match wins:
// "database=a" then "Database=b" gives "a". An empty value and an absent key both give "".
std::string TFDConnectionDef::Param(const std::string& key) const {
  const std::string want = Lower(key);
  for (const auto& line : Params) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    if (Lower(line.substr(0, eq)) == want) return line.substr(eq + 1);
  }
  return {};
}

void TFDManager::AddConnectionDef(const std::string& name, const std::string& driverID,
                                  const std::vector<std::string>& params) {
  std::lock_guard<std::mutex> lock(gDefsMutex);
  // The map key is lowercased, but the stored definition keeps the name as given, so messages show
  // the caller's spelling; assignment replaces any earlier definition under that key.
  Defs()[Lower(name)] = TFDConnectionDef{name, driverID, params};
}

TFDConnectionDef TFDManager::ConnectionDefByName(const std::string& name) {
  std::lock_guard<std::mutex> lock(gDefsMutex);
  auto it = Defs().find(Lower(name));
  if (it == Defs().end()) throw EFBError("Definición de conexión desconocida: \"" + name + "\"");
  // Returns a copy, so a later AddConnectionDef or DeleteConnectionDef does not alter a definition
  // already fetched.
  return it->second;
}

bool TFDManager::IsConnectionDef(const std::string& name) {
  std::lock_guard<std::mutex> lock(gDefsMutex);
  return Defs().count(Lower(name)) != 0;
}

void TFDManager::DeleteConnectionDef(const std::string& name) {
  std::lock_guard<std::mutex> lock(gDefsMutex);
  Defs().erase(Lower(name));
}

TFDConnection::TFDConnection() = default;

TFDConnection::~TFDConnection() {
  // Any exception from Close is swallowed, so the destructor never throws, even during stack
  // unwinding.
  try {
    Close();
  } catch (...) {
  }
}

fb::FBConnectParams TFDConnection::ConnectParams() const {
  // The definition is read again at every Open or CreateDatabase, so registry changes take effect
  // at the next attach; an unknown name raises from ConnectionDefByName.
  const TFDConnectionDef def = TFDManager::ConnectionDefByName(FConnectionDefName);
  // The driver id is compared lowercased, so "FB", "fb" and "Fb" are all accepted.
  if (Lower(def.DriverID) != "fb")
    throw EFBError("La definición de conexión \"" + def.Name + "\" usa el controlador \"" +
                   def.DriverID + "\"; este programa sólo conoce \"FB\"");
  fb::FBConnectParams p;
  p.database = def.Param("Database");
  p.user = def.Param("User_Name");
  p.password = def.Param("Password");
  p.role = def.Param("RoleName");
  const std::string cs = def.Param("CharacterSet");
  // Overwritten only when the definition gives one; otherwise FBConnectParams keeps its own
  // default.
  if (!cs.empty()) p.charset = cs;
  if (p.database.empty())
    throw EFBError("La definición de conexión \"" + def.Name + "\" no indica la base de datos");
  return p;
}

std::string TFDConnection::DatabaseName() const {
  return TFDManager::ConnectionDefByName(FConnectionDefName).Param("Database");
}

void TFDConnection::SetConnected(bool value) {
  if (value)
    Open();
  else
    Close();
}

void TFDConnection::Open() {
  // Already attached: returns without rereading the definition, so a changed definition needs
  // Close before Open.
  if (Connected()) return;
  FDatabase.Attach(ConnectParams());
}

void TFDConnection::CreateDatabase() {
  // Unlike Open, this raises when already connected rather than doing nothing.
  if (Connected()) throw EFBError("la conexión ya está abierta");
  FDatabase.Create(ConnectParams());
}

void TFDConnection::Close() { FDatabase.Detach(); }

void TFDConnection::StartTransaction() { FDatabase.StartTransaction(); }
void TFDConnection::Commit() { FDatabase.Commit(); }
void TFDConnection::Rollback() { FDatabase.Rollback(); }

fb::FBResult TFDConnection::RunNamed(const std::string& sql, const TParams* params) {
  if (!Connected()) throw EFBError("La conexión a la base de datos no está abierta");
  // Values are pushed in the order of pos.names, and Run pairs them with the placeholders of
  // pos.sql by position.
  const fb::FBPositionalSQL pos = fb::ToPositional(sql);
  std::vector<fb::FBValue> values;
  values.reserve(pos.names.size());
  for (const auto& name : pos.names) {
    // A null params list acts as an empty one: any named parameter then raises, while a command
    // with no parameters still runs.
    const TParam* p = params ? params->FindParam(name) : nullptr;
    if (!p) throw EFBError("Parámetro \"" + name + "\" no encontrado");
    values.push_back(ToFB(*p));
  }
  return FDatabase.Run(pos.sql, values);
}

TValor TFDConnection::ExecSQLScalar(const std::string& sql, const TParams* params) {
  fb::FBResult r = RunNamed(sql, params);
  // Zero rows or zero columns give null; otherwise only the first cell of the first row is read
  // and the rest of r is ignored.
  if (r.rows.empty() || r.columns.empty()) return TValor::Null();
  return FromFB(r.rows.front().front(), r.columns.front());
}

fb::FBValue TFDConnection::ToFB(const TParam& param) {
  const TValor& v = param.Value();
  // A value for which EstaVacio is true binds as NULL, whatever the declared type.
  if (v.EstaVacio()) return fb::FBValue::Null();
  // Conversions use the invariant format settings rather than the user's, so a given text converts
  // the same way on every machine.
  const FormatSettings fs = FormatSettings::Invariant();
  switch (param.DataType()) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint: return fb::FBValue::Int(v.AsInt64(fs));
    case TFieldType::ftBoolean: return fb::FBValue::Bool(v.AsBoolean(fs));
    case TFieldType::ftFloat: return fb::FBValue::Float(v.AsDouble(fs));
    case TFieldType::ftBCD:
      // When EsEntero is true the value binds as Integer and reaches a NUMERIC column without
      // passing through a double; otherwise as Float. For example, 12 gives Int(12) and 12.5 gives
      // Float(12.5).
      return v.EsEntero() ? fb::FBValue::Int(v.AsInt64(fs)) : fb::FBValue::Float(v.AsDouble(fs));
    case TFieldType::ftDate: return fb::FBValue::Date(v.AsDateTime(fs));
    case TFieldType::ftTime: return fb::FBValue::Time(v.AsDateTime(fs));
    case TFieldType::ftDateTime:
    case TFieldType::ftTimeStamp: return fb::FBValue::TimeStamp(v.AsDateTime(fs));
    case TFieldType::ftString:
    case TFieldType::ftMemo:
      // A byte value in a text parameter passes its bytes unchanged, not converted through
      // AsString.
      if (v.Tipo() == TTipoValor::vtBytes) {
        const TBytes& b = v.Bytes();
        return fb::FBValue::Text(std::string(b.begin(), b.end()));
      }
      return fb::FBValue::Text(v.AsString(fs));
    case TFieldType::ftBytes:
    case TFieldType::ftBlob:
    case TFieldType::ftTypedBinary: {
      const TBytes b = v.AsBytes();
      return fb::FBValue::Bytes(std::string(b.begin(), b.end()));
    }
    // ftUnknown falls through to the second switch, which picks the kind from the value's own
    // type.
    case TFieldType::ftUnknown: break;
  }
  switch (v.Tipo()) {
    case TTipoValor::vtByte:
    case TTipoValor::vtSmallInt:
    case TTipoValor::vtInteger:
    case TTipoValor::vtInt64: return fb::FBValue::Int(v.AsInt64(fs));
    case TTipoValor::vtDouble: return fb::FBValue::Float(v.AsDouble(fs));
    case TTipoValor::vtDateTime: return fb::FBValue::TimeStamp(v.AsDateTime(fs));
    case TTipoValor::vtBoolean: return fb::FBValue::Bool(v.AsBoolean(fs));
    case TTipoValor::vtString: return fb::FBValue::Text(v.Texto());
    case TTipoValor::vtBytes: {
      const TBytes& b = v.Bytes();
      return fb::FBValue::Bytes(std::string(b.begin(), b.end()));
    }
    case TTipoValor::vtUnassigned:
    case TTipoValor::vtNull: break;
  }
  return fb::FBValue::Null();
}

TValor TFDConnection::FromFB(const fb::FBValue& value, const fb::FBColumn& column) {
  switch (value.kind) {
    case fb::FBKind::Null: return TValor::Null();
    case fb::FBKind::Integer:
      // Narrows by the column's SQL type, so SQL_SHORT gives a smallint and SQL_LONG a 32-bit
      // integer; any other type keeps all 64 bits.
      if (column.type == SQL_SHORT) return TValor::FromSmallInt(static_cast<int16_t>(value.i));
      if (column.type == SQL_LONG) return TValor::FromInteger(static_cast<int32_t>(value.i));
      return TValor::FromInt64(value.i);
    case fb::FBKind::Float: return TValor::FromDouble(value.d);
    case fb::FBKind::Text: return TValor::FromString(value.s);
    case fb::FBKind::Bytes: return TValor::FromBytes(TBytes(value.s.begin(), value.s.end()));
    case fb::FBKind::Date:
    case fb::FBKind::Time:
    // All three kinds carry the program's day count in d, so each becomes the same date-time
    // value.
    case fb::FBKind::TimeStamp: return TValor::FromDateTime(value.d);
    case fb::FBKind::Boolean: return TValor::FromBoolean(value.i != 0);
  }
  return TValor::Null();
}

}  // namespace velmora::orm
