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
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QToolButton>
#include <QtTest>
#include <sstream>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "annex/ImportarExcel.h"
#include "annex/uAnexosJSONObjects.h"
#include "app/CommandLine.h"
#include "app/ui/uDialogos.h"
#include "app/ui/uFrmLogEnvio.h"
#include "app/ui/uFrmLogin.h"
#include "app/ui/uGrillaDatos.h"
#include "app/ui/uMainAPIAnexos.h"
#include "app/ui/uModeloEnvios.h"
#include "app/ui/uModeloHojaCalculo.h"
#include "settings/uCredencialesGuardadas.h"
#include "ui_VentanaPrueba.h"

using namespace velmora;
using namespace velmora::app;
using velmora::testing::TestHttpsServer;

namespace {

QString Fixture(const char* nombre) {
  return QString::fromUtf8(VELMORA_FIXTURES) + "/xls/" + QString::fromLatin1(nombre);
}

// The window with stored credentials (so signed in once start-up is over) or without.
TVentanaPrueba::TOpciones ConCuenta(bool credenciales) {
  TVentanaPrueba::TOpciones o;
  o.credenciales = credenciales;
  return o;
}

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
  void importXlsxWorkbook();
  void saveMessageAsText();
  void saveMessageInTheLocaleCharset();
  void saveBeforeAnyAnnexProposesTheTitle();
  void sendFromTheMainWindow();
  void periodIsNormalisedWhenLeft();
  void rectificationBox();
  void historyViewAndCopyKey();
  void startupShowsTheWindowBeforeTheDatabaseAnswers();
  void automaticSignInSaysWhatItIsDoing();
  void credentialOfferHasSpanishButtons();
  void keyboardImportThroughTheFileDialog_data();
  void keyboardImportThroughTheFileDialog();
  void copyKeyOnTheUpperGridGivesTabSeparatedRows();
  void statusLineCountsRowsAndHiddenOnes_data();
  void statusLineCountsRowsAndHiddenOnes();
  void statusLineFollowsTheFilter();
  void tabOrderFollowsTheLayout();
  void initTestCase();
};

void MainTest::initTestCase() {
  // As the program does at start: Qt's standard texts in Spanish.
  QVERIFY(CargarTraduccionesQt(*qApp));
}

void MainTest::startupWithMissingDatabaseOpensComplete() {
  TVentanaPrueba e;
  QVERIFY(!e.w->windowIcon().isNull());
  QCOMPARE(e.Hijo<QLabel>("lblBaseDatos")->text(), QString("Sin base de datos de historial"));
  QCOMPARE(e.Hijo<QLabel>("lblFilas")->text(), QString("0 filas"));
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
  for (const char* n :
       {"ebtnLogin", "ebtnAnexo6", "btnVinculacionYControl", "ebtnVerEnvios", "ebtnSobreVelmora"})
    textos << e.Boton(n)->text();
  QCOMPARE(textos, QStringList({"Login", "Anexo 6", QString::fromUtf8("Vinculación y Control"),
                                QString::fromUtf8("Envíos realizados"), "Sobre Velmora"}));
  QCOMPARE(e.w->TipoEnvio(), QString("original"));
  QCOMPARE(e.w->Version(), 0);
}

void MainTest::startupSignsInWithStoredCredentialsAfterADatabaseError() {
  TVentanaPrueba e(ConCuenta(true));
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
  QTRY_VERIFY(!w.LoginAutomaticoEnCurso() && !w.PreparandoBaseDeDatos());
  QCOMPARE(rechaza.Requests().size(), size_t{1});
  QVERIFY(w.Token().empty());
  QCOMPARE(otros.Textos("error").size(), 1);  // the database only
  // ... but the status line says why the annexes stay disabled.
  QCOMPARE(Hijo<QLabel>(&w, "lblSesion")->text(),
           QString::fromUtf8("No se pudo iniciar la sesión automática: el servicio rechazó la "
                             "cuenta guardada"));
}

