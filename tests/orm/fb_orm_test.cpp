// The database-backed framework on a real embedded database: the connection wrapper's
// transaction levels, the Firebird statement manager, entities and collections.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "orm/uColeccionEntidades.h"
#include "orm/uFBSQLStatementManager.h"
#include "orm/uSQLConnectionGenerator.h"
#include "orm/FirebirdTestDatabase.h"

namespace velmora::orm {
namespace {

using testing::FirebirdTestDatabase;

const char* kSchema =
    "CREATE TABLE \"Cosa\" (\"ID\" INTEGER NOT NULL PRIMARY KEY, \"Nombre\" VARCHAR(20), \"Fecha\" "
    "DATE, "
    "\"Importe\" DOUBLE PRECISION);\n"
    "CREATE SEQUENCE \"GenCosa\";\n"
    // A Cosa named "rechazar" makes the commit of its transaction fail.
    "CREATE EXCEPTION COMMIT_REFUSED 'commit refused by the test';\n"
    "CREATE TRIGGER COSA_MARK FOR \"Cosa\" AFTER INSERT AS DECLARE r INTEGER; BEGIN IF "
    "(NEW.\"Nombre\" = "
    "'rechazar') THEN r = RDB$SET_CONTEXT('USER_TRANSACTION', 'REFUSE_COMMIT', '1'); END;\n"
    "CREATE TRIGGER REFUSE_COMMIT ON TRANSACTION COMMIT AS BEGIN IF "
    "(RDB$GET_CONTEXT('USER_TRANSACTION', 'REFUSE_COMMIT') = '1') THEN EXCEPTION COMMIT_REFUSED; "
    "END";

// A concrete entity and collection over "Cosa".
class TCosa : public TORMEntidadBase {
 public:
  TCosa(TORMColeccionEntidades* c, bool nueva, TORMEntidadConexion* conexion = nullptr)
      : TORMEntidadBase("Cosa") {
    Crear(c, nueva);
    if (conexion) SetConexion(conexion);  // borrowed, never destroyed by the entity
  }

 protected:
  void PersonalizarEntidad() override {
    ORMCampos().Agregar(std::make_unique<TORMCampo>("Cosa", "ID", "GenCosa", "", "", 0, 0, 0, 0,
                                                    true, true, false, false, tdInteger, faNinguna,
                                                    TValor(int32_t{0}), false));
    ORMCampos().Agregar(std::make_unique<TORMCampo>("Cosa", "Nombre", "", "", "", 1, 20, 0, 0,
                                                    false, false, false, true, tdString, faNinguna,
                                                    TValor(std::string()), false));
    ORMCampos().Agregar(std::make_unique<TORMCampo>("Cosa", "Fecha", "", "", "", 2, 0, 0, 0, false,
                                                    false, false, true, tdDate, faNinguna, TValor(),
                                                    false));
    ORMCampos().Agregar(std::make_unique<TORMCampo>("Cosa", "Importe", "", "", "", 3, 0, 0, 0,
                                                    false, false, false, true, tdFloat, faNinguna,
                                                    TValor(), false));
  }
};

class TCosas : public TORMColeccionEntidades {
 public:
  explicit TCosas(TORMEntidadConexion* conexion) {
    TCosa muestra(nullptr, true);
    SetORMCampos(muestra.ORMCampos());
    if (conexion) SetConexion(conexion);
  }

 protected:
  TORMEntidadBase* CrearEntidad() override { return new TCosa(this, true); }
};

class FBOrm : public ::testing::Test {
 protected:
  FBOrm() : db_(kSchema) {
    auto conn = db_.Connect();
    wrapper_ = std::make_unique<TORMEntidadConexion>(conn.release(),
                                                     std::make_unique<TFBSQLStatementManager>());
  }
  TORMEntidadConexion& W() { return *wrapper_; }
  int32_t Count() {
    return W()
        .SQLConnection()
        ->ExecSQLScalar("SELECT COUNT(*) FROM \"Cosa\"")
        .AsInteger(FormatSettings::Invariant());
  }
  TCosa* Nueva(const std::string& nombre, double importe, TDateTime fecha = 0) {
    auto* c = new TCosa(nullptr, true, &W());
    c->Campo(1)->SetAsString(nombre);
    c->Campo(3)->SetAsFloat(importe);
    if (fecha != 0) c->Campo(2)->SetAsDateTime(fecha);
    return c;
  }
  void Guardar(const std::string& nombre, double importe, TDateTime fecha = 0) {
    std::unique_ptr<TCosa> c(Nueva(nombre, importe, fecha));
    ASSERT_TRUE(c->Guardar()) << W().LastExceptionMessage();
  }

