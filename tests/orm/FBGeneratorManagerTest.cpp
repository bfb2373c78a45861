/*
 * Checks the exact Firebird-dialect SQL text the generator writes for select, insert, update and
 * delete statements, and the parameters it fills in meanwhile. Each statement is built from field
 * collections, conditions, ordering, grouping and relations, then passed to GetSQLString on the
 * one shared TFBGeneratorManager. GetSQLString returns the text and appends a TParam per bound
 * value to that statement's own list, named Param1, Param2 and so on in text order. The expected
 * strings keep the generator's spacing, including doubled spaces between items, so a spacing
 * change fails these comparisons.
 */
#include "orm/uFBGeneratorManager.h"

#include <gtest/gtest.h>

namespace velmora::orm {
namespace {

// A column of the history table as an entity declares it.
std::unique_ptr<TORMCampo> Columna(const std::string& nombre, TORMTipoDato tipo, bool clave = false,
                                   bool identidad = false, const std::string& tabla = "APIEnvio") {
  // The table name is passed as the third argument only for identity columns. The insert test
  // shows it then appears inside GEN_ID as the generator name.
  return std::make_unique<TORMCampo>(tabla, nombre, identidad ? "APIEnvio" : "", "", "", 0, 0, 0, 0,
                                     identidad, clave, false, !clave, tipo, faNinguna, TValor(),
                                     false);
}

// A parentless field for conditions and ordering; the receiving item owns it.
TORMCampo* Suelto(const std::string& tabla, const std::string& nombre, TORMTipoDato tipo) {
  return new TORMCampo(tabla, nombre, false, tipo);
}

// The two-column list several tests use: an identity key APIEnvioID and a plain Periodo date
// column.
std::unique_ptr<TORMColeccionCampos> IdYPeriodo() {
  auto l = std::make_unique<TORMColeccionCampos>();
  l->Agregar(Columna("APIEnvioID", tdInteger, true, true));
  l->Agregar(Columna("Periodo", tdDate));
  return l;
}

// One generator serves every test. Numbering still restarts at Param1 per statement because each
// statement keeps its own parameter list.
TFBGeneratorManager gm;

TEST(FBNames, QuotingAndAggregates) {
  // An empty schema gives just the quoted name; a non-empty one is quoted and joined in front with
  // a dot.
  EXPECT_EQ(NombreCitado("", "APIEnvio"), "\"APIEnvio\"");
  EXPECT_EQ(NombreCitado("S", "APIEnvio"), "\"S\".\"APIEnvio\"");
  EXPECT_EQ(CampoCitado("APIEnvio", "Periodo"), "\"APIEnvio\".\"Periodo\"");
  EXPECT_EQ(CampoCitado("", "Periodo"), "\"Periodo\"");
  // Each aggregate wraps the quoted column in its function, with a space before the parenthesis.
  // The DISTINCT forms put the keyword inside, COUNT (*) ignores the column, and faNinguna yields
  // an empty string.
  const std::pair<TORMFuncionAgregacion, const char*> cases[] = {
      {faNinguna, ""},
      {faCantidad, "COUNT (\"T\".\"C\")"},
      {faCantidadFilas, "COUNT (*)"},
      {faCantidadSinDuplicados, "COUNT (DISTINCT \"T\".\"C\")"},
      {faMaximo, "MAX (\"T\".\"C\")"},
      {faMinimo, "MIN (\"T\".\"C\")"},
      {faSuma, "SUM (\"T\".\"C\")"},
      {faSumaSinDuplicados, "SUM (DISTINCT \"T\".\"C\")"},
      {faPromedio, "AVG (\"T\".\"C\")"},
      {faPromedioSinDuplicados, "AVG (DISTINCT \"T\".\"C\")"},
  };
  for (const auto& [f, texto] : cases) EXPECT_EQ(ExpresionAgregacion(f, "T", "C"), texto);
}

// Worked example: a range of periods, ordered by period and kind.
TEST(FBSelect, RangeOfPeriodsOrdered) {
  auto campos = IdYPeriodo();
  TSelectStatement s(campos.get());
  const TDateTime desde = EncodeDate(2024, 1, 1), hasta = EncodeDate(2024, 6, 1);
  // Both bounds use the collection's own Periodo field, so the conditions only reference it. Their
  // values become Param1 and Param2 in order.
  s.Condicion().Agregar(std::make_unique<TCondicionComparacion>((*campos)[1], tcMayorIgual,
                                                                TValor::FromDateTime(desde)));
  s.Condicion().Agregar(std::make_unique<TCondicionComparacion>((*campos)[1], tcMenorIgual,
                                                                TValor::FromDateTime(hasta)));
  s.Orden().Agregar(Suelto("APIEnvio", "Periodo", tdDate), toAscendente);
  s.Orden().Agregar(Suelto("APIEnvio", "Tipo", tdString), toAscendente);
  // The second condition follows a doubled space and " AND ", the generator's joining between
  // items.
  EXPECT_EQ(gm.GetSQLString(s),
            "SELECT \"APIEnvio\".\"APIEnvioID\", \"APIEnvio\".\"Periodo\" FROM \"APIEnvio\" "
            "WHERE \"APIEnvio\".\"Periodo\">=:Param1  AND \"APIEnvio\".\"Periodo\"<=:Param2 "
            "ORDER BY \"APIEnvio\".\"Periodo\" ASC, \"APIEnvio\".\"Tipo\" ASC");
  ASSERT_EQ(s.SQLParams().Count(), 2);
  // The parameter kind follows the field's tdDate type and gives ftDate, not the ftDateTime an
  // undeclared param would take from the same value.
  EXPECT_EQ(s.SQLParams()[0].DataType(), TFieldType::ftDate);
  EXPECT_EQ(s.SQLParams()[0].ParamType(), TParamType::ptInput);
  EXPECT_EQ(s.SQLParams()[1].Value(), TValor::FromDateTime(hasta));
}

TEST(FBSelect, RowLimitsAndPages) {
  struct Case {
    int32_t cantFilas, tamPagina, nroPagina;
    bool distinct;
    const char* inicio;
  } cases[] = {
      {0, 0, 0, false, "SELECT \"APIEnvio\".\"APIEnvioID\""},
      {1, 0, 0, false, "SELECT  FIRST 1 \"APIEnvio\".\"APIEnvioID\""},
      {0, 20, 3, false, "SELECT FIRST 20 SKIP 40 \"APIEnvio\".\"APIEnvioID\""},
      {0, 20, 1, false, "SELECT FIRST 20 \"APIEnvio\".\"APIEnvioID\""},
      {5, 20, 2, false, "SELECT FIRST 20 SKIP 20 \"APIEnvio\".\"APIEnvioID\""},
      {2, 0, 0, true, "SELECT DISTINCT  FIRST 2 \"APIEnvio\".\"APIEnvioID\""},
      {-1, 0, 0, true, "SELECT DISTINCT \"APIEnvio\".\"APIEnvioID\""},
  };
  // A row count alone gives " FIRST n", with an extra leading space. A page size gives FIRST size
  // SKIP size*(page-1): size 20 page 3 skips 40, and page 1 writes no SKIP. When both are set the
  // page wins, and a negative count adds nothing.
  for (const Case& c : cases) {
    TORMColeccionCampos campos;
    campos.Agregar(Columna("APIEnvioID", tdInteger));
    TSelectStatement s(&campos, c.cantFilas, c.tamPagina, c.nroPagina, c.distinct);
    EXPECT_EQ(gm.GetSQLString(s), std::string(c.inicio) + " FROM \"APIEnvio\"");
  }
}

// Worked example: the count of rows of a kind.
TEST(FBSelect, CountOfRows) {
  TORMColeccionCampos campos;
  // faCantidadFilas turns the column into COUNT (*), and the fourth argument becomes its quoted
  // output alias.
  campos.Agregar(std::make_unique<TORMCampo>(
      "APIEnvio", "APIEnvioID", "", "EjecutarFuncionAgregacion", "", 0, 0, 0, 0, false, false,
      false, true, tdInteger, faCantidadFilas, TValor(), false));
  TSelectStatement s(&campos);
  s.Condicion().Agregar(std::make_unique<TCondicionComparacion>(
      Suelto("APIEnvio", "Tipo", tdString), tcIgual, TValor("O")));
  EXPECT_EQ(gm.GetSQLString(s),
            "SELECT COUNT (*) \"EjecutarFuncionAgregacion\" FROM \"APIEnvio\" "
            "WHERE \"APIEnvio\".\"Tipo\"=:Param1");
  // A string value against a tdString field yields an ftString parameter.
  EXPECT_EQ(s.SQLParams()[0].DataType(), TFieldType::ftString);
}

TEST(FBSelect, AliasesSchemaGroupingHavingAndOrderInTheirPlaces) {
  TORMColeccionCampos campos;
  campos.SetSchema("VEL");
  // The fifth argument "E" serves as the table alias in the select list and FROM clause, and the
  // fourth as the output column alias.
  campos.Agregar(std::make_unique<TORMCampo>("APIEnvio", "Tipo", "", "Clase", "E", 0, 0, 0, 0,
                                             false, false, false, true, tdString, faNinguna,
                                             TValor(), false));
  campos.Agregar(std::make_unique<TORMCampo>("APIEnvio", "Periodo", "", "Ultimo", "E", 0, 0, 0, 0,
                                             false, false, false, true, tdDate, faMaximo, TValor(),
                                             false));
  TSelectStatement s(&campos);
  s.Orden().Agregar(Suelto("APIEnvio", "Tipo", tdString), toDescendente);
  s.Agrupamiento().Agregar(std::unique_ptr<TORMCampo>(Suelto("APIEnvio", "Tipo", tdString)));
  // HAVING applies the field's faSuma aggregate, so the comparison is against SUM of the column.
  s.FiltroHaving().Agregar(std::make_unique<TCondicionComparacion>(
      new TORMCampo("APIEnvio", "CantFilasEnviadas", "", "", "", 0, 0, 0, 0, false, false, false,
                    true, tdInteger, faSuma, TValor(), false),
      tcMayor, TValor(10)));
  // The true flag negates the item, written as " NOT " in front.
  s.Condicion().Agregar(std::make_unique<TCondicionNull>(Suelto("APIEnvio", "Error", tdString)),
                        true);
  // Clauses come out in the order WHERE, GROUP BY, HAVING, ORDER BY, whatever order they were
  // filled in. Fields handed to conditions, grouping and ordering keep their own table name
  // instead of the E alias.
  EXPECT_EQ(
      gm.GetSQLString(s),
      "SELECT \"E\".\"Tipo\" \"Clase\", MAX (\"E\".\"Periodo\") \"Ultimo\" "
      "FROM \"VEL\".\"APIEnvio\" \"E\" WHERE  NOT \"APIEnvio\".\"Error\" IS NULL "
      "GROUP BY \"APIEnvio\".\"Tipo\" HAVING SUM (\"APIEnvio\".\"CantFilasEnviadas\")>:Param1 "
      "ORDER BY \"APIEnvio\".\"Tipo\" DESC");
}

TEST(FBSelect, JoinsWithAliasesAndExtraConditionsShareTheNumbering) {
  auto campos = IdYPeriodo();
  TSelectStatement s(campos.get());
  TExpresionRelacion& rel = s.Relaciones();
  rel.Agregar("A", "APIEnvioArchivo", "APIEnvioID", "APIEnvio", "APIEnvioID", trIzquierda);
  rel.GetRelacion(0)->Condicion().Agregar(std::make_unique<TCondicionComparacion>(
      Suelto("APIEnvioArchivo", "Nombre", tdString), tcIgual, TValor("x.xls")));
  // ActualizarCondiciones moves the join's extra condition onto alias A, which is why it renders
  // as "A"."Nombre".
  rel.ActualizarCondiciones();
  // Two-column keys are joined pairwise with AND. trAmbas gives INNER JOIN, trIzquierda LEFT and
  // trDerecha RIGHT.
  rel.Agregar(std::make_unique<TORMRelacion>(TORMCamposRelacion("Otra", {"K1", "K2"}),
                                             TORMCamposRelacion("APIEnvio", {"O1", "O2"}),
                                             trAmbas));
  rel.Agregar(std::make_unique<TORMRelacion>("Tercera", "Id", "APIEnvio", "TId", trDerecha));
  s.Condicion().Agregar(std::make_unique<TCondicionComparacion>((*campos)[0], tcIgual, TValor(5)));
  // Join conditions are numbered before WHERE conditions, so the join's value is Param1 and the
  // WHERE value is Param2.
  EXPECT_EQ(gm.GetSQLString(s),
            "SELECT \"APIEnvio\".\"APIEnvioID\", \"APIEnvio\".\"Periodo\" FROM \"APIEnvio\"  "
            "LEFT JOIN \"APIEnvioArchivo\" \"A\" ON \"A\".\"APIEnvioID\" = "
            "\"APIEnvio\".\"APIEnvioID\" AND \"A\".\"Nombre\"=:Param1  "
            "INNER JOIN \"Otra\" ON \"Otra\".\"K1\" = \"APIEnvio\".\"O1\" AND "
            "\"Otra\".\"K2\" = \"APIEnvio\".\"O2\"  "
            "RIGHT JOIN \"Tercera\" ON \"Tercera\".\"Id\" = \"APIEnvio\".\"TId\" "
            "WHERE \"APIEnvio\".\"APIEnvioID\"=:Param2");
  EXPECT_EQ(s.SQLParams()[0].Value(), TValor("x.xls"));
  EXPECT_EQ(s.SQLParams()[1].Value(), TValor(5));
}

TEST(FBSelect, SubSelectionSharesTheParameterList) {
  TORMColeccionCampos campos;
  campos.Agregar(Columna("APIEnvioID", tdInteger, true));
  TSelectStatement s(&campos);
  s.Condicion().Agregar(std::make_unique<TCondicionComparacion>(
      Suelto("APIEnvio", "Tipo", tdString), tcIgual, TValor("O")));
  auto sub = std::make_unique<TExpresionCondicion>();
  sub->Agregar(std::make_unique<TCondicionComparacion>(
      Suelto("APIEnvioArchivo", "Tamano", tdInteger), tcMayor, TValor(1000)));
  // The selection renders as "outer IN (SELECT DISTINCT selected FROM its table WHERE ...)", where
  // campos[0] is the outer field. Its inner values take the next numbers in the shared list: the
  // inner value is Param2 and the condition after it Param3.
  s.Condicion().Agregar(std::make_unique<TCondicionSeleccion>(
      Suelto("APIEnvioArchivo", "APIEnvioID", tdInteger), campos[0], std::move(sub), nullptr,
      nullptr, nullptr, true));
  s.Condicion().Agregar(std::make_unique<TCondicionComparacion>(
      Suelto("APIEnvio", "Version", tdInteger), tcIgual, TValor(1)));
  const std::string esperado =
      "SELECT \"APIEnvio\".\"APIEnvioID\" FROM \"APIEnvio\" WHERE \"APIEnvio\".\"Tipo\"=:Param1  "
      "AND \"APIEnvio\".\"APIEnvioID\" IN (SELECT DISTINCT \"APIEnvioArchivo\".\"APIEnvioID\" "
      "FROM \"APIEnvioArchivo\" WHERE \"APIEnvioArchivo\".\"Tamano\">:Param2)  "
      "AND \"APIEnvio\".\"Version\"=:Param3";
  EXPECT_EQ(gm.GetSQLString(s), esperado);
  ASSERT_EQ(s.SQLParams().Count(), 3);
  EXPECT_EQ(s.SQLParams()[1].Value(), TValor(1000));
  // The sub-selection keeps its expressions: writing the text again gives the same text.
  TSelectStatement otra(&campos, &s.Condicion(), nullptr, nullptr, nullptr, nullptr, 0, 0, 0,
                        false);
  otra.SetLiberarExpresiones(false);
  const std::string segunda = gm.GetSQLString(otra);
  // Numbering restarts in otra's list, so the text matches placeholder for placeholder.
  EXPECT_EQ(segunda, esperado);
}

TEST(FBConditions, ItemsOperatorsAndParameters) {
  auto nulo = [](const char* c) {
    return std::make_unique<TCondicionNull>(Suelto("T", c, tdInteger));
  };
  TParams params;
  params.Add();
  params.Add();  // two statement parameters before: the first condition parameter is Param3

  TExpresionCondicion e;
  // Negation puts " NOT " before an item, OR and AND join items, and the sub-expression is wrapped
  // in parentheses.
  e.Agregar(nulo("A"), true);
  e.AgregarConOR(nulo("B"));
  TExpresionCondicion* grupo = e.NuevaExpresion(ocOperadorAND);
  grupo->Agregar(nulo("C"));
  grupo->AgregarConOR(nulo("D"), true);
  // Single quotes in a LIKE pattern are doubled, and the pattern is written inline rather than as
  // a parameter.
  e.Agregar(std::make_unique<TCondicionLike>(Suelto("T", "N", tdString), "ab'c%"));
  // An empty inclusion list renders as 1=0, a condition no row meets.
  e.Agregar(
      std::make_unique<TCondicionInclusion>(Suelto("T", "I", tdInteger), std::vector<int32_t>{}));
  // "X" replaces the table in the rendered name, giving "X"."Y", and each list value becomes its
  // own parameter.
  e.Agregar(std::make_unique<TCondicionInclusion>(
      new TORMCampo("T", "I", "", "Y", "X", 0, 0, 0, 0, false, false, false, true, tdInteger,
                    faNinguna, TValor(), false),
      std::vector<int32_t>{4, 5}));
  // The trailing true writes the value inline as a literal, here CURRENT_DATE, with no parameter.
  e.Agregar(std::make_unique<TCondicionComparacion>(Suelto("T", "F", tdDate), tcMenorIgual,
                                                    TValor("CURRENT_DATE"), true));
  e.Agregar(
      std::make_unique<TCondicionComparacion>(Suelto("T", "G", tdInteger), tcDistinto, "U", "H"));
  // A field with an empty table renders as just its quoted name.
  e.Agregar(std::make_unique<TCondicionNull>(Suelto("", "Suelta", tdInteger)));

  EXPECT_EQ(TCondicionSQLGenerator(e, params, false).ObtenerStringCondicion(false),
            "WHERE  NOT \"T\".\"A\" IS NULL  OR \"T\".\"B\" IS NULL  AND (\"T\".\"C\" IS NULL  OR "
            " NOT \"T\".\"D\" IS NULL)  AND \"T\".\"N\" LIKE 'ab''c%'  AND 1=0  AND "
            "\"X\".\"Y\" IN (:Param3, :Param4)  AND \"T\".\"F\"<=CURRENT_DATE  AND "
            "\"T\".\"G\"<>\"U\".\"H\"  AND \"Suelta\" IS NULL");
  // Only the two list values added parameters, taking the count from 2 to 4.
  ASSERT_EQ(params.Count(), 4);
  EXPECT_EQ(params[2].Value(), TValor(4));
  EXPECT_EQ(params[3].Name(), "Param4");

  TParams otros;
  // A true third argument makes the clause HAVING. A true argument to ObtenerStringCondicion drops
  // the leading keyword altogether.
  EXPECT_EQ(TCondicionSQLGenerator(*grupo, otros, true).ObtenerStringCondicion(false),
            "HAVING \"T\".\"C\" IS NULL  OR  NOT \"T\".\"D\" IS NULL");
  EXPECT_EQ(TCondicionSQLGenerator(*grupo, otros, true).ObtenerStringCondicion(true),
            "\"T\".\"C\" IS NULL  OR  NOT \"T\".\"D\" IS NULL");
}

TEST(FBConditions, ComparisonSignsAndParameterKinds) {
  const std::pair<TORMTipoComparacion, const char*> signos[] = {
      {tcIgual, "="},       {tcDistinto, "<>"}, {tcMenor, "<"},
      {tcMenorIgual, "<="}, {tcMayor, ">"},     {tcMayorIgual, ">="}};
  for (const auto& [tipo, signo] : signos) {
    TExpresionCondicion e;
    e.Agregar(
        std::make_unique<TCondicionComparacion>(Suelto("T", "A", tdInteger), tipo, TValor(1)));
    TParams p;
    // Each comparison type becomes its operator sign, written with no spaces around it.
    EXPECT_EQ(TCondicionSQLGenerator(e, p, false).ObtenerStringCondicion(true),
              std::string("\"T\".\"A\"") + signo + ":Param1");
  }
  // A 9000-character string still maps to ftString.
  const std::string largo(9000, 'x');
  struct Case {
    TORMTipoDato tipo;
    TValor valor;
    TFieldType esperado;
  } kinds[] = {
      {tdInteger, TValor(int64_t{1}), TFieldType::ftInteger},
      {tdString, TValor(largo), TFieldType::ftString},
      {tdNumeric, TValor(1.5), TFieldType::ftFloat},
      {tdInt64, TValor(int64_t{1}), TFieldType::ftLargeint},
      {tdDesconocido, TValor("a"), TFieldType::ftString},
      {tdFloat, TValor(1), TFieldType::ftFloat},
      {tdDate, TValor::FromDateTime(1), TFieldType::ftDate},
      {tdTime, TValor::FromDateTime(1), TFieldType::ftTime},
      {tdDateTime, TValor::FromDateTime(1), TFieldType::ftDateTime},
      {tdBlobText, TValor("a"), TFieldType::ftMemo},
      {tdBlobBinary, TValor(TBytes{1}), TFieldType::ftBlob},
      {tdBoolean, TValor(true), TFieldType::ftBoolean},
      {tdTimeStamp, TValor::FromDateTime(1), TFieldType::ftTimeStamp},
  };
  // The kind comes from the field's type, not the value. tdFloat with an int value gives ftFloat,
  // tdInteger with an int64_t gives ftInteger, and tdDesconocido with text gives ftString.
  for (const Case& c : kinds) {
    TExpresionCondicion e;
    e.Agregar(std::make_unique<TCondicionComparacion>(Suelto("T", "A", c.tipo), tcIgual, c.valor));
    TParams p;
    TCondicionSQLGenerator(e, p, false).ObtenerStringCondicion(false);
    ASSERT_EQ(p.Count(), 1);
    EXPECT_EQ(p[0].DataType(), c.esperado) << "type " << c.tipo;
  }
}

TEST(FBInsert, NullsIdentityGeneratorsAndOtherTables) {
  TORMColeccionCampos campos;
  campos.Agregar(Columna("APIEnvioID", tdInteger, true, true));  // null identity
  campos.Agregar(Columna("Periodo", tdDate));
  campos.Agregar(Columna("Tipo", tdString));  // null, not key
  campos.Agregar(Columna("Nombre", tdString, false, false, "APIEnvioArchivo"));
  campos.Agregar(Columna("Archivo", tdBlobBinary));
  campos[1]->SetAsDateTime(EncodeDate(2024, 5, 1));
  // The value is set on a column of another table, so that column is left out of the insert
  // entirely.
  campos[3]->SetAsString("left out");
  // Writing through AsStream gives the blob its value; it becomes an ftTypedBinary parameter.
  campos[4]->AsStream().Write("PK", 2);
  TInsertStatement ins(&campos);
  // Afterwards the list holds a single generator entry, pointing at parameter 0 and field 0 with
  // the GEN_ID query for the identity column.
  ins.Generadores().Agregar(std::make_unique<TORMGenerador>(9, "stale", 9));
  // A null non-key column is written as NULL inline, while the null identity key still gets a
  // parameter.
  EXPECT_EQ(gm.GetSQLString(ins),
            "INSERT INTO \"APIEnvio\" (\"APIEnvio\".\"APIEnvioID\", \"APIEnvio\".\"Periodo\", "
            "\"APIEnvio\".\"Tipo\", \"APIEnvio\".\"Archivo\") values (:Param1, :Param2, NULL, "
            ":Param3)");
  ASSERT_EQ(ins.SQLParams().Count(), 3);
  EXPECT_EQ(ins.SQLParams()[0].DataType(), TFieldType::ftInteger);
  EXPECT_EQ(ins.SQLParams()[1].DataType(), TFieldType::ftDate);
  EXPECT_EQ(ins.SQLParams()[2].DataType(), TFieldType::ftTypedBinary);
  EXPECT_EQ(ins.SQLParams()[2].Value(), TValor(TBytes{'P', 'K'}));
  ASSERT_EQ(ins.Generadores().Count(), 1);
  const TORMGenerador& g = *ins.Generadores().GetGenerador(0);
  EXPECT_EQ(g.IndiceParametro, 0);
  EXPECT_EQ(g.IndiceCampo, 0);
  EXPECT_EQ(g.Generador, "SELECT GEN_ID(\"APIEnvio\", 1) FROM RDB$DATABASE");
  // Each bound field records its parameter name and index. The NULL column keeps index -1, and the
  // other-table column has no parameter name.
  EXPECT_EQ(campos[0]->ParametroAsociado(), "Param1");
  EXPECT_EQ(campos[0]->IndiceParametro(), 0);
  EXPECT_EQ(campos[4]->IndiceParametro(), 2);
  EXPECT_EQ(campos[2]->IndiceParametro(), -1);
  EXPECT_EQ(campos[3]->ParametroAsociado(), "");

  TORMColeccionCampos conSchema;
  conSchema.SetSchema("VEL");
  conSchema.Agregar(Columna("Tipo", tdString));
  conSchema[0]->SetAsString("O");
  // The collection's schema qualifies the table name after INSERT INTO.
  TInsertStatement ins2(&conSchema);
  EXPECT_EQ(gm.GetSQLString(ins2),
            "INSERT INTO \"VEL\".\"APIEnvio\" (\"APIEnvio\".\"Tipo\") values (:Param1)");
}

TEST(FBInsert, BlobFieldReadThroughItsStreamIsMarkedChanged) {
  TORMColeccionCampos campos;
  campos.Agregar(Columna("Archivo", tdBlobBinary, true));  // a null key: still a parameter
  TInsertStatement ins(&campos);
  // A null blob key still becomes a parameter. Afterwards the field is no longer null and is
  // marked changed.
  EXPECT_EQ(gm.GetSQLString(ins),
            "INSERT INTO \"APIEnvio\" (\"APIEnvio\".\"Archivo\") values (:Param1)");
  EXPECT_FALSE(campos[0]->EsNulo());
  EXPECT_TRUE(campos[0]->FueCambiado());
}

// Worked example: one changed column by primary key.
TEST(FBUpdate, ChangedColumnsOnlyByKey) {
  TORMColeccionCampos campos;
  campos.Agregar(Columna("APIEnvioID", tdInteger, true, true));
  campos.Agregar(Columna("Periodo", tdDate));
  campos.Agregar(Columna("CantFilasEnviadas", tdInteger));
  campos[0]->SetAsInteger(7);
  campos[1]->SetAsDateTime(45000);
  // Clearing the changed flags after setting the key and period means only the later change to
  // CantFilasEnviadas counts.
  campos.SetFueronCambiados(false);
  campos[2]->SetAsInteger(1000003);
  TUpdateStatement upd(&campos);
  upd.Condicion().Agregar(
      std::make_unique<TCondicionComparacion>(campos[0], tcIgual, campos[0]->ValorActual()));
  // Only changed columns of this table appear in SET, and WHERE parameters are numbered after the
  // SET parameters.
  EXPECT_EQ(gm.GetSQLString(upd),
            "UPDATE \"APIEnvio\" SET \"APIEnvio\".\"CantFilasEnviadas\"=:Param1 "
            "WHERE \"APIEnvio\".\"APIEnvioID\"=:Param2");
  EXPECT_EQ(campos[2]->ParametroAsociado(), "Param1");
  EXPECT_EQ(upd.SQLParams()[0].Value(), TValor(1000003));
  EXPECT_EQ(upd.SQLParams()[1].Value(), TValor(7));
}

TEST(FBUpdate, NullsAndNothingToWrite) {
  TORMColeccionCampos campos;
  campos.SetSchema("VEL");
  campos.Agregar(Columna("APIEnvioID", tdInteger, true, true));
  campos.Agregar(Columna("Tipo", tdString));
  campos.Agregar(Columna("Version", tdInteger));
  campos.Agregar(Columna("Nombre", tdString, false, false, "APIEnvioArchivo"));
  campos[1]->SetAsString("R");
  campos[1]->SetEsNulo(true);  // changed and null
  campos[2]->SetAsInteger(2);
  {
    TUpdateStatement upd(&campos);
    // A changed null column is written as =NULL inline. With no condition there is no WHERE
    // clause.
    EXPECT_EQ(gm.GetSQLString(upd),
              "UPDATE \"VEL\".\"APIEnvio\" SET \"APIEnvio\".\"Tipo\"=NULL, "
              "\"APIEnvio\".\"Version\"=:Param1");
    EXPECT_EQ(upd.SQLParams().Count(), 1);
  }
  // Only the key and a column of another table changed: nothing to update.
  campos.SetFueronCambiados(false);
  campos[0]->SetAsInteger(1);
  campos[3]->SetAsString("x");
  TUpdateStatement upd(&campos);
  // The changed key is not a SET column, so with nothing to set GetSQLString returns an empty
  // string.
  EXPECT_EQ(gm.GetSQLString(upd), "");
  TORMColeccionCampos vacia;
  TUpdateStatement sinCampos(&vacia);
  // An empty field list also gives an empty string for UPDATE, while SELECT and INSERT throw.
  EXPECT_EQ(gm.GetSQLString(sinCampos), "");
}

TEST(FBDelete, TableWithSchemaAndCondition) {
  TDeleteStatement todo("", "APIEnvio");
  // An empty schema leaves the table unqualified, and no condition means no WHERE.
  EXPECT_EQ(gm.GetSQLString(todo), "DELETE FROM \"APIEnvio\"");
  TDeleteStatement d("VEL", "APIEnvio");
  d.Condicion().Agregar(std::make_unique<TCondicionComparacion>(
      Suelto("APIEnvio", "APIEnvioID", tdInteger), tcIgual, TValor(3)));
  EXPECT_EQ(gm.GetSQLString(d),
            "DELETE FROM \"VEL\".\"APIEnvio\" WHERE \"APIEnvio\".\"APIEnvioID\"=:Param1");
}

TEST(FBSelect, EmptyFieldListIsAnError) {
  TORMColeccionCampos vacia;
  TSelectStatement s(&vacia);
  // SELECT and INSERT with no fields throw EORMError rather than returning empty text.
  EXPECT_THROW(gm.GetSQLString(s), EORMError);
  TInsertStatement i(&vacia);
  EXPECT_THROW(gm.GetSQLString(i), EORMError);
}

}  // namespace
}  // namespace velmora::orm
