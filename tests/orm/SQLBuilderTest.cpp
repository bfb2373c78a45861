/*
 * Unit tests for the SQL statement classes, run over an empty TORMColeccionCampos and the test
 * doubles, so no database is reached. They cover how AgregarParametro names and types parameters,
 * who owns parameter lists and expression objects, which statement kinds may prepare text,
 * expressions made on first access, RecordCount over a FakeDataSet, and the insert statement's
 * generator list.
 */
#include "orm/uSQLBuilder.h"

#include <gtest/gtest.h>

#include "OrmTestDoubles.h"

namespace velmora::orm {
namespace {

// The third argument of AgregarParametro is true only for case 2, which is the only case expected
// as ptInputOutput. The string cases show the split between ftString and ftMemo: 8000 'a' stays
// ftString, 8001 becomes ftMemo, and 8000 two-byte characters (16000 bytes) stay ftString, so the
// limit counts characters, not bytes.
TEST(TSQLStatement, AgregarParametroNamesInOrderAndDeclaresKinds) {
  const std::string ocho(8000, 'a');
  std::string enies;
  for (int i = 0; i < 8000; ++i) enies += "\xC3\xB1";  // 8000 characters, 16000 bytes
  struct Case {
    TORMTipoDato tipo;
    TValor valor;
    TFieldType esperado;
  } cases[] = {
      {tdInteger, TValor(1), TFieldType::ftInteger},
      {tdInteger, TValor(int64_t{1}), TFieldType::ftLargeint},
      {tdNumeric, TValor(1.5), TFieldType::ftBCD},
      {tdFloat, TValor(1), TFieldType::ftFloat},
      {tdString, TValor(ocho), TFieldType::ftString},
      {tdString, TValor(ocho + "b"), TFieldType::ftMemo},
      {tdString, TValor(enies), TFieldType::ftString},
      {tdDate, TValor::FromDateTime(1), TFieldType::ftDate},
      {tdTime, TValor::FromDateTime(0.5), TFieldType::ftTime},
      {tdDateTime, TValor::FromDateTime(1.5), TFieldType::ftDateTime},
      {tdBlobText, TValor("x"), TFieldType::ftMemo},
      {tdBlobBinary, TValor(TBytes{1}), TFieldType::ftBlob},
      {tdBoolean, TValor(true), TFieldType::ftBoolean},
      {tdTimeStamp, TValor::FromDateTime(1.5), TFieldType::ftTimeStamp},
      {tdDesconocido, TValor(2.5), TFieldType::ftFloat},
      {tdInt64, TValor(int64_t{5}), TFieldType::ftLargeint},
      {tdInt64, TValor("5"), TFieldType::ftString},
  };
  TSQLStatement st;
  // A new statement has no parameter list until the first AgregarParametro.
  EXPECT_FALSE(st.TieneSQLParams());
  int n = 0;
  for (const Case& c : cases) {
    ++n;
    // Names follow insertion order, so the n-th added parameter must come back as "ParamN" and sit
    // at index n-1.
    EXPECT_EQ(st.AgregarParametro(c.tipo, c.valor, n == 2), "Param" + std::to_string(n));
    const TParam& p = st.SQLParams()[n - 1];
    EXPECT_EQ(p.Name(), "Param" + std::to_string(n));
    EXPECT_EQ(p.DataType(), c.esperado) << "case " << n << ": " << NombreFieldType(p.DataType());
    EXPECT_EQ(p.Value(), c.valor);
    EXPECT_EQ(p.ParamType(), n == 2 ? TParamType::ptInputOutput : TParamType::ptInput);
  }
  // The statement made the list itself in the first AgregarParametro, so it owns it. Compare the
  // borrowed list in the next-but-one test.
  EXPECT_TRUE(st.OwnSQLParams());
}

// A stream parameter is declared ftTypedBinary even when the kind passed is tdString. Its value is
// the whole stream from byte 0: the position set to 2 does not cut it to {3}.
TEST(TSQLStatement, StreamParametersAreTypedBinaryWholeStreams) {
  TMemoryStream s(TBytes{1, 2, 3});
  s.SetPosition(2);
  TSQLStatement st;
  st.AgregarParametro(tdInteger, TValor(1));
  EXPECT_EQ(st.AgregarParametro(tdString, s), "Param2");
  EXPECT_EQ(st.SQLParams()[1].DataType(), TFieldType::ftTypedBinary);
  EXPECT_EQ(st.SQLParams()[1].Value(), TValor(TBytes{1, 2, 3}));
}

// A list handed in through SetSQLParams is only borrowed. The statement adds to it but does not
// own it, so the list and its Param1 survive the statement's scope.
TEST(TSQLStatement, BorrowedParameterListOutlivesTheStatement) {
  TParams compartida;
  {
    TSQLStatement st;
    st.SetSQLParams(&compartida);
    st.AgregarParametro(tdInteger, TValor(3));
    EXPECT_FALSE(st.OwnSQLParams());
  }
  ASSERT_EQ(compartida.Count(), 1);
  EXPECT_EQ(compartida[0].Name(), "Param1");
}

// The base class's PrepararSQL empties any text set before it, so "x" reads back as "". All four
// derived kinds raise EORMError "No usar" instead.
TEST(TSQLStatement, OnlyTheBaseHasItsOwnText) {
  TORMColeccionCampos campos;
  TSQLStatement base;
  base.SetSQLStatement("x");
  base.PrepararSQL();
  EXPECT_EQ(base.SQLStatement(), "");

  TSelectStatement s(&campos);
  TInsertStatement i(&campos);
  TUpdateStatement u(&campos);
  TDeleteStatement d("", "T");
  for (TSQLStatement* st : std::initializer_list<TSQLStatement*>{&s, &i, &u, &d}) {
    try {
      st->PrepararSQL();
      ADD_FAILURE() << "PrepararSQL did not raise";
    } catch (const EORMError& e) {
      EXPECT_STREQ(e.what(), "No usar");
    }
  }
}

// The five-argument constructor fills CantidadFilas, TamPagina, NroPagina and SinDuplicados in
// that order. Each expression is null until its accessor is first called, which makes one with Tag
// 1 and returns that same object afterwards.
TEST(TSelectStatement, ConstructorsAndOnDemandExpressions) {
  TORMColeccionCampos campos;
  TSelectStatement s(&campos, 5, 20, 3, true);
  EXPECT_EQ(s.CantidadFilas(), 5);
  EXPECT_EQ(s.TamPagina(), 20);
  EXPECT_EQ(s.NroPagina(), 3);
  EXPECT_TRUE(s.SinDuplicados());
  EXPECT_TRUE(s.LiberarExpresiones());
  EXPECT_FALSE(s.EjecutarExiste());
  EXPECT_EQ(s.SQLStatement(), "");
  EXPECT_FALSE(s.TieneSQLParams());
  EXPECT_EQ(s.ColeccionCampos(), &campos);
  EXPECT_EQ(s.CondicionActual(), nullptr);
  EXPECT_EQ(s.Condicion().Tag, 1);
  EXPECT_EQ(&s.Condicion(), s.CondicionActual());  // made once
  EXPECT_EQ(s.Orden().Tag, 1);
  EXPECT_EQ(s.Agrupamiento().Tag, 1);
  EXPECT_EQ(s.FiltroHaving().Tag, 1);
  EXPECT_EQ(s.Relaciones().Tag, 1);

  // Update and delete statements default LiberarExpresiones to false, unlike select, which
  // defaults to true.
  TUpdateStatement u(&campos);
  EXPECT_FALSE(u.LiberarExpresiones());
  EXPECT_EQ(u.Condicion().Tag, 1);
  TDeleteStatement d("S", "T");
  EXPECT_FALSE(d.LiberarExpresiones());
  EXPECT_EQ(d.Relaciones().Tag, 1);
  EXPECT_EQ(d.Schema(), "S");
}

// Expressions passed to the constructor keep their Tag 0, which tells them apart from ones made on
// demand (Tag 1).
TEST(TSelectStatement, LiberarExpresionesDecidesWhoDestroysGivenExpressions) {
  TORMColeccionCampos campos;
  auto cond = std::make_unique<TExpresionCondicion>();
  auto orden = std::make_unique<TExpresionOrdenamiento>();
  {
    TSelectStatement s(&campos, cond.get(), orden.get(), nullptr, nullptr, nullptr, 0, 0, 0, false);
    s.SetLiberarExpresiones(false);
    EXPECT_EQ(&s.Condicion(), cond.get());
    EXPECT_EQ(s.Condicion().Tag, 0);
    s.Agrupamiento();  // made on demand: destroyed with the statement even so
  }
  // Using cond after the scope shows the statement did not destroy it once LiberarExpresiones was
  // set to false.
  cond->NuevaExpresion(ocNinguno);  // the caller's expressions are alive
  EXPECT_EQ(cond->Count(), 1);
  EXPECT_EQ(orden->Count(), 0);

  // With the default the statement destroys what it was given (LeakSanitizer checks).
  TSelectStatement propia(&campos, cond.release(), orden.release(), new TExpresionAgrupamiento,
                          new TExpresionCondicion, new TExpresionRelacion, 0, 0, 0, false);
  // The single expression counted here is the one added to cond above, now owned by this
  // statement.
  EXPECT_EQ(propia.Condicion().Count(), 1);

  // No flag is set here: the default for update and delete already leaves the caller's condition
  // alive after the statement goes.
  auto condU = std::make_unique<TExpresionCondicion>();
  { TUpdateStatement u(&campos, condU.get(), nullptr, nullptr); }
  EXPECT_EQ(condU->Count(), 0);
  auto condD = std::make_unique<TExpresionCondicion>();
  { TDeleteStatement d("", "T", condD.get(), nullptr, nullptr); }
  EXPECT_EQ(condD->Count(), 0);
}

// With no dataset set, RecordCount answers 0.
TEST(TSelectStatement, RecordCountCountsOnceAndReturnsToTheFirstRow) {
  TORMColeccionCampos campos;
  TSelectStatement s(&campos);
  EXPECT_EQ(s.RecordCount(), 0);  // nothing executed yet
  auto ds = std::make_unique<test::FakeDataSet>(
      std::vector<std::vector<TValor>>{{TValor(1)}, {TValor(2)}, {TValor(3)}});
  test::FakeDataSet* datos = ds.get();
  s.SetDatos(std::move(ds));
  // Counting opens the dataset and leaves it on row 0, so AsInteger(0) reads the first row's 1.
  EXPECT_EQ(s.RecordCount(), 3);
  EXPECT_TRUE(datos->Active());
  EXPECT_EQ(datos->Row(), 0u);
  EXPECT_EQ(datos->AsInteger(0), 1);
  datos->Next();
  EXPECT_EQ(s.RecordCount(), 3);
  // The second RecordCount, made after moving to row 1, still gives 3 and does not open the
  // dataset again.
  EXPECT_EQ(datos->Opens, 1);

  // Replacing the dataset replaces the count: an empty dataset answers 0, not the earlier 3.
  s.SetDatos(std::make_unique<test::FakeDataSet>(std::vector<std::vector<TValor>>{}));
  EXPECT_EQ(s.RecordCount(), 0);
}

TEST(TInsertStatement, OwnsItsGeneratorList) {
  TORMColeccionCampos campos;
  TInsertStatement i(&campos);
  EXPECT_EQ(i.Generadores().Count(), 0);
  // Agregar returns the index of the new generator. TORMGenerador's third argument lands in
  // IndiceCampo and its second in Generador.
  EXPECT_EQ(i.Generadores().Agregar(std::make_unique<TORMGenerador>(0, "G", 1)), 0);
  EXPECT_EQ(i.Generadores().GetGenerador(0)->IndiceCampo, 1);
  // Reading past the end raises std::out_of_range. SetGenerador replaces the entry at an existing
  // index.
  EXPECT_THROW(i.Generadores().GetGenerador(1), std::out_of_range);
  i.Generadores().SetGenerador(0, std::make_unique<TORMGenerador>(2, "H", 3));
  EXPECT_EQ(i.Generadores().GetGenerador(0)->Generador, "H");
}

}  // namespace
}  // namespace velmora::orm
