// The history through the main window, on a real embedded Firebird database made in a temporary
// folder: a send recorded with its workbook, the list of the history view with its status
// texts, the status consultation by double click (and the reload after it), the stored workbook
// written back, and the rectification number proposed.
#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QProcess>
#include <QToolButton>
#include <QtTest>

#include "annex/uAnexosJSONObjects.h"
#include "app/ui/uFrmLogEnvio.h"
#include "app/ui/uGrillaDatos.h"
#include "app/ui/uMainAPIAnexos.h"
#include "app/ui/uModeloEnvios.h"
#include "app/ui/uPanelCopia.h"
#include "core/DateTime.h"
#include "history/uEnviosEnCurso.h"
#include "history/uHistorialEnvios.h"
#include "history/uObservacionesServicio.h"
#include "ui_VentanaPrueba.h"

using namespace velmora;
using namespace velmora::app;

namespace {

QString Fixture(const char* nombre) {
  return QString::fromUtf8(VELMORA_FIXTURES) + "/xls/" + QString::fromLatin1(nombre);
}

QByteArray Leer(const QString& ruta) {
  QFile f(ruta);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList Fila(QAbstractItemModel* m, int fila) {
  QStringList r;
  for (int c = 0; c < m->columnCount(); ++c) r << m->index(fila, c).data().toString();
  return r;
}

}  // namespace

class HistorialTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void sendListConsultAndDownload();
  void rectificationProposalCountsRecordedRectifications();
  void downloadProposesTheStoredWorkbooksExtension();
  void backupAndRestoreFromTheHistoryPage();

 private:
  std::unique_ptr<TVentanaPrueba> v_;
  template <typename T>
  T* Hijo(const char* nombre) const {
    return v_->Hijo<T>(nombre);
  }
};

void HistorialTest::initTestCase() {
  // No database named and none there yet: the very first run makes the default one beside the
  // settings file, and says where.
  TVentanaPrueba::TOpciones o;
  o.credenciales = true;
  o.baseDatosPorDefecto = true;
  v_ = std::make_unique<TVentanaPrueba>(o);
  QCOMPARE(v_->dialogos.Textos("error"), QStringList());
  const QString creada = v_->conf.Archivo("Data/APIANEXOS.FDB");
  QVERIFY(QFile::exists(creada));
  QTRY_COMPARE(
      v_->dialogos.Textos("info"),
      QStringList(
          {QString::fromUtf8("Se creó la base de datos del historial de envíos en ") + creada}));
  QTRY_VERIFY(Hijo<QToolButton>("ebtnAnexoD")->isEnabled());
}