  FirebirdTestDatabase db_;
  std::unique_ptr<TORMEntidadConexion> wrapper_;
};

TEST_F(FBOrm, TransactionLevelsNestButOneRollBackEndsThemAll) {
  W().BeginTransaction();
  W().BeginTransaction();
  W().ExecuteSQLScalar("INSERT INTO \"Cosa\" (\"ID\") VALUES (1)");
  W().Commit();
  EXPECT_TRUE(W().EnTransaccion());
  EXPECT_TRUE(W().SQLConnection()->InTransaction());
  W().Commit();
  EXPECT_FALSE(W().EnTransaccion());
  EXPECT_EQ(Count(), 1);

  for (int depth = 1; depth <= 3; ++depth) {
    for (int i = 0; i < depth; ++i) W().BeginTransaction();
    W().ExecuteSQLScalar("INSERT INTO \"Cosa\" (\"ID\") VALUES (" + std::to_string(10 + depth) +
                         ")");
    W().RollBack();
    EXPECT_FALSE(W().EnTransaccion()) << depth;
    EXPECT_FALSE(W().SQLConnection()->InTransaction()) << depth;
    EXPECT_EQ(Count(), 1) << depth;
  }
  W().RollBack();  // no level open: nothing
  EXPECT_EQ(W().LastSQLExecuted(), "INSERT INTO \"Cosa\" (\"ID\") VALUES (13)");
}

TEST_F(FBOrm, AFailedCommitLeavesNoTransactionLevelOpen) {
  // The entity's own transaction fails at commit: the failure reaches the caller and no level
  // stays counted.
  std::unique_ptr<TCosa> rechazada(Nueva("rechazar", 1));
  EXPECT_THROW(rechazada->Guardar(), EFBError);
  EXPECT_FALSE(W().EnTransaccion());
  EXPECT_EQ(W().TransactionCount(), 0);
  EXPECT_FALSE(W().SQLConnection()->InTransaction());
  EXPECT_EQ(Count(), 0);

  // Nested levels: the last Commit fails, and every level is gone with the transaction.
  W().BeginTransaction();
  W().BeginTransaction();
  W().ExecuteSQLScalar("INSERT INTO \"Cosa\" (\"ID\", \"Nombre\") VALUES (90, 'rechazar')");
  W().Commit();
  EXPECT_THROW(W().Commit(), EFBError);
  EXPECT_FALSE(W().EnTransaccion());
  EXPECT_EQ(Count(), 0);

  // The next save is one transaction again: its second item fails (a key that exists) and
  // takes the parent and the first item back with it.
  std::unique_ptr<TCosa> existente(Nueva("existente", 0));
  ASSERT_TRUE(existente->Guardar()) << W().LastExceptionMessage();
  std::unique_ptr<TCosa> padre(Nueva("padre", 0));
  auto hijos = std::make_unique<TCosas>(&W());
  TCosas* h = hijos.get();
  padre->AgregarCamposAsociadosColeccion(padre->AgregarColeccionAsociada(std::move(hijos)), 0, 3);
  new TCosa(h, true);
  (new TCosa(h, true))->Campo(0)->SetAsInteger(existente->Campo(0)->AsInteger());
  EXPECT_FALSE(padre->Guardar());
  EXPECT_FALSE(W().EnTransaccion());
  EXPECT_EQ(Count(), 1);
}

TEST_F(FBOrm, AFailedSaveLeavesItsEntitiesUnsavedSoThatARetryStoresEverything) {
  std::unique_ptr<TCosa> existente(Nueva("existente", 0));
  ASSERT_TRUE(existente->Guardar()) << W().LastExceptionMessage();
  const int32_t claveExistente = existente->Campo(0)->AsInteger();
  struct Case {
    const char* nombre;
    bool raises;  // the save raises (a refused commit) rather than answering false
  } cases[] = {{"padre", false}, {"rechazar", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nombre);
    std::unique_ptr<TCosa> padre(Nueva(c.nombre, 0));
    auto hijos = std::make_unique<TCosas>(&W());
    TCosas* h = hijos.get();
    padre->AgregarCamposAsociadosColeccion(padre->AgregarColeccionAsociada(std::move(hijos)), 0, 3);
    TCosa* primero = new TCosa(h, true);
    TCosa* segundo = new TCosa(h, true);
    // The second child fails on a key that exists; "rechazar" fails at the commit instead.
    if (!c.raises) segundo->Campo(0)->SetAsInteger(claveExistente);
    if (c.raises)
      EXPECT_THROW(padre->Guardar(), EFBError);
    else
      EXPECT_FALSE(padre->Guardar());
    EXPECT_EQ(Count(), 1);

    // Everything is as before the save: new, its key not taken, its values still to be written.
    for (TCosa* e : {padre.get(), primero, segundo}) EXPECT_TRUE(e->EsNueva());
    EXPECT_EQ(padre->Campo(0)->AsInteger(), 0);
    EXPECT_EQ(primero->Campo(0)->AsInteger(), 0);
    EXPECT_EQ(primero->Campo(3)->AsFloat(), 0);
    EXPECT_TRUE(padre->Campo(1)->FueCambiado());
    EXPECT_TRUE(padre->ORMCampos().FueronCambiados());

    // Mended, the same objects save the parent and both children, linked to it.
    segundo->Campo(0)->SetAsInteger(0);
    padre->Campo(1)->SetAsString("padre bueno");
    ASSERT_TRUE(padre->Guardar()) << W().LastExceptionMessage();
    const int32_t clave = padre->Campo(0)->AsInteger();
    EXPECT_EQ(W().SQLConnection()
                  ->ExecSQLScalar("SELECT COUNT(*) FROM \"Cosa\" WHERE \"ID\" = " +
                                  std::to_string(clave) + " AND \"Nombre\" = 'padre bueno'")
                  .AsInteger(FormatSettings::Invariant()),
              1);
    EXPECT_EQ(W().SQLConnection()
                  ->ExecSQLScalar("SELECT COUNT(*) FROM \"Cosa\" WHERE \"Importe\" = " +
                                  std::to_string(clave))
                  .AsInteger(FormatSettings::Invariant()),
              2);
    EXPECT_EQ(Count(), 4);
    // Back to the one stored row for the next case.
    W().ExecuteSQLScalar("DELETE FROM \"Cosa\" WHERE \"ID\" <> " + std::to_string(claveExistente));
  }
}

// A manager that counts its destructions: a wrapper owns its manager, so this counts the
// destructions of the wrapper that holds it.
class CountedManager : public TFBSQLStatementManager {
 public:
  explicit CountedManager(int& destroyed) : destroyed_(destroyed) {}
  ~CountedManager() override { ++destroyed_; }

