#include "orm/fb/FBDatabase.h"

#include <firebird/Interface.h>

#include <cmath>
#include <cstring>

#include "orm/fb/FBClient.h"

namespace velmora::orm::fb {

namespace {

using Firebird::FbException;
using Firebird::IStatus;
using Firebird::ThrowStatusWrapper;

// TDateTime's day 0 (1899-12-30) as a Firebird date (days since 1858-11-17).
constexpr int kDayZero = 15018;
constexpr unsigned kUtf8 = 4;
constexpr unsigned kOctets = 1;
constexpr unsigned kMaxVarchar = 32765;
constexpr unsigned kSegment = 32768;

// A status that every OO API call of one operation shares, released at the end of it.
class Status {
 public:
  Status() : status_(FBMaster()->getStatus()), wrapper_(status_) {}
  ~Status() { status_->dispose(); }
  ThrowStatusWrapper* operator&() { return &wrapper_; }
  ThrowStatusWrapper& wrapper() { return wrapper_; }

 private:
  IStatus* status_;
  ThrowStatusWrapper wrapper_;
};

[[noreturn]] void Rethrow(const FbException& e, const std::string& context = {}) {
  RaiseStatus(e.getStatus(), context);
}

ISC_DATE ToIscDate(TDateTime v) { return static_cast<ISC_DATE>(DateSerial(v) + kDayZero); }

ISC_TIME ToIscTime(TDateTime v) {
  const TimeParts t = DecodeTime(v);
  return static_cast<ISC_TIME>(((t.hour * 60 + t.minute) * 60 + t.second) * 10000 + t.millisecond * 10);
}

TDateTime FromIsc(ISC_DATE date, ISC_TIME time) {
  const double days = static_cast<double>(date) - kDayZero;
  const double frac = static_cast<double>(time) / 864000000.0;
  return days < 0 ? days - frac : days + frac;
}

std::vector<unsigned char> Tpb(bool soloLectura) {
  return {isc_tpb_version3, static_cast<unsigned char>(soloLectura ? isc_tpb_read : isc_tpb_write),
          isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_wait, isc_tpb_lock_timeout, 4,
          static_cast<unsigned char>(FBDatabase::kLockTimeoutSeconds), 0, 0, 0};
}

std::string ReadBlob(Firebird::IAttachment* att, Firebird::ITransaction* tra, ISC_QUAD id) {
  Status st;
  Firebird::IBlob* blob = att->openBlob(&st, tra, &id, 0, nullptr);
  std::string out;
  try {
    std::vector<char> buf(kSegment);
    for (;;) {
      unsigned got = 0;
      const int r = blob->getSegment(&st, kSegment, buf.data(), &got);
      if (r == IStatus::RESULT_NO_DATA) break;
      out.append(buf.data(), got);
    }
    blob->close(&st);
  } catch (...) {
    blob->release();
    throw;
  }
  return out;
}

ISC_QUAD WriteBlob(Firebird::IAttachment* att, Firebird::ITransaction* tra, const std::string& bytes) {
  Status st;
  ISC_QUAD id{};
  Firebird::IBlob* blob = att->createBlob(&st, tra, &id, 0, nullptr);
  try {
    for (size_t pos = 0; pos < bytes.size(); pos += kSegment) {
      const size_t n = std::min<size_t>(kSegment, bytes.size() - pos);
      blob->putSegment(&st, static_cast<unsigned>(n), bytes.data() + pos);
    }
    blob->close(&st);
  } catch (...) {
    blob->release();
    throw;
  }
  return id;
}

}  // namespace

struct FBDatabase::Prepared {
  Firebird::IStatement* stmt = nullptr;
  Firebird::IMessageMetadata* in = nullptr;
  Firebird::IMessageMetadata* out = nullptr;
  unsigned type = 0;
  std::vector<FBColumn> columns;

