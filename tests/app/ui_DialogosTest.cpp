// The login dialog, the About box and the log window, driven through their real widgets against
// the local HTTPS test server.
#include <QLabel>
#include <QRegularExpression>
#include <QMessageBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QPushButton>
#include <QtTest>
#include <mutex>
#include <stdexcept>

#include "support/TestHttpsServer.h"
#include "app/ui/uFrmLogEnvio.h"
#include "app/ui/uFrmLogin.h"
#include "app/ui/uFrmSobreVelmora.h"
#include "core/DateTime.h"
#include "ui_Comun.h"
#include "ui_DialogosPrueba.h"

using namespace velmora;
using namespace velmora::app;
using velmora::testing::TestHttpsServer;

namespace {

// Uses the server's own CA file so the client accepts the test server's certificate.
api::TAPIEndpoint EndpointDe(TestHttpsServer& s) { return {s.Url(), s.CAFile()}; }

// Records the history writes of the log window.
class TRegistroPrueba : public api::IRegistroEnvios {
 public:
  // The recording methods lock this before touching the vectors below.
  std::mutex m;
  std::vector<api::TDatosEnvio> envios;
  std::vector<std::string> descartados;
  std::vector<std::pair<std::string, int32_t>> codigos;
  // When false, RegistrarEnvio throws after recording and ActualizarCodigoRespuesta returns false.
  // The attempt is still stored, which is why a failed write counts in escrituras.
  bool resultado = true;
  // A fixed start stamp; DescartarEnvio records this value to mark which send was discarded.
  void IniciarEnvio(api::TDatosEnvio& e) override { e.Iniciado = "2026-12-14T10:31:05.000"; }
  void RegistrarEnvio(const api::TDatosEnvio& e) override {
    std::lock_guard<std::mutex> l(m);
    envios.push_back(e);
    // Pushed before throwing, so a failed write is still counted.
    if (!resultado) throw std::runtime_error("lock conflict");
  }
  void DescartarEnvio(const api::TDatosEnvio& e) override {
    std::lock_guard<std::mutex> l(m);
    descartados.push_back(e.Iniciado);
  }
  void AnotarOperacion(const api::TDatosEnvio&) override {}
  bool ActualizarCodigoRespuesta(const std::string& id, int32_t codigo) override {
    std::lock_guard<std::mutex> l(m);
    codigos.emplace_back(id, codigo);
    return resultado;
  }
};

}  // namespace

// Each test installs a TDialogosPrueba so message boxes are recorded instead of shown. Most tests
// also start a local HTTPS server that answers with a scripted status and body and records the
// requests it receives.
class DialogosTest : public QObject {
  Q_OBJECT
 private slots:
  void loginAcceptedReturnsTokenAndTypedValues();
  void loginRefusedShowsStatusLineAndIsReadyAgain();
  void loginTransportErrorReturnsToReady();
  void loginEnterDoesNotAcceptEscCancels();
  void loginCancelWhileWaitingStopsTheRequest();
  void aboutBoxLinkOpensTheSite();
  void logWindowExchange_data();
  void logWindowExchange();
  void logWindowSendRecordsWhatWasSent();
  void dialogsTabOrder();
  void logWindowClosedWhileWaitingCancels();
  void logWindowSendIsNotDroppedByClosing();
  void errorBoxesShowTextsAsPlainText();
};

