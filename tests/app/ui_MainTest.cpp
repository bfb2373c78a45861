// The main window driven through its real widgets: start-up (missing database, automatic and
// manual sign-in), annex selection, workbook import, saving the message, sending it, the
// period, the rectification box and the history grid's copy key.
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QDateEdit>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QtTest>
#include <sstream>

#include "../api/TestHttpsServer.h"
#include "annex/ImportarExcel.h"
#include "annex/uAnexosJSONObjects.h"
#include "app/CommandLine.h"
#include "app/ui/uFrmLogMensaje.h"
#include "app/ui/uFrmLogin.h"
#include "app/ui/uGrillaDatos.h"
#include "app/ui/uMainAPIAnexos.h"
#include "app/ui/uModeloEnvios.h"
#include "app/ui/uModeloHojaCalculo.h"
#include "ui_Comun.h"
#include "ui_DialogosPrueba.h"

using namespace velmora;
using namespace velmora::app;
using velmora::testing::TestHttpsServer;

namespace {

const char* const kToken = R"({"success":{"token":"tok-1","user":{"name":"Ana","email":"a@x"}}})";

QString Fixture(const char* nombre) {
  return QString::fromUtf8(VELMORA_FIXTURES) + "/xls/" + QString::fromLatin1(nombre);
}

// A window over a settings file that points at the test server; the date is fixed.
struct Entorno {
  TDialogosPrueba dialogos;
  TestHttpsServer server;
  TConfiguracionPrueba conf{server.Url(), server.CAFile()};
  std::unique_ptr<TFrmAPIAnexosMain> w;

