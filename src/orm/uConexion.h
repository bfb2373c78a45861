// The connection wrapper that entities and collections hold to reach the database: one
// TFDConnection bound to one statement manager, nested transaction levels counted over the
// connection's single one, the text of the last SQL command, and the server notices of the
// last ExecuteSQLScalar. The manager's last recorded failure is read through it.
//
// Transactions: only the outermost BeginTransaction and the matching last Commit reach the
// database; RollBack at any depth rolls the whole transaction back and resets the count. A last
// Commit that fails ends the transaction too (the connection rolls it back): the count is 0
// afterwards and the failure reaches the caller.
// Entities and collections begin a transaction only when EnTransaccion is false and then end
// exactly that one.
//
// SQL log: when a log file is set, every text recorded as LastSQLExecuted is appended to it,
// one per line, as sent (parameters appear by their ":ParamN" names, never their values).
//
// Ownership: the wrapper owns its manager, and its connection unless the connection's Tag is
// kTagConexionPrestada. A public wrapper (ConexionPublica) is never destroyed by the entities
// and collections that use it (TConexionEnUso). Thread safety: one thread at a time.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "orm/fb/uFDConnection.h"
#include "orm/fb/uFDQuery.h"
#include "orm/uDataAccess.h"

namespace velmora::orm {

// The Tag of a connection that its wrapper must leave alive: whoever set it keeps the connection.
inline constexpr int kTagConexionPrestada = -99;

class TORMEntidadConexion {
 public:
  // Takes both (see Ownership); hands the connection to the manager and records every text
  // the manager is about to send (OnBeforeSQLExecute) as LastSQLExecuted.
  TORMEntidadConexion(TFDConnection* Conexion,
                      std::unique_ptr<TSQLStatementManager> SQLStatementManager);
  ~TORMEntidadConexion();
  TORMEntidadConexion(const TORMEntidadConexion&) = delete;
  TORMEntidadConexion& operator=(const TORMEntidadConexion&) = delete;

  // Records sSQL, then opens a new query on the connection with that text and a copy of
  // `Parametros`; the caller owns it. Failures reach the caller.
  std::unique_ptr<TFDQuery> ExecuteSQL(const std::string& sSQL,
                                       const TParams* Parametros = nullptr);
  // Records sSQL, executes it and answers the rows affected; when the connection holds server
  // notices afterwards, ServerMessages is replaced by them. Failures reach the caller.
  int32_t ExecuteSQLScalar(const std::string& sSQL, const TParams* Parametros = nullptr);

  void BeginTransaction();
  void Commit();
  // Rolls back whatever the depth and sets the count to 0; nothing when no level is open.
  void RollBack();
  bool EnTransaccion() const { return FTransactionCount > 0; }
  int32_t TransactionCount() const { return FTransactionCount; }

  // Opens the connection when closed; answers whether it is connected.
  bool Open();
  // Closes the connection when open; answers whether it is closed.
  bool Close();

  const std::vector<std::string>& ServerMessages() const { return FServerMessages; }
  TFDConnection* SQLConnection() const { return FSQLConnection; }
  TSQLStatementManager& SQLManager() const { return *FSQLStatementManager; }
  bool ConexionPublica() const { return FPublicConnection; }
  void SetConexionPublica(bool v) { FPublicConnection = v; }
  const std::string& LastSQLExecuted() const { return FLastSQLExecuted; }
  const std::exception_ptr& LastException() const { return FSQLStatementManager->LastException(); }
  const std::string& LastExceptionMessage() const {
    return FSQLStatementManager->LastExceptionMessage();
  }

  // Appends every recorded SQL text to `path` from now on; the empty text stops it.
  void SetSQLLog(const std::string& path) { FSQLLog = path; }
  const std::string& SQLLog() const { return FSQLLog; }

 private:
  void RegistrarSQL(const std::string& sql);
  void CargarMensajesServidor();

  std::vector<std::string> FServerMessages;
  int32_t FTransactionCount = 0;
  TFDConnection* FSQLConnection;
  std::unique_ptr<TSQLStatementManager> FSQLStatementManager;
  bool FPublicConnection = false;
  std::string FLastSQLExecuted;
  std::string FSQLLog;
};

// The transaction of one operation of an entity or a collection. When the wrapper has no
// transaction open, the guard begins one and owns it; otherwise it takes part in the open one,
// which its owner ends. Terminar commits the owned transaction on success and rolls it back on
// failure; a guard that goes without Terminar (an exception is on its way) rolls it back.
class TTransaccionPropia {
 public:
  explicit TTransaccionPropia(TORMEntidadConexion& conexion);
  ~TTransaccionPropia();
  TTransaccionPropia(const TTransaccionPropia&) = delete;
  TTransaccionPropia& operator=(const TTransaccionPropia&) = delete;

  // Ends an owned transaction (commit when `ok`, else roll-back) and answers `ok`. A failed
  // commit reaches the caller, with no level left open (TORMEntidadConexion::Commit).
  bool Terminar(bool ok);

 private:
  TORMEntidadConexion& FConexion;
  bool FPropia;
};

// The wrapper an entity or a collection uses: one its holder made (through its
// CrearNuevaConexionEntidad hook), destroyed with the handle unless it is public by then, or
// one it was given, never destroyed by it. Like TCampoConsulta for fields.
class TConexionEnUso {
 public:
  TConexionEnUso() = default;
  ~TConexionEnUso() { Soltar(); }
  TConexionEnUso(const TConexionEnUso&) = delete;
  TConexionEnUso& operator=(const TConexionEnUso&) = delete;

  TORMEntidadConexion* get() const { return FConexion; }
  // The wrapper in use; when there is none, the one `crear` makes, owned from then on (none
  // when it answers none).
  template <class Crear>
  TORMEntidadConexion* Obtener(Crear&& crear) {
    if (!FConexion) {
      FConexion = crear();
      FPropia = FConexion != nullptr;
    }
    return FConexion;
  }
  // Uses `conexion` without owning it; a wrapper owned until now is let go (see above).
  void Asignar(TORMEntidadConexion* conexion);

 private:
  void Soltar();

  TORMEntidadConexion* FConexion = nullptr;
  bool FPropia = false;
};

}  // namespace velmora::orm