void MainTest::manualSignInEnablesAnnexesAndStoresCredentials() {
  TVentanaPrueba e;
  QTRY_VERIFY(!e.w->LoginAutomaticoEnCurso());
  const auto firmar = [&e] {
    AlAbrirseModal<TFrmLogin>([](TFrmLogin* d) {
      d->findChild<QLineEdit*>("edtUsuario")->setText("bea@x.com");
      d->findChild<QLineEdit*>("edtClave")->setText(QString::fromUtf8("contraseña=1"));
      QTest::mouseClick(d->findChild<QPushButton*>("btnAceptar"), Qt::LeftButton);
    });
    QTest::mouseClick(e.Boton("ebtnLogin"), Qt::LeftButton);
  };
  // No keyring answers in these tests: after "store", the window says that the file only hides
  // the password, and its default keeps it for the session only.
  e.dialogos.respuestas = {true, false};
  firmar();
  QCOMPARE(e.w->Token(), std::string("tok-1"));
  QVERIFY(e.AnexosHabilitados());
  const QStringList preguntas = e.dialogos.Textos("pregunta");
  QCOMPARE(preguntas.size(), 2);
  QCOMPARE(preguntas[0],
           QString::fromUtf8("La conexión ha sido exitosa. \n¿Desea crear un archivo de "
                             "configuración con sus credenciales para realizar un login "
                             "automático?"));
  QVERIFY(preguntas[1].startsWith(
      QString::fromUtf8("No hay un llavero del escritorio (Secret Service) disponible")));
  QVERIFY(preguntas[1].contains(QString::fromUtf8(settings::kAvisoClaveEnArchivo)));
  QVERIFY(preguntas[1].contains(QString::fromUtf8("solo durante esta sesión")));
  QVERIFY(!settings::HayCredencialesGuardadas(settings::TIniFile(e.conf.ruta)));

  // Yes to both: the blob.
  e.dialogos.respuestas = {true, true};
  firmar();
  const auto guardadas =
      settings::LeerCredenciales(settings::TIniFile(e.conf.ruta), kEjecutablePrueba);
  QVERIFY(guardadas.has_value());
  QCOMPARE(guardadas->Usuario, std::string("bea@x.com"));
  QCOMPARE(guardadas->Clave, std::string("contraseña=1"));

  // A cancelled dialog changes nothing.
  AlAbrirseModal<TFrmLogin>([](TFrmLogin* d) { d->reject(); });
  QTest::mouseClick(e.Boton("ebtnLogin"), Qt::LeftButton);
  QCOMPARE(e.w->Token(), std::string("tok-1"));
  QCOMPARE(e.dialogos.Textos("pregunta").size(), 4);
}

