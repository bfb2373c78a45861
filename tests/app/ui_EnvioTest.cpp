// The send as a person makes it from the window: the summary before it, No as the answer of
// every risky question, a window that keeps its event loop turning during a big send, that fits
// a laptop's screen and that a keyboard can leave.
#include <QElapsedTimer>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTableWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <chrono>
#include <thread>

#include "app/ui/uDialogos.h"
#include "app/ui/uEnviosSinConfirmar.h"
#include "app/ui/uFrmLogin.h"
#include "history/uEnviosEnCurso.h"
#include "history/uHistorialEnvios.h"
#include "history/uAPIAnexosEntidades.h"
#include "app/ui/uModeloHojaCalculo.h"
#include "support/ReviewWorkbooks.h"
#include "ui_VentanaPrueba.h"

namespace velmora::app {

// The longest wait between two turns of the event loop while it runs, as seen by a timer that
// asks for a turn every 5 ms.
class TMedidorPausas : public QObject {
 public:
  TMedidorPausas() {
    timer_.setInterval(5);
    connect(&timer_, &QTimer::timeout, this, [this] {
      const qint64 ahora = reloj_.elapsed();
      if (ahora - ultimo_ > pausaMasLarga_) {
        pausaMasLarga_ = ahora - ultimo_;
        desde_ = ultimo_;
      }
      ultimo_ = ahora;
    });
  }
  void Empezar() {
    reloj_.start();
    ultimo_ = 0;
    pausaMasLarga_ = 0;
    timer_.start();
  }
  qint64 Terminar() {
    timer_.stop();
    return std::max(pausaMasLarga_, reloj_.elapsed() - ultimo_);
  }

 private:
  QTimer timer_;
  QElapsedTimer reloj_;
  qint64 ultimo_ = 0;
  qint64 pausaMasLarga_ = 0;

