// The statement manager of this system: runs select, insert, update and delete statements
// against Firebird through a TFDConnection, fills identity columns of inserts from database
// generators, reads and restarts generators, and turns every execution failure into a recorded
// failure (RegistrarExcepcion) and a false answer.
//
// What is guarded: the execution of every statement, and for inserts also the writing of the
// text and the fetching of generator values. A failure while writing the text of a select, an
// update or a delete reaches the caller, as do failures of ObtenerSecuencia and
// ModificarSecuencia.
//
// Thread safety: one thread at a time, like the connection it uses.
#pragma once

#include <memory>
#include <string>

#include "orm/uDataAccess.h"
#include "orm/uSQLGeneratorManager.h"

namespace velmora::orm {

class TFBSQLStatementManager : public TSQLStatementManager {
 public:
  // Creates its Firebird generator manager; no connection yet (SetSQLConnection).
  TFBSQLStatementManager();
  ~TFBSQLStatementManager() override;

  void InicializarGenerador() override;
  // Writes the text into SQLStatement; Datos receives the opened query.
  bool EjecutarSelect(TSelectStatement& select) override;
  // Fills identity values first (see the header comment of the source); RegistrosInsertados
  // receives the rows inserted.
  bool EjecutarInsert(TInsertStatement& insert) override;
  bool EjecutarUpdate(TUpdateStatement& update) override;
  bool EjecutarDelete(TDeleteStatement& del) override;
  // SELECT GEN_ID("name", 1 or 0) FROM RDB$DATABASE, as a 32-bit integer (0 without a row).
  int32_t ObtenerSecuencia(const std::string& sSecuencia, bool proximoValor) override;
  // ALTER SEQUENCE "name" RESTART WITH valor; answers the rows affected.
  int32_t ModificarSecuencia(const std::string& sSecuencia, int32_t valor) override;

  TSQLGeneratorManager* SQLGeneratorManager() const { return FSQLGeneratorManager.get(); }

 protected:
  int32_t EjecutarComando(const std::string& sql, const TParams* params) override;
  std::unique_ptr<TDataSet> CrearConsulta(const std::string& sql, const TParams* params) override;

 private:
  void AsignarValoresIdentidad(TInsertStatement& insert);

  std::unique_ptr<TSQLGeneratorManager> FSQLGeneratorManager;
};

}  // namespace velmora::orm
