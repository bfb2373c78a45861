// The review of the imported rows in the window: marks on the grid's cells and headers that
// follow the rows through a sort, the findings list and the question before sending a workbook
// with errors.
#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include "annex/ImportReview.h"
#include "annex/ImportarExcel.h"
#include "app/ui/uGrillaDatos.h"
#include "app/ui/uModeloHojaCalculo.h"
#include "app/ui/uRevisionHoja.h"
#include "support/ReviewWorkbooks.h"
#include "ui_VentanaPrueba.h"

using namespace velmora;
using namespace velmora::app;

namespace {

// The model of the upper grid holding `wb` imported for Anexo 6, with the review's marks.
struct TModeloRevisado {
  QTemporaryDir carpeta;
  TModeloHojaCalculo modelo{FormatSettings::Invariant()};
  std::shared_ptr<const TMarcasRevision> marcas;

  explicit TModeloRevisado(const velmora::testing::TestWorkbook& wb) {
    const std::string ruta = QDir(carpeta.path()).filePath("libro.xls").toStdString();
    wb.Save(ruta);
    const annex::AnnexEntry& a6 = *annex::FindAnnexByPath("anexo_6");
    annex::ImportSurvey relevamiento;
    modelo.Cambiar([&](annex::SheetTable& t) {
      annex::ImportarExcel(a6, ruta, FormatSettings::Invariant(), t, {}, &relevamiento);
    });
    marcas = std::make_shared<TMarcasRevision>(
        annex::ReviewImport(a6, modelo.Tabla(), relevamiento), modelo.Tabla());
    modelo.FijarMarcas(marcas);
  }
  int Columna(const char* caption) const {
    return static_cast<int>(modelo.Tabla().FindColumn(caption));
  }
  QVariant Celda(int fila, const char* caption, int rol) const {
    return modelo.data(modelo.index(fila, Columna(caption)), rol);
  }
};

const QColor kRojo = ColorDeGravedad(annex::Severity::Error);
const QColor kAmbar = ColorDeGravedad(annex::Severity::Warning);

}  // namespace

class RevisionTest : public QObject {
  Q_OBJECT
 private slots:
  void headerAndCellsAreMarkedAndFollowASort();
  void questionListsTenErrorsAndCountsTheRest();
  void windowMarksTheMistypedHeaderAndAsksBeforeSending();
};

void RevisionTest::headerAndCellsAreMarkedAndFollowASort() {
  auto wb = velmora::testing::Anexo6Workbook("CUlT");
  wb.Text(1, 9, " ");             // CAPITAL_SUSCRIPTO empty on line 2
  wb.Number(3, 11, 20123456780);  // CEDENTE_CUIT with a wrong check digit on line 4
  TModeloRevisado m(wb);
  const int cuit = m.Columna("CUIT");
  QCOMPARE(m.modelo.headerData(cuit, Qt::Horizontal, Qt::BackgroundRole).value<QColor>(), kRojo);
  QVERIFY(m.modelo.headerData(cuit, Qt::Horizontal, Qt::ToolTipRole)
              .toString()
              .contains(QString::fromUtf8("¿quiso decir CUIT?")));
  QVERIFY(!m.modelo.headerData(m.Columna("NOMBRE"), Qt::Horizontal, Qt::BackgroundRole).isValid());

  QCOMPARE(m.Celda(0, "CAPITAL_SUSCRIPTO", Qt::BackgroundRole).value<QColor>(), kAmbar);
  QCOMPARE(m.Celda(2, "CEDENTE_CUIT", Qt::BackgroundRole).value<QColor>(), kRojo);
  QVERIFY(m.Celda(2, "CEDENTE_CUIT", Qt::ToolTipRole)
              .toString()
              .contains(QString::fromUtf8("dígito verificador")));
  // An unmarked cell keeps the grid's own tint (even rows) or none.
  QCOMPARE(m.Celda(1, "CAPITAL_SUSCRIPTO", Qt::BackgroundRole),
           m.modelo.TModeloGrilla::data(m.modelo.index(1, m.Columna("CAPITAL_SUSCRIPTO")),
                                        Qt::BackgroundRole));

  // Sorted by the CAPITAL_SUSCRIPTO amounts, descending: line 4 comes first, line 2 last.
  m.modelo.sort(m.Columna("CAPITAL_SUSCRIPTO"), Qt::DescendingOrder);
  QCOMPARE(m.Celda(0, "CEDENTE_CUIT", Qt::BackgroundRole).value<QColor>(), kRojo);
  QCOMPARE(m.Celda(2, "CAPITAL_SUSCRIPTO", Qt::BackgroundRole).value<QColor>(), kAmbar);
  QVERIFY(!m.Celda(2, "CEDENTE_CUIT", Qt::BackgroundRole).isValid() ||
          m.Celda(2, "CEDENTE_CUIT", Qt::BackgroundRole).value<QColor>() != kRojo);
  QCOMPARE(m.modelo.FilaVistaDeImportada(2), 0);
  QCOMPARE(m.modelo.FilaVistaDeImportada(0), 2);
  QCOMPARE(m.modelo.FilaVistaDeImportada(7), -1);

  // A new import (or another annex) drops the marks with the rows.
  m.modelo.Cambiar([](annex::SheetTable& t) { t.ClearRows(); });
  QVERIFY(m.modelo.Marcas() == nullptr);
  QVERIFY(!m.modelo.headerData(cuit, Qt::Horizontal, Qt::BackgroundRole).isValid());
}

