// The journal of sends in flight on a real database: the entry written before a send, removed
// with the accepted send's record in one transaction, kept when the record fails; rectification
// numbers reserved rather than counted, by one process and by three at once; and the settling of
// an unconfirmed send by hand.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>

#include "history/uConexionHistorial.h"
#include "history/HistoryTestDatabase.h"
#include "history/uEnviosEnCurso.h"
#include "history/uEsquemaAdicional.h"
#include "history/uHistorialEnvios.h"
#include "orm/fb/uFDConnection.h"

namespace velmora::history {
namespace {

using testing::HistoryTestDatabase;

// This is the period of most sends in these tests; June and anexo_6 appear only where a test needs
// a send that must not count.
const TDateTime kMayo = EncodeDate(2024, 5, 1);

// The table name is quoted, so it must match the stored name exactly, including case.
int32_t Contar(const std::string& tabla) {
  return ConexionCompartida()
      ->SQLConnection()
      ->ExecSQLScalar("SELECT COUNT(*) FROM \"" + tabla + "\"")
      .AsInteger(FormatSettings::Invariant());
}

// Statements without a result also go through ExecSQLScalar, and the returned value is discarded.
void Ejecutar(const std::string& sql) { ConexionCompartida()->SQLConnection()->ExecSQLScalar(sql); }

// Every insert into `tabla` fails from now on, as a database that cannot write would.
void HacerFallar(const std::string& tabla) {
  // The exception and trigger names include the table's name, so more than one table in the same
  // database can be made to fail.
  Ejecutar("CREATE EXCEPTION \"FalloPrueba" + tabla + "\" 'escritura imposible'");
  // The trigger raises before the row is written, so the insert fails with the text 'escritura
  // imposible', which the failing-record test looks for.
  Ejecutar("CREATE TRIGGER \"TR_FalloPrueba" + tabla + "\" FOR \"" + tabla +
           "\" BEFORE INSERT AS BEGIN EXCEPTION \"FalloPrueba" + tabla + "\"; END");
}

// The workbook bytes contain an embedded NUL (hence the explicit length of 9) and end with the
// type, so any store that stops at the NUL, or mixes up two sends, shows up.
api::TDatosEnvio Envio(const std::string& tipo, int32_t version,
                       const std::string& url = "/anexo_d", TDateTime periodo = kMayo) {
  api::TDatosEnvio e;
  e.Periodo = periodo;
  e.Tipo = tipo;
  e.Version = version;
  e.URLMethod = url;
  e.ArchivoBytes = std::string("libro\0de ", 9) + tipo;
  return e;
}

// A fresh history has the journal table, and opening a database that lacks it adds it back.
TEST(HistoryJournal, TheJournalIsMadeWithTheHistoryAndAddedToAnOlderOne) {
  HistoryTestDatabase db;
  orm::TFDConnection* c = ConexionCompartida()->SQLConnection();
  EXPECT_TRUE(ExisteTabla(*c, "APIEnvioEnCurso"));
  // An older database: the journal taken away, as a database made before it existed.
  LiberarConexionBD();
  ConfigurarConexionBD(db.Config());
  // The table is dropped on a fresh connection, and the connection is reopened after that, so it
  // is the open step that has to recreate it.
  Ejecutar("DROP TABLE \"APIEnvioEnCurso\"");
  LiberarConexionBD();
  ConfigurarConexionBD(db.Config());
  EXPECT_TRUE(ExisteTabla(*ConexionCompartida()->SQLConnection(), "APIEnvioEnCurso"));
  EXPECT_EQ(Contar("APIEnvio"), 0);
}

TEST(HistoryJournal, AnAcceptedSendReplacesItsEntryInOneTransaction) {
  HistoryTestDatabase db;
  api::TDatosEnvio e = Envio("original", 0);
  AnotarEnvioEnCurso(e, false);
  // Writing the entry fills Iniciado, the key by which the entry is later found, settled or
  // discarded.
  ASSERT_FALSE(e.Iniciado.empty());
  auto entradas = EnviosSinConfirmar();
  ASSERT_EQ(entradas.size(), 1u);
  const TEnvioEnCurso& en = entradas[0];
  EXPECT_EQ(en.Iniciado, e.Iniciado);
  // Iniciado is 23 characters with a 'T' at index 10, like "2026-12-14T10:31:05.123": the date,
  // then the time to the millisecond.
  EXPECT_EQ(en.Iniciado.size(), 23u);
  EXPECT_EQ(en.Iniciado[10], 'T');
  EXPECT_EQ(en.Periodo, kMayo);
  // The entry keeps the annex without the leading slash of the URL.
  EXPECT_EQ(en.AnexoEnviado, "anexo_d");
  EXPECT_EQ(en.Tipo, "original");
  EXPECT_EQ(en.Version, 0);
  EXPECT_EQ(en.SHA256, SHA256Hex(e.ArchivoBytes));
  EXPECT_FALSE(en.Equipo.empty());
  EXPECT_FALSE(en.Usuario.empty());
  // Filtering by period and URL finds the entry only under its own annex.
  EXPECT_EQ(EnviosSinConfirmar(kMayo, "/anexo_d").size(), 1u);
  EXPECT_TRUE(EnviosSinConfirmar(kMayo, "/anexo_6").empty());

  e.OperationId = "op-1";
  e.Rows = 7;
  // Recording the accepted send removes its entry and writes both rows, leaving no transaction
  // open.
  TRegistroEnviosBD().RegistrarEnvio(e);
  EXPECT_TRUE(EnviosSinConfirmar().empty());
  EXPECT_EQ(Contar("APIEnvio"), 1);
  EXPECT_EQ(Contar("APIEnvioArchivo"), 1);
  EXPECT_FALSE(ConexionCompartida()->EnTransaccion());
}

TEST(HistoryJournal, ARecordThatFailsKeepsTheEntryAndStoresNothing) {
  HistoryTestDatabase db;
  api::TDatosEnvio e = Envio("original", 0);
  AnotarEnvioEnCurso(e, false);
  // The APIEnvio insert runs first and succeeds; the count of 0 below shows that it was rolled
  // back along with the failed file insert.
  HacerFallar("APIEnvioArchivo");  // the second insert of the record fails
  e.OperationId = "op-1";
  try {
    TRegistroEnviosBD().RegistrarEnvio(e);
    ADD_FAILURE() << "a failed record reported as stored";
  } catch (const std::runtime_error& ex) {
    EXPECT_NE(std::string(ex.what()).find("escritura imposible"), std::string::npos) << ex.what();
  }
  EXPECT_FALSE(ConexionCompartida()->EnTransaccion());
  EXPECT_EQ(Contar("APIEnvio"), 0);
  EXPECT_EQ(Contar("APIEnvioArchivo"), 0);
  ASSERT_EQ(EnviosSinConfirmar().size(), 1u);
  // The id the service gave is kept with the entry.
  TRegistroEnviosBD().AnotarOperacion(e);
  EXPECT_EQ(EnviosSinConfirmar()[0].OperationId, "op-1");
}

TEST(HistoryJournal, ADatabaseThatCannotTakeTheEntryRaises) {
  HistoryTestDatabase db;
  HacerFallar("APIEnvioEnCurso");
  api::TDatosEnvio e = Envio("rectificativa", 0);
  // When the entry cannot be written, the call throws, Iniciado stays empty and no transaction is
  // left open.
  EXPECT_THROW(AnotarEnvioEnCurso(e, true), std::runtime_error);
  EXPECT_TRUE(e.Iniciado.empty());
  EXPECT_FALSE(ConexionCompartida()->EnTransaccion());
}

TEST(HistoryJournal, RectificationNumbersAreOneMoreThanAnyKnown) {
  // The cases require the next number to be one more than the larger of the highest known number
  // and the count of known ones. For {1,1} the highest is 1 but the count is 2, giving 3; for
  // {1,3} the highest is 3, giving 4.
  struct Caso {
    const char* nombre;
    std::vector<int32_t> registradas;  // recorded rectification numbers of anexo_d, May
    std::vector<int32_t> enCurso;      // in flight
    int32_t esperado;
  } casos[] = {
      {"nothing yet", {}, {}, 1},
      {"1 and 2 recorded", {1, 2}, {}, 3},
      // A typed 3 after 1: the next is 4, never 2 and then 3 again.
      {"a typed number above the count", {1, 3}, {}, 4},
      {"a typed number alone", {3}, {}, 4},
      {"two recorded that share a number count as two", {1, 1}, {}, 3},
      {"one in flight above the recorded", {1}, {5}, 6},
      {"in flight only", {}, {1, 2}, 3},
  };
  for (const auto& c : casos) {
    // Each case gets a fresh database, so it never sees numbers from an earlier case.
    HistoryTestDatabase db;
    TRegistroEnviosBD registro;
    int n = 0;
    for (int32_t v : c.registradas) {
      api::TDatosEnvio e = Envio("rectificativa", v);
      e.OperationId = "r" + std::to_string(n++);
      registro.RegistrarEnvio(e);
    }
    for (int32_t v : c.enCurso) {
      api::TDatosEnvio e = Envio("rectificativa", v);
      AnotarEnvioEnCurso(e, false);
    }
    // Another annex and another period do not count.
    api::TDatosEnvio otro = Envio("rectificativa", 9, "/anexo_6");
    AnotarEnvioEnCurso(otro, false);
    api::TDatosEnvio junio = Envio("rectificativa", 8, "/anexo_d", EncodeDate(2024, 6, 1));
    AnotarEnvioEnCurso(junio, false);

    EXPECT_EQ(ProximaRectificacion(kMayo, "/anexo_d"), c.esperado) << c.nombre;
    EXPECT_EQ(ObtenerProximaVersion(kMayo, "/anexo_d", "rectificativa"), c.esperado) << c.nombre;
    // Reserving takes that number and the next proposal moves past it.
    api::TDatosEnvio e = Envio("original", 0);
    // Reserving turns an original into a rectification that carries the proposed number.
    AnotarEnvioEnCurso(e, true);
    EXPECT_EQ(e.Tipo, "rectificativa") << c.nombre;
    EXPECT_EQ(e.Version, c.esperado) << c.nombre;
    // The reserved entry alone moves the next proposal forward; nothing has been recorded yet.
    EXPECT_EQ(ProximaRectificacion(kMayo, "/anexo_d"), c.esperado + 1) << c.nombre;
  }
}

// Number 2 is used because it was recorded and number 4 because it is in flight; 1, 3 and 5 stay
// free, and no number is used on another annex.
TEST(HistoryJournal, ATypedNumberRecordedOrInFlightIsRefused) {
  HistoryTestDatabase db;
  api::TDatosEnvio registrada = Envio("rectificativa", 2);
  registrada.OperationId = "r2";
  TRegistroEnviosBD().RegistrarEnvio(registrada);
  api::TDatosEnvio enCurso = Envio("rectificativa", 4);
  AnotarEnvioEnCurso(enCurso, false);
  struct Caso {
    int32_t version;
    bool usada;
  } casos[] = {{1, false}, {2, true}, {3, false}, {4, true}, {5, false}};
  for (const auto& c : casos) {
    EXPECT_EQ(RectificacionUsada(kMayo, "/anexo_d", c.version), c.usada) << c.version;
    EXPECT_FALSE(RectificacionUsada(kMayo, "/anexo_6", c.version)) << c.version;
  }
  api::TDatosEnvio otra = Envio("rectificativa", 2);
  EXPECT_THROW(AnotarEnvioEnCurso(otra, false), ENumeroRectificacionUsado);
  otra.Version = 4;
  EXPECT_THROW(AnotarEnvioEnCurso(otra, false), ENumeroRectificacionUsado);
  // A refused number adds no entry, so only the in-flight 4 remains in the journal, and no
  // transaction is left open.
  EXPECT_EQ(EnviosSinConfirmar().size(), 1u);
  EXPECT_FALSE(ConexionCompartida()->EnTransaccion());
  // Originals hold no number: two in flight at once are the user's (and the service's) call.
  api::TDatosEnvio o1 = Envio("original", 0), o2 = Envio("original", 0);
  AnotarEnvioEnCurso(o1, false);
  AnotarEnvioEnCurso(o2, false);
  // Two entries written at once still get different Iniciado keys.
  EXPECT_NE(o1.Iniciado, o2.Iniciado);
  // The count of originals includes the two in flight, and it rises to 3 once a third one is
  // recorded.
  EXPECT_EQ(OriginalesRegistrados(kMayo, "/anexo_d"), 2);
  api::TDatosEnvio o3 = Envio("original", 0);
  o3.OperationId = "o3";
  TRegistroEnviosBD().RegistrarEnvio(o3);
  EXPECT_EQ(OriginalesRegistrados(kMayo, "/anexo_d"), 3);
  EXPECT_EQ(OriginalesRegistrados(kMayo, "/anexo_6"), 0);
}

// The password is passed as "-" so that the reserver reads it from VELMORA_WRITER_PASSWORD; stderr
// goes into the same pipe.
FILE* StartReserver(const settings::TConfiguracionBD& c, const std::string& tag, int count) {
  const std::string cmd = std::string("'") + VELMORA_HISTORY_JOURNAL_RESERVER + "' '" + c.DataBase +
                          "' '" + c.User_Name + "' - " + tag + " " + std::to_string(count) +
                          " 2>&1";
  return popen(cmd.c_str(), "r");
}

// Output is read to EOF before pclose. A non-zero exit status is appended so that it shows in the
// compared text, and trailing newlines are stripped.
std::string Finish(FILE* p) {
  std::string out;
  char buf[512];
  while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  const int status = pclose(p);
  if (status != 0) out += " (exit " + std::to_string(status) + ")";
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

TEST(HistoryJournal, ThreeSendersReservingAtOnceNeverShareANumber) {
  constexpr int kPorEmisor = 20;
  HistoryTestDatabase db;
  // The children open the database themselves; this process reconnects only after all of them have
  // finished.
  LiberarConexionBD();
  setenv("VELMORA_WRITER_PASSWORD", db.Config().Password.c_str(), 1);
  // All three start before any output is read, so their reservations overlap.
  FILE* emisores[] = {StartReserver(db.Config(), "A", kPorEmisor),
                      StartReserver(db.Config(), "B", kPorEmisor),
                      StartReserver(db.Config(), "C", kPorEmisor)};
  std::multiset<int> numeros;
  for (FILE* p : emisores) {
    ASSERT_NE(p, nullptr);
    const std::string salida = Finish(p);
    // The output must begin with "ok "; anything else is a child's error, and the rest of the
    // output is the numbers it got.
    ASSERT_EQ(salida.rfind("ok ", 0), 0u) << salida;
    std::istringstream in(salida.substr(3));
    for (int n; in >> n;) numeros.insert(n);
  }
  unsetenv("VELMORA_WRITER_PASSWORD");
  // Every number once, and none skipped: 1 to 60.
  ASSERT_EQ(numeros.size(), 3u * kPorEmisor);
  // A set of the same size as the multiset means no number was handed out twice.
  EXPECT_EQ(std::set<int>(numeros.begin(), numeros.end()).size(), numeros.size());
  EXPECT_EQ(*numeros.begin(), 1);
  // With 60 distinct numbers, a minimum of 1 and a maximum of 60 mean none was skipped.
  EXPECT_EQ(*numeros.rbegin(), 3 * kPorEmisor);
  ConfigurarConexionBD(db.Config());
  // Each reserver records every even-indexed send, which is 10 of its 20, so 30 are recorded and
  // the other 30 stay in the journal.
  EXPECT_EQ(Contar("APIEnvio"), 3 * kPorEmisor / 2);
  EXPECT_EQ(EnviosSinConfirmar().size(), 3u * kPorEmisor / 2);
}

TEST(HistoryJournal, SettlingRecordsTheSendWithItsWorkbookOrDiscardsIt) {
  HistoryTestDatabase db;
  api::TDatosEnvio a = Envio("rectificativa", 0);
  AnotarEnvioEnCurso(a, true);
  api::TDatosEnvio b = Envio("original", 0);
  AnotarEnvioEnCurso(b, false);

  // An empty operation id is rejected before anything is looked up or written.
  EXPECT_THROW(ConfirmarEnvioEnCurso(a.Iniciado, {""}), std::invalid_argument);
  // An unknown start returns false rather than throwing.
  EXPECT_FALSE(ConfirmarEnvioEnCurso("2000-01-01T00:00:00.000", {"op-x"}));
  // Settling records the send from the entry's own data, with number 1 reserved above and its
  // workbook bytes.
  ASSERT_TRUE(ConfirmarEnvioEnCurso(a.Iniciado, {"op-found"}));
  const auto filas = CargarEnviosRealizados(kMayo, kMayo);
  ASSERT_EQ(filas.size(), 1u);
  EXPECT_EQ(filas[0].IdentificacionEnvio, "op-found");
  EXPECT_EQ(filas[0].Tipo, "rectificativa");
  EXPECT_EQ(filas[0].Version, 1);
  EXPECT_EQ(filas[0].AnexoEnviado, "anexo_d");
  const auto libro = ObtenerArchivoEnviado(filas[0].APIEnvioID);
  ASSERT_TRUE(libro.has_value());
  EXPECT_EQ(std::string(libro->begin(), libro->end()), a.ArchivoBytes);
  // The entry is gone after settling, so a second attempt finds nothing.
  EXPECT_FALSE(ConfirmarEnvioEnCurso(a.Iniciado, {"op-found"}));  // settled once only

  // The answer arrives after all, once the user has settled it: not recorded twice.
  a.OperationId = "op-found";
  TRegistroEnviosBD().RegistrarEnvio(a);
  // The late answer carries the same operation id that was used to settle the send, and the
  // history still holds one send.
  EXPECT_EQ(Contar("APIEnvio"), 1);

  EXPECT_TRUE(DescartarEnvioEnCurso(b.Iniciado));
  // Discarding removes the entry without recording anything, and a second discard returns false.
  EXPECT_FALSE(DescartarEnvioEnCurso(b.Iniciado));
  EXPECT_TRUE(EnviosSinConfirmar().empty());
  EXPECT_EQ(Contar("APIEnvio"), 1);
}

TEST(HistoryJournal, TheNoticeNamesTheAnnexPeriodAndStart) {
  TEnvioEnCurso e;
  e.Iniciado = "2026-12-14T10:31:05.123";
  e.Periodo = kMayo;
  e.AnexoEnviado = "anexo_d";
  // The notice shows the period as month/year and the start as day/month/year and hours:minutes,
  // dropping seconds and milliseconds.
  EXPECT_EQ(AvisoEnvioSinConfirmar(e),
            "El envío de Anexo D del período 05/2024 iniciado el 14/12/2026 10:31 no llegó a "
            "confirmarse: el servicio pudo haberlo recibido. Verifique antes de volver a enviar.");
  struct Caso {
    const char* almacenado;
    const char* visible;
  } casos[] = {{"anexo_6", "Anexo 6"},
               {"anexo_vinculacion_y_contr", nullptr},  // the stored name is cut to 25
               {"otro", "otro"}};
  for (const auto& c : casos) {
    const std::string visible = NombreVisibleAnexo(c.almacenado);
    if (c.visible) {
      EXPECT_EQ(visible, c.visible);
    } else {
      EXPECT_NE(visible, c.almacenado);
    }
  }
  // This is the standard SHA-256 digest of "abc", which also fixes the output as lowercase hex.
  EXPECT_EQ(SHA256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
}  // namespace velmora::history
