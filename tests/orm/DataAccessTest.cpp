/*
 * Checks the data-access layer's building blocks. It covers how TParam picks a field kind from its
 * value, and how TParams looks up, copies and bounds-checks its entries. It also covers how
 * TMemoryStream reads and writes at its position, and how TCursorFilas tracks row, Bof and Eof.
 * Finally it checks how a dataset reads null and locale-dependent columns, and how the statement
 * manager fires its before-execute event, splits multi-statement text and keeps the last failure.
 */
#include "orm/uDataAccess.h"

#include <gtest/gtest.h>

#include "OrmTestDoubles.h"

namespace velmora::orm {
namespace {

// Each case runs twice. An undeclared TParam must take the kind implied by the value: int gives
// ftInteger, int64_t gives ftLargeint, and Null gives ftUnknown. A TParam constructed with ftMemo
// keeps ftMemo whatever value is set.
TEST(TParams, KindFollowsTheValueOnlyWhenNoneWasDeclared) {
  struct Case {
    TValor valor;
    TFieldType esperado;
  } cases[] = {
      {TValor(1), TFieldType::ftInteger},
      {TValor(int64_t{1}), TFieldType::ftLargeint},
      {TValor::FromSmallInt(1), TFieldType::ftSmallint},
      {TValor(1.5), TFieldType::ftFloat},
      {TValor::FromDateTime(2), TFieldType::ftDateTime},
      {TValor(true), TFieldType::ftBoolean},
      {TValor("x"), TFieldType::ftString},
      {TValor(TBytes{1}), TFieldType::ftBlob},
      {TValor::Null(), TFieldType::ftUnknown},
  };
  for (const Case& c : cases) {
    TParam p;
    p.SetValue(c.valor);
    // The streamed kind name shows which case failed, since every case runs in the same loop.
    EXPECT_EQ(p.DataType(), c.esperado) << NombreFieldType(c.esperado);
    TParam declarado("P", TFieldType::ftMemo, TParamType::ptInput);
    declarado.SetValue(c.valor);
    EXPECT_EQ(declarado.DataType(), TFieldType::ftMemo);
  }
}

TEST(TParams, FindsByNameWithoutCaseAndCopiesDeeply) {
  TParams a;
  a.CreateParam(TFieldType::ftInteger, "Param1", TParamType::ptInput).SetValue(TValor(7));
  a.CreateParam(TFieldType::ftString, "Param2", TParamType::ptInputOutput).SetValue("x");
  // Lookup ignores case, so "PARAM2" finds "Param2". A missing name gives nullptr from FindParam
  // but throws from ParamByName.
  ASSERT_NE(a.FindParam("PARAM2"), nullptr);
  EXPECT_EQ(a.FindParam("param3"), nullptr);
  EXPECT_THROW(a.ParamByName("Param3"), std::out_of_range);
  // Items is bounds-checked: with two params, index 2 throws out_of_range.
  EXPECT_THROW(a.Items(2), std::out_of_range);

  TParams b;
  b.Add().SetName("old");
  // Assign replaces the existing "old" entry rather than appending, so the count is 2, not 3.
  b.Assign(a);
  ASSERT_EQ(b.Count(), 2);
  EXPECT_EQ(b[1].Name(), "Param2");
  EXPECT_EQ(b[1].DataType(), TFieldType::ftString);
  EXPECT_EQ(b[1].ParamType(), TParamType::ptInputOutput);
  EXPECT_EQ(b[1].Value(), TValor("x"));
  // Changing a's first param afterwards leaves b's copy at 7, so Assign copies values rather than
  // sharing param objects.
  a[0].SetAsInteger(8);
  EXPECT_EQ(b[0].AsInteger(), 7);
}

TEST(TParams, LoadFromStreamTakesTheWholeStreamAndTheKind) {
  TMemoryStream s;
  const char data[] = "abcdef";
  s.Write(data, 6);
  // The position sits at 6 after the write, yet LoadFromStream below still loads all six bytes, so
  // it takes the whole stream rather than reading from the current position.
  EXPECT_EQ(s.Position(), 6u);
  TParam p;
  p.SetDataType(TFieldType::ftInteger);
  // The kind passed to LoadFromStream overrides the previously declared ftInteger.
  p.LoadFromStream(s, TFieldType::ftTypedBinary);
  EXPECT_EQ(p.DataType(), TFieldType::ftTypedBinary);
  EXPECT_EQ(p.Value(), TValor(TBytes{'a', 'b', 'c', 'd', 'e', 'f'}));
  // A typed setter resets the kind again: SetAsInteger switches it from ftTypedBinary back to
  // ftInteger.
  p.SetAsInteger(3);
  EXPECT_EQ(p.DataType(), TFieldType::ftInteger);
  EXPECT_EQ(p.AsInteger(), 3);
}

TEST(TMemoryStream, ReadsAndWritesAtThePosition) {
  TMemoryStream s;
  // Writing after a position past the end pads the gap with zeros. Position 2 followed by "xy"
  // gives 0, 0, 'x', 'y'.
  s.SetPosition(2);
  s.Write("xy", 2);
  EXPECT_EQ(s.Bytes(), (TBytes{0, 0, 'x', 'y'}));
  s.SetPosition(3);
  char buf[4] = {};
  // From position 3 of four bytes only one byte is left, so a four-byte read returns 1 and the
  // next read returns 0.
  EXPECT_EQ(s.Read(buf, 4), 1u);
  EXPECT_EQ(buf[0], 'y');
  EXPECT_EQ(s.Read(buf, 4), 0u);
}

// Each step moves the cursor using the row count current at that moment, then checks Bof and Eof.
TEST(TCursorFilas, WalksRowsByTheDatasetRules) {
  enum Move { kFirst, kNext, kLast, kReset };
  struct Step {
    Move move;
    size_t count;  // rows at the time of the move
    size_t row;    // expected afterwards (checked only when there are rows)
    bool bof;
    bool eof;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
  } cases[] = {
      {"no rows",
       {{kFirst, 0, 0, true, true}, {kNext, 0, 0, true, true}, {kLast, 0, 0, true, true}}},
      {"one row",
       {{kFirst, 1, 0, true, false}, {kNext, 1, 0, false, true}, {kLast, 1, 0, true, false}}},
      {"past the end the last row stays current",
       {{kFirst, 3, 0, true, false},
        {kNext, 3, 1, false, false},
        {kNext, 3, 2, false, false},
        {kNext, 3, 2, false, true},
        {kNext, 3, 2, false, true},
        {kLast, 3, 2, false, false},
        {kFirst, 3, 0, true, false}}},
      {"rows appended one by one",
       {{kLast, 1, 0, true, false}, {kLast, 2, 1, false, false}, {kNext, 2, 1, false, true}}},
      {"closed", {{kFirst, 2, 0, true, false}, {kReset, 2, 0, true, true}}},
  };
  // In the "past the end" case, the fourth Next sets Eof but leaves the row at 2, and Last then
  // clears Eof while keeping row 2. In "rows appended", Last with a larger count moves to the new
  // last row.
  for (const auto& c : cases) {
    TCursorFilas cursor;
    // A fresh cursor reports both Bof and Eof, exactly as after First on zero rows.
    EXPECT_TRUE(cursor.Bof() && cursor.Eof()) << c.what;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const Step& s = c.steps[i];
      switch (s.move) {
        case kFirst: cursor.First(s.count); break;
        case kNext: cursor.Next(s.count); break;
        case kLast: cursor.Last(s.count); break;
        case kReset: cursor.Reset(); break;
      }
      EXPECT_EQ(cursor.Bof(), s.bof) << c.what << ", step " << i;
      EXPECT_EQ(cursor.Eof(), s.eof) << c.what << ", step " << i;
      // The row is not compared when the count is zero or after Reset.
      if (s.count > 0 && s.move != kReset) {
        EXPECT_EQ(cursor.Row(), s.row) << c.what << ", step " << i;
      }
    }
  }
}

TEST(TDataSet, TypedReadsOfNullColumnsAreEmpty) {
  test::FakeDataSet ds({{TValor(), TValor("2,5"), TValor::FromDateTime(3)}});
  ds.Open();
  // Null columns read as 0, "" or empty bytes through the typed readers rather than throwing.
  EXPECT_EQ(ds.AsInteger(0), 0);
  EXPECT_EQ(ds.AsString(0), "");
  EXPECT_TRUE(ds.BlobBytes(0).empty());
  EXPECT_THROW(ds.AsFloat(1), EConversionError);  // the framework's locale: invariant here
  // Switching the dataset's format to a comma decimal separator makes the same "2,5" text parse as
  // 2.5.
  FormatSettings fs = FormatSettings::Invariant();
  fs.DecimalSeparator = ",";
  ds.SetFormato(fs);
  EXPECT_DOUBLE_EQ(ds.AsFloat(1), 2.5);
  EXPECT_DOUBLE_EQ(ds.AsDateTime(2), 3);
}

TEST(TSQLStatementManager, ExecuteFiresTheEventAndCopiesParameters) {
  test::RecordingManager m;
  // Initialised is already 1 right after construction.
  EXPECT_EQ(m.Initialised, 1);
  std::vector<std::string> vistos;
  // The event receives the SQL text before each command. Both Execute and ExecuteQuery fire it, in
  // call order.
  m.SetOnBeforeSQLExecute([&](const std::string& sql) { vistos.push_back(sql); });
  TParams p;
  p.Add();
  // Execute returns the row count reported for the command, here 1.
  EXPECT_EQ(m.Execute("DELETE FROM \"T\"", &p), 1);
  auto q = m.ExecuteQuery("SELECT 1 FROM RDB$DATABASE");
  ASSERT_NE(q, nullptr);
  // ExecuteQuery hands back a dataset that is not yet open.
  EXPECT_FALSE(q->Active());
  EXPECT_EQ(vistos, (std::vector<std::string>{"DELETE FROM \"T\"", "SELECT 1 FROM RDB$DATABASE"}));
  ASSERT_EQ(m.Commands.size(), 2u);
  // The recorded parameter count is 1 for the call that passed a one-entry TParams, and -1 for
  // ExecuteQuery, which passed no list.
  EXPECT_EQ(m.Commands[0].params, 1);
  EXPECT_EQ(m.Commands[1].params, -1);
}

TEST(TSQLStatementManager, ExecuteManySplitsAtEverySemicolonAndSumsTheRows) {
  test::RecordingManager m;
  int eventos = 0;
  m.SetOnBeforeSQLExecute([&](const std::string& sql) {
    ++eventos;
    // The event fires once with the whole text, not once per piece.
    EXPECT_EQ(sql, "UPDATE A; UPDATE B");
  });
  m.RowsPerCommand = 2;
  // Two pieces at RowsPerCommand 2 each sum to 4.
  EXPECT_EQ(m.ExecuteMany("UPDATE A; UPDATE B"), 4);
  EXPECT_EQ(eventos, 1);
  ASSERT_EQ(m.Commands.size(), 2u);
  EXPECT_EQ(m.Commands[0].sql, "UPDATE A");
  EXPECT_EQ(m.Commands[1].sql, " UPDATE B");  // not trimmed

  // Empty pieces are kept; a failure stops the run after the pieces before it.
  m.Commands.clear();
  // Clearing the event with nullptr keeps the earlier text check from running on this second
  // input.
  m.SetOnBeforeSQLExecute(nullptr);
  m.FailOn = "BAD";
  // "A;;BAD;C" splits into "A", "", "BAD" and "C". The run records "A" and the empty piece, throws
  // at "BAD", and never reaches "C".
  EXPECT_THROW(m.ExecuteMany("A;;BAD;C"), std::runtime_error);
  ASSERT_EQ(m.Commands.size(), 2u);
  EXPECT_EQ(m.Commands[1].sql, "");
}

TEST(TSQLStatementManager, RegistrarExcepcionKeepsTheLastFailureAndCallsTheEvent) {
  test::RecordingManager m;
  // Nothing is stored before the first failure.
  EXPECT_EQ(m.LastException(), nullptr);
  TORMEntidadBase* recibida = nullptr;
  std::string mensaje;
  m.SetOnExceptionEvent([&](const std::exception_ptr& e, TORMEntidadBase* entidad) {
    recibida = entidad;
    mensaje = MensajeDeExcepcion(e);
  });
  auto* entidad = reinterpret_cast<TORMEntidadBase*>(&m);  // only its identity is passed on
  try {
    throw std::runtime_error("lock conflict");
  } catch (...) {
    m.RegistrarExcepcion(std::current_exception(), entidad);
  }
  EXPECT_EQ(m.LastExceptionMessage(), "lock conflict");
  EXPECT_EQ(mensaje, "lock conflict");
  EXPECT_EQ(recibida, entidad);
  // The stored exception_ptr rethrows the original exception type, not just its message.
  EXPECT_THROW(std::rethrow_exception(m.LastException()), std::runtime_error);
  try {
    throw 42;
  } catch (...) {
    m.RegistrarExcepcion(std::current_exception(), nullptr);
  }
  // An exception not derived from std::exception, an int here, yields the message "Unknown
  // exception".
  EXPECT_EQ(m.LastExceptionMessage(), "Unknown exception");
}

}  // namespace
}  // namespace velmora::orm