 public:
  qint64 desde_ = 0;
};

// An Anexo 6 workbook of `filas` complete rows.
velmora::testing::TestWorkbook Anexo6Grande(int filas) {
  velmora::testing::TestWorkbook wb = velmora::testing::Anexo6Workbook();
  for (int r = 4; r <= filas; ++r) {
    wb.Text(r, 0, "SUSCRIPCION");
    wb.Text(r, 1, "PARTICIPE");
    wb.Number(r, 2, 20123456786.0);
    wb.Text(r, 3, "Socio " + std::to_string(r));
    wb.Text(r, 4, "ORDINARIA");
    wb.Number(r, 5, 45292);
    wb.Text(r, 6, std::to_string(r));
    wb.Number(r, 7, 45300);
    wb.Text(r, 8, "EFECTIVO");
    wb.Number(r, 9, 1000.0 * r);
    wb.Number(r, 10, 500.0 * r);
    wb.Number(r, 11, 20400000000.0);
    wb.Text(r, 12, "Cedente S.R.L.");
  }
  return wb;
}

class EnvioTest : public QObject {
  Q_OBJECT
 private slots:
  void aBigSendKeepsTheEventLoopTurning();
  void theWindowFitsALaptopOnEveryPage();
  void theSummaryDefaultsToEnviarOnlyForAUsualSend();
  void theWindowsSummaryStatesTheSend();
  void enterOnARiskyQuestionAnswersNo();
  void enterSendsNothingWhenTheSendIsUnusual();
  void closingTheWindowDuringASendWaitsForIt();
  void theWindowOpensInsideTheScreen();
  void tabLeavesBothLists();
  void enterInClaveSignsInAndARefusalSelectsIt();
};

// The main window of a test, signed in, with Anexo 6 chosen and a workbook of three valid rows
// imported (its history a real embedded database).
struct TVentanaConLibro : TVentanaPrueba {
  static TOpciones Opciones(QDate hoy = QDate(2025, 1, 10)) {
    TOpciones o;
    o.credenciales = true;
    o.baseDatosPorDefecto = true;
    o.hoy = hoy;
    return o;
  }
  explicit TVentanaConLibro(
      QDate hoy = QDate(2025, 1, 10),
      const velmora::testing::TestWorkbook& libro = velmora::testing::Anexo6Workbook())
      : TVentanaPrueba(Opciones(hoy)) {
    if (!QTest::qWaitFor([this] { return AnexosHabilitados(); }, 20000)) qFatal("no sign-in");
    QTest::mouseClick(Boton("ebtnAnexo6"), Qt::LeftButton);
    const QString archivo = conf.Archivo("socios.xls");
    libro.Save(archivo.toStdString());
    if (!Importar(archivo)) qFatal("import failed");
  }
  // Clicks "Enviar Anexo" and waits until the send's questions, summary and log are over.
  void Enviar() {
    QTest::mouseClick(Hijo<QPushButton>("btnEnviar"), Qt::LeftButton);
    QTest::qWait(50);
    if (!QTest::qWaitFor([this] { return !w->EnvioEnCurso(); }, 30000)) qFatal("send hangs");
  }
};

void EnvioTest::aBigSendKeepsTheEventLoopTurning() {
  TVentanaPrueba::TOpciones o;
  o.credenciales = true;
  o.baseDatosPorDefecto = true;
  TVentanaPrueba e(o);
  QTRY_VERIFY_WITH_TIMEOUT(e.AnexosHabilitados(), 20000);
  QTest::mouseClick(e.Boton("ebtnAnexo6"), Qt::LeftButton);
  const QString libro = e.conf.Archivo("grande.xls");
  Anexo6Grande(65535).Save(libro.toStdString());
  QVERIFY(e.Importar(libro));
  QCOMPARE(e.w->ModeloContenido()->rowCount(), 65535);

  // A slow service: it answers two seconds after the whole message has arrived.
  e.server.Intercept([](const auto&, auto&) {
    std::this_thread::sleep_for(std::chrono::seconds(2));
    return false;
  });
  e.server.Answer(200, R"({"success":true,"data":{"operation_id":"OP-G","rows":65535}})");
  QStringList lineas;
  AlAbrirseModal<TFrmLogEnvio>([&lineas](TFrmLogEnvio* d) {
    QTRY_VERIFY_WITH_TIMEOUT(d->Terminado(), 120000);
    lineas = d->Lineas();
    QTest::mouseClick(Hijo<QPushButton>(d, "btnCerrar"), Qt::LeftButton);
  });
  TMedidorPausas medidor;
  medidor.Empezar();
  QTest::mouseClick(e.Hijo<QPushButton>("btnEnviar"), Qt::LeftButton);
  QTRY_VERIFY_WITH_TIMEOUT(!lineas.isEmpty(), 150000);
  const qint64 pausa = medidor.Terminar();
  QVERIFY2(lineas.join('\n').contains("OP-G"), qPrintable(lineas.join('\n')));
  qInfo("longest pause of the event loop: %lld ms at %lld", pausa, medidor.desde_);
  QVERIFY2(pausa < 100, qPrintable(QString::number(pausa)));
}

// The window's smallest size on a page, as its layout allows it.
QSize Minimo(QWidget* w) {
  QApplication::processEvents();
  return w->minimumSizeHint().expandedTo(w->minimumSize());
}

void EnvioTest::theWindowFitsALaptopOnEveryPage() {
  TVentanaPrueba::TOpciones o;
  o.credenciales = true;
  o.baseDatosPorDefecto = true;
  TVentanaPrueba e(o);
  QTRY_VERIFY_WITH_TIMEOUT(e.AnexosHabilitados(), 20000);
  const QSize limite(1280, 680);

  // 200 sends of the period in view, every one answered with a long observation.
  history::TRegistroEnviosBD registro;
  for (int i = 0; i < 200; ++i) {
    api::TDatosEnvio s;
    s.Periodo = EncodeDate(2024, 12, 1);
    s.Tipo = "rectificativa";
    s.Version = i + 1;
    s.URLMethod = "/anexo_vinculacion_y_control";
    s.OperationId = "OPERACION-MUY-LARGA-" + std::to_string(i);
    s.Rows = 65535;
    s.ArchivoBytes = "libro";
    registro.RegistrarEnvio(s);
  }
  std::string errores;
  for (int k = 0; k < 40; ++k)
    errores += (k ? "," : "") + std::string("\\\"Fila ") + std::to_string(k) +
               ": el CUIT del partícipe no corresponde a ninguna persona registrada\\\"";
  e.server.Answer(200, R"({"status":{"code":4,"description":"Proceso con errores y una )"
                       R"(descripción larguísima del estado que el servicio devolvió"},)"
                       R"("data":{"error":"[)" +
                           errores + R"(]"}})");

  QTest::mouseClick(e.Boton("ebtnVerEnvios"), Qt::LeftButton);
  QTest::mouseClick(e.Hijo<QPushButton>("btnFiltrar"), Qt::LeftButton);
  QTest::mouseClick(e.Hijo<QPushButton>("btnActualizarPendientes"), Qt::LeftButton);
  QTRY_VERIFY_WITH_TIMEOUT(e.Hijo<QPushButton>("btnActualizarPendientes")->isEnabled(), 120000);
  QVERIFY(!e.Hijo<QLabel>("lblAvancePendientes")->text().isEmpty());
  const QSize historial = Minimo(e.w.get());
  qInfo("history page: %dx%d, %s", historial.width(), historial.height(),
        qPrintable(e.Hijo<QLabel>("lblAvancePendientes")->text()));
  QVERIFY2(
      historial.width() <= limite.width() && historial.height() <= limite.height(),
      qPrintable(
          QStringLiteral("history page: %1x%2").arg(historial.width()).arg(historial.height())));

  // The annex page with a workbook whose review lists findings.
  QTest::mouseClick(e.Boton("ebtnAnexo6"), Qt::LeftButton);
  const QString libro = e.conf.Archivo("cult.xls");
  velmora::testing::Anexo6Workbook("CUlT").Save(libro.toStdString());
  QVERIFY(e.Importar(libro));
  const QSize anexo = Minimo(e.w.get());
  qInfo("annex page: %dx%d", anexo.width(), anexo.height());
  QVERIFY2(anexo.width() <= limite.width() && anexo.height() <= limite.height(),
           qPrintable(QStringLiteral("annex page: %1x%2").arg(anexo.width()).arg(anexo.height())));
}