  ~Prepared() {
    if (in) in->release();
    if (out) out->release();
    if (stmt) {
      try {
        Status st;
        stmt->free(&st);
      } catch (...) {
        stmt->release();
      }
    }
  }
};

FBDatabase::FBDatabase() = default;

FBDatabase::~FBDatabase() {
  try {
    Detach();
  } catch (...) {
  }
}

namespace {
Firebird::IXpbBuilder* MakeDpb(Status& st, const FBConnectParams& p, bool create) {
  Firebird::IXpbBuilder* dpb = FBUtil()->getXpbBuilder(&st, Firebird::IXpbBuilder::DPB, nullptr, 0);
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
  try {
    RaiseStatus(e.getStatus());
  } catch (const EFBError& err) {
    const std::string text = err.what();
    if (text.find("incompatible with current") != std::string::npos ||
        text.find("engine instance") != std::string::npos)
      throw EFBError("La base de datos " + database + " está en uso por otro programa.\n" + text, err.Codes());
    // A refused login or an unreachable server says nothing of which database was asked for;
    // with several desktops on one server the user needs to know.
    if (text.find(database) == std::string::npos)
      throw EFBError("No se pudo abrir la base de datos " + database + ".\n" + text, err.Codes());
    throw;
  }
}
}  // namespace

void FBDatabase::Attach(const FBConnectParams& params) { Connect(params, false); }

void FBDatabase::Create(const FBConnectParams& params) { Connect(params, true); }

void FBDatabase::Connect(const FBConnectParams& params, bool create) {
  if (attachment_) throw EFBError("la conexión ya está abierta");
  Status st;
  Firebird::IXpbBuilder* dpb = nullptr;
  try {
    dpb = MakeDpb(st, params, create);
    Firebird::IProvider* prov = FBMaster()->getDispatcher();
    try {
      const auto length = dpb->getBufferLength(&st);
      const auto* buffer = dpb->getBuffer(&st);
      attachment_ = create ? prov->createDatabase(&st, params.database.c_str(), length, buffer)
                           : prov->attachDatabase(&st, params.database.c_str(), length, buffer);
    } catch (...) {
      prov->release();
      throw;
    }
    prov->release();
    dpb->dispose();
  } catch (const FbException& e) {
    if (dpb) dpb->dispose();
    RaiseConnect(e, params.database);
  }
}

void FBDatabase::ClearCache() { cache_.clear(); }

void FBDatabase::EndReadTransaction() {
  if (!readTransaction_) return;
  Status st;
  try {
    readTransaction_->commit(&st);
  } catch (const FbException&) {
    readTransaction_->release();
  }
  readTransaction_ = nullptr;
}

void FBDatabase::Detach() {
  if (!attachment_) return;
  ClearCache();
  EndReadTransaction();
  Status st;
  if (transaction_) {
    try {
      transaction_->rollback(&st);
    } catch (const FbException&) {
      transaction_->release();
    }
    transaction_ = nullptr;
  }
  try {
    attachment_->detach(&st);
  } catch (const FbException& e) {
    attachment_->release();
    attachment_ = nullptr;
    Rethrow(e);
  }
  attachment_ = nullptr;
}

void FBDatabase::Drop() {
  if (!attachment_) throw EFBError("la conexión no está abierta");
  ClearCache();
  EndReadTransaction();
  Status st;
  if (transaction_) {
    try {
      transaction_->rollback(&st);
    } catch (const FbException&) {
      transaction_->release();
    }
    transaction_ = nullptr;
  }
  try {
    attachment_->dropDatabase(&st);
  } catch (const FbException& e) {
    Rethrow(e);
  }
  attachment_ = nullptr;
}

Firebird::ITransaction* FBDatabase::Begin(bool soloLectura) {
  if (!attachment_) throw EFBError("la conexión no está abierta");
  Status st;
  const auto tpb = Tpb(soloLectura);
  try {
    return attachment_->startTransaction(&st, static_cast<unsigned>(tpb.size()), tpb.data());
  } catch (const FbException& e) {
    Rethrow(e);
  }
}

void FBDatabase::StartTransaction() {
  if (transaction_) throw EFBError("ya hay una transacción abierta en esta conexión");
  transaction_ = Begin();
}

void FBDatabase::Commit() {
  if (!transaction_) throw EFBError("no hay una transacción abierta en esta conexión");
  Status st;
  try {
    transaction_->commit(&st);
    transaction_ = nullptr;
  } catch (const FbException& e) {
    // A failed commit leaves the transaction open; end it so that the connection stays usable.
    try {
      transaction_->rollback(&st);
    } catch (const FbException&) {
      transaction_->release();
    }
    transaction_ = nullptr;
    Rethrow(e);
  }
}

void FBDatabase::Rollback() {
  if (!transaction_) throw EFBError("no hay una transacción abierta en esta conexión");
  Status st;
  try {
    transaction_->rollback(&st);
    transaction_ = nullptr;
  } catch (const FbException& e) {
    transaction_->release();
    transaction_ = nullptr;
    Rethrow(e);
  }
}

FBDatabase::Prepared& FBDatabase::Prepare(const std::string& sql) {
  auto it = cache_.find(sql);
  if (it != cache_.end()) return *it->second;
  if (cache_.size() >= 64) cache_.clear();
  auto p = std::make_unique<Prepared>();
  Status st;
  Firebird::ITransaction* tra = transaction_;
  Firebird::ITransaction* own = nullptr;
  try {
    if (!tra) tra = own = Begin(true);
    p->stmt = attachment_->prepare(&st, tra, static_cast<unsigned>(sql.size()), sql.c_str(), 3,
                                   Firebird::IStatement::PREPARE_PREFETCH_METADATA);
    p->type = p->stmt->getType(&st);
    p->in = p->stmt->getInputMetadata(&st);
    p->out = p->stmt->getOutputMetadata(&st);
    const unsigned n = p->out->getCount(&st);
    for (unsigned k = 0; k < n; ++k) {
      FBColumn c;
      c.name = p->out->getAlias(&st, k);
      c.relation = p->out->getRelation(&st, k);
      c.type = p->out->getType(&st, k) & ~1u;
      c.subType = p->out->getSubType(&st, k);
      c.scale = p->out->getScale(&st, k);
      c.length = p->out->getLength(&st, k);
      c.charSet = p->out->getCharSet(&st, k);
      p->columns.push_back(std::move(c));
    }
    if (own) own->commit(&st);
  } catch (const FbException& e) {
    if (own) {
      try {
        own->rollback(&st);
      } catch (const FbException&) {
        own->release();
      }
    }
    Rethrow(e);
  }
  auto& ref = *p;
  cache_.emplace(sql, std::move(p));
  return ref;
}

FBResult FBDatabase::Run(const std::string& sql, const std::vector<FBValue>& params) {
  if (!attachment_) throw EFBError("la conexión no está abierta");
  warnings_.clear();
  if (transaction_) return RunIn(transaction_, sql, params);
  // A plain select on its own runs in the connection's long-lived read-only read-committed
  // transaction: it sees every committed row, holds back no garbage collection, and spares
  // each listing and count the start of a transaction (a synchronous header-page write).
  const Prepared& prepared = Prepare(sql);
  const bool soloLectura = prepared.type == isc_info_sql_stmt_select &&
                           sql.find("GEN_ID") == std::string::npos && sql.find("gen_id") == std::string::npos;
  if (soloLectura) {
    if (!readTransaction_) readTransaction_ = Begin(true);
    return RunIn(readTransaction_, sql, params);
  }
  Firebird::ITransaction* own = Begin(false);
  Status st;
  try {
    FBResult r = RunIn(own, sql, params);
    try {
      own->commit(&st);
    } catch (const FbException& e) {
      try {
        own->rollback(&st);
      } catch (const FbException&) {
        own->release();
      }
      Rethrow(e);
    }
    return r;
  } catch (const EFBError&) {
    try {
      own->rollback(&st);
    } catch (const FbException&) {
      own->release();
    }
    throw;
  }
}

FBResult FBDatabase::RunIn(Firebird::ITransaction* tra, const std::string& sql, const std::vector<FBValue>& params) {
  Prepared* prepared = &Prepare(sql);
  Status st;
  FBResult result;
  bool ddl = false;
  try {
    Firebird::IMessageMetadata* inMeta = prepared->in;
    const unsigned nIn = inMeta->getCount(&st);
    if (nIn != params.size())
      throw EFBError("la sentencia espera " + std::to_string(nIn) + " parámetros y recibió " +
                     std::to_string(params.size()));

    // The input message is described by the values we send; the engine converts each one to
    // the type the statement expects (and reports overflow or truncation).
    Firebird::IMetadataBuilder* b = FBMaster()->getMetadataBuilder(&st, nIn);
    Firebird::IMessageMetadata* meta = nullptr;
    try {
      for (unsigned k = 0; k < nIn; ++k) {
        const FBValue& v = params[k];
        switch (v.kind) {
          case FBKind::Null:
            b->setType(&st, k, inMeta->getType(&st, k) | 1);
            b->setSubType(&st, k, inMeta->getSubType(&st, k));
            b->setLength(&st, k, inMeta->getLength(&st, k));
            b->setScale(&st, k, inMeta->getScale(&st, k));
            b->setCharSet(&st, k, inMeta->getCharSet(&st, k));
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
      meta = b->getMetadata(&st);
    } catch (...) {
      b->release();
      throw;
    }
    b->release();

    std::vector<unsigned char> in;
    try {
      in.assign(meta->getMessageLength(&st), 0);
      for (unsigned k = 0; k < nIn; ++k) {
        const FBValue& v = params[k];
        unsigned char* field = in.data() + meta->getOffset(&st, k);
        const int16_t isNull = v.IsNull() ? -1 : 0;
        std::memcpy(in.data() + meta->getNullOffset(&st, k), &isNull, sizeof isNull);
        switch (v.kind) {
          case FBKind::Null:
            break;
          case FBKind::Integer:
            std::memcpy(field, &v.i, 8);
            break;
          case FBKind::Float:
            std::memcpy(field, &v.d, 8);
            break;
          case FBKind::Text:
            if (v.s.size() <= kMaxVarchar) {
              const uint16_t len = static_cast<uint16_t>(v.s.size());
              std::memcpy(field, &len, 2);
              std::memcpy(field + 2, v.s.data(), v.s.size());
            } else {
              const ISC_QUAD id = WriteBlob(attachment_, tra, v.s);
              std::memcpy(field, &id, sizeof id);
            }
            break;
          case FBKind::Bytes: {
            const ISC_QUAD id = WriteBlob(attachment_, tra, v.s);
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
    } catch (...) {
      meta->release();
      throw;
    }

    Firebird::IMessageMetadata* outMeta = prepared->out;
    const unsigned nOut = outMeta->getCount(&st);
    result.columns = prepared->columns;
    std::vector<unsigned char> out(outMeta->getMessageLength(&st), 0);
    std::vector<unsigned> offs(nOut), nullOffs(nOut);
    for (unsigned k = 0; k < nOut; ++k) {
      offs[k] = outMeta->getOffset(&st, k);
      nullOffs[k] = outMeta->getNullOffset(&st, k);
    }
    auto readRow = [&]() {
      FBRow row(nOut);
      for (unsigned k = 0; k < nOut; ++k) {
        int16_t isNull;
        std::memcpy(&isNull, out.data() + nullOffs[k], sizeof isNull);
        if (isNull) continue;
        const FBColumn& c = result.columns[k];
        const unsigned char* f = out.data() + offs[k];
        FBValue& v = row[k];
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
          case SQL_SHORT: { int16_t x; std::memcpy(&x, f, 2); scaled(x); break; }
          case SQL_LONG: { int32_t x; std::memcpy(&x, f, 4); scaled(x); break; }
          case SQL_INT64: { int64_t x; std::memcpy(&x, f, 8); scaled(x); break; }
          case SQL_FLOAT: { float x; std::memcpy(&x, f, 4); v = FBValue::Float(x); break; }
          case SQL_DOUBLE:
          case SQL_D_FLOAT: { double x; std::memcpy(&x, f, 8); v = FBValue::Float(x); break; }
          case SQL_TEXT: {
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
          case SQL_TYPE_DATE: { ISC_DATE d; std::memcpy(&d, f, sizeof d); v = FBValue::Date(FromIsc(d, 0)); break; }
          case SQL_TYPE_TIME: { ISC_TIME t; std::memcpy(&t, f, sizeof t); v = FBValue::Time(FromIsc(kDayZero, t)); break; }
          case SQL_TIMESTAMP: {
            ISC_TIMESTAMP ts;
            std::memcpy(&ts, f, sizeof ts);
            v = FBValue::TimeStamp(FromIsc(ts.timestamp_date, ts.timestamp_time));
            break;
          }
          case SQL_BLOB: {
            ISC_QUAD id;
            std::memcpy(&id, f, sizeof id);
            std::string bytes = ReadBlob(attachment_, tra, id);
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
    };

    try {
      const bool isSelect = prepared->type == isc_info_sql_stmt_select ||
                            prepared->type == isc_info_sql_stmt_select_for_upd;
      if (isSelect) {
        Firebird::IResultSet* rs = prepared->stmt->openCursor(&st, tra, meta, in.data(), outMeta, 0);
        try {
          while (rs->fetchNext(&st, out.data()) == IStatus::RESULT_OK) result.rows.push_back(readRow());
          rs->close(&st);
        } catch (...) {
          rs->release();
          throw;
        }
      } else {
        prepared->stmt->execute(&st, tra, meta, in.data(), nOut ? outMeta : nullptr, nOut ? out.data() : nullptr);
        if (nOut) result.rows.push_back(readRow());
      }
      result.rowsAffected = prepared->stmt->getAffectedRecords(&st);
      warnings_ = StatusWarnings(&st.wrapper());
      if (prepared->type == isc_info_sql_stmt_ddl) ddl = true;
    } catch (...) {
      meta->release();
      throw;
    }
    meta->release();
    if (ddl) cache_.erase(sql);
  } catch (const FbException& e) {
    // A statement that failed may have been invalidated (for example by DDL); prepare it again
    // next time.
    cache_.erase(sql);
    Rethrow(e);
  }
  return result;
}

}  // namespace velmora::orm::fb
