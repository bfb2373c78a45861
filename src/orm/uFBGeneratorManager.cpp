/*
 * Turns statement objects into SQL text with named parameters. The four statement generators each
 * write their own clauses. Joins go through TRelacionSQLGenerator, WHERE and HAVING through
 * TCondicionSQLGenerator, and grouping and ordering through their own generators. Every generator
 * appends to the statement's one TParams list while it writes, so parameters are added in the
 * order their text appears, and a nested expression or sub-select shares that same list.
 * TFBGeneratorManager only picks the generator that matches the statement's type.
 */
#include "orm/uFBGeneratorManager.h"

#include "core/TextUtils.h"

namespace velmora::orm {

namespace {

const char* Signo(TORMTipoComparacion tipo) {
  switch (tipo) {
    case tcIgual: return "=";
    case tcDistinto: return "<>";
    case tcMenor: return "<";
    case tcMenorIgual: return "<=";
    case tcMayor: return ">";
    case tcMayorIgual: return ">=";
  }
  // Reached only for a value outside the enum; such a value is written as "=".
  return "=";
}

// The kind of a condition parameter, from the column's declared type; ftUnknown lets the value
// decide.
TFieldType TipoParametroCondicion(TORMTipoDato tipo) {
  switch (tipo) {
    case tdInteger: return TFieldType::ftInteger;
    case tdFloat: return TFieldType::ftFloat;
    case tdString: return TFieldType::ftString;
    case tdDate: return TFieldType::ftDate;
    case tdTime: return TFieldType::ftTime;
    case tdDateTime: return TFieldType::ftDateTime;
    case tdBlobText: return TFieldType::ftMemo;
    case tdBlobBinary: return TFieldType::ftBlob;
    case tdBoolean: return TFieldType::ftBoolean;
    case tdTimeStamp: return TFieldType::ftTimeStamp;
    // These three kinds get ftUnknown, so the parameter's type comes from the bound value.
    case tdDesconocido:
    case tdInt64:
    case tdNumeric: break;
  }
  return TFieldType::ftUnknown;
}

const std::string& TablaVisible(const TORMCampo& c) {
  // The table alias wins over the table name, so a column list that aliases its table is qualified
  // the same way as its FROM clause.
  return c.AliasTabla().empty() ? c.Tabla() : c.AliasTabla();
}

const TORMColeccionCampos& ListaNoVacia(const TORMColeccionCampos* lista, const char* sentencia) {
  // Throws on a null list as well as an empty one. Callers can then take the first field as the
  // source of the table name without checking.
  if (lista == nullptr || lista->Count() == 0)
    throw EORMError(std::string("Cannot write ") + sentencia + " without fields");
  return *lista;
}

// One blank and the clause, when the expression holds items.
void AgregarCondicion(std::string& sql, const TExpresionCondicion& cond, TParams& params,
                      bool having) {
  // An expression with no items adds nothing, not even the keyword. `having` chooses between
  // HAVING and WHERE.
  if (cond.Count() > 0)
    sql += " " + TCondicionSQLGenerator(cond, params, having).ObtenerStringCondicion(false);
}

void AgregarRelaciones(std::string& sql, const TExpresionRelacion& rel, TParams& params) {
  if (rel.Count() > 0) sql += " " + TRelacionSQLGenerator(rel, params).ObtenerStringRelacion();
}

// Binds a field's value as a new statement parameter: a binary field from its stream (which
// marks it changed and not null), any other from its current value.
std::string ParametroDeCampo(TSQLStatement& st, TORMCampo& campo) {
  if (campo.TipoDato() == tdBlobBinary)
    return st.AgregarParametro(campo.TipoDato(), campo.AsStream());
  return st.AgregarParametro(campo.TipoDato(), campo.ValorActual());
}

}  // namespace

// With a prefix, ("S", "T") gives "S"."T"; with an empty prefix it gives just "T". Names are
// wrapped in double quotes as they stand.
std::string NombreCitado(const std::string& prefijo, const std::string& nombre) {
  if (!prefijo.empty()) return "\"" + prefijo + "\".\"" + nombre + "\"";
  return "\"" + nombre + "\"";
}

std::string CampoCitado(const std::string& tabla, const std::string& campo) {
  // The table is quoted with an empty prefix, so a column is never qualified by a schema. ("T",
  // "C") gives "T"."C".
  if (!tabla.empty()) return NombreCitado("", tabla) + ".\"" + campo + "\"";
  return "\"" + campo + "\"";
}

std::string ExpresionAgregacion(TORMFuncionAgregacion funcion, const std::string& tabla,
                                const std::string& campo) {
  const std::string q = CampoCitado(tabla, campo);
  switch (funcion) {
    // Gives empty text. Callers test for faNinguna before calling, so this text never reaches a
    // statement.
    case faNinguna: return std::string();
    case faCantidad: return "COUNT (" + q + ")";
    // Counts rows, so the table and column are ignored.
    case faCantidadFilas: return "COUNT (*)";
    case faCantidadSinDuplicados: return "COUNT (DISTINCT " + q + ")";
    case faMaximo: return "MAX (" + q + ")";
    case faMinimo: return "MIN (" + q + ")";
    case faSuma: return "SUM (" + q + ")";
    case faSumaSinDuplicados: return "SUM (DISTINCT " + q + ")";
    case faPromedio: return "AVG (" + q + ")";
    case faPromedioSinDuplicados: return "AVG (DISTINCT " + q + ")";
  }
  return std::string();
}

// ---------------------------------------------------------------------------------------------
// Conditions

std::string TCondicionSQLGenerator::NuevoParametro(TORMTipoDato tipo, const TValor& valor) {
  // Adds an input parameter to the shared list, typed from the column's declared type rather than
  // from the value. It answers the name NombrarUltimoParametro gives to that newest entry.
  TParam& p = Params.Add();
  p.SetParamType(TParamType::ptInput);
  p.SetDataType(TipoParametroCondicion(tipo));
  p.SetValue(valor);
  return NombrarUltimoParametro(Params);
}

std::string TCondicionSQLGenerator::ObtenerStringCondicion(bool soloCondicion) {
  // With `soloCondicion`, the keyword is left out. Nested groups and a join's extra condition use
  // this, because their text goes inside other text.
  std::string sql = soloCondicion ? "" : (ClausulaHaving ? "HAVING " : "WHERE ");
  for (int i = 0; i < Condicion.Count(); ++i) {
    const TCondicion& item = *Condicion.Condiciones().GetCondicion(i);
    if (i > 0) sql += " ";
    // The first item carries ocNinguno and gets no joining word. For [A, AND B, OR NOT C] the text
    // is "WHERE A  AND B  OR  NOT C"; the extra blanks do no harm.
    if (item.Operador() == ocOperadorAND)
      sql += " AND ";
    else if (item.Operador() == ocOperadorOR)
      sql += " OR ";
    if (item.Negacion()) sql += " NOT ";
    sql += TextoItem(item);
  }
  return sql;
}

std::string TCondicionSQLGenerator::TextoItem(const TCondicion& item) {
  // A nested expression is written in parentheses by a new generator. It shares the parameter list
  // and the HAVING flag, so nesting may go to any depth.
  if (const auto* sub = dynamic_cast<const TExpresionCondicion*>(&item)) {
    return "(" + TCondicionSQLGenerator(*sub, Params, ClausulaHaving).ObtenerStringCondicion(true) +
           ")";
  }
  if (const auto* c = dynamic_cast<const TCondicionComparacion*>(&item)) {
    const TORMCampo& campo = *c->Campo();
    // The left side is an aggregate only when the field carries an aggregate function. The right
    // side is never an aggregate.
    std::string sql =
        campo.FuncionAgregacion() != faNinguna
            ? ExpresionAgregacion(campo.FuncionAgregacion(), campo.Tabla(), campo.Nombre())
            : CampoCitado(campo.Tabla(), campo.Nombre());
    sql += Signo(c->TipoComparacion());
    // Order of choice: another column first, then literal text written unquoted and unescaped,
    // then a bound parameter typed from the left column.
    if (c->CampoValor() != nullptr)
      sql += CampoCitado(c->CampoValor()->Tabla(), c->CampoValor()->Nombre());
    else if (c->UsarLiteral())
      sql += c->Valor().AsString(FormatoORM());
    else
      sql += ":" + NuevoParametro(campo.TipoDato(), c->Valor());
    return sql;
  }
  if (const auto* c = dynamic_cast<const TCondicionInclusion*>(&item)) {
    const TColeccionInclusion& lista = *c->Lista();
    // An empty IN list cannot be written as SQL. "1=0" stands in, so it is always false, and
    // always true when negated.
    if (lista.Count() == 0) return "1=0";
    const TORMCampo& campo = *c->Campo();
    // Unlike the other conditions, IN uses the visible table and the column's alias when it has
    // one.
    std::string sql =
        CampoCitado(TablaVisible(campo),
                    campo.AliasCampo().empty() ? campo.Nombre() : campo.AliasCampo()) +
        " IN (";
    for (int i = 0; i < lista.Count(); ++i) {
      if (i > 0) sql += ", ";
      sql += ":" + NuevoParametro(campo.TipoDato(), lista.GetItemInclusion(i));
    }
    return sql + ")";
  }
  if (const auto* c = dynamic_cast<const TCondicionLike*>(&item)) {
    std::string patron = c->CadenaABuscar();
    // The pattern is written into the text and not bound, so single quotes are doubled; O'Neil%
    // becomes 'O''Neil%'.
    ReplaceAll(patron, "'", "''");
    return CampoCitado(c->Campo()->Tabla(), c->Campo()->Nombre()) + " LIKE '" + patron + "'";
  }
  if (const auto* c = dynamic_cast<const TCondicionNull*>(&item)) {
    return CampoCitado(c->Campo()->Tabla(), c->Campo()->Nombre()) + " IS NULL";
  }
  if (const auto* c = dynamic_cast<const TCondicionSeleccion*>(&item)) {
    // A temporary select over a clone of the selected column, borrowing the sub-selection's
    // expressions and sharing this parameter list.
    TORMColeccionCampos lista;
    lista.Agregar(c->CampoSeleccion()->Clonar());
    TSelectStatement temporal(&lista, c->Condicion(), nullptr, c->Agrupamiento(), c->FiltroHaving(),
                              c->Relaciones(), 0, 0, 0, c->SinDuplicados());
    // The temporary select must not destroy the expressions it borrows, because the
    // TCondicionSeleccion still owns them.
    temporal.SetLiberarExpresiones(false);
    // Sub-select parameters go into the outer list, so their names do not clash with the outer
    // statement's names.
    temporal.SetSQLParams(&Params);
    const std::string sub = TSelectStatementGenerator(&temporal).GenerarSQL();
    return CampoCitado(c->CampoInclusion()->Tabla(), c->CampoInclusion()->Nombre()) + " IN (" +
           sub + ")";
  }
  // Any other TCondicion subclass stops generation rather than being left out.
  throw EORMError("Unknown kind of condition");
}

// ---------------------------------------------------------------------------------------------
// Joins, grouping, ordering

std::string TRelacionSQLGenerator::ObtenerStringRelacion() {
  std::string sql;
  for (int i = 0; i < Relaciones.Count(); ++i) {
    const TORMRelacion& r = *Relaciones.GetRelacion(i);
    if (i > 0) sql += " ";
    switch (r.TipoRelacion()) {
      // trAmbas is written as an inner join.
      case trAmbas: sql += " INNER JOIN "; break;
      case trIzquierda: sql += " LEFT JOIN "; break;
      case trDerecha: sql += " RIGHT JOIN "; break;
    }
    const std::string& tablaPrimaria = r.CamposPrimario().Tabla();
    sql += NombreCitado("", tablaPrimaria);
    if (!r.Alias().empty()) sql += " " + NombreCitado("", r.Alias());
    sql += " ON ";
    // After an alias, the ON clause must name the alias and not the table. For example, primary
    // ("CLIENTES", ["ID"]) with alias "C", joined left to ("FACTURAS", ["CLIENTE_ID"]), gives LEFT
    // JOIN "CLIENTES" "C" ON "C"."ID" = "FACTURAS"."CLIENTE_ID".
    const std::string& calificador = r.Alias().empty() ? tablaPrimaria : r.Alias();
    const TORMCamposRelacion& foraneo = r.CamposForaneo();
    // Columns are paired by position, counting over the foreign side. A missing primary column
    // turns into an empty name, because GetCampo answers empty text past the end.
    for (int k = 0; k < foraneo.CantCampos(); ++k) {
      if (k > 0) sql += " AND ";
      sql += CampoCitado(calificador, r.CamposPrimario().GetCampo(k)) + " = " +
             CampoCitado(foraneo.Tabla(), foraneo.GetCampo(k));
    }
    // The extra condition is written with no keyword and never as HAVING. Its parameters come
    // after those of earlier joins.
    if (r.Condicion().Count() > 0)
      sql += " AND " +
             TCondicionSQLGenerator(r.Condicion(), Params, false).ObtenerStringCondicion(true);
  }
  return sql;
}

std::string TAgrupamientoSQLGenerator::ObtenerStringAgrupamiento() {
  // Callers call this only when there are items; with none, it answers a bare "GROUP BY ".
  std::string sql = "GROUP BY ";
  for (int i = 0; i < Agrupamiento.Count(); ++i) {
    if (i > 0) sql += ", ";
    const TORMCampo& c = *Agrupamiento.GetAgrupamiento(i);
    sql += CampoCitado(c.Tabla(), c.Nombre());
  }
  return sql;
}

std::string TOrdenamientoSQLGenerator::ObtenerStringOrdenamiento() {
  std::string sql = "ORDER BY ";
  for (int i = 0; i < Ordenamiento.Count(); ++i) {
    if (i > 0) sql += ", ";
    const TOrdenamiento& o = *Ordenamiento.GetOrdenamiento(i);
    sql += CampoCitado(o.Campo()->Tabla(), o.Campo()->Nombre());
    // Any value other than toAscendente is written as DESC.
    sql += o.TipoOrden() == toAscendente ? " ASC" : " DESC";
  }
  return sql;
}

// ---------------------------------------------------------------------------------------------
// SELECT

std::string TSelectStatementGenerator::GenerarSQL() {
  // A statement with no column list throws through ListaNoVacia before any text is written.
  if (SelectStatement == nullptr) throw EORMError("No select statement to write");
  TSelectStatement& s = *SelectStatement;
  return CrearSelectSQL(s.SinDuplicados(), s.NroPagina(), s.TamPagina(), s.CantidadFilas(),
                        ListaNoVacia(s.ColeccionCampos(), "a SELECT"), s.Relaciones(),
                        s.Condicion(), s.Orden(), s.Agrupamiento(), s.FiltroHaving(),
                        s.SQLParams());
}

std::string TSelectStatementGenerator::CrearSelectSQL(
    bool SinDuplicados, int32_t NroPagina, int32_t TamPagina, int32_t CantidadFilas,
    const TORMColeccionCampos& ColeccionCampos, const TExpresionRelacion& Relaciones,
    const TExpresionCondicion& Condicion, const TExpresionOrdenamiento& Ordenamiento,
    const TExpresionAgrupamiento& Agrupamiento, const TExpresionCondicion& FiltroHaving,
    TParams& Parametros) {
  ListaNoVacia(&ColeccionCampos, "a SELECT");
  std::string sql = "SELECT ";
  if (SinDuplicados) sql += "DISTINCT ";
  // NroPagina counts from 1. Page 3 of 20 gives FIRST 20 SKIP 40, and page 1 leaves out SKIP. The
  // product is taken in 64 bits so large pages cannot overflow. A row limit applies only when no
  // page is asked for.
  if (NroPagina != 0) {
    sql += "FIRST " + std::to_string(TamPagina);
    const int64_t salto = static_cast<int64_t>(TamPagina) * (static_cast<int64_t>(NroPagina) - 1);
    if (salto > 0) sql += " SKIP " + std::to_string(salto);
    sql += " ";
  } else if (CantidadFilas > 0) {
    sql += " FIRST " + std::to_string(CantidadFilas) + " ";
  }

  const TORMCampo& primero = *ColeccionCampos.GetORMCampo(0);
  // FROM names only the first field's table, with the list's schema. Columns of other tables need
  // a join in Relaciones.
  std::string from = NombreCitado(ColeccionCampos.Schema(), primero.Tabla());
  if (!primero.AliasTabla().empty()) from += " " + NombreCitado("", primero.AliasTabla());

  bool primeraColumna = true;
  for (const TORMCampo* c : ColeccionCampos) {
    if (!primeraColumna) sql += ", ";
    primeraColumna = false;
    const std::string& t = TablaVisible(*c);
    sql += c->FuncionAgregacion() != faNinguna
               ? ExpresionAgregacion(c->FuncionAgregacion(), t, c->Nombre())
               : CampoCitado(t, c->Nombre());
    if (!c->AliasCampo().empty()) sql += " " + CampoCitado("", c->AliasCampo());
  }
  sql += " FROM " + from;

  // Clauses are written in SQL order: joins, WHERE, GROUP BY, HAVING, ORDER BY. Parameters are
  // numbered in that order too.
  AgregarRelaciones(sql, Relaciones, Parametros);
  AgregarCondicion(sql, Condicion, Parametros, false);
  if (Agrupamiento.Count() > 0)
    sql += " " + TAgrupamientoSQLGenerator(Agrupamiento).ObtenerStringAgrupamiento();
  AgregarCondicion(sql, FiltroHaving, Parametros, true);
  if (Ordenamiento.Count() > 0)
    sql += " " + TOrdenamientoSQLGenerator(Ordenamiento).ObtenerStringOrdenamiento();
  return sql;
}

// ---------------------------------------------------------------------------------------------
// INSERT, UPDATE, DELETE

std::string TInsertStatementGenerator::GenerarSQL() {
  TInsertStatement& ins = *InsertStatement;
  const TORMColeccionCampos& campos = ListaNoVacia(ins.Campos(), "an INSERT");
  const std::string tabla = campos.GetORMCampo(0)->Tabla();
  std::string sql = "INSERT INTO " + NombreCitado(campos.Schema(), tabla) + " (";
  std::string valores = "(";
  // Cleared first, so writing the same statement again does not repeat its generator entries.
  ins.Generadores().Clear();

  bool primero = true;
  for (int k = 0; k < campos.Count(); ++k) {
    TORMCampo& campo = *campos.GetORMCampo(k);
    // Only fields of the first field's table are inserted; others are skipped without a comma.
    if (campo.Tabla() != tabla) continue;
    if (!primero) {
      sql += ", ";
      valores += ", ";
    }
    primero = false;
    sql += CampoCitado(campo.Tabla(), campo.Nombre());
    // A null field is written as a NULL literal with no parameter. Identity and primary-key fields
    // always get a parameter, even when null.
    if (campo.EsNulo() && !campo.EsIdentidad() && !campo.EsClavePrimaria()) {
      valores += "NULL";
      continue;
    }
    const std::string nombre = ParametroDeCampo(ins, campo);
    // The index of the parameter just added. The field and any generator entry keep it to find
    // that parameter later.
    const int32_t indice = ins.SQLParams().Count() - 1;
    campo.SetParametroAsociado(nombre);
    campo.SetIndiceParametro(indice);
    // Each identity field adds an entry with its parameter index, a query for the next value of
    // its sequence, and its position k in the field list.
    if (campo.EsIdentidad())
      ins.Generadores().Agregar(std::make_unique<TORMGenerador>(
          indice, "SELECT GEN_ID(\"" + campo.Secuencia() + "\", 1) FROM RDB$DATABASE", k));
    valores += ":" + nombre;
  }
  valores += ")";
  return sql + ") values " + valores;
}

std::string TUpdateStatementGenerator::GenerarSQL() {
  TUpdateStatement& upd = *UpdateStatement;
  // An empty answer means there is nothing to update, both here and when no assignment is left.
  if (upd.Campos() == nullptr || upd.Campos()->Count() == 0) return std::string();
  const TORMColeccionCampos& campos = *upd.Campos();
  const std::string tabla = campos.GetORMCampo(0)->Tabla();
  std::string sql = "UPDATE " + NombreCitado(campos.Schema(), tabla) + " SET ";

  std::string asignaciones;
  for (TORMCampo* campo : campos) {
    // Only changed, non-key fields of the first field's table are set. A key never appears in SET.
    if (!campo->FueCambiado() || campo->Tabla() != tabla || campo->EsClavePrimaria()) continue;
    if (!asignaciones.empty()) asignaciones += ", ";
    const std::string columna = CampoCitado(campo->Tabla(), campo->Nombre());
    if (campo->EsNulo()) {
      asignaciones += columna + "=NULL";
    } else {
      const std::string nombre = ParametroDeCampo(upd, *campo);
      campo->SetParametroAsociado(nombre);
      asignaciones += columna + "=:" + nombre;
    }
  }
  // The text is trimmed before the test, so assignments made only of control characters also count
  // as nothing to update.
  if (TrimControl(asignaciones).empty()) return std::string();
  sql += asignaciones;

  AgregarRelaciones(sql, upd.Relaciones(), upd.SQLParams());
  AgregarCondicion(sql, upd.Condicion(), upd.SQLParams(), false);
  AgregarCondicion(sql, upd.FiltroHaving(), upd.SQLParams(), true);
  return sql;
}

std::string TDeleteStatementGenerator::GenerarSQL() {
  TDeleteStatement& del = *DeleteStatement;
  // No field list is needed. With an empty condition, the text deletes every row of the table.
  std::string sql = "DELETE FROM " + NombreCitado(del.Schema(), del.Tabla());
  AgregarRelaciones(sql, del.Relaciones(), del.SQLParams());
  AgregarCondicion(sql, del.Condicion(), del.SQLParams(), false);
  AgregarCondicion(sql, del.FiltroHaving(), del.SQLParams(), true);
  return sql;
}

// ---------------------------------------------------------------------------------------------
// TFBGeneratorManager

std::string TFBGeneratorManager::GetSQLString(TSelectStatement& statement) {
  // Each GetSQLString only builds the matching generator and hands the statement to it.
  return TSelectStatementGenerator(&statement).GenerarSQL();
}

std::string TFBGeneratorManager::GetSQLString(TInsertStatement& statement) {
  return TInsertStatementGenerator(&statement).GenerarSQL();
}

std::string TFBGeneratorManager::GetSQLString(TUpdateStatement& statement) {
  return TUpdateStatementGenerator(&statement).GenerarSQL();
}

std::string TFBGeneratorManager::GetSQLString(TDeleteStatement& statement) {
  return TDeleteStatementGenerator(&statement).GenerarSQL();
}

}  // namespace velmora::orm