void DialogosTest::loginAcceptedReturnsTokenAndTypedValues() {
  TDialogosPrueba dialogos;
  TestHttpsServer server;
  server.Answer(200, R"({"success":{"token":"tok-1"}})");
  TFrmLogin dlg(EndpointDe(server));
  QCOMPARE(dlg.windowTitle(), QString("Login"));
  dlg.show();
  auto* aceptar = Hijo<QPushButton>(&dlg, "btnAceptar");
  auto* conectando = Hijo<QLabel>(&dlg, "lblConectando");
  QVERIFY(!conectando->isVisible());
  QCOMPARE(Hijo<QLineEdit>(&dlg, "edtClave")->echoMode(), QLineEdit::Password);
  // The leading space checks that the user name is sent exactly as typed.
  QTest::keyClicks(Hijo<QLineEdit>(&dlg, "edtUsuario"), " ana@x.com");
  // Typed keys are ASCII only in QtTest; the non-ASCII letter is set directly.
  Hijo<QLineEdit>(&dlg, "edtClave")->setText(QString::fromUtf8("ñ"));
  QTest::keyClicks(Hijo<QLineEdit>(&dlg, "edtClave"), "&= ");
  // Just after the click, the dialog is in its waiting state: Aceptar disabled and the connecting
  // label visible.
  QTest::mouseClick(aceptar, Qt::LeftButton);
  // The waiting look while the request is under way.
  QVERIFY(!aceptar->isEnabled());
  QVERIFY(conectando->isVisible());
  // Polls until the reply arrives and the dialog accepts.
  QTRY_COMPARE(dlg.result(), int(QDialog::Accepted));
  QCOMPARE(dlg.Token(), QString("tok-1"));
  QCOMPARE(dlg.Usuario(), QString(" ana@x.com"));  // as typed, not trimmed
  QCOMPARE(dlg.Clave(), QString::fromUtf8("ñ&= "));
  const auto pedidos = server.Requests();
  QCOMPARE(pedidos.size(), size_t{1});
  // Email and password travel in the query string, with spaces and reserved characters
  // percent-escaped and the leading space kept.
  QCOMPARE(QString::fromStdString(pedidos[0].target),
           QString("/api/v1.1/login?email=%20ana%40x.com&password=%F1%26%3D%20"));
  // A successful sign-in shows no message at all.
  QVERIFY(dialogos.mostrados.isEmpty());

  // Accepted without a token: OK with an empty token (the opener treats it as no sign-in).
  server.Answer(200, R"({"data":{}})");
  TFrmLogin dlg2(EndpointDe(server));
  dlg2.show();
  QTest::mouseClick(Hijo<QPushButton>(&dlg2, "btnAceptar"), Qt::LeftButton);
  QTRY_COMPARE(dlg2.result(), int(QDialog::Accepted));
  QCOMPARE(dlg2.Token(), QString());
}

void DialogosTest::loginRefusedShowsStatusLineAndIsReadyAgain() {
  TDialogosPrueba dialogos;
  TestHttpsServer server;
  server.Answer(401, R"({"error":"no"})");
  TFrmLogin dlg(EndpointDe(server));
  dlg.show();
  QTest::keyClicks(Hijo<QLineEdit>(&dlg, "edtUsuario"), "ana@x.com");
  QTest::keyClicks(Hijo<QLineEdit>(&dlg, "edtClave"), "mala");
  QTest::mouseClick(Hijo<QPushButton>(&dlg, "btnAceptar"), Qt::LeftButton);
  // A 401 answer produces one error box with the server's status line appended. The dialog stays
  // open and ready, keeping the typed values and no token.
  QTRY_COMPARE(dialogos.mostrados.size(), 1);
  QCOMPARE(dialogos.mostrados[0].clase, QString("error"));
  // The specified text, after a sentence that says what went wrong.
  QCOMPARE(dialogos.mostrados[0].texto,
           QString::fromUtf8("Usuario o clave incorrectos. El proceso de conexión ha fallado con "
                             "el mensaje: HTTP/1.1 401 Unauthorized"));
  QVERIFY(dlg.isVisible());
  QVERIFY(Hijo<QPushButton>(&dlg, "btnAceptar")->isEnabled());
  QVERIFY(!Hijo<QLabel>(&dlg, "lblConectando")->isVisible());
  QCOMPARE(dlg.Usuario(), QString("ana@x.com"));
  QCOMPARE(dlg.Clave(), QString("mala"));
  QCOMPARE(dlg.Token(), QString());
}

