/*
 * Runs the four statements against Firebird. Each Ejecutar method has the Firebird generator
 * manager write the text into the statement. It then executes that text with the statement's own
 * parameter list and stores the outcome back in the statement: the dataset, or the count of rows
 * inserted, updated or deleted. Failures caught in the try blocks go to RegistrarExcepcion
 * together with the statement's entity. The generator helpers build their GEN_ID and ALTER
 * SEQUENCE text directly, without a statement object.
 */
#include "orm/uFBSQLStatementManager.h"

#include <stdexcept>

#include "orm/fb/uFDQuery.h"
#include "orm/uEntidades.h"
#include "orm/uFBGeneratorManager.h"
#include "orm/uSQLBuilder.h"

namespace velmora::orm {

// InicializarGenerador is called from the constructor, so this class's version runs and
// GetSQLString can be used before any Ejecutar call.
TFBSQLStatementManager::TFBSQLStatementManager() { InicializarGenerador(); }

TFBSQLStatementManager::~TFBSQLStatementManager() = default;

void TFBSQLStatementManager::InicializarGenerador() {
  FSQLGeneratorManager = std::make_unique<TFBGeneratorManager>();
}

// Each command gets its own query object on the current connection; RowsAffected is narrowed to 32
// bits.
int32_t TFBSQLStatementManager::EjecutarComando(const std::string& sql, const TParams* params) {
  TFDQuery query(SQLConnection());
  query.SetSQL(sql);
  if (params) query.Params().Assign(*params);
  query.ExecSQL();
  return static_cast<int32_t>(query.RowsAffected());
}

// The query is returned unopened; the caller decides when to open it.
std::unique_ptr<TDataSet> TFBSQLStatementManager::CrearConsulta(const std::string& sql,
                                                                const TParams* params) {
  auto query = std::make_unique<TFDQuery>(SQLConnection());
  query->SetSQL(sql);
  if (params) query->Params().Assign(*params);
  return query;
}

bool TFBSQLStatementManager::EjecutarSelect(TSelectStatement& select) {
  std::string sql = FSQLGeneratorManager->GetSQLString(select);
  // An existence query answers one row holding 1 when the select matches anything, none else.
  if (select.EjecutarExiste()) sql = "SELECT 1 FROM RDB$DATABASE WHERE EXISTS (" + sql + ")";
  // The wrapped text is stored, so SQLStatement shows exactly what was sent to the database.
  select.SetSQLStatement(sql);
  try {
    std::unique_ptr<TDataSet> datos = ExecuteQuery(select.SQLStatement(), &select.SQLParams());
    // The raw pointer is taken before the move, because `datos` is empty afterwards. The statement
    // already owns the dataset when Open runs, so a failing Open still leaves it in Datos.
    TDataSet* abierto = datos.get();
    select.SetDatos(std::move(datos));
    abierto->Open();
    return true;
  } catch (...) {
    RegistrarExcepcion(std::current_exception(), select.Entidad());
    return false;
  }
}

// Only entities that generate keys are filled, and each generator fills one field that is not a
// foreign key and is still null. Example: a generator with IndiceParametro 2 whose query yields 57
// sets parameter item 2 to 57, then the field to 57. Both throws end up in EjecutarInsert's catch.
void TFBSQLStatementManager::AsignarValoresIdentidad(TInsertStatement& insert) {
  const TORMEntidadBase* entidad = insert.Entidad();
  if (!entidad || !entidad->GenerarClave()) return;
  TORMColeccionGenerador& generadores = insert.Generadores();
  for (int g = 0; g < generadores.Count(); ++g) {
    const TORMGenerador& gen = *generadores.GetGenerador(g);
    TORMCampo* campo = insert.Campos()->GetORMCampo(gen.IndiceCampo);
    if (campo->EsClaveForanea() || !campo->EsNulo()) continue;
    if (gen.IndiceParametro < 0) throw std::runtime_error("Cannot assign generated value");
    if (!SQLConnection()) throw EFBError("El administrador de sentencias no tiene conexión");
    // Straight through the connection: the generator's text is not a statement of the caller.
    const int32_t valor =
        SQLConnection()->ExecSQLScalar(gen.Generador).AsInteger(FormatSettings::Invariant());
    TParam& param = insert.SQLParams().Items(gen.IndiceParametro);
    param.SetAsInteger(valor);
    // The field takes its value back from the parameter, so the field and the value sent to the
    // database agree.
    campo->SetAsInteger(param.AsInteger());
  }
}

bool TFBSQLStatementManager::EjecutarInsert(TInsertStatement& insert) {
  try {
    // The text is written first; AsignarValoresIdentidad then overwrites parameter values by index
    // in the list the statement holds at that point.
    insert.SetSQLStatement(FSQLGeneratorManager->GetSQLString(insert));
    AsignarValoresIdentidad(insert);
    insert.SetRegistrosInsertados(Execute(insert.SQLStatement(), &insert.SQLParams()));
    return true;
  } catch (...) {
    RegistrarExcepcion(std::current_exception(), insert.Entidad());
    return false;
  }
}

bool TFBSQLStatementManager::EjecutarUpdate(TUpdateStatement& update) {
  update.SetSQLStatement(FSQLGeneratorManager->GetSQLString(update));
  try {
    // An empty text means there is nothing to write; the database is not asked.
    update.SetRegistrosActualizados(
        update.SQLStatement().empty() ? 0 : Execute(update.SQLStatement(), &update.SQLParams()));
    return true;
  } catch (...) {
    RegistrarExcepcion(std::current_exception(), update.Entidad());
    return false;
  }
}

bool TFBSQLStatementManager::EjecutarDelete(TDeleteStatement& del) {
  del.SetSQLStatement(FSQLGeneratorManager->GetSQLString(del));
  try {
    del.SetRegistrosEliminados(Execute(del.SQLStatement(), &del.SQLParams()));
    return true;
  } catch (...) {
    RegistrarExcepcion(std::current_exception(), del.Entidad());
    return false;
  }
}

// The name is quoted verbatim. An increment of 1 advances the generator and answers the new value,
// while 0 reads it unchanged.
int32_t TFBSQLStatementManager::ObtenerSecuencia(const std::string& sSecuencia, bool proximoValor) {
  const std::string sql =
      "SELECT GEN_ID(\"" + sSecuencia + "\", " + (proximoValor ? "1" : "0") + ") FROM RDB$DATABASE";
  std::unique_ptr<TDataSet> query = ExecuteQuery(sql);
  query->Open();
  const int32_t valor = query->Eof() ? 0 : query->AsInteger(0);
  query->Close();
  return valor;
}

int32_t TFBSQLStatementManager::ModificarSecuencia(const std::string& sSecuencia, int32_t valor) {
  return Execute("ALTER SEQUENCE \"" + sSecuencia + "\" RESTART WITH " + std::to_string(valor));
}

}  // namespace velmora::orm