 private:
  int& destroyed_;
};

// A wrapper over a connection it leaves alive, counting its own destruction.
TORMEntidadConexion* CountedWrapper(TFDConnection& connection, int& destroyed,
                                    bool publica = false) {
  connection.SetTag(kTagConexionPrestada);
  auto* w = new TORMEntidadConexion(&connection, std::make_unique<CountedManager>(destroyed));
  w->SetConexionPublica(publica);
  return w;
}

// An entity and a collection that make their own wrapper when asked for one.
class TCosaConectada : public TCosa {
 public:
  TCosaConectada(TFDConnection& connection, int& destroyed, bool publica)
      : TCosa(nullptr, true), connection_(connection), destroyed_(destroyed), publica_(publica) {}

 protected:
  TORMEntidadConexion* CrearNuevaConexionEntidad() override {
    return CountedWrapper(connection_, destroyed_, publica_);
  }

 private:
  TFDConnection& connection_;
  int& destroyed_;
  bool publica_;
};

class TCosasConectadas : public TCosas {
 public:
  TCosasConectadas(TFDConnection& connection, int& destroyed)
      : TCosas(nullptr), connection_(connection), destroyed_(destroyed) {}

 protected:
  TORMEntidadConexion* CrearNuevaConexionEntidad() override {
    return CountedWrapper(connection_, destroyed_);
  }