void HistorialTest::sendListConsultAndDownload() {
  QTest::mouseClick(Hijo<QToolButton>("ebtnAnexoD"), Qt::LeftButton);
  QSignalSpy importado(v_->w.get(), &TFrmAPIAnexosMain::importacionTerminada);
  // A copy of the fixture, changed on disk after the import: what is stored is what was imported.
  const QString original = Fixture("anexo_d-xlwt.xls");
  const QString libro = v_->conf.Archivo("anexo_d.xls");
  QVERIFY(QFile::copy(original, libro));
  v_->dialogos.archivos.push_back(libro);
  Hijo<QAction>("actBuscarArchivo")->trigger();
  QVERIFY(importado.wait(30000));
  {
    QFile f(libro);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("otro libro");
  }

  v_->server.Answer(200, R"({"success":true,"data":{"operation_id":"OP-1","rows":5}})");
  QStringList lineas;
  AlTerminarLog(&lineas);
  QTest::mouseClick(Hijo<QPushButton>("btnEnviar"), Qt::LeftButton);
  // The history's word on the send is read aside first: the log window comes a moment later.
  QTRY_COMPARE_WITH_TIMEOUT(
      lineas,
      QStringList({"Conectando localhost", "/anexo_d",
                   QString::fromUtf8("Envío exitoso. Código de identificación recibido OP-1"),
                   "Guardado exitoso..."}),
      30000);

  // The history view lists it for the default period (December 2024).
  QTest::mouseClick(Hijo<QToolButton>("ebtnVerEnvios"), Qt::LeftButton);
  auto* grilla = Hijo<TNxGrilla>("nxtgrdEnviosRealizados");
  QCOMPARE(grilla->model()->rowCount(), 0);  // nothing is loaded until "Filtrar"
  QTest::mouseClick(Hijo<QPushButton>("btnFiltrar"), Qt::LeftButton);
  QCOMPARE(grilla->model()->rowCount(), 1);
  const QStringList fila = Fila(grilla->model(), 0);
  QCOMPARE(fila.mid(2, 5), QStringList({"original", "0", "anexo_d", "OP-1", "5"}));
  QCOMPARE(fila[8], QString("Pendiente"));

  // Double click on the selected send asks for its status; the list is then reloaded.
  v_->server.Answer(200, R"({"status":{"code":2,"description":"Proceso finalizado"},
      "data":{"error":""}})");
  grilla->selectRow(0);
  AlTerminarLog(&lineas);
  const QRect celda = grilla->visualRect(grilla->model()->index(0, TModeloEnvios::colTipo));
  QTest::mouseClick(grilla->viewport(), Qt::LeftButton, {}, celda.center());
  QTest::mouseDClick(grilla->viewport(), Qt::LeftButton, {}, celda.center());
  const QString sep(51, QLatin1Char('-'));
  QCOMPARE(lineas,
           QStringList({"Conectando localhost", "", sep, "Estado (2): Proceso finalizado", sep}));
  QCOMPARE(v_->server.Requests().back().target, std::string("/api/v1.1/operation/status/OP-1"));
  QCOMPARE(grilla->model()->rowCount(), 1);
  QCOMPARE(grilla->model()->index(0, TModeloEnvios::colResultado).data().toString(),
           QString("Proceso finalizado"));
  QCOMPARE(grilla->model()->index(0, TModeloEnvios::colFilasEnviadas).data().toString(),
           QString("5"));
  // The "Momento" column is wide enough for its date and time.
  const QString momento = grilla->model()->index(0, TModeloEnvios::colMomento).data().toString();
  QVERIFY(grilla->columnWidth(TModeloEnvios::colMomento) >
          grilla->fontMetrics().horizontalAdvance(momento));

  // Enter on the selected row consults it as the double click does.
  const size_t pedidos = v_->server.Requests().size();
  AlTerminarLog(&lineas);
  grilla->setFocus();
  grilla->selectRow(0);
  QTest::keyClick(grilla, Qt::Key_Return);
  QCOMPARE(lineas,
           QStringList({"Conectando localhost", "", sep, "Estado (2): Proceso finalizado", sep}));
  QCOMPARE(v_->server.Requests().size(), pedidos + 1);

  // "Descargar Archivo enviado" writes the stored workbook back byte for byte.
  grilla->selectRow(0);
  const QString copia = v_->conf.Archivo("copia.xls");
  v_->dialogos.archivos.push_back(copia);
  Hijo<QAction>("DescargarArchivoenviado1")->trigger();
  QCOMPARE(v_->dialogos.ultimoFiltro, QString("Archivos excel (*.xls)"));
  QCOMPARE(v_->dialogos.ultimaExtension, QString("xls"));
  // The name proposed says which send it is: annex, period, operation id.
  QCOMPARE(v_->dialogos.ultimoPropuesto, QString("anexo_d_2024-12_OP-1.xls"));
  QCOMPARE(Leer(copia), Leer(original));

  // "Constancia de envío (PDF)..." writes the send's receipt where the dialog says; a cancelled
  // dialog writes nothing.
  const QString constancia = v_->conf.Archivo("constancia.pdf");
  v_->dialogos.archivos.push_back("");
  Hijo<QAction>("ConstanciaEnvioPDF1")->trigger();
  QVERIFY(!QFile::exists(constancia));
  v_->dialogos.archivos.push_back(constancia);
  Hijo<QAction>("ConstanciaEnvioPDF1")->trigger();
  QCOMPARE(v_->dialogos.ultimoFiltro, QString("Documentos PDF (*.pdf)"));
  QCOMPARE(v_->dialogos.ultimoPropuesto, QString("constancia-OP-1.pdf"));
  QVERIFY(Leer(constancia).startsWith("%PDF-"));
  QProcess pdftotext;
  pdftotext.start("pdftotext", {constancia, "-"});
  QVERIFY(pdftotext.waitForFinished(30000));
  const QString texto = QString::fromUtf8(pdftotext.readAllStandardOutput());
  QVERIFY2(texto.contains("OP-1") && texto.contains("Proceso finalizado"), qPrintable(texto));

  // A start date later than the end date lists nothing, and says why.
  const int avisos = v_->dialogos.Textos("info").size();
  Hijo<QDateEdit>("edtFechaInicio")->setDate(QDate(2025, 1, 1));
  QTest::mouseClick(Hijo<QPushButton>("btnFiltrar"), Qt::LeftButton);
  QCOMPARE(grilla->model()->rowCount(), 0);
  QCOMPARE(v_->dialogos.Textos("error"), QStringList());
  QCOMPARE(v_->dialogos.Textos("info").size(), avisos + 1);
  QCOMPARE(v_->dialogos.Textos("info").last(),
           QString::fromUtf8("La fecha de inicio (01/01/2025) es posterior a la fecha de fin "
                             "(01/12/2024): no hay envíos que mostrar."));
}

