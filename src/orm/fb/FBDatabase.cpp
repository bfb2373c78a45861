/*
 * Wraps one Firebird attachment: it connects or creates the database, prepares statements and
 * caches them by their exact SQL text, and runs them with FBValue parameters, reading each output
 * row back into an FBRow. Run chooses the transaction. It uses the caller's open one if there is
 * one, the connection's long-lived read-only one for a plain select, and otherwise a transaction
 * of its own that it commits afterwards. RunIn describes the input message from the kinds of the
 * values actually passed, fills it in, then opens a cursor or executes. Blobs are written and read
 * in that same transaction. EndWork empties the cache and ends both stored transactions; Detach
 * and Drop call it first.
 */
#include "orm/fb/FBDatabase.h"

#include <firebird/Interface.h>

#include <cmath>
#include <cstring>

#include "orm/fb/FBClient.h"
#include "orm/fb/FBStatus.h"

namespace velmora::orm::fb {

namespace {

using Firebird::FbException;
using Firebird::IStatus;

// TDateTime's day 0 (1899-12-30) as a Firebird date (days since 1858-11-17).
constexpr int kDayZero = 15018;
// Character set ids. kUtf8 is set on text parameters; a column with kOctets is read as Bytes
// instead of Text.
constexpr unsigned kUtf8 = 4;
constexpr unsigned kOctets = 1;
// Text up to this many bytes is sent as a VARCHAR with a 2-byte length prefix; at 32766 bytes or
// more it is sent as a text blob instead.
constexpr unsigned kMaxVarchar = 32765;
// Segment size for blob I/O. A 70000-byte value is written as segments of 32768, 32768 and 4464
// bytes.
constexpr unsigned kSegment = 32768;

// Adds the day offset to DateSerial's day count; the time part of `v` is not used.
ISC_DATE ToIscDate(TDateTime v) { return static_cast<ISC_DATE>(DateSerial(v) + kDayZero); }

// Firebird time counts ten-thousandths of a second since midnight: 10:31:05.123 becomes (37865
// seconds) * 10000 + 1230 = 378651230.
ISC_TIME ToIscTime(TDateTime v) {
  const TimeParts t = DecodeTime(v);
  return static_cast<ISC_TIME>(((t.hour * 60 + t.minute) * 60 + t.second) * 10000 +
                               t.millisecond * 10);
}

// A day is 864000000 ten-thousandths of a second. Before day zero, TDateTime keeps the time as a
// positive fraction on a negative day, so the fraction is subtracted there: the day before day
// zero at noon gives -1 - 0.5 = -1.5.
TDateTime FromIsc(ISC_DATE date, ISC_TIME time) {
  const double days = static_cast<double>(date) - kDayZero;
  const double frac = static_cast<double>(time) / 864000000.0;
  return days < 0 ? days - frac : days + frac;
}

// Read committed with record versions, waiting on a lock for at most kLockTimeoutSeconds. The
// timeout goes in as a 4-byte little-endian number whose low byte is that constant, so only values
// below 256 come through unchanged.
std::vector<unsigned char> Tpb(bool soloLectura) {
  return {isc_tpb_version3,
          static_cast<unsigned char>(soloLectura ? isc_tpb_read : isc_tpb_write),
          isc_tpb_read_committed,
          isc_tpb_rec_version,
          isc_tpb_wait,
          isc_tpb_lock_timeout,
          4,
          static_cast<unsigned char>(FBDatabase::kLockTimeoutSeconds),
          0,
          0,
          0};
}

// Each getSegment call appends whatever it delivered, a whole segment or part of one. The loop
// stops only when there is no more data.
std::string ReadBlob(Firebird::IAttachment* att, Firebird::ITransaction* tra, ISC_QUAD id) {
  FBStatus st;
  FBRef<Firebird::IBlob> blob(att->openBlob(&st, tra, &id, 0, nullptr));
  std::string out;
  std::vector<char> buf(kSegment);
  for (;;) {
    unsigned got = 0;
    const int r = blob->getSegment(&st, kSegment, buf.data(), &got);
    if (r == IStatus::RESULT_NO_DATA) break;
    out.append(buf.data(), got);
  }
  blob.End([&](Firebird::IBlob* b) { b->close(&st); });
  return out;
}

// Creates the blob in `tra` and returns its id for the input message. An empty string writes no
// segment and gives an empty blob.
ISC_QUAD WriteBlob(Firebird::IAttachment* att, Firebird::ITransaction* tra,
                   const std::string& bytes) {
  FBStatus st;
  ISC_QUAD id{};
  FBRef<Firebird::IBlob> blob(att->createBlob(&st, tra, &id, 0, nullptr));
  for (size_t pos = 0; pos < bytes.size(); pos += kSegment) {
    const size_t n = std::min<size_t>(kSegment, bytes.size() - pos);
    blob->putSegment(&st, static_cast<unsigned>(n), bytes.data() + pos);
  }
  blob.End([&](Firebird::IBlob* b) { b->close(&st); });
  return id;
}

// An empty user, password or role is left out, so the client library's defaults apply. Dialect 3
// is always requested. When creating, the database's own character set is set to UTF8 whatever
// connection charset `p` names.
FBRef<Firebird::IXpbBuilder> MakeDpb(FBStatus& st, const FBConnectParams& p, bool create) {
  FBRef<Firebird::IXpbBuilder> dpb(
      FBUtil()->getXpbBuilder(&st, Firebird::IXpbBuilder::DPB, nullptr, 0));
  if (!p.user.empty()) dpb->insertString(&st, isc_dpb_user_name, p.user.c_str());
  if (!p.password.empty()) dpb->insertString(&st, isc_dpb_password, p.password.c_str());
  if (!p.role.empty()) dpb->insertString(&st, isc_dpb_sql_role_name, p.role.c_str());
  dpb->insertString(&st, isc_dpb_lc_ctype, p.charset.c_str());
  dpb->insertInt(&st, isc_dpb_sql_dialect, 3);
  if (create) dpb->insertString(&st, isc_dpb_set_db_charset, "UTF8");
  return dpb;
}

// The engine's own text for a database held by a process in another server mode is cryptic;
// say plainly that the database is in use, and keep Firebird's text after it.
[[noreturn]] void RaiseConnect(const FbException& e, const std::string& database) {
  // RaiseStatus always throws, so the catch below is what rewrites the text and keeps the gds
  // codes.
  try {
    RaiseStatus(e.getStatus());
  } catch (const EFBError& err) {
    const std::string text = err.what();
    if (text.find("incompatible with current") != std::string::npos ||
        text.find("engine instance") != std::string::npos)
      throw EFBError("La base de datos " + database + " está en uso por otro programa.\n" + text,
                     err.Codes());
    // A refused login or an unreachable server says nothing of which database was asked for;
    // with several desktops on one server the user needs to know.
    if (text.find(database) == std::string::npos)
      throw EFBError("No se pudo abrir la base de datos " + database + ".\n" + text, err.Codes());
    // The text already names the database, so Firebird's error is rethrown unchanged.
    throw;
  }
}

}  // namespace

// One cached prepared statement, together with its metadata and the layout of its output message
// that ReadRow uses.
struct FBDatabase::Prepared {
  FBRef<Firebird::IStatement> stmt;
  FBRef<Firebird::IMessageMetadata> in;
  FBRef<Firebird::IMessageMetadata> out;
  // The statement type from getType; RunIn uses it to choose between a cursor and execute, and Run
  // uses it to choose the transaction.
  unsigned type = 0;
  std::vector<FBColumn> columns;
  // Where each column's value and NULL indicator lie in the output message.
  unsigned outLength = 0;
  std::vector<unsigned> outOffsets;
  std::vector<unsigned> outNullOffsets;

