// One attachment to a Firebird database through the client library's OO API, with at most one
// open transaction, commands with positional ("?") parameters, and whole result sets fetched
// into memory (blob columns included, so rows stay readable after the transaction ends).
//
// A command run while no transaction is open runs in one of its own, committed when it
// succeeds and rolled back (once) when it or its commit fails; a plain select then runs in a
// long-lived read-only read-committed transaction of the connection instead. Transactions are
// read committed (record versions) and wait at most kLockTimeoutSeconds for a row another
// process holds. A failed Commit ends the transaction as well: it is rolled back.
//
// Thread safety: an FBDatabase is used by one thread at a time.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "orm/fb/FBHandle.h"
#include "orm/fb/FBValue.h"

namespace Firebird {
class IAttachment;
class ITransaction;
class IMessageMetadata;
}  // namespace Firebird

namespace velmora::orm::fb {

struct FBConnectParams {
  std::string database;  // a file path (embedded engine) or host:/path (a server)
  std::string user;
  std::string password;
  std::string role;
  std::string charset = "UTF8";
};

struct FBColumn {
  std::string name;      // the column's alias (its name when it has no alias)
  std::string relation;  // the table it comes from, when it is a plain column
  unsigned type = 0;     // SQL_* without the nullable bit
  int subType = 0;
  int scale = 0;
  unsigned length = 0;
  unsigned charSet = 0;
};

using FBRow = std::vector<FBValue>;

struct FBResult {
  std::vector<FBColumn> columns;
  std::vector<FBRow> rows;
  uint64_t rowsAffected = 0;
};

class FBDatabase {
 public:
  static constexpr int kLockTimeoutSeconds = 10;

  FBDatabase();
  ~FBDatabase();  // rolls an open transaction back and detaches; errors are swallowed
  FBDatabase(const FBDatabase&) = delete;
  FBDatabase& operator=(const FBDatabase&) = delete;

  // Attaches to an existing database. Raises EFBError; a database that another process holds
  // in an incompatible engine mode gives a message that says it is in use.
  void Attach(const FBConnectParams& params);
  // Creates a new database (UTF8, dialect 3) and stays attached to it.
  void Create(const FBConnectParams& params);
  // Rolls an open transaction back and detaches. Nothing when not attached.
  void Detach();
  // Deletes the attached database file and detaches.
  void Drop();
  bool Attached() const { return static_cast<bool>(attachment_); }

  void StartTransaction();  // raises when one is already open
  void Commit();            // raises when none is open
  void Rollback();          // raises when none is open
  bool InTransaction() const { return static_cast<bool>(transaction_); }

  // Runs one command; selects are fetched whole into the result. Parameters bind to the "?"
  // markers in order; their count must match.
  FBResult Run(const std::string& sql, const std::vector<FBValue>& params);

  // Server notices (warnings) of the last command; empty when it had none.
  const std::vector<std::string>& Warnings() const { return warnings_; }

 private:
  // Attaches to (create false) or creates (create true) the database; one path for both so that
  // their errors are reported alike.
  void Connect(const FBConnectParams& params, bool create);
  // Ends what the attachment holds before it goes: prepared statements and both transactions.
  void EndWork();
  struct Prepared;
  Prepared& Prepare(const std::string& sql);
  FBResult RunIn(Firebird::ITransaction* tra, const std::string& sql,
                 const std::vector<FBValue>& params);
  // The three steps of RunIn: the input message's description, built from the values sent (the
  // engine converts each one to the type the statement expects); the message itself (blob
  // values written in `tra`); one fetched row of the output message.
  FBRef<Firebird::IMessageMetadata> InputMetadata(const Prepared& prepared,
                                                  const std::vector<FBValue>& params);
  std::vector<unsigned char> InputMessage(Firebird::IMessageMetadata* meta,
                                          const std::vector<FBValue>& params,
                                          Firebird::ITransaction* tra);
  FBRow ReadRow(const Prepared& prepared, const std::vector<unsigned char>& message,
                Firebird::ITransaction* tra);
  FBTransaction Begin(bool soloLectura = false);

  FBRef<Firebird::IAttachment> attachment_;
  FBTransaction transaction_;
  FBTransaction readTransaction_;  // for selects run outside transaction_
  std::vector<std::string> warnings_;
  // Prepared statements by text: preparing costs more than executing the history's commands.
  std::map<std::string, std::unique_ptr<Prepared>> cache_;
};

}  // namespace velmora::orm::fb
