// The history as a workbook for people: a history of mixed sends (pending, finished with
// observations, settled by hand, unconfirmed, and sends of other periods) exported by the
// command and read back by openpyxl, every value and date checked; the TSV without --output
// stays as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <tuple>
#include <nlohmann/json.hpp>

#include "PythonScript.h"
#include "export/ExportacionHistorial.h"
#include "history/HistoryTestDatabase.h"
#include "history/uEnviosEnCurso.h"
#include "history/uHistorialEnvios.h"
#include "history/uObservacionesServicio.h"
#include "support/CommandRunner.h"
#include "support/Files.h"
#include "support/TempFolder.h"

namespace velmora::exportacion {
namespace {

using history::testing::HistoryTestDatabase;
using velmora::testing::RunCli;

// Builds one send with its audit fields. The warning count is twice the error count, so a send
// with 1 error shows 2 warnings. The file bytes are "libro de " plus the operation id, so an empty
// id leaves exactly "libro de ", whose hash the unconfirmed row expects.
api::TDatosEnvio Envio(const char* anexo, const char* tipo, int32_t version, TDateTime periodo,
                       const std::string& op, int32_t filas, int32_t errores = 0) {
  api::TDatosEnvio e;
  e.Auditoria.ArchivoNombre = "libro " + op + ".xlsx";
  e.Auditoria.UsuarioServicio = "ana@sgr.com.ar";
  e.Auditoria.Filas = filas;
  e.Auditoria.ErroresAceptados = errores;
  e.Auditoria.AvisosAceptados = 2 * errores;
  e.Periodo = periodo;
  e.Tipo = tipo;
  e.Version = version;
  e.URLMethod = anexo;
  e.OperationId = op;
  e.Rows = filas;
  e.ArchivoBytes = "libro de " + op;
  return e;
}

// Writes a settings file pointing at the test database, then records sends of every kind: three in
// the listed periods, two unconfirmed, and others in an earlier period.
class HistoryExport : public ::testing::Test {
 protected:
  void SetUp() override {
    // The settings name the test database and its credentials under the BD section.
    std::ofstream(ini) << "[BD]\nDataBase=" << db.Config().DataBase
                       << "\nUser_Name=" << db.Config().User_Name
                       << "\nPassword=" << db.Config().Password << "\n";
    // Private, as the program keeps its settings (else every command warns about it).
    std::filesystem::permissions(
        ini, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const TDateTime mayo = EncodeDate(2024, 5, 1), junio = EncodeDate(2024, 6, 1);
    history::TRegistroEnviosBD registro;
    // Pending: never asked about.
    registro.RegistrarEnvio(Envio("/anexo_6", "original", 0, mayo, "op-pendiente", 12));
    // Finished with the service's observations.
    registro.RegistrarEnvio(Envio("/anexo_b", "rectificativa", 1, mayo, "op-observado", 3, 1));
    ASSERT_TRUE(registro.ActualizarCodigoRespuesta("op-observado", 3));
    registro.GuardarObservaciones("op-observado", 3,
                                  {"Fila 2: CUIT 20-1 inválido", "Fila 3: \"IMPORTE\" vacío; año"});
    // Settled by hand from its journal entry, then asked about.
    api::TDatosEnvio asentado = Envio("/anexo_d", "original", 0, junio, "asentado", 7);
    // Without an operation id, the send stays in progress until the confirmation below supplies
    // "op-asentado".
    asentado.OperationId.clear();
    history::AnotarEnvioEnCurso(asentado, false);
    // `asentado.Iniciado`, read right after the entry is noted, identifies the in-progress entry
    // being confirmed.
    ASSERT_TRUE(history::ConfirmarEnvioEnCurso(asentado.Iniciado, {"op-asentado", true, 2}));
    // Unconfirmed, one with the operation id the service gave.
    api::TDatosEnvio incierto = Envio("/anexo_vinculacion_y_control", "original", 0, junio, "", 0);
    history::AnotarEnvioEnCurso(incierto, false);
    // Gives this unconfirmed send the service's operation id without confirming it.
    history::AnotarOperacionEnCurso(incierto.Iniciado, "op-sin-registrar");
    // Another period: neither listed nor exported.
    registro.RegistrarEnvio(
        Envio("/anexo_6", "original", 0, EncodeDate(2023, 1, 1), "op-otro-periodo", 5));
    api::TDatosEnvio inciertoOtro = Envio("/anexo_c", "original", 0, EncodeDate(2023, 1, 1), "", 0);
    history::AnotarEnvioEnCurso(inciertoOtro, false);
  }

  HistoryTestDatabase db;
  velmora::testing::TempFolder dir{"velmora-exportacion"};
  std::string ini = (dir / "s.ini").string();
};

using J = nlohmann::json;

TEST_F(HistoryExport, OpenpyxlReadsEveryValueAndDateOfTheListedSends) {
  // Only the three sends of the listed range load, in the order they were recorded; the
  // unconfirmed sends are not among them.
  const auto envios =
      history::CargarEnviosRealizados(EncodeDate(2024, 5, 1), EncodeDate(2024, 6, 1));
  ASSERT_EQ(envios.size(), 3u);
  // The unconfirmed list ignores the period, so it holds both entries, the earlier period's
  // included.
  const auto sinConfirmar = history::EnviosSinConfirmar();
  ASSERT_EQ(sinConfirmar.size(), 2u);
  // The one of the exported periods (the other is of 2023).
  const history::TEnvioEnCurso& incierto =
      sinConfirmar[0].AnexoEnviado == "anexo_c" ? sinConfirmar[1] : sinConfirmar[0];
  const auto observaciones = history::ObtenerObservaciones(envios[1].APIEnvioID);
  ASSERT_TRUE(observaciones.has_value());
  // What the recorder adds itself: the account, the machine, the version, when it was settled.
  std::vector<history::TAuditoria> auditorias;
  for (const auto& e : envios) {
    const auto a = history::CargarAuditoria(e.APIEnvioID);
    ASSERT_TRUE(a.has_value()) << e.APIEnvioID;
    auditorias.push_back(*a);
  }
  // Only the send settled by hand carries a settlement time.
  ASSERT_TRUE(auditorias[2].RegularizadoEl.has_value());

  // The TSV run without --output supplies the header line the script compares against, so the TSV
  // format must remain as it was.
  const auto tsv =
      RunCli({"--settings", ini, "history", "--from", "2024-05-01", "--to", "2024-06-01"});
  ASSERT_EQ(tsv.code, 0) << tsv.err;
  const std::string salida = (dir / "historial.xlsx").string();
  const auto r = RunCli({"--settings", ini, "history", "--from", "2024-05-01", "--to", "2024-06-01",
                         "--output", salida});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "3 envíos guardados en " + salida + "\n");
  struct stat st {};
  ASSERT_EQ(::stat(salida.c_str(), &st), 0);
  // The workbook is written for its owner only.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // The values the test recorded; the times are those the program gave the records.
  const auto quien = [&](size_t i) {
    return std::vector<J>{auditorias[i].UsuarioSistema, auditorias[i].Equipo,
                          auditorias[i].VersionPrograma};
  };
  // Column order: id, period, type, version, annex without its leading slash, operation id, rows,
  // send time, state, observations joined by a line break, query time, file name and service user.
  // Further columns are appended below.
  J fila0 = {envios[0].APIEnvioID,
             "2024-05-01",
             "original",
             0,
             "anexo_6",
             "op-pendiente",
             12,
             envios[0].Momento,
             "Pendiente",
             nullptr,
             nullptr,
             "libro op-pendiente.xlsx",
             "ana@sgr.com.ar"};
  J fila1 = {envios[1].APIEnvioID,
             "2024-05-01",
             "rectificativa",
             1,
             "anexo_b",
             "op-observado",
             3,
             envios[1].Momento,
             "Finalizando con pendientes",
             "Fila 2: CUIT 20-1 inválido\nFila 3: \"IMPORTE\" vacío; año",
             observaciones->MomentoConsulta,
             "libro op-observado.xlsx",
             "ana@sgr.com.ar"};
  J fila2 = {envios[2].APIEnvioID,
             "2024-06-01",
             "original",
             0,
             "anexo_d",
             "op-asentado",
             7,
             envios[2].Momento,
             "Proceso finalizado",
             nullptr,
             nullptr,
             "libro asentado.xlsx",
             "ana@sgr.com.ar"};
  // Each row then receives the recorder's columns followed by accepted errors and warnings, 1 and
  // 2 for the observed send.
  for (auto [fila, i, errores, avisos] :
       {std::tuple{&fila0, 0u, 0, 0}, std::tuple{&fila1, 1u, 1, 2}, std::tuple{&fila2, 2u, 0, 0}}) {
    for (const J& v : quien(i)) fila->push_back(v);
    fila->push_back(errores);
    fila->push_back(avisos);
  }
  // The two unsettled sends get three empty settlement columns; the settled one gets its state,
  // time and author.
  for (J* fila : {&fila0, &fila1})
    for (int k = 0; k < 3; ++k) fila->push_back(nullptr);  // not settled
  fila2.push_back("verificado");
  fila2.push_back(*auditorias[2].RegularizadoEl);
  fila2.push_back(auditorias[2].RegularizadoPor);
  const J esperado = {
      {"tsv_header", velmora::testing::Lines(tsv.out).at(0)},
      {"sends", J::array({fila0, fila1, fila2})},
      {"unconfirmed",
       J::array({J::array({incierto.Iniciado, "anexo_vinculacion_y_contr", "2024-06-01", "original",
                           0, history::SHA256Hex("libro de "), "op-sin-registrar", incierto.Equipo,
                           incierto.Usuario})})},
  };
  // A non-empty machine name keeps the expected row from matching a blank column by chance.
  EXPECT_FALSE(incierto.Equipo.empty());
  // The expected data goes to the Python script as a JSON file; the script reads the workbook with
  // openpyxl and exits 0 only when everything matches.
  const std::string esperadoJson = dir.Write("esperado.json", esperado.dump());
  const auto script =
      velmora::testing::RunPythonScript("historial_openpyxl.py", {salida, esperadoJson});
  EXPECT_EQ(script.code, 0) << script.output;
}

TEST_F(HistoryExport, ARangeWithNoSendsStillWritesTheHeadersAndAnswers1) {
  const std::string salida = (dir / "vacio.xlsx").string();
  const auto r = RunCli({"--settings", ini, "history", "--from", "2020-01-01", "--to", "2020-12-01",
                         "--output", salida});
  // An empty range still writes the workbook with its headers, but answers 1.
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "0 envíos guardados en " + salida + "\n");
  // Checks by its first two bytes that a workbook file was still written.
  EXPECT_EQ(velmora::testing::ReadFile(salida).substr(0, 2), "PK");
}

TEST_F(HistoryExport, TheUnconfirmedListTakesNoOutput) {
  const auto r = RunCli({"--settings", ini, "history", "--unconfirmed", "--output", "x.xlsx"});
  // Exit code 2 marks an option combination the command rejects, before any work is done.
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err.substr(0, 48), "--unconfirmed no admite --from, --to ni --output");
}

TEST(HistoryExportData, TheWindowKeepsOnlyTheSendsItLists) {
  TDatosExportacion datos;
  for (int32_t id : {4, 7, 9}) {
    history::TFilaEnvio f;
    f.APIEnvioID = id;
    datos.Envios.push_back(f);
  }
  // Keeps only the listed ids, in the data's own order rather than the list's: asking for 9 and 4
  // yields 4 then 9.
  ConservarEnvios(datos, {9, 4});
  ASSERT_EQ(datos.Envios.size(), 2u);
  EXPECT_EQ(datos.Envios[0].APIEnvioID, 4);
  EXPECT_EQ(datos.Envios[1].APIEnvioID, 9);
  // The file name is built from both range limits, written year-month-day.
  EXPECT_EQ(NombreExportacion(EncodeDate(2024, 1, 1), EncodeDate(2024, 3, 1)),
            "historial_envios_2024-01-01_2024-03-01.xlsx");
}

}  // namespace
}  // namespace velmora::exportacion