void HistorialTest::rectificationProposalCountsRecordedRectifications() {
  // Two rectifications of Anexo B for May 2024, and an original.
  history::TRegistroEnviosBD registro;
  for (int v : {0, 1, 2}) {
    api::TDatosEnvio e;
    e.Periodo = EncodeDate(2024, 5, 1);
    e.Tipo = v == 0 ? "original" : "rectificativa";
    e.Version = v;
    e.URLMethod = "/anexo_b";
    e.ArchivoBytes = "x";
    e.OperationId = "B-" + std::to_string(v);
    registro.RegistrarEnvio(e);
  }
  QTest::mouseClick(Hijo<QToolButton>("ebtnAnexoB"), Qt::LeftButton);
  auto* periodo = Hijo<QDateEdit>("edtPeriodo");
  auto* chk = Hijo<QCheckBox>("chkRectificatoria");
  auto* num = Hijo<QSpinBox>("edtRectificatoria");
  periodo->setDate(QDate(2024, 5, 1));
  for (int vez = 0; vez < 2; ++vez) {  // the same proposal while nothing new is recorded
    QTest::mouseClick(chk, Qt::LeftButton);
    QVERIFY(chk->isChecked());
    QCOMPARE(num->value(), 3);
    QCOMPARE(v_->w->Version(), 3);
    QTest::mouseClick(chk, Qt::LeftButton);
    QCOMPARE(v_->w->Version(), 0);
  }
  QTest::mouseClick(Hijo<QToolButton>("ebtnAnexoC"), Qt::LeftButton);
  QTest::mouseClick(chk, Qt::LeftButton);
  QCOMPARE(num->value(), 1);
  QCOMPARE(v_->dialogos.Textos("error"), QStringList());
}