void RevisionTest::questionListsTenErrorsAndCountsTheRest() {
  auto wb = velmora::testing::Anexo6Workbook();
  // Twelve rows whose CUIT fails the check digit; rows 4 to 12 leave the amounts and dates empty.
  for (int r = 1; r <= 12; ++r) {
    wb.Text(r, 0, "SUSCRIPCION");
    wb.Number(r, 2, 20123456780);
  }
  TModeloRevisado m(wb);
  const QString texto = TextoPreguntaEnviarConErrores(*m.marcas);
  const QStringList lineas = texto.split('\n');
  QCOMPARE(lineas.first(),
           QString::fromUtf8("La revisión del libro encontró 12 errores, 5 avisos:"));
  QCOMPARE(lineas.filter(QStringLiteral("• ")).size(), 10);
  QVERIFY(lineas.contains(QString::fromUtf8(
      "• línea 2, CUIT: El CUIT 20123456780 de la columna CUIT tiene un dígito verificador que no "
      "corresponde")));
  QVERIFY(lineas.contains(QString::fromUtf8("y 2 errores más")));
  QCOMPARE(lineas.last(), QString::fromUtf8("¿Enviar de todos modos?"));
}

void RevisionTest::windowMarksTheMistypedHeaderAndAsksBeforeSending() {
  TVentanaPrueba::TOpciones o;
  o.credenciales = true;
  // A send is journaled in the history before it leaves: this one has a history.
  o.baseDatosPorDefecto = true;
  TVentanaPrueba e(o);
  QTRY_VERIFY(e.AnexosHabilitados());
  QTest::mouseClick(e.Boton("ebtnAnexo6"), Qt::LeftButton);
  auto* panel = e.Hijo<TPanelRevision>("pnlRevision");
  QVERIFY(!panel->isVisible());

  const QString libro = e.conf.Archivo("cult.xls");
  velmora::testing::Anexo6Workbook("CUlT").Save(libro.toStdString());
  QVERIFY(e.Importar(libro));

  // The CUIT header is marked, the list shows the finding, the status line counts it.
  auto* modelo = e.w->ModeloContenido();
  const int cuit = static_cast<int>(modelo->Tabla().FindColumn("CUIT"));
  QCOMPARE(modelo->headerData(cuit, Qt::Horizontal, Qt::BackgroundRole).value<QColor>(), kRojo);
  QTRY_VERIFY(panel->isVisible());
  QTableView* lista = panel->Lista();
  QCOMPARE(lista->model()->rowCount(), 1);
  QCOMPARE(lista->model()->index(0, 3).data().toString(),
           QString::fromUtf8("El encabezado \"CUlT\" (columna C) no coincide con ninguna columna "
                             "del anexo; ¿quiso decir CUIT? CUIT se enviará como 0 en las 3 "
                             "filas"));
  // Every cell of the column goes out as 0, and every one is tinted.
  for (int fila = 0; fila < modelo->rowCount(); ++fila)
    QCOMPARE(modelo->index(fila, cuit).data(Qt::BackgroundRole).value<QColor>(), kRojo);
  QCOMPARE(e.Hijo<QLabel>("lblRevisionEstado")->text(), QStringLiteral("1 error, 0 avisos"));

  // Enter on the finding takes the grid to its column.
  auto* grilla = e.Hijo<TNxGrilla>("nxtgrdContenidoExcel");
  lista->setFocus();
  lista->setCurrentIndex(lista->model()->index(0, 0));
  QTest::keyClick(lista, Qt::Key_Return);
  QTRY_COMPARE(grilla->currentIndex().column(), cuit);

  // "Enviar Anexo" asks; No (the default answer) sends nothing.
  QTest::mouseClick(e.Hijo<QPushButton>("btnEnviar"), Qt::LeftButton);
  const QStringList preguntas = e.dialogos.Textos("pregunta");
  QCOMPARE(preguntas.size(), 1);
  QVERIFY(preguntas[0].contains(QString::fromUtf8("quiso decir CUIT?")));
  QVERIFY(preguntas[0].endsWith(QString::fromUtf8("¿Enviar de todos modos?")));
  QCOMPARE(e.server.Requests().size(), size_t{1});  // the sign-in only

  // Yes, and "Enviar" in the summary (whose default is Cancelar: errors are accepted), sends it
  // as it stands.
  e.server.Answer(200, R"({"success":true,"data":{"operation_id":"OP-9","rows":3}})");
  e.dialogos.respuestas.push_back(true);
  e.dialogos.envios.push_back(true);
  QStringList lineas;
  AlTerminarLog(&lineas);
  QTest::mouseClick(e.Hijo<QPushButton>("btnEnviar"), Qt::LeftButton);
  QTRY_COMPARE(e.server.Requests().size(), size_t{2});
  QVERIFY(e.server.Requests()[1].body.find("\"CUIT\":0,") != std::string::npos);

  // Another annex clears the marks and the list.
  QTest::mouseClick(e.Boton("ebtnAnexoD"), Qt::LeftButton);
  QTRY_VERIFY(!panel->isVisible());
  QCOMPARE(e.Hijo<QLabel>("lblRevisionEstado")->text(), QString());
}

QTEST_MAIN(RevisionTest)
#include "ui_RevisionTest.moc"
