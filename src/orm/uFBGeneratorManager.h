// Firebird dialect 3 SQL text for the four statements. Every identifier is written in double
// quotes, row limits with FIRST and SKIP, and every value as a named parameter (":Param1") in
// the statement's own parameter list, so that the numbering is continuous across the values,
// the conditions, the joins and the sub-selections of one statement. The text is produced
// blank for blank: the Firebird statement manager, the history queries and the tests compare
// it as it stands.
//
// TFBGeneratorManager builds one generator object per call, runs it and destroys it. No
// generator owns what it is given.
#pragma once

#include <string>

#include "orm/uSQLGeneratorManager.h"

namespace velmora::orm {

// "\"prefijo\".\"nombre\"", or "\"nombre\"" when the prefix is empty.
std::string NombreCitado(const std::string& prefijo, const std::string& nombre);
// "\"tabla\".\"campo\"", or "\"campo\"" when the table is empty.
std::string CampoCitado(const std::string& tabla, const std::string& campo);
// "COUNT (...)", "SUM (DISTINCT ...)" and so on; the empty text for faNinguna.
std::string ExpresionAgregacion(TORMFuncionAgregacion funcion, const std::string& tabla,
                                const std::string& campo);

class TFBGeneratorManager : public TSQLGeneratorManager {
 public:
  std::string GetSQLString(TSelectStatement& statement) override;
  std::string GetSQLString(TInsertStatement& statement) override;
  std::string GetSQLString(TUpdateStatement& statement) override;
  std::string GetSQLString(TDeleteStatement& statement) override;
};

// Writes a condition expression; its parameters go to `Parametros`.
class TCondicionSQLGenerator {
 public:
  TCondicionSQLGenerator(const TExpresionCondicion& unaCondicion, TParams& Parametros,
                         bool EsClausulaHaving)
      : Condicion(unaCondicion), Params(Parametros), ClausulaHaving(EsClausulaHaving) {}

  // The items with their joining words; headed by "WHERE " or "HAVING " unless soloCondicion.
  std::string ObtenerStringCondicion(bool soloCondicion);

  const TExpresionCondicion& Condicion;
  TParams& Params;
  bool ClausulaHaving;

 private:
  std::string TextoItem(const TCondicion& item);
  std::string NuevoParametro(TORMTipoDato tipo, const TValor& valor);
};

// Writes the joins; the parameters of their extra conditions go to `Parametros`.
class TRelacionSQLGenerator {
 public:
  TRelacionSQLGenerator(const TExpresionRelacion& Relacion, TParams& Parametros)
      : Relaciones(Relacion), Params(Parametros) {}
  // Begins with a blank.
  std::string ObtenerStringRelacion();

  const TExpresionRelacion& Relaciones;
  TParams& Params;
};

class TAgrupamientoSQLGenerator {
 public:
  explicit TAgrupamientoSQLGenerator(const TExpresionAgrupamiento& unAgrupamiento)
      : Agrupamiento(unAgrupamiento) {}
  std::string ObtenerStringAgrupamiento();

  const TExpresionAgrupamiento& Agrupamiento;
};

class TOrdenamientoSQLGenerator {
 public:
  explicit TOrdenamientoSQLGenerator(const TExpresionOrdenamiento& unOrdenamiento)
      : Ordenamiento(unOrdenamiento) {}
  std::string ObtenerStringOrdenamiento();

  const TExpresionOrdenamiento& Ordenamiento;
};

class TSelectStatementGenerator {
 public:
  TSelectStatementGenerator() = default;
  explicit TSelectStatementGenerator(TSelectStatement* SS) : SelectStatement(SS) {}

  // The text of SelectStatement (made empty expressions stay with the statement).
  std::string GenerarSQL();
  // The text of a select from its parts; condition parameters go to `Parametros`.
  std::string CrearSelectSQL(bool SinDuplicados, int32_t NroPagina, int32_t TamPagina,
                             int32_t CantidadFilas, const TORMColeccionCampos& ColeccionCampos,
                             const TExpresionRelacion& Relaciones,
                             const TExpresionCondicion& Condicion,
                             const TExpresionOrdenamiento& Ordenamiento,
                             const TExpresionAgrupamiento& Agrupamiento,
                             const TExpresionCondicion& FiltroHaving, TParams& Parametros);

  TSelectStatement* SelectStatement = nullptr;
};

class TInsertStatementGenerator {
 public:
  explicit TInsertStatementGenerator(TInsertStatement* InS) : InsertStatement(InS) {}
  std::string GenerarSQL();

  TInsertStatement* InsertStatement;
};

class TUpdateStatementGenerator {
 public:
  explicit TUpdateStatementGenerator(TUpdateStatement* us) : UpdateStatement(us) {}
  std::string GenerarSQL();

  TUpdateStatement* UpdateStatement;
};

class TDeleteStatementGenerator {
 public:
  explicit TDeleteStatementGenerator(TDeleteStatement* ds) : DeleteStatement(ds) {}
  std::string GenerarSQL();

  TDeleteStatement* DeleteStatement;
};

}  // namespace velmora::orm