void EnvioTest::theSummaryDefaultsToEnviarOnlyForAUsualSend() {
  TResumenEnvio r;
  r.anexo = "Anexo 6";
  r.periodo = "11/2026";
  r.filas = 65535;
  r.libro = "socios.xls";
  QCOMPARE(TextoResumenEnvio(r),
           QString::fromUtf8("Anexo: Anexo 6\nPeríodo: 11/2026\nTipo: original\nFilas: 65.535\n"
                             "Libro: socios.xls\nRevisión: sin errores ni avisos\n\n"
                             "¿Enviar el anexo?"));
  {
    const auto caja = CajaResumenEnvio(nullptr, r);
    QCOMPARE(caja->defaultButton()->objectName(), QString("btnResumenEnviar"));
    QCOMPARE(caja->escapeButton()->objectName(), QString("btnResumenCancelar"));
  }
  r.version = 2;
  r.errores = 1;
  r.avisos = 3;
  r.inusual << QString::fromUtf8("Ya hay un envío original de Anexo 6 del período 11/2026.");
  QCOMPARE(TextoResumenEnvio(r),
           QString::fromUtf8("Anexo: Anexo 6\nPeríodo: 11/2026\nTipo: rectificativa 2\n"
                             "Filas: 65.535\nLibro: socios.xls\nRevisión: se envía con 1 error y "
                             "3 avisos\n\nAtención:\n• Ya hay un envío original de Anexo 6 del "
                             "período 11/2026.\n\n¿Enviar el anexo?"));
  const auto caja = CajaResumenEnvio(nullptr, r);
  QCOMPARE(caja->defaultButton()->objectName(), QString("btnResumenCancelar"));
  QCOMPARE(caja->escapeButton()->objectName(), QString("btnResumenCancelar"));
}

