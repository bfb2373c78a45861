// The history records on a real embedded database: the two writes of an exchange, the list by
// period, the rectification proposal, the stored workbook, and the SQL texts they send.
#include <gtest/gtest.h>

#include <algorithm>

#include "history/uEnviosEnCurso.h"
#include "history/uHistorialEnvios.h"
#include "orm/fb/uFDQuery.h"
#include "history/HistoryTestDatabase.h"

namespace velmora::history {
namespace {

using testing::HistoryTestDatabase;

// Builds a send for RegistrarEnvio. Unless given, it sends 10 rows and the workbook bytes "libro".
api::TDatosEnvio Envio(TDateTime periodo, const std::string& tipo, int32_t version,
                       const std::string& url, const std::string& opId, int32_t rows = 10,
                       std::string bytes = "libro") {
  api::TDatosEnvio e;
  e.Periodo = periodo;
  e.Tipo = tipo;
  e.Version = version;
  e.URLMethod = url;
  e.OperationId = opId;
  e.Rows = rows;
  e.ArchivoBytes = std::move(bytes);
  return e;
}

// Counts the rows of a table through the shared connection. The name is quoted, so it must match
// the table's exact case.
int32_t Contar(const std::string& tabla) {
  return ConexionCompartida()
      ->SQLConnection()
      ->ExecSQLScalar("SELECT COUNT(*) FROM \"" + tabla + "\"")
      .AsInteger(FormatSettings::Invariant());
}

TEST(HistoryRecords, ASendAndItsWorkbookAreWrittenWithTheGeneratorsKey) {
  HistoryTestDatabase db;
  TRegistroEnviosBD registro;
  // 200 KiB of a repeating byte pattern that includes zero bytes. A blob read back short, or cut
  // at a NUL, fails the comparison below.
  std::string bytes(200 * 1024, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  ASSERT_NO_THROW(registro.RegistrarEnvio(
      Envio(EncodeDate(2024, 5, 1), "original", 0, "/anexo_6", "op-1", 1250, bytes)));
  ASSERT_NO_THROW(
      registro.RegistrarEnvio(Envio(EncodeDate(2024, 5, 1), "rectificativa", 1,
                                    "/anexo_vinculacion_y_control", std::string(40, 'x'))));

  // The keys 1 and 2 come from the generator in insert order.
  TAPIEnvio primero(1);
  ASSERT_FALSE(primero.EsNueva());
  EXPECT_EQ(primero.Periodo(), EncodeDate(2024, 5, 1));
  EXPECT_EQ(primero.Tipo(), "original");
  // The stored annex is the URL method without its leading slash: "/anexo_6" becomes "anexo_6".
  EXPECT_EQ(primero.AnexoEnviado(), "anexo_6");
  EXPECT_EQ(primero.IdentificacionEnvioRealizado(), "op-1");
  EXPECT_EQ(primero.CantFilasEnviadas(), 1250);
  EXPECT_GT(primero.MomentoEnvio(), EncodeDate(2024, 1, 1));
  TAPIEnvio segundo(2);
  // The 27-character annex name is cut to its first 25 characters, and the 40-character operation
  // id to 30.
  EXPECT_EQ(segundo.AnexoEnviado(), "anexo_vinculacion_y_contr");
  EXPECT_EQ(segundo.IdentificacionEnvioRealizado(), std::string(30, 'x'));

  const auto archivo = ObtenerArchivoEnviado(1);
  ASSERT_TRUE(archivo.has_value());
  EXPECT_EQ(std::string(archivo->begin(), archivo->end()), bytes);
  // An unknown key gives an empty optional, not an error.
  EXPECT_FALSE(ObtenerArchivoEnviado(99).has_value());
  EXPECT_EQ(Contar("APIEnvio"), 2);
  // Each send writes exactly one workbook row.
  EXPECT_EQ(Contar("APIEnvioArchivo"), 2);

  // The file's parent, read through the association.
  TAPIEnvioArchivo file(2);
  ASSERT_NE(file.APIEnvio(), nullptr);
  EXPECT_EQ(file.APIEnvio()->Tipo(), "rectificativa");
  // Called after the parent has been read through the association.
  file.LiberarAPIEnvio();
}

// The send and its two file rows are saved in one transaction. The second file row's key collides,
// and the whole save must roll back.
TEST(HistoryRecords, AFailedSecondInsertLeavesNeitherRow) {
  HistoryTestDatabase db;
  TAPIEnvio envio(nullptr, true);
  envio.SetTipo("original");
  envio.SetIdentificacionEnvioRealizado("op-dup");
  // Two file rows for one send: the second one's key already exists when it is inserted.
  envio.ColeccionAPIEnvioArchivo().Agregar()->SetArchivo(orm::TBytes{1, 2, 3});
  envio.ColeccionAPIEnvioArchivo().Agregar()->SetArchivo(orm::TBytes{4, 5, 6});
  // Guardar reports the failure by returning false. The database's message stays on the
  // connection.
  EXPECT_FALSE(envio.Guardar());
  EXPECT_NE(envio.Conexion()->LastExceptionMessage().find("PRIMARY"), std::string::npos)
      << envio.Conexion()->LastExceptionMessage();
  // The transaction is closed after the failure, not left open for the next write.
  EXPECT_FALSE(envio.Conexion()->EnTransaccion());
  EXPECT_EQ(Contar("APIEnvio"), 0);
  EXPECT_EQ(Contar("APIEnvioArchivo"), 0);
  // The send is as it was before: unsaved, without a key, so that a retry stores it.
  EXPECT_EQ(envio.APIEnvioID(), 0);
  EXPECT_TRUE(envio.EsNueva());
}

// The status code shares the CantFilasEnviadas column with the row count, as code * 1000000 +
// rows. For example, code 2 on 1250 rows stores 2001250, code 4 stores 4001250, and code 0 brings
// back 1250.
TEST(HistoryRecords, StatusQueriesReplaceOnlyTheStatusPartByKey) {
  HistoryTestDatabase db;
  TRegistroEnviosBD registro;
  ASSERT_NO_THROW(registro.RegistrarEnvio(
      Envio(EncodeDate(2024, 5, 1), "original", 0, "/anexo_b", "op-A", 1250)));
  ASSERT_NO_THROW(
      registro.RegistrarEnvio(Envio(EncodeDate(2024, 5, 1), "original", 0, "/anexo_c", "op-B", 7)));
  struct Paso {
    int32_t codigo;
    int32_t esperado;
  } pasos[] = {{2, 2001250}, {4, 4001250}, {0, 1250}};
  for (const auto& p : pasos) {
    ASSERT_TRUE(registro.ActualizarCodigoRespuesta("op-A", p.codigo));
    // Each update sets only that one column, by the send's key, so the other columns of the row
    // are not rewritten.
    EXPECT_EQ(db.LogLines().back(),
              "UPDATE \"APIEnvio\" SET \"APIEnvio\".\"CantFilasEnviadas\"=:Param1 WHERE "
              "\"APIEnvio\".\"APIEnvioID\"=:Param2");
    EXPECT_EQ(TAPIEnvio(1).CantFilasEnviadas(), p.esperado);
  }
  // The other send, op-B, keeps its 7 rows and no code.
  EXPECT_EQ(TAPIEnvio(2).CantFilasEnviadas(), 7);
  // An unknown operation id changes nothing and returns false.
  EXPECT_FALSE(registro.ActualizarCodigoRespuesta("op-missing", 2));
}

// The text comes from the value's millions part. For example, 150 and 999999 both give code 0,
// 1000150 gives 1, and 7000003 gives 7. An unlisted code is named in the text after two spaces.
TEST(HistoryRecords, StatusTexts) {
  struct Caso {
    int32_t valor;
    const char* texto;
  } casos[] = {{150, "Pendiente"},
               {999999, "Pendiente"},
               {1000150, "Procesando"},
               {2000150, "Proceso finalizado"},
               {3000000, "Finalizando con pendientes"},
               {4000001, "Proceso con errores"},
               {7000003, "Codigo de Respuesta desconocido  7"}};
  for (const auto& c : casos) EXPECT_EQ(TextoResultado(c.valor), c.texto) << c.valor;
}

TEST(HistoryRecords, ThePeriodListIsOrderedByPeriodKindAndVersion) {
  HistoryTestDatabase db;
  TRegistroEnviosBD registro;
  const TDateTime mayo = EncodeDate(2024, 5, 1), abril = EncodeDate(2024, 4, 1),
                  junio = EncodeDate(2024, 6, 1);
  // Inserted out of order, so the expected order can only come from the query's ORDER BY.
  ASSERT_NO_THROW(registro.RegistrarEnvio(Envio(mayo, "rectificativa", 2, "/anexo_b", "r2", 5)));
  ASSERT_NO_THROW(registro.RegistrarEnvio(Envio(mayo, "original", 0, "/anexo_b", "o", 2000150)));
  ASSERT_NO_THROW(registro.RegistrarEnvio(Envio(abril, "original", 0, "/anexo_b", "abr", 3)));
  ASSERT_NO_THROW(registro.RegistrarEnvio(Envio(mayo, "rectificativa", 1, "/anexo_b", "r1", 4)));
  ASSERT_NO_THROW(registro.RegistrarEnvio(Envio(junio, "original", 0, "/anexo_b", "jun", 3)));

  const auto filas = CargarEnviosRealizados(mayo, mayo);
  // The period is bound as an inclusive range, and the rows are ordered by period, then kind as
  // text, then version.
  EXPECT_EQ(db.LogLines().back(),
            "SELECT \"APIEnvio\".\"APIEnvioID\", \"APIEnvio\".\"Periodo\", \"APIEnvio\".\"Tipo\", "
            "\"APIEnvio\".\"Version\", "
            "\"APIEnvio\".\"IdentificacionEnvioRealizado\", \"APIEnvio\".\"MomentoEnvio\", "
            "\"APIEnvio\".\"AnexoEnviado\", "
            "\"APIEnvio\".\"CantFilasEnviadas\" FROM \"APIEnvio\" WHERE "
            "\"APIEnvio\".\"Periodo\">=:Param1  AND "
            "\"APIEnvio\".\"Periodo\"<=:Param2 ORDER BY \"APIEnvio\".\"Periodo\" ASC, "
            "\"APIEnvio\".\"Tipo\" ASC, "
            "\"APIEnvio\".\"Version\" ASC");
  ASSERT_EQ(filas.size(), 3u);
  EXPECT_EQ(filas[0].IdentificacionEnvio, "o");
  // The stored 2000150 splits into 150 rows and code 2, so this row shows "Proceso finalizado".
  EXPECT_EQ(filas[0].FilasEnviadas, 150);
  EXPECT_EQ(filas[0].Resultado, "Proceso finalizado");
  EXPECT_EQ(filas[1].IdentificacionEnvio, "r1");
  // "original" sorts before "rectificativa", and within the rectifications version 1 comes before
  // version 2.
  EXPECT_EQ(filas[2].IdentificacionEnvio, "r2");
  // R2 stored 5 rows with no code, so it reads as code 0, "Pendiente".
  EXPECT_EQ(filas[2].Resultado, "Pendiente");
  // April to June, both ends included, covers all five sends.
  EXPECT_EQ(CargarEnviosRealizados(abril, junio).size(), 5u);
  EXPECT_TRUE(CargarEnviosRealizados(junio, abril).empty());  // start after end: nothing
}

// The proposal counts rectifications of the same period and annex only; the version-0 original is
// filtered out by kind. /anexo_b in May has versions 1 and 2 and gets 3. An annex or period with
// none gets 1. The vinculación annex, with one, gets 2.
TEST(HistoryRecords, TheProposedVersionCountsStoredRectifications) {
  HistoryTestDatabase db;
  TRegistroEnviosBD registro;
  const TDateTime mayo = EncodeDate(2024, 5, 1);
  ASSERT_NO_THROW(registro.RegistrarEnvio(Envio(mayo, "original", 0, "/anexo_b", "o")));
  ASSERT_NO_THROW(registro.RegistrarEnvio(Envio(mayo, "rectificativa", 1, "/anexo_b", "r1")));
  ASSERT_NO_THROW(registro.RegistrarEnvio(Envio(mayo, "rectificativa", 2, "/anexo_b", "r2")));
  ASSERT_NO_THROW(registro.RegistrarEnvio(
      Envio(mayo, "rectificativa", 1, "/anexo_vinculacion_y_control", "v1")));
  struct Caso {
    const char* url;
    TDateTime periodo;
    int32_t esperado;
  } casos[] = {{"/anexo_b", mayo, 3},
               {"/anexo_c", mayo, 1},
               {"/anexo_b", EncodeDate(2024, 6, 1), 1},
               {"/anexo_vinculacion_y_control", mayo, 2}};
  for (const auto& c : casos)
    EXPECT_EQ(ObtenerProximaVersion(c.periodo, c.url, "rectificativa"), c.esperado) << c.url;
  // Read as sent, the values bound by name: the journal of sends in flight first, then the record.
  const auto lines = db.LogLines();
  // The last two statements are the in-flight journal query, restricted to rows with a non-null
  // Reserva, and then the record's count and maximum.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2],
            "SELECT MAX(\"Version\") FROM \"APIEnvioEnCurso\" WHERE \"AnexoEnviado\" = :ANEXO AND "
            "\"Periodo\" = :PERIODO AND \"Reserva\" IS NOT NULL");
  EXPECT_EQ(lines.back(),
            "SELECT COUNT(*), MAX(\"Version\") FROM \"APIEnvio\" WHERE \"Periodo\" = :PERIODO AND "
            "\"AnexoEnviado\" = :ANEXO AND \"Tipo\" = :TIPO");
}

TEST(HistoryRecords, TheInsertTextsAreLoggedAsSentWithoutValues) {
  HistoryTestDatabase db;
  TRegistroEnviosBD registro;
  // Log lines before this point belong to the fixture, so only the statements of this one
  // RegistrarEnvio are checked.
  const size_t antes = db.LogLines().size();
  ASSERT_NO_THROW(registro.RegistrarEnvio(
      Envio(EncodeDate(2024, 5, 1), "original", 0, "/anexo_6", "secret-op")));
  const auto lines = db.LogLines();
  // A send being recorded has no stored workbook to look for.
  for (size_t i = antes; i < lines.size(); ++i)
    EXPECT_FALSE(lines[i].rfind("SELECT", 0) == 0 &&
                 lines[i].find("APIEnvioArchivo") != std::string::npos)
        << lines[i];
  std::vector<std::string> ultimas;
  // Picks out the INSERT statements among this send's logged statements.
  for (size_t i = antes; i < lines.size(); ++i)
    if (lines[i].rfind("INSERT", 0) == 0) ultimas.push_back(lines[i]);
  // The send, its workbook, then its audit details.
  ASSERT_EQ(ultimas.size(), 3u);
  EXPECT_EQ(ultimas[0],
            "INSERT INTO \"APIEnvio\" (\"APIEnvio\".\"APIEnvioID\", \"APIEnvio\".\"Periodo\", "
            "\"APIEnvio\".\"Tipo\", "
            "\"APIEnvio\".\"Version\", \"APIEnvio\".\"IdentificacionEnvioRealizado\", "
            "\"APIEnvio\".\"MomentoEnvio\", "
            "\"APIEnvio\".\"AnexoEnviado\", \"APIEnvio\".\"CantFilasEnviadas\") values (:Param1, "
            ":Param2, :Param3, "
            ":Param4, :Param5, :Param6, :Param7, :Param8)");
  EXPECT_EQ(ultimas[1],
            "INSERT INTO \"APIEnvioArchivo\" (\"APIEnvioArchivo\".\"ApiEnvioID\", "
            "\"APIEnvioArchivo\".\"Archivo\") "
            "values (:Param1, :Param2)");
  // Only the start of the audit insert is checked, not its column list.
  EXPECT_EQ(ultimas[2].rfind("INSERT INTO \"APIEnvioAuditoria\" (", 0), 0u) << ultimas[2];
  // Values are bound as parameters and never logged, so the operation id must appear in no logged
  // statement.
  for (const auto& l : lines) EXPECT_EQ(l.find("secret-op"), std::string::npos) << l;
}

TEST(HistoryRecords, DatabaseFailuresAreErrorsNeverNothingThere) {
  HistoryTestDatabase db;
  // The tables gone under the program: every read fails with the database's own message.
  for (const char* tabla : {"APIEnvioArchivo", "APIEnvio"})
    ConexionCompartida()->SQLConnection()->ExecSQLScalar(std::string("DROP TABLE \"") + tabla +
                                                         "\"");
  const TDateTime mayo = EncodeDate(2024, 5, 1);
  for (int vez = 0; vez < 2; ++vez) {  // the same failure again is still a failure
    std::string error;
    // With an error out-parameter, the list comes back empty and the error holds Firebird's "Table
    // unknown" text.
    EXPECT_TRUE(CargarEnviosRealizados(mayo, mayo, &error).empty());
    EXPECT_NE(error.find("Table unknown"), std::string::npos) << vez << ": " << error;
    // Without an out-parameter, the same failure is thrown as std::runtime_error instead of
    // looking like an empty period.
    EXPECT_THROW(CargarEnviosRealizados(mayo, mayo), std::runtime_error);
    // A failed count proposing 1 would number a second rectification 1 again.
    EXPECT_THROW(ObtenerProximaVersion(mayo, "/anexo_b", "rectificativa"), std::runtime_error)
        << vez;
    // A missing workbook table throws. This is unlike the unknown key above, which gave an empty
    // optional.
    EXPECT_THROW(ObtenerArchivoEnviado(1), std::runtime_error) << vez;
  }
}

}  // namespace
}  // namespace velmora::history