void DialogosTest::loginTransportErrorReturnsToReady() {
  TDialogosPrueba dialogos;
  // Nothing listens on a port that was just released.
  std::string url;
  {
    // The server is destroyed at the end of this block, so its URL points at a closed port.
    TestHttpsServer cerrado;
    url = cerrado.Url();
  }
  TFrmLogin dlg(api::TAPIEndpoint{url, {}});
  dlg.show();
  QTest::mouseClick(Hijo<QPushButton>(&dlg, "btnAceptar"), Qt::LeftButton);
  QTRY_COMPARE(dialogos.mostrados.size(), 1);
  QCOMPARE(dialogos.mostrados[0].clase, QString("error"));
  QVERIFY(!dialogos.mostrados[0].texto.isEmpty());
  // Not stuck waiting: ready for another try.
  QVERIFY(dlg.isVisible());
  QVERIFY(Hijo<QPushButton>(&dlg, "btnAceptar")->isEnabled());
  QVERIFY(!Hijo<QLabel>(&dlg, "lblConectando")->isVisible());
}

void DialogosTest::loginEnterDoesNotAcceptEscCancels() {
  TDialogosPrueba dialogos;
  TestHttpsServer server;
  TFrmLogin dlg(EndpointDe(server));
  dlg.show();
  // Waits until the window is exposed so key events reach the focused field.
  QVERIFY(QTest::qWaitForWindowExposed(&dlg));
  auto* clave = Hijo<QLineEdit>(&dlg, "edtClave");
  auto* usuario = Hijo<QLineEdit>(&dlg, "edtUsuario");
  usuario->setFocus();
  QTest::keyClicks(usuario, "x");
  // No button is the default: Enter in "Usuario" does not sign in (a button pressed by Enter
  // would start the sign-in at once, within the key's handling). Enter in "Clave" does, as the
  // form's last field (ui_EnvioTest).
  QTest::keyClick(usuario, Qt::Key_Return);
  QVERIFY(dlg.isVisible());
  QVERIFY(!dlg.Esperando());
  QVERIFY(Hijo<QPushButton>(&dlg, "btnAceptar")->isEnabled());
  QVERIFY(!Hijo<QLabel>(&dlg, "lblConectando")->isVisible());
  // Esc rejects the dialog at once, with no request made and no token set.
  QTest::keyClick(clave, Qt::Key_Escape);
  QCOMPARE(dlg.result(), int(QDialog::Rejected));
  QVERIFY(!dlg.isVisible());
  QCOMPARE(dlg.Token(), QString());
}

void DialogosTest::loginCancelWhileWaitingStopsTheRequest() {
  TDialogosPrueba dialogos;
  TestHttpsServer server;
  // The server keeps the request unanswered, so the dialog stays in its waiting state; Held turns
  // true once the request has arrived.
  server.HoldRequests();
  TFrmLogin dlg(EndpointDe(server));
  dlg.show();
  QTest::mouseClick(Hijo<QPushButton>(&dlg, "btnAceptar"), Qt::LeftButton);
  QTRY_VERIFY(server.Held());
  // The spy is created before cancelling. The check below accepts the signal whether it was
  // already emitted or arrives within 10 s.
  QSignalSpy terminada(&dlg, &TFrmLogin::conexionTerminada);
  QTest::mouseClick(Hijo<QPushButton>(&dlg, "btnCancelar"), Qt::LeftButton);
  QCOMPARE(dlg.result(), int(QDialog::Rejected));
  QVERIFY(!dlg.Esperando());
  // The attempt's end still comes back to the dialog; it reports nothing.
  QVERIFY(terminada.count() == 1 || terminada.wait(10000));
  QVERIFY(dialogos.mostrados.isEmpty());
  // Lets the held request go before the server is destroyed.
  server.Release();
}

