#include "orm/uConexion.h"

#include "core/Platform.h"

namespace velmora::orm {

TORMEntidadConexion::TORMEntidadConexion(TFDConnection* Conexion,
                                         std::unique_ptr<TSQLStatementManager> SQLStatementManager)
    : FSQLConnection(Conexion), FSQLStatementManager(std::move(SQLStatementManager)) {
  FSQLStatementManager->SetSQLConnection(FSQLConnection);
  FSQLStatementManager->SetOnBeforeSQLExecute(
      [this](const std::string& sql) { RegistrarSQL(sql); });
}

TORMEntidadConexion::~TORMEntidadConexion() {
  FSQLStatementManager->SetOnBeforeSQLExecute(nullptr);
  if (FSQLConnection && FSQLConnection->Tag() != kTagConexionPrestada) delete FSQLConnection;
}

void TORMEntidadConexion::RegistrarSQL(const std::string& sql) {
  FLastSQLExecuted = sql;
  if (FSQLLog.empty()) return;
  // The log is for support; failing to write it must not fail the command. It shows the
  // history's contents, so only its owner may read it.
  platform::AppendToFile(FSQLLog, sql + '\n', platform::FileAccess::OwnerOnly);
}

std::unique_ptr<TFDQuery> TORMEntidadConexion::ExecuteSQL(const std::string& sSQL,
                                                          const TParams* Parametros) {
  RegistrarSQL(sSQL);
  auto query = std::make_unique<TFDQuery>(FSQLConnection);
  query->SetSQL(sSQL);
  if (Parametros) query->Params().Assign(*Parametros);
  query->Open();
  return query;
}

int32_t TORMEntidadConexion::ExecuteSQLScalar(const std::string& sSQL, const TParams* Parametros) {
  RegistrarSQL(sSQL);
  TFDQuery query(FSQLConnection);
  query.SetSQL(sSQL);
  if (Parametros) query.Params().Assign(*Parametros);
  query.ExecSQL();
  const int32_t filas = static_cast<int32_t>(query.RowsAffected());
  if (!FSQLConnection->Messages().empty()) CargarMensajesServidor();
  return filas;
}

void TORMEntidadConexion::CargarMensajesServidor() {
  FServerMessages.clear();
  for (const auto& m : FSQLConnection->Messages()) FServerMessages.push_back(m);
}

void TORMEntidadConexion::BeginTransaction() {
  if (FTransactionCount == 0) FSQLConnection->StartTransaction();
  ++FTransactionCount;
}

void TORMEntidadConexion::Commit() {
  if (FTransactionCount <= 0) return;
  // Counted down first: a commit that fails ends the connection's transaction as well (it is
  // rolled back), so no level may stay counted for it.
  if (--FTransactionCount == 0) FSQLConnection->Commit();
}

void TORMEntidadConexion::RollBack() {
  if (FTransactionCount <= 0) return;
  FTransactionCount = 0;
  FSQLConnection->Rollback();
}

bool TORMEntidadConexion::Open() {
  if (!FSQLConnection->Connected()) FSQLConnection->Open();
  return FSQLConnection->Connected();
}

bool TORMEntidadConexion::Close() {
  if (FSQLConnection->Connected()) FSQLConnection->Close();
  return !FSQLConnection->Connected();
}

// ---------------------------------------------------------------------------------------------
// TTransaccionPropia

TTransaccionPropia::TTransaccionPropia(TORMEntidadConexion& conexion)
    : FConexion(conexion), FPropia(!conexion.EnTransaccion()) {
  if (FPropia) FConexion.BeginTransaction();
}

TTransaccionPropia::~TTransaccionPropia() {
  if (!FPropia) return;
  // Only on the way out of an exception: that exception is the one the caller must see.
  try {
    FConexion.RollBack();
  } catch (...) {
  }
}

bool TTransaccionPropia::Terminar(bool ok) {
  if (!FPropia) return ok;
  FPropia = false;
  if (ok)
    FConexion.Commit();
  else
    FConexion.RollBack();
  return ok;
}

// ---------------------------------------------------------------------------------------------
// TConexionEnUso

void TConexionEnUso::Asignar(TORMEntidadConexion* conexion) {
  if (conexion == FConexion) return;
  Soltar();
  FConexion = conexion;
}

void TConexionEnUso::Soltar() {
  if (FPropia && FConexion && !FConexion->ConexionPublica()) delete FConexion;
  FPropia = false;
  FConexion = nullptr;
}

}  // namespace velmora::orm
