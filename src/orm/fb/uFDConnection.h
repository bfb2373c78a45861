// The database connection of the persistence framework and the registry of connection
// definitions, over this program's Firebird binding.
//
// A connection definition is a name, a driver id ("FB" is the only driver) and parameter
// lines "Key=Value": Database (a file path for the embedded engine, or host:/path for a
// server), User_Name, Password, and optionally Role and CharacterSet (UTF8 by default). A
// TFDConnection finds its definition by ConnectionDefName when it opens.
//
// Setting Connected opens at once or raises EFBError with Firebird's message text. There is one
// transaction level: StartTransaction while one is open raises. Commands run while no
// transaction is open are committed on their own. Messages holds the server notices of the
// last command (empty: none).
//
// Thread safety: the registry may be used from any thread; a connection by one thread at a time.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "orm/fb/FBClient.h"
#include "orm/fb/FBDatabase.h"
#include "orm/uDataAccess.h"

namespace velmora::orm {

using fb::EFBError;

struct TFDConnectionDef {
  std::string Name;
  std::string DriverID;
  std::vector<std::string> Params;  // "Key=Value" lines, in the order given
  // The value of a key (compared without regard to ASCII case); empty when absent.
  std::string Param(const std::string& key) const;
};

class TFDManager {
 public:
  // Adds a definition, replacing one of the same name (names compared without regard to case).
  static void AddConnectionDef(const std::string& name, const std::string& driverID,
                               const std::vector<std::string>& params);
  // A copy of the definition; raises EFBError naming it when there is none.
  static TFDConnectionDef ConnectionDefByName(const std::string& name);
  static bool IsConnectionDef(const std::string& name);
  static void DeleteConnectionDef(const std::string& name);
};

class TFDConnection {
 public:
  TFDConnection();
  ~TFDConnection();  // closes; an open transaction is rolled back
  TFDConnection(const TFDConnection&) = delete;
  TFDConnection& operator=(const TFDConnection&) = delete;

  const std::string& ConnectionDefName() const { return FConnectionDefName; }
  void SetConnectionDefName(const std::string& name) { FConnectionDefName = name; }

  bool Connected() const { return FDatabase.Attached(); }
  // true: Open; false: Close.
  void SetConnected(bool value);
  // Attaches with the definition's parameters; nothing when already connected.
  void Open();
  // Creates the database named by the definition (UTF8, dialect 3) and stays connected to it.
  void CreateDatabase();
  // Rolls an open transaction back and detaches; nothing when not connected.
  void Close();
  // Deletes the connected database and disconnects.
  void DropDatabase() { FDatabase.Drop(); }

  void StartTransaction();
  void Commit();
  void Rollback();
  bool InTransaction() const { return FDatabase.InTransaction(); }

  // Runs the command and answers the first column of its first row (null when there is none).
  TValor ExecSQLScalar(const std::string& sql, const TParams* params = nullptr);

  // Server notices of the last command, each a message text; empty when there were none.
  const std::vector<std::string>& Messages() const { return FDatabase.Warnings(); }

  int Tag() const { return FTag; }
  void SetTag(int tag) { FTag = tag; }

  // The database named by the connection's definition (as the definition gives it).
  std::string DatabaseName() const;

  // Runs a command whose parameters are written ":Name", binding each by name from `params`
  // (a name missing from the list raises EFBError). Used by the query classes.
  fb::FBResult RunNamed(const std::string& sql, const TParams* params);

  // Converts between the framework's values and the binding's.
  static fb::FBValue ToFB(const TParam& param);
  static TValor FromFB(const fb::FBValue& value, const fb::FBColumn& column);

 private:
  fb::FBConnectParams ConnectParams() const;

  std::string FConnectionDefName;
  int FTag = 0;
  fb::FBDatabase FDatabase;
};

}  // namespace velmora::orm