void DialogosTest::aboutBoxLinkOpensTheSite() {
  TDialogosPrueba dialogos;
  TFrmSobreVelmora dlg;
  QCOMPARE(dlg.windowTitle(), QString("Sobre Velmora Anexos API v1.1"));
  QCOMPARE(Hijo<QLabel>(&dlg, "lblPoweredBy")->text(),
           QString::fromUtf8("Powered by Ostraveko Servicios Informáticos"));
  QVERIFY(Hijo<QLabel>(&dlg, "lnklblVelmora")->text().contains("Visite Velmora en la web"));
  // The build's own version, as the package names it.
  const QString version = Hijo<QLabel>(&dlg, "lblVersion")->text();
  // The label must equal "Versión " plus the build's VELMORA_VERSION, and that version must be
  // three dotted numbers.
  QCOMPARE(version, QString::fromUtf8("Versión ") + QStringLiteral(VELMORA_VERSION));
  QVERIFY(
      QRegularExpression(QStringLiteral("^Versión \\d+\\.\\d+\\.\\d+$")).match(version).hasMatch());
  dlg.show();
  // Emits the link signal directly rather than clicking. The box then opens kSitioVelmora through
  // the installed dialogs, which record it under "url".
  emit Hijo<QLabel>(&dlg, "lnklblVelmora")->linkActivated(QStringLiteral("velmora"));
  QCOMPARE(dialogos.Textos("url"), QStringList({QString::fromLatin1(kSitioVelmora)}));
  QTest::mouseClick(Hijo<QPushButton>(&dlg, "btnCerrar"), Qt::LeftButton);
  QVERIFY(!dlg.isVisible());
}

// consulta selects a status query (GET) or an annex send (POST). estado and respuesta are the
// server's answer, and registroFalla makes the recorder fail. lineas and errores are the expected
// log lines and error boxes, and escrituras is the number of history writes attempted.
void DialogosTest::logWindowExchange_data() {
  QTest::addColumn<bool>("consulta");
  QTest::addColumn<int>("estado");
  QTest::addColumn<QString>("respuesta");
  QTest::addColumn<bool>("registroFalla");
  QTest::addColumn<QStringList>("lineas");
  QTest::addColumn<QStringList>("errores");
  QTest::addColumn<int>("escrituras");  // history writes asked for
  // 51 dashes frame the status line in the output of a query.
  const QString sep(51, QLatin1Char('-'));
  // An accepted send is written once, as a send record carrying its operation id.
  QTest::newRow("envío aceptado")
      << false << 200 << R"({"success":true,"data":{"operation_id":"OP-77","rows":2}})" << false
      << QStringList({"Conectando localhost", "/anexo_b",
                      QString::fromUtf8("Envío exitoso. Código de identificación recibido OP-77"),
                      "Guardado exitoso..."})
      << QStringList() << 1;
  // A 422 answer lists the message and each field error on its own line, and nothing is written.
  QTest::newRow("envío rechazado")
      << false << 422 << R"({"success":false,"data":{"error":{"message":"Faltan datos","code":422,
      "required_fields_errors":{"field":"CUIT"},"type_fields_errors":{"field":"MONTO"}}}})"
      << false
      << QStringList({"Conectando localhost", "/anexo_b",
                      "Hubo un error al procesar el anexo con mensaje: Faltan datos",
                      "Campo/s requerido ausente CUIT", "Campo/s con tipo erroneo MONTO"})
      << QStringList() << 0;
  // data.error holds a JSON array inside a string; each element becomes its own line, "fila 1" and
  // then "fila 2". The status code is written once.
  QTest::newRow("consulta") << true << 200
                            << R"({"status":{"code":2,"description":"Proceso finalizado"},
      "data":{"error":"[\"fila 1\",\"fila 2\"]"}})"
                            << false
                            << QStringList({"Conectando localhost", "", sep,
                                            "Estado (2): Proceso finalizado", sep, "fila 1",
                                            "fila 2"})
                            << QStringList() << 1;
  // The code update is attempted, and so counted, but fails. Its notice comes before the error
  // text "e1", which is shown as it stands.
  QTest::newRow("consulta sin poder guardar el estado")
      << true << 200 << R"({"status":{"code":0,"description":""},"data":{"error":"e1"}})" << true
      << QStringList({"Conectando localhost", "", sep, "Estado (0): ", sep,
                      QString::fromUtf8("El código de respuesta no se pudo actualizar..."), "e1"})
      << QStringList() << 1;
  // The failure stays in the lines once its box is closed.
  QTest::newRow("respuesta ilegible")
      << true << 200 << "" << false << QStringList({"Conectando localhost", "", "Invalid body"})
      << QStringList({"Invalid body"}) << 0;
}

