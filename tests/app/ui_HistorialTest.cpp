// The history through the main window, on a real embedded Firebird database made in a temporary
// folder: a send recorded with its workbook, the list of the history view with its status
// texts, the status consultation by double click (and the reload after it), the stored workbook
// written back, and the rectification number proposed.
#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QtTest>

#include "../api/TestHttpsServer.h"
#include "annex/uAnexosJSONObjects.h"
#include "app/ui/uFrmLogMensaje.h"
#include "app/ui/uGrillaDatos.h"
#include "app/ui/uMainAPIAnexos.h"
#include "app/ui/uModeloEnvios.h"
#include "core/DateTime.h"
#include "history/uHistorialEnvios.h"
#include "ui_Comun.h"
#include "ui_DialogosPrueba.h"

using namespace velmora;
using namespace velmora::app;
using velmora::testing::TestHttpsServer;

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

// Runs the log window its opener shows modally to its end, keeping its lines.
void AlTerminarLog(QStringList* lineas) {
  AlAbrirseModal<TFrmLogEnvio>([lineas](TFrmLogEnvio* d) {
    QTRY_VERIFY_WITH_TIMEOUT(d->Terminado(), 20000);
    *lineas = d->Lineas();
    d->close();
  });
}

}  // namespace

class HistorialTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void sendListConsultAndDownload();
  void rectificationProposalCountsRecordedRectifications();

 private:
  std::unique_ptr<TDialogosPrueba> dialogos_;
  std::unique_ptr<TestHttpsServer> server_;
  std::unique_ptr<TConfiguracionPrueba> conf_;
  std::unique_ptr<TFrmAPIAnexosMain> w_;
  template <typename T>
  T* Hijo(const char* nombre) const {
    T* h = w_->findChild<T*>(QLatin1String(nombre));
    if (!h) qFatal("no child %s", nombre);
    return h;
  }
};

void HistorialTest::initTestCase() {
  dialogos_ = std::make_unique<TDialogosPrueba>();
  server_ = std::make_unique<TestHttpsServer>();
  server_->Answer(200, R"({"success":{"token":"tok-1"}})");
  conf_ = std::make_unique<TConfiguracionPrueba>(server_->Url(), server_->CAFile(), "-");
  // No database named and none there yet: the very first run makes the default one beside the
  // settings file, and says where.
  settings::TIniFile ini(conf_->ruta);
  ini.WriteString("BD", "DataBase", "");
  ini.UpdateFile();
  conf_->GuardarCredenciales("ana@x.com", "clave");
  TFrmAPIAnexosMain::TArranque a;
  a.hoy = QDate(2025, 1, 10);
  a.nombreEjecutable = kEjecutablePrueba;
  w_ = std::make_unique<TFrmAPIAnexosMain>(conf_->ruta, a);
  w_->show();
  QCOMPARE(dialogos_->Textos("error"), QStringList());
  const QString creada = conf_->Archivo("Data/APIANEXOS.FDB");
  QVERIFY(QFile::exists(creada));
  QTRY_COMPARE(dialogos_->Textos("info"),
               QStringList({QString::fromUtf8("Se creó la base de datos del historial de envíos en ") +
                            creada}));
  QTRY_VERIFY(Hijo<QToolButton>("ebtnAnexoD")->isEnabled());
}

void HistorialTest::sendListConsultAndDownload() {
  QTest::mouseClick(Hijo<QToolButton>("ebtnAnexoD"), Qt::LeftButton);
  QSignalSpy importado(w_.get(), &TFrmAPIAnexosMain::importacionTerminada);
  // A copy of the fixture, changed on disk after the import: what is stored is what was imported.
  const QString original = Fixture("anexo_d-xlwt.xls");
  const QString libro = conf_->Archivo("anexo_d.xls");
  QVERIFY(QFile::copy(original, libro));
  dialogos_->archivos.push_back(libro);
  Hijo<QAction>("actBuscarArchivo")->trigger();
  QVERIFY(importado.wait(30000));
  {
    QFile f(libro);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("otro libro");
  }

  server_->Answer(200, R"({"success":true,"data":{"operation_id":"OP-1","rows":5}})");
  QStringList lineas;
  AlTerminarLog(&lineas);
  QTest::mouseClick(Hijo<QPushButton>("btnEnviar"), Qt::LeftButton);
  QCOMPARE(lineas,
           QStringList({"Conectando localhost", "/anexo_d",
                        QString::fromUtf8("Envío exitoso. Código de identificación recibido OP-1"),
                        "Guardado exitoso..."}));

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
  server_->Answer(200, R"({"status":{"code":2,"description":"Proceso finalizado"},
      "data":{"error":""}})");
  grilla->selectRow(0);
  AlTerminarLog(&lineas);
  const QRect celda = grilla->visualRect(grilla->model()->index(0, TModeloEnvios::colTipo));
  QTest::mouseClick(grilla->viewport(), Qt::LeftButton, {}, celda.center());
  QTest::mouseDClick(grilla->viewport(), Qt::LeftButton, {}, celda.center());
  const QString sep(51, QLatin1Char('-'));
  QCOMPARE(lineas, QStringList({"Conectando localhost", "", sep, "Estado (2): Proceso finalizado",
                                sep}));
  QCOMPARE(server_->Requests().back().target, std::string("/api/v1.1/operation/status/OP-1"));
  QCOMPARE(grilla->model()->rowCount(), 1);
  QCOMPARE(grilla->model()->index(0, TModeloEnvios::colResultado).data().toString(),
           QString("Proceso finalizado"));
  QCOMPARE(grilla->model()->index(0, TModeloEnvios::colFilasEnviadas).data().toString(),
           QString("5"));

  // "Descargar Archivo enviado" writes the stored workbook back byte for byte.
  grilla->selectRow(0);
  const QString copia = conf_->Archivo("copia.xls");
  dialogos_->archivos.push_back(copia);
  Hijo<QAction>("DescargarArchivoenviado1")->trigger();
  QCOMPARE(dialogos_->ultimoFiltro, QString("Archivos excel (*.xls)"));
  QCOMPARE(dialogos_->ultimaExtension, QString("xls"));
  QCOMPARE(Leer(copia), Leer(original));

  // A start date later than the end date lists nothing.
  Hijo<QDateEdit>("edtFechaInicio")->setDate(QDate(2025, 1, 1));
  QTest::mouseClick(Hijo<QPushButton>("btnFiltrar"), Qt::LeftButton);
  QCOMPARE(grilla->model()->rowCount(), 0);
  QCOMPARE(dialogos_->Textos("error"), QStringList());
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
    std::string mensaje;
    QVERIFY2(registro.RegistrarEnvio(e, mensaje), mensaje.c_str());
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
    QCOMPARE(w_->Version(), 3);
    QTest::mouseClick(chk, Qt::LeftButton);
    QCOMPARE(w_->Version(), 0);
  }
  QTest::mouseClick(Hijo<QToolButton>("ebtnAnexoC"), Qt::LeftButton);
  QTest::mouseClick(chk, Qt::LeftButton);
  QCOMPARE(num->value(), 1);
  QCOMPARE(dialogos_->Textos("error"), QStringList());
}

QTEST_MAIN(HistorialTest)
#include "ui_HistorialTest.moc"
