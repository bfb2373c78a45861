// "Actualizar pendientes" driven by its button on a real embedded history and a local HTTPS
// server: only the non-final sends are asked, each answer recorded, the progress line and the
// summary shown; and "Detener" stopping the query under way without asking the rest.
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "app/ui/uPanelPendientes.h"
#include "history/uAPIAnexosEntidades.h"
#include "history/uConexionHistorial.h"
#include "history/uBaseDatosHistorial.h"
#include "history/uEnviosEnCurso.h"
#include "history/uHistorialEnvios.h"
#include "history/uObservacionesServicio.h"
#include "support/TestHttpsServer.h"

using namespace velmora;
using namespace velmora::app;

// init and cleanup give each test its own empty history database in a temporary folder.
class PendientesTest : public QObject {
  Q_OBJECT
 private slots:
  void init();
  void cleanup();
  void refreshesOnlyTheNonFinalSendsAndSummarises();
  void stopEndsTheQueryUnderWayAndAsksNoMore();

 private:
  // Records sends with these operation ids and recorded status codes, period May 2024.
  void Registrar(const std::vector<std::pair<std::string, int32_t>>& envios);
  // Only May 2024 is listed, the period every Registrar send uses.
  std::vector<history::TFilaEnvio> Listados() {
    return history::CargarEnviosRealizados(EncodeDate(2024, 5, 1), EncodeDate(2024, 5, 1));
  }
  QStringList Resultados() {
    QStringList r;
    // The stored status text of each send, in listing order.
    for (const auto& f : Listados()) r << QString::fromStdString(f.Resultado);
    return r;
  }
  std::unique_ptr<TPanelPendientes> Panel(velmora::testing::TestHttpsServer& server) {
    TPanelPendientes::TOrigen o;
    o.Envios = [this] { return Listados(); };
    o.Token = [] { return std::string("tok-9"); };
    // Captures the server by reference, so the server must outlive the panel; each test declares
    // it before the panel.
    o.Endpoint = [&server] { return api::TAPIEndpoint{server.Url(), server.CAFile()}; };
    // Hands the panel the same store the test reads back, so recorded answers are visible to
    // Resultados.
    o.Registro = [this]() -> api::IRegistroEnvios& { return registro_; };
    return std::make_unique<TPanelPendientes>(o);
  }
  std::vector<std::string> Objetivos(velmora::testing::TestHttpsServer& server) {
    std::vector<std::string> t;
    for (const auto& r : server.Requests()) t.push_back(r.target);
    return t;
  }

  // Held by pointer so cleanup can delete the folder after the connection is released.
  std::unique_ptr<QTemporaryDir> carpeta_;
  history::TRegistroEnviosBD registro_;
};

void PendientesTest::init() {
  carpeta_ = std::make_unique<QTemporaryDir>();
  settings::TConfiguracionBD c;
  c.DataBase = QDir(carpeta_->path()).filePath("H.FDB").toStdString();
  c.User_Name = "sysdba";
  c.Password = "quillfern";
  // The database file is created before the connection is configured to use it.
  history::CrearBaseDatosHistorial(c);
  history::ConfigurarConexionBD(c);
}

void PendientesTest::cleanup() {
  // The connection is released before the folder holding its file is removed.
  history::LiberarConexionBD();
  carpeta_.reset();
}

void PendientesTest::Registrar(const std::vector<std::pair<std::string, int32_t>>& envios) {
  // Each send gets the next version, starting at 0.
  int32_t version = 0;
  for (const auto& [id, codigo] : envios) {
    api::TDatosEnvio e;
    e.Periodo = EncodeDate(2024, 5, 1);
    e.Tipo = "original";
    e.Version = version++;
    e.URLMethod = "/anexo_6";
    e.OperationId = id;
    e.Rows = 3;
    e.ArchivoBytes = "libro";
    registro_.RegistrarEnvio(e);  // raises, failing the test, when not stored
    // Code 0 leaves the send at its initial status; any other code is stored as if already
    // answered.
    if (codigo) QVERIFY(registro_.ActualizarCodigoRespuesta(id, codigo));
  }
}