void DialogosTest::logWindowExchange() {
  QFETCH(bool, consulta);
  QFETCH(int, estado);
  QFETCH(QString, respuesta);
  QFETCH(bool, registroFalla);
  QFETCH(QStringList, lineas);
  QFETCH(QStringList, errores);
  QFETCH(int, escrituras);
  TDialogosPrueba dialogos;
  TestHttpsServer server;
  server.Answer(estado, respuesta.toStdString());
  TRegistroPrueba registro;
  registro.resultado = !registroFalla;
  TFrmLogEnvio dlg(EndpointDe(server), registro);
  // The fields are set before show; the exchange starts after the window is shown.
  dlg.ModoConsulta = consulta;
  dlg.Token = "tok-1";
  dlg.IDEnvio = "OP-77";
  // URLMethod is set only for sends, because a query's target is built from IDEnvio.
  if (!consulta) dlg.URLMethod = "/anexo_b";
  dlg.ArchivoBytes = "bytes del libro";
  dlg.show();
  QTRY_VERIFY(dlg.Terminado());
  QCOMPARE(dlg.Lineas(), lineas);
  QCOMPARE(dialogos.Textos("error"), errores);
  // Adds send records and code updates, so each row's expected total includes failed writes.
  QCOMPARE(static_cast<int>(registro.envios.size() + registro.codigos.size()), escrituras);
  // Finishing leaves the window open for the user to read.
  QVERIFY(dlg.isVisible());  // the user reads the lines and closes it
  const auto pedidos = server.Requests();
  QCOMPARE(pedidos.size(), size_t{1});
  // Exactly one request, with the method, the target and a Bearer header built from Token.
  QCOMPARE(pedidos[0].method, std::string(consulta ? "GET" : "POST"));
  QCOMPARE(pedidos[0].target,
           std::string(consulta ? "/api/v1.1/operation/status/OP-77" : "/api/v1.1/anexo_b"));
  QCOMPARE(pedidos[0].Header("Authorization"), std::string("Bearer tok-1"));
}

