// The Firebird binding against a real embedded database: connections and definitions,
// named parameters, value round trips, transactions, errors and dataset navigation.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "orm/fb/FBNamedParams.h"
#include "orm/fb/uFDMemTable.h"
#include "orm/fb/uFDQuery.h"
#include "orm/FirebirdTestDatabase.h"

namespace velmora::orm {
namespace {

using testing::FirebirdTestDatabase;

// ToPositional replaces each :name with ? and lists the names in order, repeats included. It
// leaves colons alone inside single-quoted literals (including doubled quotes), double-quoted
// identifiers, and line and block comments. "a:1" is not treated as a name, and after an
// unterminated literal the rest of the text is left as is.
TEST(FBNamedParams, TurnsNamesIntoMarkersOutsideLiteralsAndComments) {
  struct Case {
    const char* sql;
    const char* positional;
    std::vector<std::string> names;
  } cases[] = {
      {"SELECT 1 FROM T WHERE A=:Param1  AND B<=:Param2",
       "SELECT 1 FROM T WHERE A=?  AND B<=?",
       {"Param1", "Param2"}},
      {"INSERT INTO \"T\" (\"A\", \"B\") values (:Param1, NULL)",
       "INSERT INTO \"T\" (\"A\", \"B\") values (?, NULL)",
       {"Param1"}},
      {"SELECT ':x', \"a:b\" FROM T WHERE C=:P", "SELECT ':x', \"a:b\" FROM T WHERE C=?", {"P"}},
      {"SELECT 'it''s :no' FROM T WHERE C=:Param3",
       "SELECT 'it''s :no' FROM T WHERE C=?",
       {"Param3"}},
      {"SELECT 1 -- :comment\nFROM T /* :also */ WHERE X=:A1 OR Y=:A1",
       "SELECT 1 -- :comment\nFROM T /* :also */ WHERE X=? OR Y=?",
       {"A1", "A1"}},
      {"SELECT a:1 FROM T", "SELECT a:1 FROM T", {}},
      {"SELECT 'unterminated :P", "SELECT 'unterminated :P", {}},
  };
  for (const auto& c : cases) {
    const auto r = fb::ToPositional(c.sql);
    EXPECT_EQ(r.sql, c.positional) << c.sql;
    EXPECT_EQ(r.names, c.names) << c.sql;
  }
}

// An unknown definition name raises an EFBError whose text contains that name.
TEST(FDConnection, UnknownDefinitionAndMissingDatabaseRaiseWithTheirText) {
  TFDConnection c;
  c.SetConnectionDefName("no-such-definition");
  try {
    c.SetConnected(true);
    FAIL() << "connected without a definition";
  } catch (const EFBError& e) {
    EXPECT_NE(std::string(e.what()).find("no-such-definition"), std::string::npos);
  }
  TFDManager::AddConnectionDef("fb-missing", "FB",
                               {"Database=/nonexistent-folder/x.fdb", "User_Name=sysdba"});
  c.SetConnectionDefName("fb-missing");
  try {
    c.Open();
    FAIL() << "connected to a missing file";
  } catch (const EFBError& e) {
    // For a missing database file the message carries the path, and the connection stays closed.
    EXPECT_NE(std::string(e.what()).find("/nonexistent-folder/x.fdb"), std::string::npos)
        << e.what();
  }
  EXPECT_FALSE(c.Connected());
  // A definition whose driver is "IB" rather than "FB" also fails to open.
  TFDManager::AddConnectionDef("fb-other-driver", "IB", {"Database=/tmp/x.fdb"});
  c.SetConnectionDefName("fb-other-driver");
  EXPECT_THROW(c.Open(), EFBError);
  // The definitions were added through static TFDManager calls, so they stay registered until
  // deleted here.
  TFDManager::DeleteConnectionDef("fb-missing");
  TFDManager::DeleteConnectionDef("fb-other-driver");
}

// Open on an already open connection does nothing, and Tag keeps its value through connecting and
// disconnecting.
TEST(FDConnection, OpensClosesAndKeepsItsTag) {
  FirebirdTestDatabase db;
  TFDConnection c;
  c.SetConnectionDefName(db.DefName());
  c.SetTag(-99);
  c.SetConnected(true);
  EXPECT_TRUE(c.Connected());
  c.Open();  // already open: nothing
  EXPECT_TRUE(c.Connected());
  c.SetConnected(false);
  EXPECT_FALSE(c.Connected());
  c.Close();
  EXPECT_EQ(c.Tag(), -99);
}

// One column per kind. The column order matches Param1 to Param12 in the insert and field indexes
// 0 to 11 in the reads below.
const char* kTypesSchema =
    "CREATE TABLE \"Tipos\" (\"ID\" INTEGER NOT NULL PRIMARY KEY, \"Grande\" BIGINT, \"Texto\" "
    "VARCHAR(10),"
    " \"Fecha\" DATE, \"Momento\" TIMESTAMP, \"Hora\" TIME, \"Real\" DOUBLE PRECISION, \"Importe\" "
    "NUMERIC(15,2),"
    " \"Bytes\" BLOB SUB_TYPE 0, \"Memo\" BLOB SUB_TYPE 1, \"Marca\" BOOLEAN, \"Corto\" SMALLINT)";

// The 200 KiB blob is filled from (i*31)^(i>>7), so its bytes do not repeat in a short cycle and a
// truncated or shifted read would not match.
TEST(FDQuery, ValuesRoundTripThroughEveryColumnKind) {
  FirebirdTestDatabase db(kTypesSchema);
  auto c = db.Connect();
  TBytes blob(200 * 1024);
  for (size_t i = 0; i < blob.size(); ++i) blob[i] = static_cast<uint8_t>((i * 31) ^ (i >> 7));
  const TDateTime fecha = EncodeDate(2024, 5, 1);
  const TDateTime momento = EncodeDate(2024, 5, 17) + EncodeTime(13, 45, 10, 250);
  const TDateTime antiguo = EncodeDate(1850, 2, 3);

  TFDQuery ins(c.get());
  ins.SetSQL(
      "INSERT INTO \"Tipos\" VALUES (:Param1, :Param2, :Param3, :Param4, :Param5, :Param6, "
      ":Param7, :Param8, :Param9, :Param10, :Param11, :Param12)");
  auto& p = ins.Params();
  p.CreateParam(TFieldType::ftInteger, "Param1", TParamType::ptInput).SetValue(TValor(int32_t{1}));
  p.CreateParam(TFieldType::ftLargeint, "Param2", TParamType::ptInput)
      .SetValue(TValor(int64_t{9000000000LL}));
  p.CreateParam(TFieldType::ftString, "Param3", TParamType::ptInput).SetValue(TValor("Anexo ñú"));
  p.CreateParam(TFieldType::ftDate, "Param4", TParamType::ptInput)
      .SetValue(TValor::FromDateTime(fecha));
  p.CreateParam(TFieldType::ftTimeStamp, "Param5", TParamType::ptInput)
      .SetValue(TValor::FromDateTime(momento));
  p.CreateParam(TFieldType::ftTime, "Param6", TParamType::ptInput)
      .SetValue(TValor::FromDateTime(EncodeTime(23, 59, 58, 0)));
  p.CreateParam(TFieldType::ftFloat, "Param7", TParamType::ptInput).SetValue(TValor(2.5));
  p.CreateParam(TFieldType::ftBCD, "Param8", TParamType::ptInput).SetValue(TValor(1234.56));
  TMemoryStream stream(blob);
  stream.SetPosition(100);  // LoadFromStream takes the whole stream whatever the position
  p.CreateParam(TFieldType::ftBlob, "Param9", TParamType::ptInput)
      .LoadFromStream(stream, TFieldType::ftBlob);
  p.CreateParam(TFieldType::ftMemo, "Param10", TParamType::ptInput)
      .SetValue(TValor(std::string(40000, 'x')));
  p.CreateParam(TFieldType::ftBoolean, "Param11", TParamType::ptInput).SetValue(TValor(true));
  // An ftUnknown parameter holding Null stores NULL in the SMALLINT column.
  p.CreateParam(TFieldType::ftUnknown, "Param12", TParamType::ptInput).SetValue(TValor::Null());
  ins.ExecSQL();
  EXPECT_EQ(ins.RowsAffected(), 1);

  // Only the key; the rest null, except a date before 1899-12-30.
  TFDQuery ins2(c.get());
  // Only ID and Fecha are given. The 1850 date comes before TDateTime day 0, so it is a negative
  // value.
  ins2.SetSQL("INSERT INTO \"Tipos\" (\"ID\", \"Fecha\") VALUES (:Param1, :Param2)");
  ins2.Params()
      .CreateParam(TFieldType::ftInteger, "Param1", TParamType::ptInput)
      .SetValue(TValor(int32_t{2}));
  ins2.Params()
      .CreateParam(TFieldType::ftDate, "Param2", TParamType::ptInput)
      .SetValue(TValor::FromDateTime(antiguo));
  ins2.ExecSQL();

  TFDQuery q(c.get());
  q.SetSQL("SELECT * FROM \"Tipos\" ORDER BY \"ID\"");
  q.Open();
  // RecordCount is read right after Open, before any Next.
  ASSERT_EQ(q.RecordCount(), 2);
  EXPECT_EQ(q.FieldName(2), "Texto");
  EXPECT_EQ(q.AsVariant(0), TValor(int32_t{1}));
  EXPECT_EQ(q.AsLargeInt(1), 9000000000LL);
  // The multi-byte text goes into a VARCHAR(10) column and reads back unchanged.
  EXPECT_EQ(q.AsString(2), "Anexo ñú");
  EXPECT_EQ(q.AsDateTime(3), fecha);
  // A tolerance of 1e-8 days (about 0.86 ms) is enough to show the 250 ms part survived.
  EXPECT_NEAR(q.AsDateTime(4), momento, 1e-8);
  EXPECT_NEAR(q.AsDateTime(5), EncodeTime(23, 59, 58, 0), 1e-8);
  // 2.5 in DOUBLE PRECISION comes back exactly. The NUMERIC(15,2) value is compared within a
  // tolerance instead.
  EXPECT_EQ(q.AsFloat(6), 2.5);
  EXPECT_NEAR(q.AsFloat(7), 1234.56, 1e-9);
  EXPECT_EQ(q.BlobBytes(8), blob);
  EXPECT_EQ(q.AsString(9), std::string(40000, 'x'));
  EXPECT_EQ(q.AsVariant(10), TValor(true));
  EXPECT_TRUE(q.IsNull(11));
  EXPECT_EQ(q.AsVariant(11), TValor::Null());
  q.Next();
  EXPECT_EQ(q.AsInteger(0), 2);
  EXPECT_EQ(q.AsDateTime(3), antiguo);
  // Index 0 (ID) and index 3 (Fecha) were given, so every other column of row 2 must be null.
  for (int i = 1; i < q.FieldCount(); ++i) {
    if (i == 3) continue;
    EXPECT_TRUE(q.IsNull(i)) << i;
  }
  // A null blob reads as an empty byte vector.
  EXPECT_TRUE(q.BlobBytes(8).empty());
}

TEST(FDQuery, BindsByNameWhateverTheOrderAndReportsMissingNames) {
  FirebirdTestDatabase db("CREATE TABLE T (A INTEGER, B VARCHAR(5))");
  auto c = db.Connect();
  TFDQuery ins(c.get());
  // The parameters are created in the order Param1, Param2 but appear in the SQL as Param2,
  // Param1, so binding goes by name, not by position.
  ins.SetSQL("INSERT INTO T (B, A) VALUES (:Param2, :Param1)");
  ins.Params()
      .CreateParam(TFieldType::ftInteger, "Param1", TParamType::ptInput)
      .SetValue(TValor(int32_t{7}));
  ins.Params()
      .CreateParam(TFieldType::ftString, "Param2", TParamType::ptInput)
      .SetValue(TValor("siete"));
  ins.ExecSQL();

  TFDQuery q(c.get());
  // :PARAM1 binds the same parameter as :Param1, so names match regardless of case.
  q.SetSQL("SELECT A, B FROM T WHERE A=:Param1 OR A=:PARAM1 + 0");
  q.Params()
      .CreateParam(TFieldType::ftInteger, "Param1", TParamType::ptInput)
      .SetValue(TValor(int32_t{7}));
  q.Open();
  ASSERT_FALSE(q.Eof());
  EXPECT_EQ(q.AsString(1), "siete");

  TFDQuery bad(c.get());
  // A name in the SQL with no matching parameter raises when opened, and the message contains the
  // name.
  bad.SetSQL("SELECT A FROM T WHERE A=:Param9");
  try {
    bad.Open();
    FAIL();
  } catch (const EFBError& e) {
    EXPECT_NE(std::string(e.what()).find("Param9"), std::string::npos);
  }
}

// Each error is raised as EFBError carrying a fragment of the server's own message.
TEST(FDQuery, ClientErrorsCarryFirebirdsText) {
  FirebirdTestDatabase db("CREATE TABLE T (A INTEGER NOT NULL PRIMARY KEY, B VARCHAR(5))");
  auto c = db.Connect();
  struct Case {
    const char* sql;
    const char* expected;
  } cases[] = {
      {"SELEC 1 FROM RDB$DATABASE", "Token unknown"},
      {"INSERT INTO T VALUES (1, 'abcdefgh')", "string right truncation"},
      {"SELECT X FROM NOWHERE", "NOWHERE"},
  };
  for (const auto& k : cases) {
    TFDQuery q(c.get());
    q.SetSQL(k.sql);
    try {
      q.ExecSQL();
      ADD_FAILURE() << k.sql;
    } catch (const EFBError& e) {
      EXPECT_NE(std::string(e.what()).find(k.expected), std::string::npos) << e.what();
    }
  }
  c->ExecSQLScalar("INSERT INTO T VALUES (1, 'a')");
  try {
    c->ExecSQLScalar("INSERT INTO T VALUES (1, 'b')");
    FAIL();
  } catch (const EFBError& e) {
    // A duplicate key on the primary key is reported as well.
    EXPECT_NE(std::string(e.what()).find("PRIMARY"), std::string::npos) << e.what();
  }
  // The connection stays usable after failures outside a transaction.
  EXPECT_EQ(c->ExecSQLScalar("SELECT COUNT(*) FROM T").AsInteger(FormatSettings::Invariant()), 1);
}

// Outside an explicit transaction each command commits on its own. Only one transaction level
// exists: a second StartTransaction raises, as do Commit and Rollback with no transaction open.
TEST(FDConnection, OneTransactionLevelAndCommandsOutsideOneCommitThemselves) {
  FirebirdTestDatabase db("CREATE TABLE T (A INTEGER)");
  auto c = db.Connect();
  auto other = db.Connect();
  const FormatSettings fs = FormatSettings::Invariant();
  // The count runs on the connection passed in, so reads on other show only what c has committed.
  auto count = [&](TFDConnection& conn) {
    return conn.ExecSQLScalar("SELECT COUNT(*) FROM T").AsInteger(fs);
  };

  c->ExecSQLScalar("INSERT INTO T VALUES (1)");
  EXPECT_EQ(count(*other), 1);  // committed on its own

  c->StartTransaction();
  EXPECT_TRUE(c->InTransaction());
  EXPECT_THROW(c->StartTransaction(), EFBError);
  c->ExecSQLScalar("INSERT INTO T VALUES (2)");
  EXPECT_EQ(count(*c), 2);
  EXPECT_EQ(count(*other), 1);  // not visible before commit
  c->Rollback();
  EXPECT_FALSE(c->InTransaction());
  EXPECT_EQ(count(*c), 1);

  c->StartTransaction();
  c->ExecSQLScalar("INSERT INTO T VALUES (3)");
  c->Commit();
  EXPECT_EQ(count(*other), 2);
  EXPECT_THROW(c->Commit(), EFBError);
  EXPECT_THROW(c->Rollback(), EFBError);

  // Closing with an open transaction rolls it back.
  c->StartTransaction();
  // Row 4 is never committed: Close rolls the transaction back, so other still counts 2.
  c->ExecSQLScalar("INSERT INTO T VALUES (4)");
  c->Close();
  EXPECT_EQ(count(*other), 2);
}

// A database whose commits fail on demand: inserting a negative A marks the transaction, and
// a trigger on commit refuses a marked transaction.
const char* kRefusedCommitSchema =
    "CREATE TABLE T (A INTEGER);\n"
    "CREATE EXCEPTION COMMIT_REFUSED 'commit refused by the test';\n"
    "CREATE TRIGGER T_MARK FOR T AFTER INSERT AS DECLARE r INTEGER; BEGIN IF (NEW.A < 0) THEN "
    "r = RDB$SET_CONTEXT('USER_TRANSACTION', 'REFUSE_COMMIT', '1'); END;\n"
    "CREATE TRIGGER REFUSE_COMMIT ON TRANSACTION COMMIT AS BEGIN IF "
    "(RDB$GET_CONTEXT('USER_TRANSACTION', 'REFUSE_COMMIT') = '1') THEN EXCEPTION COMMIT_REFUSED; "
    "END";

// The schema's three commands are separated by ";\n", as FirebirdTestDatabase expects when it runs
// them one by one.
TEST(FDConnection, ACommandWhoseCommitFailsIsUndoneOnceAndTheConnectionStaysUsable) {
  FirebirdTestDatabase db(kRefusedCommitSchema);
  auto c = db.Connect();
  const FormatSettings fs = FormatSettings::Invariant();
  auto count = [&] { return c->ExecSQLScalar("SELECT COUNT(*) FROM T").AsInteger(fs); };

  // On its own: the command's own transaction fails at commit and is rolled back.
  for (int attempt = 0; attempt < 3; ++attempt) {
    try {
      // Inserting -1 marks the command's own transaction, so its commit is refused. Three attempts
      // show each failure leaves no transaction open behind it.
      c->ExecSQLScalar("INSERT INTO T VALUES (-1)");
      ADD_FAILURE() << "the refused commit was not reported";
    } catch (const EFBError& e) {
      EXPECT_NE(std::string(e.what()).find("commit refused by the test"), std::string::npos)
          << e.what();
    }
    EXPECT_FALSE(c->InTransaction());
    EXPECT_EQ(count(), 0);
  }

  // Inside an explicit transaction: the failed commit ends it too.
  c->StartTransaction();
  c->ExecSQLScalar("INSERT INTO T VALUES (1)");
  // Row 1 and row -2 share the transaction, so the refused commit discards both and the count
  // stays 0.
  c->ExecSQLScalar("INSERT INTO T VALUES (-2)");
  EXPECT_THROW(c->Commit(), EFBError);
  EXPECT_FALSE(c->InTransaction());
  EXPECT_EQ(count(), 0);

  // After the failure an ordinary autocommitted insert works again.
  c->ExecSQLScalar("INSERT INTO T VALUES (3)");
  EXPECT_EQ(count(), 1);
  // Nothing was left open: the connection detaches cleanly.
  EXPECT_NO_THROW(c->Close());
}

TEST(FDConnection, ExecSQLScalarAnswersTheFirstColumnOfTheFirstRow) {
  FirebirdTestDatabase db("CREATE TABLE T (A INTEGER, B VARCHAR(3));\nCREATE SEQUENCE \"Gen\"");
  auto c = db.Connect();
  const FormatSettings fs = FormatSettings::Invariant();
  // With no rows the answer is Null.
  EXPECT_EQ(c->ExecSQLScalar("SELECT A, B FROM T"), TValor::Null());
  c->ExecSQLScalar("INSERT INTO T VALUES (5, 'x')");
  c->ExecSQLScalar("INSERT INTO T VALUES (6, 'y')");
  // The first column is taken in the order the SELECT lists it, so B comes before A.
  EXPECT_EQ(c->ExecSQLScalar("SELECT B, A FROM T ORDER BY A DESC").AsString(fs), "y");
  // Each call runs the statement afresh, so the sequence moves from 1 to 2.
  EXPECT_EQ(c->ExecSQLScalar("SELECT GEN_ID(\"Gen\", 1) FROM RDB$DATABASE").AsInteger(fs), 1);
  EXPECT_EQ(c->ExecSQLScalar("SELECT GEN_ID(\"Gen\", 1) FROM RDB$DATABASE").AsInteger(fs), 2);
  TParams params;
  params.CreateParam(TFieldType::ftInteger, "Param1", TParamType::ptInput)
      .SetValue(TValor(int32_t{5}));
  // Parameters are passed as a pointer and bound by name, as in TFDQuery.
  EXPECT_EQ(c->ExecSQLScalar("SELECT B FROM T WHERE A=:Param1", &params).AsString(fs), "x");
  EXPECT_TRUE(c->Messages().empty());
}

// RowsAffected reflects the latest ExecSQL: 2 for the update, then 0 for a delete that matched
// nothing.
TEST(FDQuery, RowsAffectedAndCursorRules) {
  FirebirdTestDatabase db("CREATE TABLE T (A INTEGER)");
  auto c = db.Connect();
  for (int i = 1; i <= 3; ++i) c->ExecSQLScalar("INSERT INTO T VALUES (" + std::to_string(i) + ")");
  TFDQuery upd(c.get());
  upd.SetSQL("UPDATE T SET A = A + 10 WHERE A >= 2");
  upd.ExecSQL();
  EXPECT_EQ(upd.RowsAffected(), 2);
  upd.SetSQL("DELETE FROM T WHERE A = 99");
  upd.ExecSQL();
  EXPECT_EQ(upd.RowsAffected(), 0);

  TFDQuery q(c.get());
  q.SetSQL("SELECT A FROM T ORDER BY A");
  EXPECT_FALSE(q.Active());
  q.Open();
  EXPECT_TRUE(q.Active());
  // Bof is true right after Open, before any move.
  EXPECT_TRUE(q.Bof());
  std::vector<int> seen;
  while (!q.Eof()) {
    seen.push_back(q.AsInteger(0));
    q.Next();
  }
  EXPECT_EQ(seen, (std::vector<int>{1, 12, 13}));
  // Once Eof is reached, the last row stays current and can still be read.
  EXPECT_EQ(q.AsInteger(0), 13);  // past the end the last row stays current
  q.First();
  EXPECT_TRUE(q.Bof());
  EXPECT_FALSE(q.Eof());
  q.Last();
  EXPECT_EQ(q.AsInteger(0), 13);
  EXPECT_FALSE(q.Bof());
  q.Close();
  EXPECT_FALSE(q.Active());
  // Reading from a closed query raises EFBError.
  EXPECT_THROW(q.AsInteger(0), EFBError);

  TFDQuery empty(c.get());
  empty.SetSQL("SELECT A FROM T WHERE A < 0");
  empty.Open();
  // An empty result is both at Bof and at Eof, and reading from it raises.
  EXPECT_TRUE(empty.Bof());
  EXPECT_TRUE(empty.Eof());
  EXPECT_THROW(empty.AsVariant(0), EFBError);
}

// CreateDataSet, not Open, activates a table built from field definitions. Values can be set only
// between Append and Post, and Cancel discards the pending row, which is why the count is 2.
TEST(FDMemTable, AppendsPostsAndReadsRowsOfTheDefinedKinds) {
  TFDMemTable t;
  t.AddFieldDef("Tipo", TFieldType::ftString, 3);
  t.AddFieldDef("Version", TFieldType::ftInteger);
  t.AddFieldDef("Periodo", TFieldType::ftDate);
  EXPECT_THROW(t.Open(), std::logic_error);
  t.CreateDataSet();
  EXPECT_TRUE(t.Active());
  EXPECT_TRUE(t.Eof());
  EXPECT_THROW(t.SetFieldValue(0, TValor("x")), std::logic_error);
  t.Append();
  t.SetFieldValue(0, TValor("original"));
  t.SetFieldValue(1, TValor(int64_t{2}));
  t.Post();
  t.Append();
  t.SetFieldValue(2, TValor::FromDateTime(EncodeDate(2024, 5, 1)));
  t.Post();
  t.Append();
  t.Cancel();
  EXPECT_EQ(t.RecordCount(), 2);
  t.First();
  // The field defined with size 3 truncates "original" to "ori". The int64 set into an ftInteger
  // field reads back as int32.
  EXPECT_EQ(t.AsString(0), "ori");
  EXPECT_EQ(t.AsVariant(1), TValor(int32_t{2}));
  EXPECT_TRUE(t.IsNull(2));
  t.Next();
  EXPECT_TRUE(t.IsNull(0));
  EXPECT_EQ(t.AsDateTime(2), EncodeDate(2024, 5, 1));
  t.Next();
  EXPECT_TRUE(t.Eof());
  // FindField ignores case and answers -1 for an unknown name.
  EXPECT_EQ(t.FindField("VERSION"), 1);
  EXPECT_EQ(t.FindField("nada"), -1);
}

}  // namespace
}  // namespace velmora::orm