void MainTest::annexSelectionBuildsTheColumns() {
  TVentanaPrueba e(ConCuenta(true));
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
  TVentanaPrueba e(ConCuenta(true));
  QTRY_VERIFY(e.AnexosHabilitados());
  QTest::mouseClick(e.Boton("ebtnAnexoD"), Qt::LeftButton);
  const QString libro = Fixture("anexo_d-xlwt.xls");
  QVERIFY(e.Importar(libro));
  QCOMPARE(e.dialogos.ultimoFiltro,
           QString("Archivos Excel (*.xls *.xlsx);;Archivos Excel 97-2003 (*.xls)"));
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
  TVentanaPrueba e(ConCuenta(true));
  QTRY_VERIFY(e.AnexosHabilitados());
  QTest::mouseClick(e.Boton("ebtnAnexoD"), Qt::LeftButton);
  const QString libro = Fixture("anexo_d-xlwt.xls");
  QVERIFY(e.Importar(libro));
  const size_t filas = e.w->ModeloContenido()->Tabla().RowCount();
  // Cancelling the dialog reads the named workbook again.
  QVERIFY(e.Importar(QString()));
  QCOMPARE(e.dialogos.mostrados.last().texto,
           QString("Archivos Excel (*.xls *.xlsx);;Archivos Excel 97-2003 (*.xls)"));
  QCOMPARE(e.w->ModeloContenido()->Tabla().RowCount(), filas);
  // A file that is no workbook: the reader's message, the grid and the field as they were.
  const int errores = e.dialogos.Textos("error").size();
  QVERIFY(!e.Importar(Fixture("excel95-gnumeric.xls")));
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

// An .xlsx fills the grid as its .xls twin does.
void MainTest::importXlsxWorkbook() {
  TVentanaPrueba e(ConCuenta(true));
  QTRY_VERIFY(e.AnexosHabilitados());
  QTest::mouseClick(e.Boton("ebtnAnexoD"), Qt::LeftButton);
  const QString libro = Fixture("../xlsx/anexo_d-openpyxl.xlsx");
  QVERIFY(e.Importar(libro));
  QCOMPARE(e.Hijo<QLineEdit>("edtArchivoExcel")->text(), libro);
  annex::SheetTable gemela;
  annex::ImportarExcel(*annex::FindAnnexByPath("anexo_d"),
                       Fixture("../xlsx/anexo_d-openpyxl.xls").toStdString(),
                       e.w->ModeloContenido()->Formato(), gemela);
  QCOMPARE(gemela.RowCount(), size_t{8});
  QVERIFY(e.w->ModeloContenido()->Tabla() == gemela);
  QVERIFY(e.dialogos.Textos("error").size() == 1);  // only the database at start-up
}

void MainTest::saveMessageAsText() {
  TVentanaPrueba e(ConCuenta(true));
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
  QCOMPARE(Comando({"message", "--annex", "anexo_d", "--workbook", libro.toStdString(), "--period",
                    "2024-12-01", "--output", cli.toStdString()}),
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

// Under a locale whose character set lacks "ñ" the window's save and the command's file hold the
// same "?" in its place: one rule, one routine.
void MainTest::saveMessageInTheLocaleCharset() {
  TVentanaPrueba e(ConCuenta(true));
  QTRY_VERIFY(e.AnexosHabilitados());
  QTest::mouseClick(e.Boton("ebtnAnexo6"), Qt::LeftButton);
  const QString libro = Fixture("anexo_6-libreoffice.xls");
  QVERIFY(e.Importar(libro));
  const QString salida = e.conf.Archivo("ascii.json");
  const QString cli = e.conf.Archivo("ascii-cli.json");
  const QByteArray antes = qgetenv("LC_ALL");
  qputenv("LC_ALL", "C");
  e.dialogos.archivos.push_back(salida);
  QTest::mouseClick(e.Hijo<QPushButton>("btnGuardar"), Qt::LeftButton);
  const int rc = Comando({"message", "--annex", "anexo_6", "--workbook", libro.toStdString(),
                          "--period", "2024-12-01", "--output", cli.toStdString()});
  qputenv("LC_ALL", antes);
  QCOMPARE(rc, 0);
  const QByteArray bytes = Leer(salida);
  QVERIFY(bytes.contains('?'));
  for (const char c : bytes) QVERIFY(static_cast<unsigned char>(c) < 0x80);
  QCOMPARE(bytes, Leer(cli));
}

void MainTest::saveBeforeAnyAnnexProposesTheTitle() {
  TVentanaPrueba e;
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
  // A send is journaled in the history before it leaves: this one has a history.
  TVentanaPrueba::TOpciones o = ConCuenta(true);
  o.baseDatosPorDefecto = true;
  TVentanaPrueba e(o);
  QTRY_VERIFY(e.AnexosHabilitados());
  // Without a workbook named nothing is sent.
  QTest::mouseClick(e.Hijo<QPushButton>("btnEnviar"), Qt::LeftButton);
  QCOMPARE(e.dialogos.Textos("info").last(),
           QString("Debe seleccionar un archivo excel para enviar el anexo"));
  QCOMPARE(e.server.Requests().size(), size_t{1});  // the sign-in only

  QTest::mouseClick(e.Boton("ebtnAnexoD"), Qt::LeftButton);
  const QString libro = Fixture("anexo_d-xlwt.xls");
  QVERIFY(e.Importar(libro));
  e.server.Answer(200, R"({"success":true,"data":{"operation_id":"OP-1","rows":5}})");
  QStringList lineas;
  AlTerminarLog(&lineas);
  QTest::mouseClick(e.Hijo<QPushButton>("btnEnviar"), Qt::LeftButton);
  // The history's word on the send is read aside first: the log window comes a moment later.
  QTRY_VERIFY_WITH_TIMEOUT(lineas.size() >= 3, 30000);
  QCOMPARE(
      lineas.mid(0, 3),
      QStringList({"Conectando localhost", "/anexo_d",
                   QString::fromUtf8("Envío exitoso. Código de identificación recibido OP-1")}));
  const auto pedidos = e.server.Requests();
  QCOMPARE(pedidos.size(), size_t{2});
  QCOMPARE(pedidos[1].target, std::string("/api/v1.1/anexo_d"));
  QCOMPARE(pedidos[1].Header("Authorization"), std::string("Bearer tok-1"));
  std::string mensaje;
  QCOMPARE(Comando({"message", "--annex", "anexo_d", "--workbook", libro.toStdString(), "--period",
                    "2024-12-01"},
                   &mensaje),
           0);
  QCOMPARE(pedidos[1].body + "\n", mensaje);
}

void MainTest::periodIsNormalisedWhenLeft() {
  TVentanaPrueba e;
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
  TVentanaPrueba e(ConCuenta(true));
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
  TVentanaPrueba e;
  QTest::mouseClick(e.Boton("ebtnVerEnvios"), Qt::LeftButton);
  auto* grilla = e.Hijo<TNxGrilla>("nxtgrdEnviosRealizados");
  QVERIFY(grilla->isVisible());
  QVERIFY(e.Hijo<QFrame>("pnlFiltros")->isVisible());
  QVERIFY(!e.Hijo<QFrame>("pnlArchivo")->isVisible());
  QVERIFY(!e.Hijo<QFrame>("pnlBottom")->isVisible());
  QVERIFY(!e.Hijo<TNxGrilla>("nxtgrdContenidoExcel")->isVisible());
  QVERIFY(grilla->isColumnHidden(TModeloEnvios::colEnvioID));
  std::vector<TFilaEnvio> filas(2);
  filas[0] = {1,          EncodeDate(2024, 12, 1), "original", 0, "anexo_b", "OP-1", 10, 45650.5,
              "Pendiente"};
  filas[1] = {2,       EncodeDate(2024, 12, 1), "rectificativa", 1, "anexo_b", "OP-2", 11,
              45651.5, "Proceso finalizado"};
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

namespace {

// A TCP port that takes connections into its backlog and never answers: a database server that
// does not respond. Closing it refuses the connections waiting there.
struct TServidorMudo {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  int puerto = 0;
  TServidorMudo() {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), n) != 0 || listen(fd, 8) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) != 0)
      qFatal("no local port");
    puerto = ntohs(a.sin_port);
  }
  void Cerrar() {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  ~TServidorMudo() { Cerrar(); }
};

}  // namespace

void MainTest::startupShowsTheWindowBeforeTheDatabaseAnswers() {
  TDialogosPrueba dialogos;
  TServidorMudo mudo;
  TConfiguracionPrueba conf("https://127.0.0.1:1", "",
                            "127.0.0.1/" + std::to_string(mudo.puerto) + ":/var/x/APIANEXOS.FDB");
  TFrmAPIAnexosMain::TArranque a;
  a.hoy = QDate(2025, 1, 10);
  a.nombreEjecutable = kEjecutablePrueba;
  TFrmAPIAnexosMain w(conf.ruta, a);
  w.show();
  // The window is up and takes input while the server keeps silent.
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  QVERIFY(w.PreparandoBaseDeDatos());
  QCOMPARE(Hijo<QLabel>(&w, "lblBaseDatos")->text(), QString("Abriendo la base de datos..."));
  QCOMPARE(Hijo<QDateEdit>(&w, "edtPeriodo")->date(), QDate(2024, 12, 1));
  QTest::mouseClick(Hijo<QToolButton>(&w, "ebtnVerEnvios"), Qt::LeftButton);
  QVERIFY(Hijo<TNxGrilla>(&w, "nxtgrdEnviosRealizados")->isVisible());
  QVERIFY(dialogos.mostrados.isEmpty());
  // The server goes away: the failure is reported in the window.
  mudo.Cerrar();
  QTRY_VERIFY_WITH_TIMEOUT(!w.PreparandoBaseDeDatos(), 60000);
  QCOMPARE(dialogos.Textos("error").size(), 1);
  QCOMPARE(Hijo<QLabel>(&w, "lblBaseDatos")->text(), QString("Sin base de datos de historial"));
  QVERIFY(!Hijo<QLabel>(&w, "lblBaseDatos")->toolTip().isEmpty());
}

void MainTest::automaticSignInSaysWhatItIsDoing() {
  TVentanaPrueba::TOpciones o = ConCuenta(true);
  o.retenerPedidos = true;
  TVentanaPrueba e(o);
  auto* sesion = e.Hijo<QLabel>("lblSesion");
  QTRY_VERIFY(e.server.Held());
  QCOMPARE(sesion->text(), QString("Conectando..."));
  QVERIFY(sesion->isVisible());
  e.server.Release();
  QTRY_VERIFY(e.AnexosHabilitados());
  QCOMPARE(sesion->text(), QString::fromUtf8("Sesión iniciada"));

  // No service at the address: the box and the status line both say so.
  TDialogosPrueba dialogos;
  std::string url;
  {
    velmora::testing::TestHttpsServer cerrado;
    url = cerrado.Url();
  }
  TConfiguracionPrueba conf(url, "");
  conf.GuardarCredenciales("ana@x.com", "clave");
  TFrmAPIAnexosMain::TArranque a;
  a.nombreEjecutable = kEjecutablePrueba;
  TFrmAPIAnexosMain w(conf.ruta, a);
  QTRY_VERIFY(!w.LoginAutomaticoEnCurso() && !w.PreparandoBaseDeDatos());
  QVERIFY(Hijo<QLabel>(&w, "lblSesion")
              ->text()
              .startsWith(QString::fromUtf8("No se pudo iniciar la sesión automática: ")));
  // The database's error and the sign-in's.
  QCOMPARE(dialogos.Textos("error").size(), 2);

  // Without a stored account nothing is announced.
  TVentanaPrueba sin;
  QTRY_VERIFY(!sin.w->LoginAutomaticoEnCurso());
  QCOMPARE(sin.Hijo<QLabel>("lblSesion")->text(), QString());
}

void MainTest::credentialOfferHasSpanishButtons() {
  TVentanaPrueba e;
  QTRY_VERIFY(!e.w->LoginAutomaticoEnCurso());
  e.dialogos.preguntaReal = true;
  QStringList botones;
  AlAbrirseModal<TFrmLogin>(
      [](TFrmLogin* d) { QTest::mouseClick(Hijo<QPushButton>(d, "btnAceptar"), Qt::LeftButton); });
  AlAbrirseModal<QMessageBox>(
      [&botones](QMessageBox* m) {
        for (QAbstractButton* b : m->buttons()) botones << b->text().remove(QLatin1Char('&'));
        m->button(QMessageBox::No)->click();
      },
      3000);
  QTest::mouseClick(e.Boton("ebtnLogin"), Qt::LeftButton);
  QCOMPARE(e.w->Token(), std::string("tok-1"));
  botones.sort();
  QCOMPARE(botones, QStringList({"No", QString::fromUtf8("Sí")}));
  // "No": nothing stored.
  QVERIFY(!settings::LeerCredenciales(settings::TIniFile(e.conf.ruta), kEjecutablePrueba));
}

void MainTest::keyboardImportThroughTheFileDialog_data() {
  QTest::addColumn<int>("tecla");
  QTest::addColumn<int>("modificadores");
  QTest::newRow("F4") << int(Qt::Key_F4) << int(Qt::NoModifier);
  QTest::newRow("Alt+Abajo") << int(Qt::Key_Down) << int(Qt::AltModifier);
  QTest::newRow("Intro") << int(Qt::Key_Return) << int(Qt::NoModifier);
}

void MainTest::keyboardImportThroughTheFileDialog() {
  QFETCH(int, tecla);
  QFETCH(int, modificadores);
  TVentanaPrueba e(ConCuenta(true));
  QTRY_VERIFY(e.AnexosHabilitados());
  QTest::mouseClick(e.Boton("ebtnAnexoD"), Qt::LeftButton);
  auto* campo = e.Hijo<QLineEdit>("edtArchivoExcel");
  QVERIFY(e.Hijo<QAction>("actBuscarArchivo")->toolTip().contains("F4"));
  e.w->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(e.w.get()));
  campo->setFocus();
  QTRY_VERIFY(campo->hasFocus());

  e.dialogos.abrirReal = true;
  const QString libro = Fixture("anexo_d-xlwt.xls");
  QString titulo, aceptar;
  AlAbrirseModal<QFileDialog>([&](QFileDialog* d) {
    titulo = d->windowTitle();
    auto* caja = d->findChild<QDialogButtonBox*>();
    if (caja && caja->button(QDialogButtonBox::Open))
      aceptar = caja->button(QDialogButtonBox::Open)->text().remove(QLatin1Char('&'));
    auto* nombre = Hijo<QLineEdit>(d, "fileNameEdit");
    // Pasted with the keyboard: typed letter by letter, the dialog's completer wanders into
    // each folder as it is named.
    QGuiApplication::clipboard()->setText(libro);
    QTest::keyClick(nombre, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(nombre, Qt::Key_Return);
  });
  QSignalSpy importado(e.w.get(), &TFrmAPIAnexosMain::importacionTerminada);
  QTest::keyClick(campo, Qt::Key(tecla), Qt::KeyboardModifiers(modificadores));
  QVERIFY(importado.count() == 1 || importado.wait(30000));
  QVERIFY(importado.at(0).at(0).toBool());
  QCOMPARE(titulo, QString("Abrir archivo"));
  QCOMPARE(aceptar, QString("Abrir"));
  QCOMPARE(campo->text(), libro);
  annex::SheetTable esperada;
  annex::ImportarExcel(*annex::FindAnnexByPath("anexo_d"), libro.toStdString(),
                       e.w->ModeloContenido()->Formato(), esperada);
  QVERIFY(esperada.RowCount() > 0);
  QVERIFY(e.w->ModeloContenido()->Tabla() == esperada);
}

void MainTest::copyKeyOnTheUpperGridGivesTabSeparatedRows() {
  TVentanaPrueba e(ConCuenta(true));
  QTRY_VERIFY(e.AnexosHabilitados());
  QTest::mouseClick(e.Boton("ebtnAnexoD"), Qt::LeftButton);
  // Three rows of two text columns; one cell holds a tab and a line break.
  e.w->ModeloContenido()->Cambiar([](annex::SheetTable& t) {
    t.SetColumns({{"NOMBRE", annex::ColumnKind::Text, "", annex::Alignment::Left},
                  {"CODIGO", annex::ColumnKind::Text, "", annex::Alignment::Left}});
    t.AddRows(3);
    const char* celdas[3][2] = {{"Ana", "A1"}, {"Luis", "B\t2\n"}, {"Eva", "C3"}};
    for (size_t f = 0; f < 3; ++f)
      for (size_t c = 0; c < 2; ++c) t.SetText(f, c, celdas[f][c]);
  });
  auto* grilla = e.Hijo<TNxGrilla>("nxtgrdContenidoExcel");
  QGuiApplication::clipboard()->setText("antes");
  QTest::keyClick(grilla, Qt::Key_C, Qt::ControlModifier);
  QCOMPARE(QGuiApplication::clipboard()->text(), QString("antes"));  // nothing selected

  // Rows 2 and 0 picked (in that order): copied in the grid's order.
  auto* sel = grilla->selectionModel();
  sel->select(grilla->model()->index(2, 0),
              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  sel->select(grilla->model()->index(1, 0),
              QItemSelectionModel::Select | QItemSelectionModel::Rows);
  QTest::keyClick(grilla, Qt::Key_C, Qt::ControlModifier);
  QCOMPARE(QGuiApplication::clipboard()->text(), QString("Luis\tB 2 \nEva\tC3\n"));

  // Under a filter, "select all" copies the rows in view only.
  QLineEdit* filtro = grilla->Cabecera()->Entrada(0);
  QTest::keyClicks(filtro, "a");  // Ana and Eva; Luis is hidden
  QTest::keyClick(filtro, Qt::Key_Return);
  QCOMPARE(grilla->model()->rowCount(), 2);
  grilla->selectAll();
  QTest::keyClick(grilla, Qt::Key_C, Qt::ControlModifier);
  QCOMPARE(QGuiApplication::clipboard()->text(), QString("Ana\tA1\nEva\tC3\n"));
}

void MainTest::statusLineCountsRowsAndHiddenOnes_data() {
  QTest::addColumn<int>("visibles");
  QTest::addColumn<int>("total");
  QTest::addColumn<bool>("seEnvian");
  QTest::addColumn<QString>("texto");
  QTest::newRow("vacía") << 0 << 0 << true << "0 filas";
  QTest::newRow("una") << 1 << 1 << true << "1 fila";
  QTest::newRow("todas") << 65535 << 65535 << true << "65535 filas";
  QTest::newRow("filtradas") << 3 << 5 << true
                             << QString::fromUtf8("3 visibles de 5 (se envían todas)");
  QTest::newRow("ninguna visible")
      << 0 << 5 << true << QString::fromUtf8("0 visibles de 5 (se envían todas)");
  QTest::newRow("historial filtrado") << 3 << 5 << false << "3 visibles de 5";
}

void MainTest::statusLineCountsRowsAndHiddenOnes() {
  QFETCH(int, visibles);
  QFETCH(int, total);
  QFETCH(bool, seEnvian);
  QFETCH(QString, texto);
  QCOMPARE(TextoLineaFilas(visibles, total, seEnvian), texto);
}

void MainTest::statusLineFollowsTheFilter() {
  TVentanaPrueba e(ConCuenta(true));
  QTRY_VERIFY(e.AnexosHabilitados());
  QTest::mouseClick(e.Boton("ebtnAnexoD"), Qt::LeftButton);
  QVERIFY(e.Importar(Fixture("anexo_d-xlwt.xls")));
  auto* filas = e.Hijo<QLabel>("lblFilas");
  auto* grilla = e.Hijo<TNxGrilla>("nxtgrdContenidoExcel");
  const int total = static_cast<int>(e.w->ModeloContenido()->Tabla().RowCount());
  QVERIFY(total > 1);
  QCOMPARE(filas->text(), QStringLiteral("%1 filas").arg(total));
  // A mask that keeps only the first row's first cell.
  const QString primera = grilla->model()->index(0, 0).data().toString();
  QLineEdit* filtro = grilla->Cabecera()->Entrada(0);
  filtro->setText(primera);
  QTest::keyClick(filtro, Qt::Key_Return);
  const int visibles = grilla->model()->rowCount();
  QVERIFY(visibles >= 1 && visibles < total);
  QCOMPARE(filas->text(),
           QString::fromUtf8("%1 visibles de %2 (se envían todas)").arg(visibles).arg(total));
  // The history view counts its own grid; back to the annex, the filter holds no more.
  QTest::mouseClick(e.Boton("ebtnVerEnvios"), Qt::LeftButton);
  QCOMPARE(filas->text(), QString("0 filas"));
  QTest::mouseClick(e.Boton("ebtnAnexoB"), Qt::LeftButton);
  QCOMPARE(filas->text(), QString("0 filas"));
}

namespace {

// The name a test gives the widget with the focus: its own, or its nearest named ancestor's
// (a date field's inner editor); the grids' filter boxes as "grid/entradaN".
QString NombreFoco() {
  QWidget* w = QApplication::focusWidget();
  QString prefijo;
  for (QWidget* p = w; p; p = p->parentWidget())
    if (qobject_cast<TNxGrilla*>(p) && p != w) {
      prefijo = p->objectName() + "/";
      break;
    }
  while (w && (w->objectName().isEmpty() || w->objectName().startsWith("qt_")))
    w = w->parentWidget();
  return w ? prefijo + w->objectName() : QString();
}

}  // namespace

void MainTest::tabOrderFollowsTheLayout() {
  TVentanaPrueba e(ConCuenta(true));
  QTRY_VERIFY(e.AnexosHabilitados());
  QTest::mouseClick(e.Boton("ebtnAnexoB"), Qt::LeftButton);
  e.w->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(e.w.get()));
  e.Boton("ebtnLogin")->setFocus();
  QTRY_VERIFY(e.Boton("ebtnLogin")->hasFocus());
  // The side bar is one stop (the button last used); the arrows move inside it.
  QStringList esperado = {"ebtnLogin", "edtArchivoExcel", "btnPlantilla"};
  const int columnas = e.w->ModeloContenido()->columnCount();
  QVERIFY(columnas > 1);
  for (int c = 0; c < columnas; ++c)
    esperado << QStringLiteral("nxtgrdContenidoExcel/entrada%1").arg(c);
  // The rectification number is off while its box is unchecked.
  esperado << "nxtgrdContenidoExcel"
           << "edtPeriodo"
           << "chkRectificatoria"
           << "btnGuardar"
           << "btnEnviar"
           << "ebtnLogin";
  QStringList visto = {NombreFoco()};
  // Tab steps through the day, month and year of a date field before it leaves it (Qt's way).
  for (int i = 1; i < esperado.size(); ++i) {
    for (int seccion = 0; seccion < 3 && NombreFoco() == visto.last(); ++seccion)
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    visto << NombreFoco();
  }
  QCOMPARE(visto, esperado);

  // Inside the bar: Down to the first annex, End to the last button; Tab leaves the bar from
  // there and Shift+Tab comes back to the same button.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  QCOMPARE(NombreFoco(), QString::fromLatin1(annex::Catalogue().front().button));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
  QCOMPARE(NombreFoco(), QString("ebtnSobreVelmora"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QCOMPARE(NombreFoco(), QString("edtArchivoExcel"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
  QCOMPARE(NombreFoco(), QString("ebtnSobreVelmora"));
}

QTEST_MAIN(MainTest)
#include "ui_MainTest.moc"