void EnvioTest::theWindowsSummaryStatesTheSend() {
  const struct {
    const char* name;
    QDate periodo;        // of the send; today is 10/01/2025
    int originales;       // sends recorded before
    bool cult;            // a mistyped CUIT header: one error accepted
    QStringList inusual;  // the start of each unusual line
  } cases[] = {
      {"a usual send", QDate(2024, 12, 1), 0, false, {}},
      {"a second original", QDate(2024, 12, 1), 1, false, {"Ya hay un envío original"}},
      {"an accepted error", QDate(2024, 12, 1), 0, true, {"Error aceptado: CUIT: El encabezado"}},
      {"a future period", QDate(2025, 3, 1), 0, false, {"El período 03/2025 es posterior"}},
  };
  for (const auto& c : cases) {
    qInfo("%s", c.name);
    TVentanaConLibro e(QDate(2025, 1, 10),
                       velmora::testing::Anexo6Workbook(c.cult ? "CUlT" : "CUIT"));
    history::TRegistroEnviosBD registro;
    for (int i = 0; i < c.originales; ++i) {
      api::TDatosEnvio o;
      o.Periodo = EncodeDate(c.periodo.year(), c.periodo.month(), 1);
      o.Tipo = "original";
      o.URLMethod = "/anexo_6";
      o.OperationId = "OP-ANTES";
      o.ArchivoBytes = "libro";
      registro.RegistrarEnvio(o);
    }
    e.Hijo<QDateEdit>("edtPeriodo")->setDate(c.periodo);
    e.dialogos.respuestas = {true, true};  // the review's and the history's questions
    e.dialogos.envios = {false};           // "Cancelar" in the summary
    e.Enviar();
    QCOMPARE(e.dialogos.resumenes.size(), 1);
    const TResumenEnvio& r = e.dialogos.resumenes[0];
    QCOMPARE(r.anexo, QString("Anexo 6"));
    QCOMPARE(r.periodo, c.periodo.toString("MM/yyyy"));
    QCOMPARE(r.version, 0);
    QCOMPARE(r.filas, qint64{3});
    QCOMPARE(r.libro, QString("socios.xls"));
    QCOMPARE(r.errores, qint64{c.cult ? 1 : 0});
    QCOMPARE(r.inusual.size(), c.inusual.size());
    for (int i = 0; i < c.inusual.size(); ++i)
      QVERIFY2(r.inusual[i].startsWith(c.inusual[i]), qPrintable(r.inusual[i]));
    QCOMPARE(e.server.Requests().size(), size_t{1});  // the sign-in only: Cancelar sends nothing
  }
}

void EnvioTest::enterOnARiskyQuestionAnswersNo() {
  // The real boxes: Enter presses the default button, which answers No.
  TDialogosPrueba dialogos;
  dialogos.preguntaReal = true;
  for (const char* texto :
       {"Ya hay un envío original de Anexo 6 del período 12/2024. ¿Enviar de todos modos?",
        "El envío … no llegó a confirmarse. ¿Enviar de todos modos?",
        "¿Descartar el envío iniciado el 14/12/2026 19:56:16?"}) {
    AlAbrirseModal<QMessageBox>([](QMessageBox* m) { QTest::keyClick(m, Qt::Key_Return); });
    QVERIFY(!Dialogos().Pregunta(nullptr, "Enviar Anexo", QString::fromUtf8(texto)));
    AlAbrirseModal<QMessageBox>([](QMessageBox* m) { QTest::keyClick(m, Qt::Key_Escape); });
    QVERIFY(!Dialogos().PreguntaNoPorDefecto(nullptr, "Enviar Anexo", QString::fromUtf8(texto)));
  }
  // Yes is still one deliberate key away.
  AlAbrirseModal<QMessageBox>([](QMessageBox* m) { m->button(QMessageBox::Yes)->click(); });
  QVERIFY(Dialogos().Pregunta(nullptr, "Enviar Anexo", "¿Seguro?"));
}