  explicit Entorno(bool credenciales, QDate hoy = QDate(2025, 1, 10)) {
    server.Answer(200, kToken);
    if (credenciales) conf.GuardarCredenciales("ana@x.com", "clave");
    TFrmAPIAnexosMain::TArranque a;
    a.hoy = hoy;
    a.nombreEjecutable = kEjecutablePrueba;
    w = std::make_unique<TFrmAPIAnexosMain>(conf.ruta, a);
    w->show();
  }
  template <typename T>
  T* Hijo(const char* nombre) const {
    T* h = w->findChild<T*>(QLatin1String(nombre));
    if (!h) qFatal("no child %s", nombre);
    return h;
  }
  QToolButton* Boton(const char* nombre) const { return Hijo<QToolButton>(nombre); }
  bool AnexosHabilitados() const {
    for (const auto& e : annex::Catalogue())
      if (!Boton(e.button)->isEnabled()) return false;
    return true;
  }
  bool AnexosDeshabilitados() const {
    for (const auto& e : annex::Catalogue())
      if (Boton(e.button)->isEnabled()) return false;
    return true;
  }
  bool SignIn() {
    if (!w->LoginAutomaticoEnCurso() && w->Token().empty()) {
      conf.GuardarCredenciales("ana@x.com", "clave");
    }
    return true;
  }
  // Picks the file in the browse dialog of the file field and waits for the import.
  bool Importar(const QString& archivo) {
    QSignalSpy spy(w.get(), &TFrmAPIAnexosMain::importacionTerminada);
    dialogos.archivos.push_back(archivo);
    Hijo<QAction>("actBuscarArchivo")->trigger();
    if (!spy.wait(30000)) return false;
    return spy.at(0).at(0).toBool();
  }
};

// Runs a headless command of the same program in-process.
int Comando(std::vector<std::string> args, std::string* out = nullptr) {
  std::vector<const char*> argv = {"velmora-anexos"};
  for (const auto& a : args) argv.push_back(a.c_str());
  const auto line = ParseCommandLine(static_cast<int>(argv.size()), argv.data());
  std::ostringstream o, e;
  std::istringstream in;
  const int rc = RunCommand(line, "/nonexistent/velmora-anexos", o, e, in);
  if (out) *out = o.str();
  return rc;
}

QByteArray Leer(const QString& ruta) {
  QFile f(ruta);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

class MainTest : public QObject {
  Q_OBJECT
 private slots:
  void startupWithMissingDatabaseOpensComplete();
  void startupSignsInWithStoredCredentialsAfterADatabaseError();
  void manualSignInEnablesAnnexesAndStoresCredentials();
  void annexSelectionBuildsTheColumns();
  void importFixtureWorkbook();
  void importCancelErrorAndAnotherAnnex();
  void saveMessageAsText();
  void saveBeforeAnyAnnexProposesTheTitle();
  void sendFromTheMainWindow();
  void periodIsNormalisedWhenLeft();
  void rectificationBox();
  void historyViewAndCopyKey();
};

void MainTest::startupWithMissingDatabaseOpensComplete() {
  Entorno e(false);
  QCOMPARE(e.w->windowTitle(), QString::fromUtf8("Velmora - API Anexos - Cliente Genérico"));
  // The database step failed and said so; the later steps ran anyway.
  QCOMPARE(e.dialogos.Textos("error").size(), 1);
  QTRY_VERIFY(!e.w->LoginAutomaticoEnCurso());
  QVERIFY(e.server.Requests().empty());  // no stored credentials, no sign-in
  QCOMPARE(e.Hijo<QDateEdit>("edtPeriodo")->date(), QDate(2024, 12, 1));
  QCOMPARE(e.Hijo<QDateEdit>("edtFechaInicio")->date(), QDate(2024, 12, 1));
  QCOMPARE(e.Hijo<QDateEdit>("edtFechaFin")->date(), QDate(2024, 12, 1));
  // Not signed in: the state table.
  QVERIFY(e.AnexosDeshabilitados());
  QVERIFY(!e.Hijo<QLineEdit>("edtArchivoExcel")->isEnabled());
  QVERIFY(e.Hijo<QFrame>("pnlArchivo")->isVisible());
  QVERIFY(e.Hijo<QFrame>("pnlBottom")->isVisible());
  QVERIFY(e.Hijo<TNxGrilla>("nxtgrdContenidoExcel")->isVisible());
  QVERIFY(!e.Hijo<QFrame>("pnlFiltros")->isVisible());
  QVERIFY(!e.Hijo<TNxGrilla>("nxtgrdEnviosRealizados")->isVisible());
  for (const char* n : {"ebtnLogin", "ebtnVerEnvios", "ebtnSobreVelmora"})
    QVERIFY(e.Boton(n)->isEnabled());
  for (const char* n : {"btnGuardar", "btnEnviar"}) QVERIFY(e.Hijo<QPushButton>(n)->isEnabled());
  QVERIFY(e.Hijo<QCheckBox>("chkRectificatoria")->isEnabled());
  QVERIFY(!e.Hijo<QSpinBox>("edtRectificatoria")->isEnabled());
  QCOMPARE(e.Hijo<QSpinBox>("edtRectificatoria")->value(), 1);
  QCOMPARE(e.Hijo<QLabel>("lblTitulo")->text(), QString("Velmora API Anexos"));
  QCOMPARE(e.Hijo<QLabel>("lblVersion")->text(), QString("API CASFOG v1.1 - APIAnexos 2.3"));
  // Side bar: Login, the seventeen annexes in catalogue order, history, About.
  QStringList textos;
  for (const char* n : {"ebtnLogin", "ebtnAnexo6", "btnVinculacionYControl", "ebtnVerEnvios",
                        "ebtnSobreVelmora"})
    textos << e.Boton(n)->text();
  QCOMPARE(textos, QStringList({"Login", "Anexo 6", QString::fromUtf8("Vinculación y Control"),
                                QString::fromUtf8("Envíos realizados"), "Sobre Velmora"}));
  QCOMPARE(e.w->TipoEnvio(), QString("original"));
  QCOMPARE(e.w->Version(), 0);
}

void MainTest::startupSignsInWithStoredCredentialsAfterADatabaseError() {
  Entorno e(true);
  QCOMPARE(e.dialogos.Textos("error").size(), 1);  // the database
  QTRY_VERIFY(e.AnexosHabilitados());
  QCOMPARE(e.w->Token(), std::string("tok-1"));
  const auto pedidos = e.server.Requests();
  QCOMPARE(pedidos.size(), size_t{1});
  QCOMPARE(pedidos[0].target, std::string("/api/v1.1/login?email=ana%40x.com&password=clave"));
  // The period is set as well.
  QCOMPARE(e.Hijo<QDateEdit>("edtPeriodo")->date(), QDate(2024, 12, 1));

  // A refused automatic sign-in is silent and leaves the annexes disabled.
  TDialogosPrueba otros;
  TestHttpsServer rechaza;
  rechaza.Answer(401, "{}");
  TConfiguracionPrueba conf(rechaza.Url(), rechaza.CAFile());
  conf.GuardarCredenciales("ana@x.com", "vieja");
  TFrmAPIAnexosMain::TArranque a;
  a.hoy = QDate(2025, 1, 10);
  a.nombreEjecutable = kEjecutablePrueba;
  TFrmAPIAnexosMain w(conf.ruta, a);
  QTRY_VERIFY(!w.LoginAutomaticoEnCurso());
  QCOMPARE(rechaza.Requests().size(), size_t{1});
  QVERIFY(w.Token().empty());
  QCOMPARE(otros.Textos("error").size(), 1);  // the database only
}

void MainTest::manualSignInEnablesAnnexesAndStoresCredentials() {
  Entorno e(false);
  QTRY_VERIFY(!e.w->LoginAutomaticoEnCurso());
  e.dialogos.respuestas.push_back(true);  // store the credentials
  AlAbrirseModal<TFrmLogin>([](TFrmLogin* d) {
    d->findChild<QLineEdit*>("edtUsuario")->setText("bea@x.com");
    d->findChild<QLineEdit*>("edtClave")->setText(QString::fromUtf8("contraseña=1"));
    QTest::mouseClick(d->findChild<QPushButton*>("btnAceptar"), Qt::LeftButton);
  });
  QTest::mouseClick(e.Boton("ebtnLogin"), Qt::LeftButton);
  QCOMPARE(e.w->Token(), std::string("tok-1"));
  QVERIFY(e.AnexosHabilitados());
  QCOMPARE(e.dialogos.Textos("pregunta"),
           QStringList({QString::fromUtf8(
               "La conexión ha sido exitosa. \n¿Desea crear un archivo de configuración con sus "
               "credenciales para realizar un login automático?")}));
  const auto guardadas =
      settings::LeerCredenciales(settings::TIniFile(e.conf.ruta), kEjecutablePrueba);
  QVERIFY(guardadas.has_value());
  QCOMPARE(guardadas->Usuario, std::string("bea@x.com"));
  QCOMPARE(guardadas->Clave, std::string("contraseña=1"));

  // A cancelled dialog changes nothing.
  AlAbrirseModal<TFrmLogin>([](TFrmLogin* d) { d->reject(); });
  QTest::mouseClick(e.Boton("ebtnLogin"), Qt::LeftButton);
  QCOMPARE(e.w->Token(), std::string("tok-1"));
  QCOMPARE(e.dialogos.Textos("pregunta").size(), 1);
}

void MainTest::annexSelectionBuildsTheColumns() {
  Entorno e(true);
  QTRY_VERIFY(e.AnexosHabilitados());
  TNxGrilla* grilla = e.Hijo<TNxGrilla>("nxtgrdContenidoExcel");
  for (const auto& anexo : annex::Catalogue()) {
    QTest::mouseClick(e.Boton(anexo.button), Qt::LeftButton);
    QCOMPARE(e.w->URLPath(), std::string(anexo.path));
    QCOMPARE(e.Hijo<QLabel>("lblTitulo")->text(),
             QStringLiteral("API Anexos - ") + QString::fromUtf8(anexo.caption));
    const auto specs = annex::ColumnSpecsFor(anexo);
    QCOMPARE(e.w->ModeloContenido()->Tabla().Columns(), specs);
    QCOMPARE(grilla->model()->columnCount(), static_cast<int>(specs.size()));
    for (size_t c = 0; c < specs.size(); ++c)
      QCOMPARE(grilla->model()->headerData(int(c), Qt::Horizontal).toString(),
               QString::fromStdString(specs[c].caption));
    QCOMPARE(grilla->model()->rowCount(), 0);
    QVERIFY(e.Hijo<QLineEdit>("edtArchivoExcel")->isEnabled());
  }
  // From the history view an annex button brings the annex controls back.
  QTest::mouseClick(e.Boton("ebtnVerEnvios"), Qt::LeftButton);
  QVERIFY(!grilla->isVisible());
  QTest::mouseClick(e.Boton("ebtnAnexoB"), Qt::LeftButton);
  QVERIFY(grilla->isVisible());
  QVERIFY(e.Hijo<QFrame>("pnlArchivo")->isVisible());
  QVERIFY(e.Hijo<QFrame>("pnlBottom")->isVisible());
  QVERIFY(!e.Hijo<QFrame>("pnlFiltros")->isVisible());
  QVERIFY(!e.Hijo<TNxGrilla>("nxtgrdEnviosRealizados")->isVisible());
}

void MainTest::importFixtureWorkbook() {
  Entorno e(true);
  QTRY_VERIFY(e.AnexosHabilitados());
  QTest::mouseClick(e.Boton("ebtnAnexoD"), Qt::LeftButton);
  const QString libro = Fixture("anexo_d-xlwt.xls");
  QVERIFY(e.Importar(libro));
  QCOMPARE(e.dialogos.ultimoFiltro, QString("Archivos Excel 97-2003 (*.xls)"));
  QCOMPARE(e.Hijo<QLineEdit>("edtArchivoExcel")->text(), libro);
  QVERIFY(!e.Hijo<QProgressBar>("prgImportacion")->isVisible());
  // The grid holds what the import core reads from that workbook.
  annex::SheetTable esperada;
  annex::ImportarExcel(*annex::FindAnnexByPath("anexo_d"), libro.toStdString(),
                       e.w->ModeloContenido()->Formato(), esperada);
  QVERIFY(esperada.RowCount() > 0);
  QVERIFY(e.w->ModeloContenido()->Tabla() == esperada);
  QCOMPARE(e.Hijo<TNxGrilla>("nxtgrdContenidoExcel")->model()->rowCount(),
           static_cast<int>(esperada.RowCount()));
  QVERIFY(e.dialogos.Textos("error").size() == 1);  // only the database at start-up
}

void MainTest::importCancelErrorAndAnotherAnnex() {
  Entorno e(true);
  QTRY_VERIFY(e.AnexosHabilitados());
  QTest::mouseClick(e.Boton("ebtnAnexoD"), Qt::LeftButton);
  const QString libro = Fixture("anexo_d-xlwt.xls");
  QVERIFY(e.Importar(libro));
  const size_t filas = e.w->ModeloContenido()->Tabla().RowCount();
  // Cancelling the dialog reads the named workbook again.
  QVERIFY(e.Importar(QString()));
  QCOMPARE(e.dialogos.mostrados.last().texto, QString("Archivos Excel 97-2003 (*.xls)"));
  QCOMPARE(e.w->ModeloContenido()->Tabla().RowCount(), filas);
  // A file that is no workbook: the reader's message, the grid and the field as they were.
  const int errores = e.dialogos.Textos("error").size();
  QVERIFY(!e.Importar(Fixture("xlsx-renamed.xls")));
  QCOMPARE(e.dialogos.Textos("error").size(), errores + 1);
  QCOMPARE(e.Hijo<QLineEdit>("edtArchivoExcel")->text(), libro);
  QCOMPARE(e.w->ModeloContenido()->Tabla().RowCount(), filas);
  // Only the dialog names the workbook.
  QVERIFY(e.Hijo<QLineEdit>("edtArchivoExcel")->isReadOnly());
  // Another annex empties the grid and forgets the workbook: nothing of Anexo D can go out (or
  // be stored) as Anexo B.
  QTest::mouseClick(e.Boton("ebtnAnexoB"), Qt::LeftButton);
  QCOMPARE(e.w->ModeloContenido()->Tabla().RowCount(), size_t{0});
  QCOMPARE(e.Hijo<QLineEdit>("edtArchivoExcel")->text(), QString());
  const size_t pedidos = e.server.Requests().size();
  QTest::mouseClick(e.Hijo<QPushButton>("btnEnviar"), Qt::LeftButton);
  QCOMPARE(e.dialogos.Textos("info"),
           QStringList({"Debe seleccionar un archivo excel para enviar el anexo"}));
  QCOMPARE(e.server.Requests().size(), pedidos);
}

void MainTest::saveMessageAsText() {
  Entorno e(true);
  QTRY_VERIFY(e.AnexosHabilitados());
  QTest::mouseClick(e.Boton("ebtnAnexoD"), Qt::LeftButton);
  const QString libro = Fixture("anexo_d-xlwt.xls");
  QVERIFY(e.Importar(libro));
  const QString salida = e.conf.Archivo("mensaje.json");
  e.dialogos.archivos.push_back(salida);
  QTest::mouseClick(e.Hijo<QPushButton>("btnGuardar"), Qt::LeftButton);
  QCOMPARE(e.dialogos.ultimoPropuesto, QString("API Anexos - Anexo D.json"));
  QCOMPARE(e.dialogos.ultimoFiltro, QString("Archivos JSON (*.json)"));
  QCOMPARE(e.dialogos.ultimaExtension, QString("json"));
  // The same bytes as the headless command's saved file for that workbook and period.
  const QString cli = e.conf.Archivo("cli.json");
  QCOMPARE(Comando({"message", "--annex", "anexo_d", "--workbook", libro.toStdString(),
                    "--period", "2024-12-01", "--output", cli.toStdString()}),
           0);
  const QByteArray bytes = Leer(salida);
  QVERIFY(bytes.endsWith("\r\n"));
  QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
  QCOMPARE(bytes, Leer(cli));
  // A cancelled dialog writes nothing.
  QFile::remove(salida);
  e.dialogos.archivos.push_back(QString());
  QTest::mouseClick(e.Hijo<QPushButton>("btnGuardar"), Qt::LeftButton);
  QVERIFY(!QFile::exists(salida));
}

void MainTest::saveBeforeAnyAnnexProposesTheTitle() {
  Entorno e(false);
  const QString salida = e.conf.Archivo("vacio.json");
  e.dialogos.archivos.push_back(salida);
  QTest::mouseClick(e.Hijo<QPushButton>("btnGuardar"), Qt::LeftButton);
  QCOMPARE(e.dialogos.ultimoPropuesto, QString("Velmora API Anexos.json"));
  QCOMPARE(Leer(salida), QByteArray("{\r\n"
                                    "    \"PERIODO\": \"2024-12-01\",\r\n"
                                    "    \"TIPO\": \"original\",\r\n"
                                    "    \"VERSION\": 0,\r\n"
                                    "    \"LOTE\": []\r\n"
                                    "}\r\n"));
}

void MainTest::sendFromTheMainWindow() {
  Entorno e(true);
  QTRY_VERIFY(e.AnexosHabilitados());
  // Without a workbook named nothing is sent.
  QTest::mouseClick(e.Hijo<QPushButton>("btnEnviar"), Qt::LeftButton);
  QCOMPARE(e.dialogos.Textos("info"),
           QStringList({"Debe seleccionar un archivo excel para enviar el anexo"}));
  QCOMPARE(e.server.Requests().size(), size_t{1});  // the sign-in only

  QTest::mouseClick(e.Boton("ebtnAnexoD"), Qt::LeftButton);
  const QString libro = Fixture("anexo_d-xlwt.xls");
  QVERIFY(e.Importar(libro));
  e.server.Answer(200, R"({"success":true,"data":{"operation_id":"OP-1","rows":5}})");
  QStringList lineas;
  AlAbrirseModal<TFrmLogEnvio>([&lineas](TFrmLogEnvio* d) {
    QTRY_VERIFY_WITH_TIMEOUT(d->Terminado(), 20000);
    lineas = d->Lineas();
    QTest::mouseClick(d->findChild<QPushButton*>("btnCerrar"), Qt::LeftButton);
  });
  QTest::mouseClick(e.Hijo<QPushButton>("btnEnviar"), Qt::LeftButton);
  QVERIFY(lineas.size() >= 3);
  QCOMPARE(lineas.mid(0, 3),
           QStringList({"Conectando localhost", "/anexo_d",
                        QString::fromUtf8("Envío exitoso. Código de identificación recibido OP-1")}));
  const auto pedidos = e.server.Requests();
  QCOMPARE(pedidos.size(), size_t{2});
  QCOMPARE(pedidos[1].target, std::string("/api/v1.1/anexo_d"));
  QCOMPARE(pedidos[1].Header("Authorization"), std::string("Bearer tok-1"));
  std::string mensaje;
  QCOMPARE(Comando({"message", "--annex", "anexo_d", "--workbook", libro.toStdString(),
                    "--period", "2024-12-01"},
                   &mensaje),
           0);
  QCOMPARE(pedidos[1].body + "\n", mensaje);
}

void MainTest::periodIsNormalisedWhenLeft() {
  Entorno e(false);
  e.w->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(e.w.get()));
  auto* periodo = e.Hijo<QDateEdit>("edtPeriodo");
  periodo->setDate(QDate(2024, 5, 17));
  periodo->setFocus();
  QTRY_VERIFY(periodo->hasFocus());
  QCOMPARE(periodo->date(), QDate(2024, 5, 17));  // unchanged while the field has the focus
  e.Hijo<QPushButton>("btnGuardar")->setFocus();
  QTRY_COMPARE(periodo->date(), QDate(2024, 5, 1));
}

void MainTest::rectificationBox() {
  Entorno e(true);
  QTRY_VERIFY(e.AnexosHabilitados());
  QTest::mouseClick(e.Boton("ebtnAnexoB"), Qt::LeftButton);
  auto* chk = e.Hijo<QCheckBox>("chkRectificatoria");
  auto* num = e.Hijo<QSpinBox>("edtRectificatoria");
  const int errores = e.dialogos.Textos("error").size();
  QTest::mouseClick(chk, Qt::LeftButton);
  QVERIFY(num->isEnabled());
  QCOMPARE(e.w->TipoEnvio(), QString("rectificativa"));
  // Without a history the proposal cannot be made; the box says why.
  QCOMPARE(e.dialogos.Textos("error").size(), errores + 1);
  num->setValue(4);
  QCOMPARE(e.w->Version(), 4);
  QTest::mouseClick(chk, Qt::LeftButton);
  QVERIFY(!num->isEnabled());
  QCOMPARE(e.w->TipoEnvio(), QString("original"));
  QCOMPARE(e.w->Version(), 0);
}

void MainTest::historyViewAndCopyKey() {
  Entorno e(false);
  QTest::mouseClick(e.Boton("ebtnVerEnvios"), Qt::LeftButton);
  auto* grilla = e.Hijo<TNxGrilla>("nxtgrdEnviosRealizados");
  QVERIFY(grilla->isVisible());
  QVERIFY(e.Hijo<QFrame>("pnlFiltros")->isVisible());
  QVERIFY(!e.Hijo<QFrame>("pnlArchivo")->isVisible());
  QVERIFY(!e.Hijo<QFrame>("pnlBottom")->isVisible());
  QVERIFY(!e.Hijo<TNxGrilla>("nxtgrdContenidoExcel")->isVisible());
  QVERIFY(grilla->isColumnHidden(TModeloEnvios::colEnvioID));
  std::vector<TFilaEnvio> filas(2);
  filas[0] = {1, EncodeDate(2024, 12, 1), "original", 0, "anexo_b", "OP-1", 10, 45650.5,
              "Pendiente"};
  filas[1] = {2, EncodeDate(2024, 12, 1), "rectificativa", 1, "anexo_b", "OP-2", 11, 45651.5,
              "Proceso finalizado"};
  e.w->ModeloEnvios()->Cargar(filas);
  QGuiApplication::clipboard()->setText("antes");
  // No selection: nothing is copied.
  QTest::keyClick(grilla, Qt::Key_C, Qt::ControlModifier);
  QCOMPARE(QGuiApplication::clipboard()->text(), QString("antes"));
  grilla->setCurrentIndex(grilla->model()->index(1, TModeloEnvios::colIdentificacion));
  QTest::keyClick(grilla, Qt::Key_C, Qt::ControlModifier);
  QCOMPARE(QGuiApplication::clipboard()->text(), QString("OP-2"));
  // Double click and the context menu without a selection do nothing.
  grilla->clearSelection();
  grilla->setCurrentIndex(QModelIndex());
  e.Hijo<QAction>("DescargarArchivoenviado1")->trigger();
  QCOMPARE(e.dialogos.Textos("guardar").size(), 0);
}

QTEST_MAIN(MainTest)
#include "ui_MainTest.moc"