 private:
  TFDConnection& connection_;
  int& destroyed_;
};

TEST(FBOrmWrappers, AWrapperIsDestroyedOnlyByWhoMadeItAndOnlyWhenItIsNotPublic) {
  TFDConnection connection;  // never opened: only ownership is at stake
  struct Case {
    const char* what;
    bool publica;
    bool replaced;  // SetConexion hands the entity another wrapper before it goes
    int destroyed;  // wrappers destroyed once the entity is gone
  } cases[] = {
      {"made, not public", false, false, 1},
      {"made, public", true, false, 0},
      {"made, then replaced", false, true, 1},
  };
  for (const auto& c : cases) {
    int destroyed = 0;
    int otherDestroyed = 0;
    std::unique_ptr<TORMEntidadConexion> other(CountedWrapper(connection, otherDestroyed));
    TORMEntidadConexion* made = nullptr;
    {
      TCosaConectada e(connection, destroyed, c.publica);
      made = e.Conexion();
      EXPECT_EQ(e.Conexion(), made) << c.what;  // made once
      if (c.replaced) {
        e.SetConexion(other.get());
        EXPECT_EQ(destroyed, 1) << c.what;
        EXPECT_EQ(e.Conexion(), other.get()) << c.what;
      }
    }
    EXPECT_EQ(destroyed, c.destroyed) << c.what;
    EXPECT_EQ(otherDestroyed, 0) << c.what;  // given, never destroyed by the receiver
    if (c.destroyed == 0) delete made;
  }

  // A collection's items and a clone borrow the collection's wrapper: it goes once, with the
  // collection.
  int destroyed = 0;
  {
    TCosasConectadas cosas(connection, destroyed);
    new TCosa(&cosas, true);
    new TCosa(&cosas, true);
    EXPECT_EQ(cosas.GetItem(1)->Conexion(), cosas.Conexion());
    cosas.Eliminar(0);  // a new item is destroyed: the wrapper stays
    EXPECT_EQ(destroyed, 0);
  }
  EXPECT_EQ(destroyed, 1);
}

// An item whose save raises instead of answering false.
class TCosaQueFalla : public TCosa {
 public:
  using TCosa::TCosa;
  bool Guardar() override {
    TCosa::Guardar();
    throw std::runtime_error("not a statement failure");
  }
};

TEST_F(FBOrm, AnExceptionDuringASaveRollsItsOwnTransactionBackAndReachesTheCaller) {
  std::unique_ptr<TCosa> padre(Nueva("padre", 0));
  auto hijos = std::make_unique<TCosas>(&W());
  TCosas* h = hijos.get();
  padre->AgregarCamposAsociadosColeccion(padre->AgregarColeccionAsociada(std::move(hijos)), 0, 3);
  new TCosa(h, true);
  new TCosaQueFalla(h, true);
  EXPECT_THROW(padre->Guardar(), std::runtime_error);
  EXPECT_FALSE(W().EnTransaccion());
  EXPECT_EQ(Count(), 0);

  // Inside a transaction the caller owns, the save leaves it to the caller.
  W().BeginTransaction();
  Guardar("antes", 1);
  std::unique_ptr<TCosa> falla(new TCosaQueFalla(nullptr, true, &W()));
  EXPECT_THROW(falla->Guardar(), std::runtime_error);
  EXPECT_TRUE(W().EnTransaccion());
  W().Commit();
  EXPECT_EQ(Count(), 2);
}

TEST_F(FBOrm, WrapperOpensClosesAndLeavesABorrowedConnectionAlive) {
  EXPECT_TRUE(W().Open());
  EXPECT_TRUE(W().Close());
  EXPECT_TRUE(W().Close());
  EXPECT_TRUE(W().Open());
  TFDConnection* kept = db_.Connect().release();
  kept->SetTag(kTagConexionPrestada);
  { TORMEntidadConexion other(kept, std::make_unique<TFBSQLStatementManager>()); }
  EXPECT_TRUE(kept->Connected());
  delete kept;

  TSQLConnectionGenerator gen;
  auto c = gen.GetConnection(db_.DefName());
  EXPECT_TRUE(c->Connected());
  EXPECT_THROW(gen.GetConnection("no-such-def"), EFBError);
}

TEST_F(FBOrm, ExecuteSQLAnswersAnOpenQueryAndRecordsTheText) {
  Guardar("a", 1);
  auto q = W().ExecuteSQL("SELECT \"Nombre\" FROM \"Cosa\"");
  EXPECT_TRUE(q->Active());
  EXPECT_EQ(q->AsString(0), "a");
  EXPECT_EQ(W().LastSQLExecuted(), "SELECT \"Nombre\" FROM \"Cosa\"");
  EXPECT_EQ(W().ExecuteSQLScalar("UPDATE \"Cosa\" SET \"Importe\" = 2"), 1);
  EXPECT_TRUE(W().ServerMessages().empty());
  EXPECT_THROW(W().ExecuteSQLScalar("UPDATE \"Nada\" SET X = 1"), EFBError);
}

TEST_F(FBOrm, IdentityValuesComeFromTheGeneratorOnlyWhenTheKeyIsNull) {
  std::unique_ptr<TCosa> a(Nueva("a", 1));
  ASSERT_TRUE(a->Guardar()) << W().LastExceptionMessage();
  EXPECT_EQ(a->Campo(0)->AsInteger(), 1);
  EXPECT_FALSE(a->EsNueva());
  EXPECT_FALSE(a->ORMCampos().FueronCambiados());

  std::unique_ptr<TCosa> b(Nueva("b", 2));
  b->Campo(0)->SetAsInteger(50);  // not null: kept, generator untouched
  ASSERT_TRUE(b->Guardar());
  auto& mgr = W().SQLManager();
  EXPECT_EQ(mgr.ObtenerSecuencia("GenCosa", false), 1);
  EXPECT_EQ(mgr.ObtenerSecuencia("GenCosa", false), 1);

  std::unique_ptr<TCosa> c(Nueva("c", 3));
  c->SetGenerarClave(false);  // a null key is sent with its parameter as it is (its value 0)
  EXPECT_TRUE(c->Guardar()) << W().LastExceptionMessage();
  EXPECT_EQ(W().SQLConnection()
                ->ExecSQLScalar("SELECT \"Nombre\" FROM \"Cosa\" WHERE \"ID\" = 0")
                .AsString(FormatSettings::Invariant()),
            "c");
  EXPECT_EQ(mgr.ObtenerSecuencia("GenCosa", false), 1);

  EXPECT_EQ(mgr.ModificarSecuencia("GenCosa", 100), 0);
  EXPECT_EQ(W().LastSQLExecuted(), "ALTER SEQUENCE \"GenCosa\" RESTART WITH 100");
  EXPECT_EQ(mgr.ObtenerSecuencia("GenCosa", true), 101);
}

TEST_F(FBOrm, AFailingSelectAnswersFalseAndKeepsTheUnopenedQuery) {
  TORMColeccionCampos campos;
  campos.Agregar(std::make_unique<TORMCampo>("NoExiste", "X", false, tdInteger));
  TSelectStatement select(&campos);
  EXPECT_FALSE(W().SQLManager().EjecutarSelect(select));
  ASSERT_NE(select.Datos(), nullptr);
  EXPECT_FALSE(select.Datos()->Active());
  EXPECT_NE(W().LastExceptionMessage().find("NoExiste"), std::string::npos)
      << W().LastExceptionMessage();
  EXPECT_TRUE(W().LastException() != nullptr);
}

TEST_F(FBOrm, EntitiesReadSaveChangedColumnsAndDelete) {
  Guardar("uno", 10, EncodeDate(2024, 5, 1));
  TCosa e(nullptr, true, &W());
  EXPECT_FALSE(e.LeerEntidad(1, TValor("nadie")));
  EXPECT_TRUE(e.EsNueva());
  EXPECT_EQ(e.Campo(1)->AsString(), "nadie");  // keeps the searched value

  ASSERT_TRUE(e.LeerEntidad(1, TValor("uno")));
  EXPECT_FALSE(e.EsNueva());
  EXPECT_EQ(e.Campo(3)->AsFloat(), 10);
  EXPECT_EQ(e.Campo(2)->AsDateTime(), EncodeDate(2024, 5, 1));
  const std::string antes = W().LastSQLExecuted();
  EXPECT_TRUE(e.Guardar());  // loaded and unchanged: no SQL
  EXPECT_EQ(W().LastSQLExecuted(), antes);

  e.Campo(3)->SetAsFloat(11);
  ASSERT_TRUE(e.Guardar());
  EXPECT_EQ(W().LastSQLExecuted(),
            "UPDATE \"Cosa\" SET \"Cosa\".\"Importe\"=:Param1 WHERE \"Cosa\".\"ID\"=:Param2");
  TCosa k(nullptr, true, &W());
  k.Campo(0)->SetAsInteger(1);
  ASSERT_TRUE(k.ObtenerEntidad());
  EXPECT_EQ(k.Campo(3)->AsFloat(), 11);

  // An update whose key matches no row answers false; a delete answers true regardless.
  k.Campo(0)->SetAsInteger(77);
  k.Campo(1)->SetAsString("otro");
  EXPECT_FALSE(k.Guardar());
  EXPECT_TRUE(k.Eliminar());
  e.Campo(0)->SetAsInteger(1);
  EXPECT_TRUE(e.Eliminar());
  EXPECT_EQ(Count(), 0);
}

TEST_F(FBOrm, AnEntityWithACollectionSavesAllInOneTransaction) {
  // The "parent" is a Cosa and its collection holds Cosas whose Importe receives its key.
  std::unique_ptr<TCosa> padre(Nueva("padre", 0));
  auto hijos = std::make_unique<TCosas>(&W());
  TCosas* h = hijos.get();
  const int n = padre->AgregarColeccionAsociada(std::move(hijos));
  padre->AgregarCamposAsociadosColeccion(n, 0, 3);
  new TCosa(h, true);
  new TCosa(h, true);
  ASSERT_TRUE(padre->Guardar()) << W().LastExceptionMessage();
  EXPECT_EQ(Count(), 3);
  EXPECT_EQ(h->GetItem(0)->Campo(3)->AsInteger(), padre->Campo(0)->AsInteger());

  // The second item fails (a key that exists): all three new rows are rolled back.
  std::unique_ptr<TCosa> otro(Nueva("otro", 0));
  auto hijos2 = std::make_unique<TCosas>(&W());
  TCosas* h2 = hijos2.get();
  padre.reset();
  const int m = otro->AgregarColeccionAsociada(std::move(hijos2));
  otro->AgregarCamposAsociadosColeccion(m, 0, 3);
  new TCosa(h2, true);
  (new TCosa(h2, true))->Campo(0)->SetAsInteger(1);
  EXPECT_FALSE(otro->Guardar());
  EXPECT_FALSE(W().EnTransaccion());
  EXPECT_EQ(Count(), 3);
}

TEST_F(FBOrm, CollectionsLoadCountAggregateAndSave) {
  Guardar("b", 2, EncodeDate(2024, 5, 1));
  Guardar("a", 1, EncodeDate(2024, 4, 1));
  Guardar("c", 3);
  TCosas todas(&W());
  todas.Condicion().Agregar(std::make_unique<TCondicionComparacion>(
      TCampoConsulta(todas.ORMCampos().GetORMCampo(3)->Clonar()), tcMayor, TValor(100.0)));
  EXPECT_EQ(todas.ObtenerTodos(), 3);  // ignores the collection's condition
  EXPECT_EQ(todas.ObtenerCantidad(), 0);
  EXPECT_EQ(todas.Existe(), false);

  TCosas cosas(&W());
  cosas.Condicion().Agregar(std::make_unique<TCondicionComparacion>(
      TCampoConsulta(cosas.ORMCampos().GetORMCampo(3)->Clonar()), tcMenor, TValor(3.0)));
  cosas.Orden().Agregar(TCampoConsulta(cosas.ORMCampos().GetORMCampo(1)->Clonar()), toAscendente);
  EXPECT_EQ(cosas.ObtenerMuchos(0, 0, 0, false), 2);
  EXPECT_EQ(cosas.GetItem(0)->Campo(1)->AsString(), "a");
  EXPECT_FALSE(cosas.GetItem(0)->EsNueva());
  EXPECT_EQ(cosas.ObtenerCantidad(), 2);
  EXPECT_TRUE(cosas.Existe());
  EXPECT_EQ(cosas.ObtenerMax(3), 2.0L);
  EXPECT_EQ(cosas.ObtenerSuma(3), 3.0L);
  EXPECT_EQ(cosas.ObtenerMax(1), 0.0L);  // a text column answers 0
  EXPECT_EQ(cosas.Sumar(3), 3.0L);
  EXPECT_EQ(cosas.ObtenerLista(0, false).size(), 2u);
  cosas.Sort(1, toDescendente);
  EXPECT_EQ(cosas.GetItem(0)->Campo(1)->AsString(), "b");

  // Remove a stored item, change another, add a new one: one Guardar does all three.
  cosas.Eliminar(0);
  EXPECT_EQ(cosas.EntidadesEliminadas().size(), 1u);
  cosas.GetItem(0)->Campo(3)->SetAsFloat(9);
  (new TCosa(&cosas, true))->Campo(1)->SetAsString("d");
  ASSERT_TRUE(cosas.Guardar()) << W().LastExceptionMessage();
  EXPECT_TRUE(cosas.EntidadesEliminadas().empty());
  TCosas despues(&W());
  EXPECT_EQ(despues.ObtenerTodos(), 3);
  EXPECT_EQ(despues.ObtenerSuma(3), 12.0L);  // 9 + 3 + null
}

// A collection's own save puts its items back as an entity's does, and keeps its pending
// deletions for the retry; inside a transaction the caller owns, the putting back is the caller's.
TEST_F(FBOrm, AFailedCollectionSaveLeavesItsItemsAndDeletionsForARetry) {
  Guardar("a", 1);
  Guardar("b", 2);
  TCosas cosas(&W());
  ASSERT_EQ(cosas.ObtenerTodos(), 2);
  const int32_t claveB = cosas.GetItem(1)->Campo(0)->AsInteger();
  cosas.Eliminar(0);
  TCosa* nueva = new TCosa(&cosas, true);
  nueva->Campo(1)->SetAsString("c");
  TCosa* repetida = new TCosa(&cosas, true);
  repetida->Campo(1)->SetAsString("d");
  repetida->Campo(0)->SetAsInteger(claveB);  // a key that is taken: the insert fails

  EXPECT_FALSE(cosas.Guardar());
  EXPECT_FALSE(W().EnTransaccion());
  EXPECT_EQ(Count(), 2);
  EXPECT_EQ(cosas.EntidadesEliminadas().size(), 1u);
  EXPECT_TRUE(nueva->EsNueva());
  EXPECT_EQ(nueva->Campo(0)->AsInteger(), 0);

  repetida->Campo(0)->SetAsInteger(0);
  ASSERT_TRUE(cosas.Guardar()) << W().LastExceptionMessage();
  EXPECT_TRUE(cosas.EntidadesEliminadas().empty());
  EXPECT_FALSE(nueva->EsNueva());
  EXPECT_EQ(Count(), 3);  // b, c, d

  // Inside the caller's transaction a failure leaves that transaction open, to the caller.
  W().BeginTransaction();
  TCosa* otra = new TCosa(&cosas, true);
  otra->Campo(0)->SetAsInteger(claveB);
  EXPECT_FALSE(cosas.Guardar());
  EXPECT_TRUE(W().EnTransaccion());
  W().RollBack();
  EXPECT_EQ(Count(), 3);
}

TEST_F(FBOrm, CsvExportAndInMemoryTable) {
  Guardar("x", 1.5, EncodeDate(2024, 5, 1));
  Guardar("y", 2);
  TCosas cosas(&W());
  cosas.Orden().Agregar(TCampoConsulta(cosas.ORMCampos().GetORMCampo(0)->Clonar()), toAscendente);
  cosas.ObtenerMuchos(0, 0, 0, false);
  const std::string path = db_.Folder() + "/cosas.csv";
  FormatSettings fs = FormatSettings::Invariant();
  fs.DateSeparator = "-";
  cosas.GuardarComoCSV(path, false, fs);
  cosas.GuardarComoCSV(path, true, fs);
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string one = "1;x;2024-05-01;" + cosas.GetItem(0)->Campo(3)->AsString() + "\r\n2;y;;" +
                          cosas.GetItem(1)->Campo(3)->AsString() + "\r\n";
  EXPECT_EQ(text, "ID;Nombre;Fecha;Importe\r\n" + one + one);
  EXPECT_THROW(cosas.GuardarComoCSV(db_.Folder() + "/no/such/dir.csv", false, fs),
               std::runtime_error);

  TDataSet& t = cosas.AsDataSet();
  EXPECT_EQ(t.FieldName(1), "Nombre");
  t.First();
  EXPECT_EQ(t.AsString(1), "x");
  EXPECT_EQ(t.AsDateTime(2), EncodeDate(2024, 5, 1));
  t.Next();
  EXPECT_TRUE(t.IsNull(2));
}

}  // namespace
}  // namespace velmora::orm

