// "Plantilla…" on an annex page and "Exportar…" on the history page, through the main window on
// a real embedded database: the names proposed, the question before replacing a file (No keeps
// it), and what is written.
#include <sys/stat.h>

#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include "app/ui/uGrillaDatos.h"
#include "app/ui/uMainAPIAnexos.h"
#include "core/DateTime.h"
#include "history/uEnviosEnCurso.h"
#include "ui_VentanaPrueba.h"
#include "workbook/WorkbookOpener.h"
#include "workbook/model/XLSFile.h"

using namespace velmora;
using namespace velmora::app;

namespace {

QByteArray Leer(const QString& ruta) {
  QFile f(ruta);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void Escribir(const QString& ruta, const QByteArray& bytes) {
  QFile f(ruta);
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

QStringList Hojas(const QString& ruta) {
  xls::TXLSFile libro;
  workbook::OpenWorkbook(libro, ruta.toStdString());
  QStringList r;
  for (int i = 0; i < libro.Workbook().Sheets().Count(); ++i)
    r << QString::fromStdString(libro.Workbook().Sheets().GetSheet(i)->Name);
  return r;
}

}  // namespace

class LibrosParaPersonasTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void templateOfTheAnnexShownAsksBeforeReplacing();
  void exportWritesTheListedSends();

 private:
  std::unique_ptr<TVentanaPrueba> v_;
  template <typename T>
  T* Hijo(const char* nombre) const {
    return v_->Hijo<T>(nombre);
  }
};

void LibrosParaPersonasTest::initTestCase() {
  TVentanaPrueba::TOpciones o;
  o.credenciales = true;
  o.baseDatosPorDefecto = true;  // made by start-up
  v_ = std::make_unique<TVentanaPrueba>(o);
  QTRY_VERIFY(Hijo<QToolButton>("ebtnAnexoD")->isEnabled());
}

void LibrosParaPersonasTest::templateOfTheAnnexShownAsksBeforeReplacing() {
  auto* plantilla = Hijo<QPushButton>("btnPlantilla");
  QVERIFY(!plantilla->isEnabled());  // no annex picked yet
  QTest::mouseClick(Hijo<QToolButton>("ebtnAnexoD"), Qt::LeftButton);
  QVERIFY(plantilla->isVisible());
  QVERIFY(plantilla->isEnabled());

  const QString ruta = v_->conf.Archivo("mi_plantilla.xlsx");
  v_->dialogos.archivos.push_back(ruta);
  QTest::mouseClick(plantilla, Qt::LeftButton);
  QCOMPARE(v_->dialogos.ultimoPropuesto, QString("plantilla_anexo_d.xlsx"));
  QCOMPARE(v_->dialogos.ultimaExtension, QString("xlsx"));
  QCOMPARE(v_->dialogos.Textos("pregunta"), QStringList());  // a new file: nothing to ask
  QCOMPARE(Hojas(ruta), QStringList({"Anexo D", "Instrucciones"}));
  struct stat st {};
  QCOMPARE(::stat(ruta.toUtf8().constData(), &st), 0);
  QCOMPARE(st.st_mode & 0777, 0600u);

  // A file there is replaced only when the user says Yes; No, the default, keeps it.
  Escribir(ruta, "mío");
  v_->dialogos.archivos.push_back(ruta);
  v_->dialogos.respuestas.push_back(false);
  QTest::mouseClick(plantilla, Qt::LeftButton);
  QCOMPARE(v_->dialogos.Textos("pregunta"),
           QStringList({QString::fromUtf8("El archivo \"mi_plantilla.xlsx\" ya existe en esa "
                                          "carpeta. ¿Desea reemplazarlo?")}));
  QCOMPARE(Leer(ruta), QByteArray("mío"));
  v_->dialogos.archivos.push_back(ruta);
  v_->dialogos.respuestas.push_back(true);
  QTest::mouseClick(plantilla, Qt::LeftButton);
  QCOMPARE(Hojas(ruta).first(), QString("Anexo D"));
  QCOMPARE(v_->dialogos.Textos("error"), QStringList());

  // A folder that cannot take it: the window's error report with the one line.
  v_->dialogos.archivos.push_back(v_->conf.Archivo("falta/p.xlsx"));
  QTest::mouseClick(plantilla, Qt::LeftButton);
  QCOMPARE(v_->dialogos.Textos("error").size(), 1);
  QVERIFY(v_->dialogos.Textos("error").first().contains("no existe"));
}

void LibrosParaPersonasTest::exportWritesTheListedSends() {
  history::TRegistroEnviosBD registro;
  for (const char* op : {"OP-A", "OP-B"}) {
    api::TDatosEnvio e;
    e.Periodo = EncodeDate(2024, 12, 1);  // the default period of the window's "today"
    e.Tipo = "original";
    e.URLMethod = "/anexo_d";
    e.OperationId = op;
    e.Rows = 4;
    e.ArchivoBytes = "libro";
    registro.RegistrarEnvio(e);
  }
  QTest::mouseClick(Hijo<QToolButton>("ebtnVerEnvios"), Qt::LeftButton);
  auto* exportar = Hijo<QPushButton>("btnExportar");
  QVERIFY(exportar->isVisible());

  // Nothing listed yet: said, and nothing asked.
  const int guardados = v_->dialogos.Textos("guardar").size();
  QTest::mouseClick(exportar, Qt::LeftButton);
  QVERIFY(v_->dialogos.Textos("info").last().startsWith(
      QString::fromUtf8("No hay envíos listados para exportar")));
  QCOMPARE(v_->dialogos.Textos("guardar").size(), guardados);

  QTest::mouseClick(Hijo<QPushButton>("btnFiltrar"), Qt::LeftButton);
  QCOMPARE(Hijo<TNxGrilla>("nxtgrdEnviosRealizados")->model()->rowCount(), 2);
  const QString ruta = v_->conf.Archivo("historial.xlsx");
  const int errores = v_->dialogos.Textos("error").size();
  v_->dialogos.archivos.push_back(ruta);
  QTest::mouseClick(exportar, Qt::LeftButton);
  QCOMPARE(v_->dialogos.ultimoPropuesto, QString("historial_envios_2024-12-01_2024-12-01.xlsx"));
  QCOMPARE(v_->dialogos.Textos("error").size(), errores);
  xls::TXLSFile libro;
  workbook::OpenWorkbook(libro, ruta.toStdString());
  QCOMPARE(libro.Workbook().Sheets().GetSheet(0)->Name, std::string("Envíos"));
  QCOMPARE(libro.Workbook().Sheets().GetSheet(1)->Name, std::string("Sin confirmar"));
  // The header line and one line per send listed.
  int filas = 0;
  for (const xls::TCell* c : libro.Workbook().Sheets().GetSheet(0)->Cells().SortedByPosition())
    filas = std::max(filas, c->Row() + 1);
  QCOMPARE(filas, 3);

  // While "Actualizar pendientes" owns the history, nothing exports from it.
  v_->server.HoldRequests();
  v_->server.Answer(200, R"({"status":{"code":2,"description":"x"},"data":{"error":""}})");
  QTest::mouseClick(Hijo<QPushButton>("btnActualizarPendientes"), Qt::LeftButton);
  QTRY_VERIFY(!exportar->isEnabled());
  v_->server.Release();
  QTRY_VERIFY_WITH_TIMEOUT(exportar->isEnabled(), 20000);
}

QTEST_MAIN(LibrosParaPersonasTest)
#include "ui_LibrosParaPersonasTest.moc"