void EnvioTest::enterSendsNothingWhenTheSendIsUnusual() {
  TVentanaConLibro e;
  // An original already recorded for the period: the question, then the summary, both by Enter.
  history::TRegistroEnviosBD registro;
  api::TDatosEnvio o;
  o.Periodo = EncodeDate(2024, 12, 1);
  o.Tipo = "original";
  o.URLMethod = "/anexo_6";
  o.OperationId = "OP-ANTES";
  o.ArchivoBytes = "libro";
  registro.RegistrarEnvio(o);
  e.dialogos.preguntaReal = true;
  e.dialogos.resumenReal = true;
  int cajas = 0;
  std::function<void()> enter = [&] {
    AlAbrirseModal<QMessageBox>([&](QMessageBox* m) {
      ++cajas;
      QTest::keyClick(m, Qt::Key_Return);
    });
  };
  enter();
  e.Enviar();
  QCOMPARE(cajas, 1);
  QCOMPARE(e.dialogos.Textos("pregunta").size(), 1);  // No: the summary never came
  QCOMPARE(e.dialogos.resumenes.size(), 0);
  // Yes to the question by its button, Enter in the summary: Cancelar, nothing sent.
  AlAbrirseModal<QMessageBox>([&](QMessageBox* m) {
    m->button(QMessageBox::Yes)->click();
    enter();
  });
  e.Enviar();
  QCOMPARE(e.dialogos.resumenes.size(), 1);
  QCOMPARE(cajas, 2);
  QCOMPARE(e.server.Requests().size(), size_t{1});  // the sign-in only
  QVERIFY(history::EnviosSinConfirmar().empty());   // nothing journaled either
}

void EnvioTest::closingTheWindowDuringASendWaitsForIt() {
  TVentanaConLibro e;
  e.server.HoldRequests();
  e.server.Answer(200, R"({"success":true,"data":{"operation_id":"OP-C","rows":3}})");
  // The log window runs modally: what happens while it is up is driven from inside it.
  bool visto = false;
  AlAbrirseModal<TFrmLogEnvio>([&](TFrmLogEnvio* log) {
    QTRY_VERIFY_WITH_TIMEOUT(e.server.Held(), 30000);
    // The close button, or the end of the session (a quit asked of the application): refused
    // while the annex waits for its answer, and said.
    QVERIFY(!e.w->close());
    QEvent salir(QEvent::Quit);
    QVERIFY(QCoreApplication::sendEvent(QCoreApplication::instance(), &salir));
    QVERIFY(e.w->isVisible());
    QVERIFY(log->isVisible());
    QVERIFY(Hijo<QLabel>(log, "lblEspera")->text().contains(QString::fromUtf8("se cerrará")));
    // The answer comes and is recorded; the log window then closes by itself.
    e.server.Release();
    QTRY_VERIFY_WITH_TIMEOUT(log->Terminado(), 30000);
    QTRY_VERIFY(!log->isVisible());
    visto = true;
  });
  QTest::mouseClick(e.Hijo<QPushButton>("btnEnviar"), Qt::LeftButton);
  QTRY_VERIFY_WITH_TIMEOUT(visto, 60000);
  // And so does the main window.
  QTRY_VERIFY_WITH_TIMEOUT(!e.w->isVisible(), 10000);
  const auto filas =
      history::CargarEnviosRealizados(EncodeDate(2024, 12, 1), EncodeDate(2024, 12, 1));
  QCOMPARE(filas.size(), size_t{1});
  QCOMPARE(filas[0].IdentificacionEnvio, std::string("OP-C"));
}