// A stored .xlsx (a ZIP container) is proposed as .xlsx.
void HistorialTest::downloadProposesTheStoredWorkbooksExtension() {
  const QString libro = QString::fromUtf8(VELMORA_FIXTURES) + "/xlsx/anexo_d-openpyxl.xlsx";
  history::TRegistroEnviosBD registro;
  api::TDatosEnvio e;
  e.Periodo = EncodeDate(2023, 6, 1);
  e.Tipo = "original";
  e.URLMethod = "/anexo_d";
  e.ArchivoBytes = Leer(libro).toStdString();
  e.OperationId = "X-1";
  registro.RegistrarEnvio(e);
  QTest::mouseClick(Hijo<QToolButton>("ebtnVerEnvios"), Qt::LeftButton);
  Hijo<QDateEdit>("edtFechaInicio")->setDate(QDate(2023, 6, 1));
  Hijo<QDateEdit>("edtFechaFin")->setDate(QDate(2023, 6, 30));
  QTest::mouseClick(Hijo<QPushButton>("btnFiltrar"), Qt::LeftButton);
  auto* grilla = Hijo<TNxGrilla>("nxtgrdEnviosRealizados");
  QCOMPARE(grilla->model()->rowCount(), 1);
  grilla->selectRow(0);
  const QString copia = v_->conf.Archivo("copia.xlsx");
  v_->dialogos.archivos.push_back(copia);
  Hijo<QAction>("DescargarArchivoenviado1")->trigger();
  QCOMPARE(v_->dialogos.ultimoFiltro, QString("Archivos excel (*.xlsx)"));
  QCOMPARE(v_->dialogos.ultimaExtension, QString("xlsx"));
  QCOMPARE(v_->dialogos.ultimoPropuesto, QString("anexo_d_2023-06_X-1.xlsx"));
  QCOMPARE(Leer(copia), Leer(libro));
}

void HistorialTest::backupAndRestoreFromTheHistoryPage() {
  QTest::mouseClick(Hijo<QToolButton>("ebtnVerEnvios"), Qt::LeftButton);
  auto* grilla = Hijo<TNxGrilla>("nxtgrdEnviosRealizados");
  QTest::mouseClick(Hijo<QPushButton>("btnFiltrar"), Qt::LeftButton);
  const int filas = grilla->model()->rowCount();
  QVERIFY(filas > 0);
  auto* panel = Hijo<TPanelCopia>("pnlCopia");
  QSignalSpy terminado(panel, &TPanelCopia::terminado);

  const QString copia = v_->conf.Archivo("copia.fbk");
  v_->dialogos.archivos.push_back(copia);
  QTest::mouseClick(Hijo<QPushButton>("btnCopiaSeguridad"), Qt::LeftButton);
  QVERIFY(!Hijo<QPushButton>("btnFiltrar")->isEnabled());  // the history is the work's
  QVERIFY(terminado.wait(60000));
  QVERIFY(terminado.last().at(0).toBool());
  QVERIFY(QFile::exists(copia));
  QVERIFY(Hijo<QPushButton>("btnFiltrar")->isEnabled());
  QCOMPARE(grilla->model()->rowCount(), filas);  // a backup leaves the list as it was

  // A send recorded after the backup is gone once the backup is restored over the history.
  api::TDatosEnvio e;
  e.Periodo = EncodeDate(2024, 12, 1);
  e.Tipo = "original";
  e.URLMethod = "/anexo_6";
  e.OperationId = "OP-DESPUES";
  e.ArchivoBytes = "libro";
  history::TRegistroEnviosBD().RegistrarEnvio(e);
  QVERIFY(history::EnvioDeOperacion("OP-DESPUES").has_value());
  QTest::mouseClick(Hijo<QPushButton>("btnFiltrar"), Qt::LeftButton);

  QSignalSpy reabierta(v_->w.get(), &TFrmAPIAnexosMain::baseDeDatosPreparada);
  v_->dialogos.archivos.push_back(copia);
  v_->dialogos.respuestas.push_back(true);
  QTest::mouseClick(Hijo<QPushButton>("btnRestaurar"), Qt::LeftButton);
  QVERIFY(terminado.wait(60000));
  QVERIFY2(terminado.last().at(0).toBool(), qPrintable(terminado.last().at(1).toString()));
  QTRY_COMPARE_WITH_TIMEOUT(reabierta.size(), 1, 30000);
  QCOMPARE(reabierta.first().at(0).toBool(), true);
  QTRY_COMPARE(grilla->model()->rowCount(), filas);
  QVERIFY(Hijo<QPushButton>("btnFiltrar")->isEnabled());
  QVERIFY(!history::EnvioDeOperacion("OP-DESPUES").has_value());
}

QTEST_MAIN(HistorialTest)
#include "ui_HistorialTest.moc"