namespace velmora::orm {
namespace {

TEST_F(FBOrm, BulkUpdateDeleteAndPhysicalDeleteOfAllItems) {
  Guardar("a", 1);
  Guardar("b", 2);
  Guardar("c", 3);
  TCosas cosas(&W());
  cosas.ORMCampos().GetORMCampo(1)->SetAsString(
      "z");  // the changed prototype field is the SET part
  cosas.Condicion().Agregar(std::make_unique<TCondicionComparacion>(
      TCampoConsulta(cosas.ORMCampos().GetORMCampo(3)->Clonar()), tcMenorIgual, TValor(2.0)));
  EXPECT_TRUE(cosas.Actualizar());
  EXPECT_EQ(W().LastSQLExecuted(),
            "UPDATE \"Cosa\" SET \"Cosa\".\"Nombre\"=:Param1 WHERE \"Cosa\".\"Importe\"<=:Param2");
  EXPECT_EQ(W().SQLConnection()
                ->ExecSQLScalar("SELECT COUNT(*) FROM \"Cosa\" WHERE \"Nombre\" = 'z'")
                .AsInteger(FormatSettings::Invariant()),
            2);
  EXPECT_TRUE(cosas.Eliminar(nullptr, nullptr));
  EXPECT_EQ(Count(), 1);

  TCosas resto(&W());
  resto.ObtenerTodos();
  ASSERT_EQ(resto.Count(), 1);
  EXPECT_TRUE(resto.EliminarTodosFisico());
  EXPECT_EQ(resto.Count(), 0);
  EXPECT_EQ(Count(), 0);
}

TEST_F(FBOrm, ClonesPickListsAndKeptSelects) {
  Guardar("b", 2);
  Guardar("a", 1);
  Guardar("a", 1);
  TCosa e(nullptr, true, &W());
  ASSERT_TRUE(e.LeerEntidad(1, TValor("b")));
  std::unique_ptr<TORMEntidadBase> copia(e.Clonar(nullptr));
  EXPECT_EQ(copia->Tabla(), "Cosa");
  EXPECT_FALSE(copia->EsNueva());
  EXPECT_EQ(copia->Campo(1)->AsString(), "b");
  copia->Campo(1)->SetAsString("changed");
  EXPECT_EQ(e.Campo(1)->AsString(), "b");  // its own fields

  TItemsCombo items;
  int avisos = 0;
  items.OnChange = [&] { ++avisos; };
  e.CargarCombo(3, 1, items, true, true);
  ASSERT_EQ(items.Items.size(), 2u);  // distinct, ordered by the text column
  EXPECT_EQ(items.Items[0].Texto, "a");
  EXPECT_EQ(items.Items[0].Dato->AsInteger(), 1);
  EXPECT_EQ(items.Items[1].Texto, "b");
  EXPECT_EQ(avisos, 1);
  e.CargarCombo(3, 1, 1, TValor("a"), items, false, false);  // appended: two more rows
  EXPECT_EQ(items.Items.size(), 4u);
  items.ClearValues();

  TCosas cosas(&W());
  cosas.Orden().Agregar(TCampoConsulta(cosas.ORMCampos().GetORMCampo(1)->Clonar()), toAscendente);
  TSelectStatement* sel = cosas.CrearSelectStatement(0, false);
  ASSERT_NE(sel, nullptr);
  EXPECT_EQ(cosas.Count(), 0);  // no entity is made
  std::vector<std::string> nombres;
  for (cosas.First(); !cosas.Eof(); cosas.Next()) nombres.push_back(sel->Datos()->AsString(1));
  EXPECT_EQ(nombres, (std::vector<std::string>{"a", "a", "b"}));
  EXPECT_EQ(cosas.ObtenerMin(3), 1.0L);
  EXPECT_NEAR(static_cast<double>(cosas.ObtenerPromedio(3)), 4.0 / 3.0, 1e-9);
}

TEST(FBOrmMemTable, NumericColumnsFollowTheirScale) {
  class TNum : public TORMColeccionEntidades {
   public:
    TNum() {
      TORMColeccionCampos c;
      c.Agregar(std::make_unique<TORMCampo>("T", "A", "", "", "", 0, 0, 15, 2, false, false, false,
                                            true, tdNumeric, faNinguna, TValor(), false));
      c.Agregar(std::make_unique<TORMCampo>("T", "B", "", "", "", 1, 0, 18, 12, false, false, false,
                                            true, tdNumeric, faNinguna, TValor(), false));
      c.Agregar(std::make_unique<TORMCampo>("T", "C", "", "", "", 2, 0, 0, 0, false, false, false,
                                            true, tdString, faNinguna, TValor(), false));
      SetORMCampos(c);
    }
  } num;
  auto t = num.CrearDataSetEnMemoria();
  EXPECT_EQ(t->FieldDefs()[0].DataType, TFieldType::ftInteger);
  EXPECT_EQ(t->FieldDefs()[1].DataType, TFieldType::ftString);
  EXPECT_EQ(t->FieldDefs()[2].DataType, TFieldType::ftString);
  EXPECT_EQ(t->FieldDefs()[2].Size, 1000);
}

}  // namespace
}  // namespace velmora::orm