void EnvioTest::theWindowOpensInsideTheScreen() {
  const struct {
    QRect disponible;
    QRect esperado;
  } cases[] = {
      // 1366x768 with a 28-pixel panel at the top: smaller, and wholly below the panel.
      {QRect(0, 28, 1366, 740), QRect(163, 28, 1030, 702)},
      // A large screen: the designed size, centred.
      {QRect(0, 0, 1920, 1080), QRect(440, 126, 1030, 789)},
      // A second screen to the right.
      {QRect(1920, 0, 1366, 768), QRect(2083, 0, 1030, 730)},
  };
  for (const auto& c : cases) {
    const QRect g = GeometriaInicial(QSize(1030, 789), c.disponible);
    QCOMPARE(g, c.esperado);
    // With its title bar and borders it is inside the free area.
    QVERIFY(c.disponible.contains(QRect(g.topLeft(), g.size() + QSize(8, 38))));
  }
}

void EnvioTest::tabLeavesBothLists() {
  TVentanaConLibro e(QDate(2025, 1, 10), velmora::testing::Anexo6Workbook("CUlT"));
  auto* hallazgos = e.Hijo<QTableView>("lstHallazgos");
  QTRY_VERIFY(hallazgos->isVisible());
  e.w->activateWindow();
  hallazgos->setFocus(Qt::TabFocusReason);
  QTRY_VERIFY(hallazgos->hasFocus());
  QTest::keyClick(hallazgos, Qt::Key_Tab);
  QVERIFY(!hallazgos->hasFocus());

  // The unconfirmed list: Tab goes on to the labelled id field.
  api::TDatosEnvio en;
  en.Periodo = EncodeDate(2024, 12, 1);
  en.Tipo = "original";
  en.URLMethod = "/anexo_6";
  en.ArchivoBytes = "libro";
  history::AnotarEnvioEnCurso(en, false);
  TFrmEnviosSinConfirmar dlg;
  dlg.show();
  QVERIFY(QTest::qWaitForWindowActive(&dlg));
  auto* lista = Hijo<QTableWidget>(&dlg, "grdSinConfirmar");
  lista->setFocus(Qt::TabFocusReason);
  QTest::keyClick(lista, Qt::Key_Tab);
  QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Hijo<QLineEdit>(&dlg, "edtCodigo")));
  auto* etiqueta = Hijo<QLabel>(&dlg, "lblCodigo");
  QCOMPARE(etiqueta->buddy(), static_cast<QWidget*>(Hijo<QLineEdit>(&dlg, "edtCodigo")));
  QVERIFY(etiqueta->text().contains('&'));
}

void EnvioTest::enterInClaveSignsInAndARefusalSelectsIt() {
  TDialogosPrueba dialogos;
  velmora::testing::TestHttpsServer server;
  server.Answer(401, R"({"error":"no"})");
  TFrmLogin dlg(api::TAPIEndpoint{server.Url(), server.CAFile()});
  dlg.show();
  QVERIFY(QTest::qWaitForWindowActive(&dlg));
  auto* usuario = Hijo<QLineEdit>(&dlg, "edtUsuario");
  auto* clave = Hijo<QLineEdit>(&dlg, "edtClave");
  QTest::keyClicks(usuario, "ana@x.com");
  QTest::keyClick(usuario, Qt::Key_Return);  // Enter in "Usuario" does not sign in yet
  QTest::qWait(100);
  QCOMPARE(server.Requests().size(), size_t{0});
  QTest::keyClicks(clave, "mala");
  QTest::keyClick(clave, Qt::Key_Return);
  QTRY_COMPARE(dialogos.Textos("error").size(), 1);
  QCOMPARE(server.Requests().size(), size_t{1});
  // Refused: the password is selected, ready to be typed again.
  QTRY_VERIFY(clave->hasFocus());
  QCOMPARE(clave->selectedText(), QString("mala"));
  server.Answer(200, kRespuestaToken);
  QTest::keyClicks(clave, "buena");
  QTest::keyClick(clave, Qt::Key_Return);
  QTRY_COMPARE(dlg.result(), int(QDialog::Accepted));
  QCOMPARE(dlg.Token(), QString("tok-1"));
  for (const char* nombre : {"lblUsuario", "lblClave"})
    QVERIFY(Hijo<QLabel>(&dlg, nombre)->text().contains('&'));
}

}  // namespace velmora::app

QTEST_MAIN(velmora::app::EnvioTest)
#include "ui_EnvioTest.moc"