void PendientesTest::refreshesOnlyTheNonFinalSendsAndSummarises() {
  // op-b's code 2 reads as finalised and is the only send not asked; op-a, op-c and op-d are still
  // open.
  Registrar({{"op-a", 0}, {"op-b", 2}, {"op-c", 1}, {"op-d", 3}});
  velmora::testing::TestHttpsServer server;
  server.AnswerFor(
      "/api/v1.1/operation/status/op-a", 200,
      R"({"status":{"code":4,"description":"x"},"data":{"error":"[\"Fila 2: CUIT\"]"}})");
  server.AnswerFor("/api/v1.1/operation/status/op-c", 200,
                   R"({"status":{"code":2,"description":"x"},"data":{"error":""}})");
  // Any target without its own answer, here only op-d, gets a 503 and counts as no answer.
  server.Answer(503, "no disponible", "text/plain");  // op-d
  auto panel = Panel(server);
  QSignalSpy avance(panel.get(), &TPanelPendientes::avance);
  QSignalSpy terminado(panel.get(), &TPanelPendientes::terminado);

  // The click starts the query without blocking; until terminado the panel is busy and only
  // Detener is enabled.
  QTest::mouseClick(panel->btnActualizarPendientes, Qt::LeftButton);
  QVERIFY(panel->EnCurso());
  QVERIFY(!panel->btnActualizarPendientes->isEnabled());
  QVERIFY(panel->btnDetenerPendientes->isEnabled());
  QVERIFY(terminado.wait(20000));

  // op-c reached code 2 (finalised), op-a code 4 (errors), op-d got no answer.
  const QString resumen("3 consultados: 1 finalizados, 1 con errores, 1 sin respuesta");
  QCOMPARE(terminado.first().first().toString(), resumen);
  QCOMPARE(panel->Avance(), resumen);
  // avance fires once per send asked, carrying how many are done and the total.
  QCOMPARE(avance.size(), 3);
  QCOMPARE(avance.at(0), QVariantList({1, 3}));
  QCOMPARE(avance.at(2), QVariantList({3, 3}));
  QVERIFY(!panel->EnCurso());
  QVERIFY(panel->btnActualizarPendientes->isEnabled());
  QVERIFY(!panel->btnDetenerPendientes->isEnabled());
  QCOMPARE(Objetivos(server), (std::vector<std::string>{"/api/v1.1/operation/status/op-a",
                                                        "/api/v1.1/operation/status/op-c",
                                                        "/api/v1.1/operation/status/op-d"}));
  // The token from the origin is sent as a bearer header.
  QCOMPARE(server.Requests()[0].Header("Authorization"), std::string("Bearer tok-9"));
  // op-d's failed query keeps its recorded status.
  QCOMPARE(Resultados(), QStringList({"Proceso con errores", "Proceso finalizado",
                                      "Proceso finalizado", "Finalizando con pendientes"}));
  // The service's error field is itself a JSON array inside a string; its one entry is stored as
  // one observation line.
  QCOMPARE(history::ObtenerObservaciones(1)->Lineas, std::vector<std::string>{"Fila 2: CUIT"});
}

void PendientesTest::stopEndsTheQueryUnderWayAndAsksNoMore() {
  Registrar({{"op-a", 0}, {"op-b", 1}, {"op-c", 0}});
  velmora::testing::TestHttpsServer server;
  // The server holds requests unanswered, so Detener lands while a query is under way.
  server.HoldRequests();
  auto panel = Panel(server);
  QSignalSpy terminado(panel.get(), &TPanelPendientes::terminado);

  QTest::mouseClick(panel->btnActualizarPendientes, Qt::LeftButton);
  // All three sends are open, op-b at code 1 included, so the total is 3.
  QCOMPARE(panel->Avance(), QString("0 de 3..."));
  // Waits until the first request is actually held at the server.
  QTRY_VERIFY_WITH_TIMEOUT(server.Held(), 10000);
  QTest::mouseClick(panel->btnDetenerPendientes, Qt::LeftButton);
  QCOMPARE(panel->Avance(), QString("Deteniendo..."));
  QVERIFY(!panel->btnDetenerPendientes->isEnabled());
  // terminado arrives while the request is still held, so stopping does not wait for the answer;
  // Release only frees the server.
  QVERIFY(terminado.wait(20000));
  server.Release();

  QCOMPARE(panel->Avance(),
           QString("1 consultados: 0 finalizados, 0 con errores, 1 sin respuesta (detenido)"));
  // Only the held request was sent; the stopped query counts as no answer and every status stays
  // as recorded.
  QCOMPARE(server.Requests().size(), size_t(1));
  QCOMPARE(Resultados(), QStringList({"Pendiente", "Procesando", "Pendiente"}));
  QVERIFY(panel->btnActualizarPendientes->isEnabled());
}

QTEST_MAIN(PendientesTest)
#include "ui_PendientesTest.moc"