  bool IsSelect() const {
    return type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd;
  }

  // Destructors must not throw, so a failure to free the statement is swallowed.
  ~Prepared() {
    if (!stmt) return;
    try {
      FBStatus st;
      stmt.End([&](Firebird::IStatement* s) { s->free(&st); });
    } catch (...) {
      // Not freed: the handle releases it.
    }
  }
};

FBDatabase::FBDatabase() = default;

// Errors from Detach are swallowed because this is a destructor; call Detach directly to see them.
FBDatabase::~FBDatabase() {
  try {
    Detach();
  } catch (...) {
  }
}

void FBDatabase::Attach(const FBConnectParams& params) { Connect(params, false); }

void FBDatabase::Create(const FBConnectParams& params) { Connect(params, true); }

// An object holds only one attachment at a time. Any FbException raised while connecting goes
// through RaiseConnect, so the message names the database.
void FBDatabase::Connect(const FBConnectParams& params, bool create) {
  if (attachment_) throw EFBError("la conexión ya está abierta");
  FBStatus st;
  try {
    FBRef<Firebird::IXpbBuilder> dpb = MakeDpb(st, params, create);
    FBRef<Firebird::IProvider> prov(FBMaster()->getDispatcher());
    const auto length = dpb->getBufferLength(&st);
    const auto* buffer = dpb->getBuffer(&st);
    attachment_.reset(create ? prov->createDatabase(&st, params.database.c_str(), length, buffer)
                             : prov->attachDatabase(&st, params.database.c_str(), length, buffer));
  } catch (const FbException& e) {
    RaiseConnect(e, params.database);
  }
}

// Every cached statement belongs to this attachment, so the cache is emptied before the attachment
// goes away. The caller's open transaction is rolled back, never committed.
void FBDatabase::EndWork() {
  cache_.clear();
  // The read-only transaction changed nothing: committing it ends it as well as a roll-back.
  try {
    readTransaction_.Commit();
  } catch (const EFBError&) {
  }
  transaction_.RollBackQuietly();
}

void FBDatabase::Detach() {
  if (!attachment_) return;
  EndWork();
  // The attachment is moved out first, so attachment_ is already empty even if detach throws, and
  // a later Detach returns at once.
  FBRef<Firebird::IAttachment> att = std::move(attachment_);
  try {
    FBStatus st;
    att.End([&](Firebird::IAttachment* a) { a->detach(&st); });
  } catch (const FbException& e) {
    Rethrow(e);
  }
}

void FBDatabase::Drop() {
  if (!attachment_) throw EFBError("la conexión no está abierta");
  EndWork();
  try {
    FBStatus st;
    attachment_.End([&](Firebird::IAttachment* a) { a->dropDatabase(&st); });
  } catch (const FbException& e) {
    Rethrow(e);
  }
}

// Each call starts a new transaction; the caller owns the FBTransaction that comes back.
FBTransaction FBDatabase::Begin(bool soloLectura) {
  if (!attachment_) throw EFBError("la conexión no está abierta");
  const auto tpb = Tpb(soloLectura);
  try {
    FBStatus st;
    return FBTransaction(
        attachment_->startTransaction(&st, static_cast<unsigned>(tpb.size()), tpb.data()));
  } catch (const FbException& e) {
    Rethrow(e);
  }
}

// Only one caller transaction may be open at a time. While it is open, Run sends every statement
// through it.
void FBDatabase::StartTransaction() {
  if (transaction_) throw EFBError("ya hay una transacción abierta en esta conexión");
  transaction_ = Begin();
}

void FBDatabase::Commit() {
  if (!transaction_) throw EFBError("no hay una transacción abierta en esta conexión");
  transaction_.Commit();
}

void FBDatabase::Rollback() {
  if (!transaction_) throw EFBError("no hay una transacción abierta en esta conexión");
  transaction_.Rollback();
}

// The cache is keyed by the exact SQL text, so texts that differ only in spacing are prepared
// separately. When it reaches 64 entries it is emptied whole. A reference returned earlier stays
// valid only until a Prepare or RunIn clears or erases its entry.
FBDatabase::Prepared& FBDatabase::Prepare(const std::string& sql) {
  auto it = cache_.find(sql);
  if (it != cache_.end()) return *it->second;
  if (cache_.size() >= 64) cache_.clear();
  auto p = std::make_unique<Prepared>();
  try {
    FBStatus st;
    // Preparing needs a transaction. When the caller has none open, a read-only one is started
    // just for this and committed afterwards.
    FBTransaction own;
    Firebird::ITransaction* tra = transaction_.get();
    if (!tra) {
      own = Begin(true);
      tra = own.get();
    }
    p->stmt.reset(attachment_->prepare(&st, tra, static_cast<unsigned>(sql.size()), sql.c_str(), 3,
                                       Firebird::IStatement::PREPARE_PREFETCH_METADATA));
    p->type = p->stmt->getType(&st);
    p->in.reset(p->stmt->getInputMetadata(&st));
    p->out.reset(p->stmt->getOutputMetadata(&st));
    Firebird::IMessageMetadata* out = p->out.get();
    const unsigned n = out->getCount(&st);
    for (unsigned k = 0; k < n; ++k) {
      FBColumn c;
      c.name = out->getAlias(&st, k);
      c.relation = out->getRelation(&st, k);
      // Clearing the low bit drops the nullable flag, so ReadRow compares bare types: SQL_LONG|1
      // (497) becomes SQL_LONG (496).
      c.type = out->getType(&st, k) & ~1u;
      c.subType = out->getSubType(&st, k);
      c.scale = out->getScale(&st, k);
      c.length = out->getLength(&st, k);
      c.charSet = out->getCharSet(&st, k);
      p->columns.push_back(std::move(c));
      p->outOffsets.push_back(out->getOffset(&st, k));
      p->outNullOffsets.push_back(out->getNullOffset(&st, k));
    }
    p->outLength = out->getMessageLength(&st);
    own.Commit();
  } catch (const FbException& e) {
    Rethrow(e);
  }
  auto& ref = *p;
  cache_.emplace(sql, std::move(p));
  return ref;
}

FBResult FBDatabase::Run(const std::string& sql, const std::vector<FBValue>& params) {
  if (!attachment_) throw EFBError("la conexión no está abierta");
  warnings_.clear();
  if (transaction_) return RunIn(transaction_.get(), sql, params);
  // A plain select on its own runs in the connection's long-lived read-only read-committed
  // transaction: it sees every committed row, holds back no garbage collection, and spares
  // each listing and count the start of a transaction (a synchronous header-page write).
  const Prepared& prepared = Prepare(sql);
  // A select that calls GEN_ID advances a generator, so it is kept out of the read-only
  // transaction. Only the spellings GEN_ID and gen_id are looked for.
  const bool soloLectura = prepared.type == isc_info_sql_stmt_select &&
                           sql.find("GEN_ID") == std::string::npos &&
                           sql.find("gen_id") == std::string::npos;
  if (soloLectura) {
    if (!readTransaction_) readTransaction_ = Begin(true);
    return RunIn(readTransaction_.get(), sql, params);
  }
  // Its own transaction: rolled back by the handle whatever RunIn raises, and by Commit when
  // the commit fails.
  FBTransaction own = Begin(false);
  FBResult r = RunIn(own.get(), sql, params);
  own.Commit();
  return r;
}

// The types come from the values passed, not from the statement's declared parameters, and every
// field is marked nullable. Only a Null value copies the declared type, so the engine still sees
// the parameter's type.
FBRef<Firebird::IMessageMetadata> FBDatabase::InputMetadata(const Prepared& prepared,
                                                            const std::vector<FBValue>& params) {
  FBStatus st;
  Firebird::IMessageMetadata* declared = prepared.in.get();
  const unsigned n = static_cast<unsigned>(params.size());
  FBRef<Firebird::IMetadataBuilder> b(FBMaster()->getMetadataBuilder(&st, n));
  for (unsigned k = 0; k < n; ++k) {
    const FBValue& v = params[k];
    switch (v.kind) {
      case FBKind::Null:
        b->setType(&st, k, declared->getType(&st, k) | 1);
        b->setSubType(&st, k, declared->getSubType(&st, k));
        b->setLength(&st, k, declared->getLength(&st, k));
        b->setScale(&st, k, declared->getScale(&st, k));
        b->setCharSet(&st, k, declared->getCharSet(&st, k));
        break;
      case FBKind::Integer:
        b->setType(&st, k, SQL_INT64 | 1);
        b->setLength(&st, k, 8);
        b->setScale(&st, k, 0);
        break;
      case FBKind::Float:
        b->setType(&st, k, SQL_DOUBLE | 1);
        b->setLength(&st, k, 8);
        break;
      case FBKind::Text:
        // An empty string is given length 1, and InputMessage sends it with a length prefix of 0.
        if (v.s.size() <= kMaxVarchar) {
          b->setType(&st, k, SQL_VARYING | 1);
          b->setLength(&st, k, std::max<unsigned>(1, static_cast<unsigned>(v.s.size())));
          b->setCharSet(&st, k, kUtf8);
        } else {
          b->setType(&st, k, SQL_BLOB | 1);
          b->setSubType(&st, k, 1);
          b->setLength(&st, k, sizeof(ISC_QUAD));
          b->setCharSet(&st, k, kUtf8);
        }
        break;
      case FBKind::Bytes:
        b->setType(&st, k, SQL_BLOB | 1);
        b->setSubType(&st, k, 0);
        b->setLength(&st, k, sizeof(ISC_QUAD));
        break;
      case FBKind::Date:
        b->setType(&st, k, SQL_TYPE_DATE | 1);
        b->setLength(&st, k, sizeof(ISC_DATE));
        break;
      case FBKind::Time:
        b->setType(&st, k, SQL_TYPE_TIME | 1);
        b->setLength(&st, k, sizeof(ISC_TIME));
        break;
      case FBKind::TimeStamp:
        b->setType(&st, k, SQL_TIMESTAMP | 1);
        b->setLength(&st, k, sizeof(ISC_TIMESTAMP));
        break;
      case FBKind::Boolean:
        b->setType(&st, k, SQL_BOOLEAN | 1);
        b->setLength(&st, k, 1);
        break;
    }
  }
  return FBRef<Firebird::IMessageMetadata>(b->getMetadata(&st));
}

// The message is sized and laid out from the metadata InputMetadata built for these same values,
// so every field matches its kind. Each null indicator is set to -1 for a null value and 0
// otherwise.
std::vector<unsigned char> FBDatabase::InputMessage(Firebird::IMessageMetadata* meta,
                                                    const std::vector<FBValue>& params,
                                                    Firebird::ITransaction* tra) {
  FBStatus st;
  std::vector<unsigned char> in(meta->getMessageLength(&st), 0);
  for (unsigned k = 0; k < params.size(); ++k) {
    const FBValue& v = params[k];
    unsigned char* field = in.data() + meta->getOffset(&st, k);
    const int16_t isNull = v.IsNull() ? -1 : 0;
    std::memcpy(in.data() + meta->getNullOffset(&st, k), &isNull, sizeof isNull);
    switch (v.kind) {
      case FBKind::Null: break;
      case FBKind::Integer: std::memcpy(field, &v.i, 8); break;
      case FBKind::Float: std::memcpy(field, &v.d, 8); break;
      case FBKind::Text:
        if (v.s.size() <= kMaxVarchar) {
          const uint16_t len = static_cast<uint16_t>(v.s.size());
          std::memcpy(field, &len, 2);
          std::memcpy(field + 2, v.s.data(), v.s.size());
        } else {
          // The blob is written in `tra`, the transaction the statement runs in, so the statement
          // can use its id.
          const ISC_QUAD id = WriteBlob(attachment_.get(), tra, v.s);
          std::memcpy(field, &id, sizeof id);
        }
        break;
      case FBKind::Bytes: {
        const ISC_QUAD id = WriteBlob(attachment_.get(), tra, v.s);
        std::memcpy(field, &id, sizeof id);
        break;
      }
      case FBKind::Date: {
        const ISC_DATE d = ToIscDate(v.d);
        std::memcpy(field, &d, sizeof d);
        break;
      }
      case FBKind::Time: {
        const ISC_TIME t = ToIscTime(v.d);
        std::memcpy(field, &t, sizeof t);
        break;
      }
      case FBKind::TimeStamp: {
        ISC_TIMESTAMP ts;
        ts.timestamp_date = ToIscDate(v.d);
        ts.timestamp_time = ToIscTime(v.d);
        std::memcpy(field, &ts, sizeof ts);
        break;
      }
      case FBKind::Boolean: {
        const unsigned char flag = v.i ? 1 : 0;
        std::memcpy(field, &flag, 1);
        break;
      }
    }
  }
  return in;
}

// A NULL column is skipped and keeps the value FBRow gave it when the row was built.
FBRow FBDatabase::ReadRow(const Prepared& prepared, const std::vector<unsigned char>& message,
                          Firebird::ITransaction* tra) {
  const size_t n = prepared.columns.size();
  FBRow row(n);
  for (size_t k = 0; k < n; ++k) {
    int16_t isNull;
    std::memcpy(&isNull, message.data() + prepared.outNullOffsets[k], sizeof isNull);
    if (isNull) continue;
    const FBColumn& c = prepared.columns[k];
    const unsigned char* f = message.data() + prepared.outOffsets[k];
    FBValue& v = row[k];
    // Worked example: a scale of 0 gives an integer. Otherwise the value becomes a Float that
    // keeps the raw number and the scale: raw 12345 with scale -2 gives 123.45.
    auto scaled = [&](int64_t raw) {
      if (c.scale == 0) {
        v = FBValue::Int(raw);
      } else {
        v.kind = FBKind::Float;
        v.i = raw;
        v.scale = c.scale;
        v.d = static_cast<double>(raw) * std::pow(10.0, c.scale);
      }
    };
    switch (c.type) {
      case SQL_SHORT: {
        int16_t x;
        std::memcpy(&x, f, 2);
        scaled(x);
        break;
      }
      case SQL_LONG: {
        int32_t x;
        std::memcpy(&x, f, 4);
        scaled(x);
        break;
      }
      case SQL_INT64: {
        int64_t x;
        std::memcpy(&x, f, 8);
        scaled(x);
        break;
      }
      case SQL_FLOAT: {
        float x;
        std::memcpy(&x, f, 4);
        v = FBValue::Float(x);
        break;
      }
      case SQL_DOUBLE:
      case SQL_D_FLOAT: {
        double x;
        std::memcpy(&x, f, 8);
        v = FBValue::Float(x);
        break;
      }
      case SQL_TEXT: {
        // CHAR columns are padded to their length. Trailing spaces and NULs are trimmed for text
        // but kept for octets.
        std::string s(reinterpret_cast<const char*>(f), c.length);
        if (c.charSet == kOctets) {
          v = FBValue::Bytes(std::move(s));
        } else {
          while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
          v = FBValue::Text(std::move(s));
        }
        break;
      }
      case SQL_VARYING: {
        uint16_t len;
        std::memcpy(&len, f, 2);
        std::string s(reinterpret_cast<const char*>(f) + 2, len);
        v = c.charSet == kOctets ? FBValue::Bytes(std::move(s)) : FBValue::Text(std::move(s));
        break;
      }
      case SQL_TYPE_DATE: {
        ISC_DATE d;
        std::memcpy(&d, f, sizeof d);
        v = FBValue::Date(FromIsc(d, 0));
        break;
      }
      case SQL_TYPE_TIME: {
        ISC_TIME t;
        std::memcpy(&t, f, sizeof t);
        // Pairing the time with day zero leaves only the fraction: 12:00 gives 0.5.
        v = FBValue::Time(FromIsc(kDayZero, t));
        break;
      }
      case SQL_TIMESTAMP: {
        ISC_TIMESTAMP ts;
        std::memcpy(&ts, f, sizeof ts);
        v = FBValue::TimeStamp(FromIsc(ts.timestamp_date, ts.timestamp_time));
        break;
      }
      case SQL_BLOB: {
        ISC_QUAD id;
        std::memcpy(&id, f, sizeof id);
        std::string bytes = ReadBlob(attachment_.get(), tra, id);
        // A subtype 1 blob is text; any other subtype is returned as bytes.
        v = c.subType == 1 ? FBValue::Text(std::move(bytes)) : FBValue::Bytes(std::move(bytes));
        break;
      }
      case SQL_BOOLEAN: v = FBValue::Bool(f[0] != 0); break;
      case SQL_NULL: break;
      default:
        throw EFBError("la columna " + c.name + " tiene un tipo que este programa no lee (" +
                       std::to_string(c.type) + ")");
    }
  }
  return row;
}

// The parameter count must equal what the statement declares. Any FbException removes the
// statement from the cache so it is prepared again next time.
FBResult FBDatabase::RunIn(Firebird::ITransaction* tra, const std::string& sql,
                           const std::vector<FBValue>& params) {
  Prepared& prepared = Prepare(sql);
  FBResult result;
  try {
    FBStatus st;
    const unsigned nIn = prepared.in->getCount(&st);
    if (nIn != params.size())
      throw EFBError("la sentencia espera " + std::to_string(nIn) + " parámetros y recibió " +
                     std::to_string(params.size()));
    const FBRef<Firebird::IMessageMetadata> meta = InputMetadata(prepared, params);
    std::vector<unsigned char> in = InputMessage(meta.get(), params, tra);

    result.columns = prepared.columns;
    std::vector<unsigned char> out(prepared.outLength, 0);
    // Every row is fetched at once into the result, and blob columns are read in `tra` as each row
    // is fetched.
    if (prepared.IsSelect()) {
      FBRef<Firebird::IResultSet> rs(
          prepared.stmt->openCursor(&st, tra, meta.get(), in.data(), prepared.out.get(), 0));
      while (rs->fetchNext(&st, out.data()) == IStatus::RESULT_OK)
        result.rows.push_back(ReadRow(prepared, out, tra));
      rs.End([&](Firebird::IResultSet* r) { r->close(&st); });
    } else {
      // A statement that is not a select but has output columns gives exactly one row, taken from
      // execute's output message.
      const bool returns = !prepared.columns.empty();
      prepared.stmt->execute(&st, tra, meta.get(), in.data(),
                             returns ? prepared.out.get() : nullptr,
                             returns ? out.data() : nullptr);
      if (returns) result.rows.push_back(ReadRow(prepared, out, tra));
    }
    result.rowsAffected = prepared.stmt->getAffectedRecords(&st);
    // warnings_ holds only the warnings of the last statement run; Run clears it first.
    warnings_ = StatusWarnings(&st.wrapper());
    // DDL may change what this very text means next time: prepare it again.
    if (prepared.type == isc_info_sql_stmt_ddl) cache_.erase(sql);
  } catch (const FbException& e) {
    // A statement that failed may have been invalidated (for example by DDL); prepare it again
    // next time.
    cache_.erase(sql);
    Rethrow(e);
  }
  return result;
}

}  // namespace velmora::orm::fb