void DialogosTest::logWindowSendRecordsWhatWasSent() {
  TDialogosPrueba dialogos;
  TestHttpsServer server;
  server.Answer(200, R"({"success":true,"data":{"operation_id":"OP-77","rows":2}})");
  TRegistroPrueba registro;
  TFrmLogEnvio dlg(EndpointDe(server), registro);
  QCOMPARE(dlg.windowTitle(), QString::fromUtf8("Log de envío "));
  dlg.Token = "tok-1";
  dlg.URLMethod = "/anexo_b";
  dlg.JSONObject = R"({"PERIODO": "2024-05-01", "LOTE": []})";
  dlg.Periodo = EncodeDate(2024, 5, 1);
  dlg.Tipo = "rectificativa";
  dlg.Version = 3;
  dlg.ArchivoBytes = "bytes del libro";
  dlg.show();
  // Nothing has been requested right after show, because the exchange waits for a timer.
  QVERIFY(server.Requests().empty());  // the exchange waits for the timer
  QTRY_VERIFY(dlg.Terminado());
  // The request body is JSONObject exactly as set.
  QCOMPARE(server.Requests().at(0).body, dlg.JSONObject);
  // The recorded send combines the answer's operation id and row count with the dialog's version,
  // type and book bytes.
  QCOMPARE(registro.envios.size(), size_t{1});
  QCOMPARE(registro.envios[0].OperationId, std::string("OP-77"));
  QCOMPARE(registro.envios[0].Rows, 2);
  QCOMPARE(registro.envios[0].Version, 3);
  QCOMPARE(registro.envios[0].Tipo, std::string("rectificativa"));
  QCOMPARE(registro.envios[0].ArchivoBytes, std::string("bytes del libro"));
  // The status consultation stores the code under the operation's identifier.
  server.Answer(200, R"({"status":{"code":2,"description":"Proceso finalizado"}})");
  TFrmLogEnvio consulta(EndpointDe(server), registro);
  consulta.ModoConsulta = true;
  consulta.IDEnvio = "OP-77";
  consulta.show();
  QTRY_VERIFY(consulta.Terminado());
  // The status query stores code 2 from the answer under the operation id OP-77.
  QCOMPARE(registro.codigos, (std::vector<std::pair<std::string, int32_t>>{{"OP-77", 2}}));
  // The memo: black, white text, read-only.
  auto* memo = Hijo<QPlainTextEdit>(&dlg, "mmoProceso");
  QVERIFY(memo->isReadOnly());
  QCOMPARE(memo->palette().color(QPalette::Base), QColor(Qt::black));
  QCOMPARE(memo->palette().color(QPalette::Text), QColor(Qt::white));
}

void DialogosTest::dialogsTabOrder() {
  TDialogosPrueba dialogos;
  TestHttpsServer server;
  TRegistroPrueba registro;
  TFrmLogin login(EndpointDe(server));
  TFrmSobreVelmora sobre;
  TFrmLogEnvio log(EndpointDe(server), registro);
  log.ModoConsulta = true;
  // Holds any request the log window makes once shown, so it stays waiting during the walk.
  server.HoldRequests();
  // Each list starts at the widget focused on opening and ends back at the first one, proving that
  // Tab wraps around.
  const std::vector<std::pair<QDialog*, QStringList>> casos = {
      {&login, {"edtUsuario", "edtClave", "btnAceptar", "btnCancelar", "edtUsuario"}},
      {&sobre, {"lnklblVelmora", "btnCerrar", "lnklblVelmora"}},
      {&log, {"mmoProceso", "btnCerrar", "mmoProceso"}}};
  for (const auto& [dlg, esperado] : casos) {
    dlg->show();
    dlg->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(dlg));
    QStringList visto = {QApplication::focusWidget() ? QApplication::focusWidget()->objectName()
                                                     : QString()};
    // The link label first takes a Tab to light its link up, then lets the focus go (Qt's way).
    for (int i = 1; i < esperado.size(); ++i) {
      // At most two Tab presses per step: a second press happens only when the first left the
      // focus on the same widget, as with the link label.
      for (int paso = 0; paso < 2 && QApplication::focusWidget()->objectName() == visto.last();
           ++paso)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      visto << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(visto, esperado);
    // Hidden before the next dialog so the next one can become the active window.
    dlg->hide();
  }
  server.Release();
}

void DialogosTest::logWindowClosedWhileWaitingCancels() {
  TDialogosPrueba dialogos;
  TestHttpsServer server;
  server.HoldRequests();
  TRegistroPrueba registro;
  TFrmLogEnvio dlg(EndpointDe(server), registro);
  dlg.ModoConsulta = true;
  dlg.IDEnvio = "OP-1";
  dlg.show();
  QTRY_VERIFY(server.Held());
  // The window still paints and takes input while the request waits. The lines come from the
  // exchange's thread and may reach the window just after the server holds the request.
  QVERIFY(!dlg.Terminado());
  // Polled because the lines come from the exchange's thread and may arrive a little later.
  QTRY_COMPARE(dlg.Lineas(), QStringList({"Conectando localhost", ""}));
  // Closing during a query closes at once. The exchange then ends with no message shown and no
  // code stored.
  QTest::mouseClick(Hijo<QPushButton>(&dlg, "btnCerrar"), Qt::LeftButton);
  QVERIFY(!dlg.isVisible());
  QTRY_VERIFY(dlg.Terminado());
  QVERIFY(dialogos.mostrados.isEmpty());
  QVERIFY(registro.codigos.empty());
}

void DialogosTest::logWindowSendIsNotDroppedByClosing() {
  TDialogosPrueba dialogos;
  TestHttpsServer server;
  server.HoldRequests();
  server.Answer(200, R"({"success":true,"data":{"operation_id":"OP-5","rows":1}})");
  TRegistroPrueba registro;
  TFrmLogEnvio dlg(EndpointDe(server), registro);
  dlg.URLMethod = "/anexo_6";
  dlg.ArchivoBytes = "libro";
  dlg.show();
  QTRY_VERIFY(server.Held());
  // This label stays hidden until a close is refused.
  auto* espera = Hijo<QLabel>(&dlg, "lblEspera");
  QVERIFY(!espera->isVisible());
  // Every way of closing is refused while the posted annex waits for its answer, and says why.
  QTest::mouseClick(Hijo<QPushButton>(&dlg, "btnCerrar"), Qt::LeftButton);
  QTest::keyClick(&dlg, Qt::Key_Escape);
  dlg.close();
  QVERIFY(dlg.isVisible());
  QVERIFY(espera->isVisible());
  QCOMPARE(espera->text(), QString("Esperando la respuesta del servicio..."));
  // The answer then arrives, is shown and recorded; only now the window closes.
  server.Release();
  QTRY_VERIFY(dlg.Terminado());
  // mid(2) skips the connecting line and the method line.
  QCOMPARE(dlg.Lineas().mid(2),
           QStringList({QString::fromUtf8("Envío exitoso. Código de identificación recibido OP-5"),
                        "Guardado exitoso..."}));
  QCOMPARE(registro.envios.size(), size_t{1});
  QCOMPARE(registro.envios[0].ArchivoBytes, std::string("libro"));
  // The waiting label is hidden again once the answer is in.
  QVERIFY(!espera->isVisible());
  QTest::mouseClick(Hijo<QPushButton>(&dlg, "btnCerrar"), Qt::LeftButton);
  QVERIFY(!dlg.isVisible());
  QVERIFY(dialogos.mostrados.isEmpty());
}

void DialogosTest::errorBoxesShowTextsAsPlainText() {
  // The real boxes: a reason phrase from outside must not be read as markup.
  const QString texto = QStringLiteral("HTTP/1.1 500 <img src=x><b>caído</b>");
  // Runs the same check once for the error box and once for the information box.
  for (bool error : {true, false}) {
    Qt::TextFormat formato = Qt::AutoText;
    QString mostrado;
    // Armed before the call because the box runs modally and the call returns only after the
    // callback accepts it. No TDialogosPrueba is alive in this test, so Dialogos() reaches the
    // real boxes.
    AlAbrirseModal<QMessageBox>([&](QMessageBox* caja) {
      formato = caja->textFormat();
      mostrado = caja->text();
      caja->accept();
    });
    if (error)
      Dialogos().Error(nullptr, texto);
    else
      Dialogos().Informacion(nullptr, QStringLiteral("t"), texto);
    // Plain text format and an unchanged text mean the tags in the string are shown literally, not
    // rendered.
    QCOMPARE(formato, Qt::PlainText);
    QCOMPARE(mostrado, texto);
  }
}

QTEST_MAIN(DialogosTest)
#include "ui_DialogosTest.moc"
