// The grids: the sheet-table and history models under QAbstractItemModelTester, and the real
// grid widget's input line, filter, sort and column fitting.
#include <QAbstractItemModelTester>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QSignalSpy>
#include <QtTest>

#include "annex/uAnexosJSONObjects.h"
#include "app/ui/uGrillaDatos.h"
#include "app/ui/uModeloEnvios.h"
#include "app/ui/uModeloHojaCalculo.h"
#include "core/DateTime.h"
#include "support/Locales.h"
#include "ui_DialogosPrueba.h"

using namespace velmora;
using namespace velmora::app;
using annex::ColumnKind;
using annex::SheetColumn;

namespace {

// Test locale with a comma as decimal separator and day-first dates; every expected string below,
// such as "1.234,50" and "17/05/2024", depends on it.
FormatSettings Argentina() { return velmora::testing::CommaDecimal(); }

// The four columns every test here indexes by position: 0 and 1 left-aligned text, 2 a
// right-aligned number with a two-decimal mask, 3 a right-aligned date.
std::vector<SheetColumn> Columnas() {
  return {{"NOMBRE", ColumnKind::Text, "", annex::Alignment::Left},
          {"CODIGO", ColumnKind::Text, "", annex::Alignment::Left},
          {"MONTO", ColumnKind::Number, "#,0.00", annex::Alignment::Right},
          {"FECHA", ColumnKind::Date, "", annex::Alignment::Right}};
}

// Rows: (name, code, amount, date)
void Llenar(annex::SheetTable& t,
            const std::vector<std::tuple<const char*, const char*, double, TDateTime>>& filas) {
  // Clearing first makes a refill replace the rows instead of appending, which
  // filterReappliesTheSortedColumn relies on when it loads new rows into the same columns.
  t.ClearRows();
  t.AddRows(filas.size());
  for (size_t i = 0; i < filas.size(); ++i) {
    t.SetText(i, 0, std::get<0>(filas[i]));
    t.SetText(i, 1, std::get<1>(filas[i]));
    // Both the amount and the date go through SetNumber; a zero date is what the grid later shows
    // as an empty cell.
    t.SetNumber(i, 2, std::get<2>(filas[i]));
    t.SetNumber(i, 3, std::get<3>(filas[i]));
  }
}

// Reads the display text of column c for each row the model reports now, so filtered-out rows are
// absent and rows come in the model's current order.
QStringList Columna(QAbstractItemModel* m, int c) {
  QStringList r;
  for (int i = 0; i < m->rowCount(); ++i) r << m->index(i, c).data().toString();
  return r;
}

}  // namespace

// Qt Test runs each private slot as a test case; a slot ending in _data supplies the rows that
// QFETCH reads in the slot of the same name.
class GrillaTest : public QObject {
  Q_OBJECT
 private slots:
  void sheetModelShowsMasksDatesAndAlignment();
  void sheetModelSurvivesColumnRebuildFilterAndSort();
  void inputLineFiltersWithTwoMasks();
  void invalidMaskShowsBoxAndHidesEveryRow();
  void filterReappliesTheSortedColumn();
  void columnsOfAnotherAnnexClearTheInputLine();
  void historyModelColumnsAndSort();
  void bestFitMeasuresASampleOfLargeTables();
  void yearsWidenToFourDigits_data();
  void yearsWidenToFourDigits();
  void gridsShowFourDigitYearsWithATwoDigitLocale();
  void tabLeavesTheGridAndArrowsMoveInside();
  void enterAndShiftF10ActOnTheCurrentRow();
};

void GrillaTest::yearsWidenToFourDigits_data() {
  QTest::addColumn<QString>("corto");
  QTest::addColumn<QString>("ancho");
  // Cases: yy and a single y both widen to yyyy, a format already at yyyy stays as is, and an
  // upper-case YY also widens while MM keeps its case.
  QTest::newRow("es_AR") << "dd/mm/yy"
                         << "dd/mm/yyyy";
  QTest::newRow("en_US") << "m/d/yy"
                         << "m/d/yyyy";
  QTest::newRow("una y") << "d/m/y"
                         << "d/m/yyyy";
  QTest::newRow("ya ancho") << "yyyy-mm-dd"
                            << "yyyy-mm-dd";
  QTest::newRow("mayúsculas") << "dd/MM/YY"
                              << "dd/MM/yyyy";
}

void GrillaTest::yearsWidenToFourDigits() {
  QFETCH(QString, corto);
  QFETCH(QString, ancho);
  FormatSettings fs = Argentina();
  fs.ShortDateFormat = corto.toStdString();
  // ConAnioCompleto returns a changed copy, leaving fs untouched so the separator can be compared
  // against it below.
  const FormatSettings r = ConAnioCompleto(fs);
  QCOMPARE(QString::fromStdString(r.ShortDateFormat), ancho);
  QCOMPARE(r.DecimalSeparator, fs.DecimalSeparator);  // nothing else changes
}

void GrillaTest::gridsShowFourDigitYearsWithATwoDigitLocale() {
  FormatSettings fs = Argentina();
  fs.ShortDateFormat = "dd/mm/yy";  // glibc's es_AR
  TModeloHojaCalculo hoja(fs);
  hoja.Cambiar([](annex::SheetTable& t) {
    t.SetColumns(Columnas());
    Llenar(t, {{"Ana", "A1", 1, EncodeDate(1998, 5, 17)}});
  });
  // The model was given a yy format, yet 1998 shows in full: the grid widens the year for display.
  QCOMPARE(hoja.index(0, 3).data().toString(), QString("17/05/1998"));
  // What is read and sent keeps the user's own layout.
  QCOMPARE(hoja.Formato().ShortDateFormat, std::string("dd/mm/yy"));
  // The history model applies the same widening to its period and moment columns.
  TModeloEnvios envios(fs);
  std::vector<TFilaEnvio> filas(1);
  // The half day added to the moment shows as 12:00:00 in colMomento.
  filas[0] = {1,  EncodeDate(2024, 12, 1),      "original", 0, "anexo_b", "OP-1",
              10, EncodeDate(2025, 1, 2) + 0.5, "Pendiente"};
  envios.Cargar(filas);
  QCOMPARE(envios.index(0, TModeloEnvios::colPeriodo).data().toString(), QString("01/12/2024"));
  QCOMPARE(envios.index(0, TModeloEnvios::colMomento).data().toString(),
           QString("02/01/2025 12:00:00"));
}

void GrillaTest::sheetModelShowsMasksDatesAndAlignment() {
  TModeloHojaCalculo m(Argentina());
  // The tester checks the model's invariants on every signal it emits during the Cambiar calls
  // below and fails the test through QtTest.
  QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
  m.Cambiar([](annex::SheetTable& t) {
    t.SetColumns(Columnas());
    // -0.005 under mask #,0.00 is expected as "-0,01", and a zero date as an empty cell.
    Llenar(t, {{"Ana", "A1", 1234.5, EncodeDate(2024, 5, 17)}, {"Luis", "B2", -0.005, 0}});
  });
  QCOMPARE(m.rowCount(), 2);
  QCOMPARE(m.columnCount(), 4);
  QCOMPARE(m.headerData(2, Qt::Horizontal).toString(), QString("MONTO"));
  // 1234.5 through #,0.00 with this locale: thousands grouped with '.', two decimals after ',',
  // giving 1.234,50.
  QCOMPARE(Columna(&m, 2), QStringList({"1.234,50", "-0,01"}));
  QCOMPARE(Columna(&m, 3), QStringList({"17/05/2024", ""}));
  QCOMPARE(m.index(0, 2).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight,
           Qt::AlignRight);
  QCOMPARE(m.index(0, 0).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignLeft,
           Qt::AlignLeft);
  // Alternate tint: even rows only.
  QCOMPARE(m.index(0, 1).data(Qt::BackgroundRole).value<QColor>(), QColor(254, 252, 245));
  // Odd rows return no background at all, so the view's own colour applies.
  QVERIFY(!m.index(1, 1).data(Qt::BackgroundRole).isValid());
  // A mask set by an import shows at once; no mask gives the general form.
  m.Cambiar([](annex::SheetTable& t) { t.SetMask(2, "#,0.000"); });
  QCOMPARE(m.index(0, 2).data().toString(), QString("1.234,500"));
  m.Cambiar([](annex::SheetTable& t) { t.SetMask(2, ""); });
  // An empty mask falls back to the general form: no grouping and no trailing zeros, so 1234,5.
  QCOMPARE(m.index(0, 2).data().toString(), QString("1234,5"));
}

void GrillaTest::sheetModelSurvivesColumnRebuildFilterAndSort() {
  TModeloHojaCalculo m(Argentina());
  QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
  // Every annex of the catalogue in turn, as the side bar rebuilds the columns.
  for (const auto& entry : annex::Catalogue()) {
    // Each Cambiar swaps the column set and adds rows, so the tester sees column counts change
    // from one annex to the next.
    m.Cambiar([&](annex::SheetTable& t) {
      t.SetColumns(annex::ColumnSpecsFor(entry));
      t.AddRows(3);
    });
    QCOMPARE(m.columnCount(), static_cast<int>(entry.fields.size()));
  }
  m.Cambiar([](annex::SheetTable& t) {
    t.SetColumns(Columnas());
    Llenar(t, {{"c", "1", 3, 0}, {"a", "2", 1, 0}, {"b", "3", 2, 0}});
  });
  // Filtrar takes one mask per column; "[ab]" on column 0 keeps rows a and b and reports true for
  // a valid mask.
  QVERIFY(m.Filtrar({"[ab]"}));
  QCOMPARE(m.rowCount(), 2);
  // Hidden rows stay in the table.
  QCOMPARE(m.Tabla().RowCount(), size_t{3});
  QVERIFY(!m.Tabla().Visible(0));
  m.sort(2, Qt::DescendingOrder);
  // Descending by amount among the visible rows: b (2) then a (1).
  QCOMPARE(Columna(&m, 0), QStringList({"b", "a"}));
  // The table itself is in the new order (the message follows it), hidden row included.
  QCOMPARE(m.Tabla().Text(0, 0), std::string("c"));
  // The full table is c (3), b (2), a (1): the hidden row is sorted along with the rest.
  QCOMPARE(m.Tabla().Text(1, 0), std::string("b"));
  // An empty mask list lifts the filter and all three rows return.
  QVERIFY(m.Filtrar({}));
  QCOMPARE(m.rowCount(), 3);
  // With no columns the model reports neither rows nor columns.
  m.Cambiar([](annex::SheetTable& t) { t.SetColumns({}); });
  QCOMPARE(m.rowCount(), 0);
  QCOMPARE(m.columnCount(), 0);
}

void GrillaTest::inputLineFiltersWithTwoMasks() {
  // Collects the boxes the grid would show in mostrados, so the test can check that none or
  // exactly one appeared.
  TDialogosPrueba dialogos;
  TModeloHojaCalculo m(Argentina());
  TNxGrilla grilla;
  grilla.setModel(&m);
  grilla.resize(700, 300);
  // The grid is shown so the header's input line is visible, as checked just below.
  grilla.show();
  m.Cambiar([](annex::SheetTable& t) {
    t.SetColumns(Columnas());
    Llenar(t, {{"xABy", "xyz", 1, 0},
               {"ab", "xyzz", 2, 0},
               {"nada", "xaz", 3, 0},
               {"AB", "xxz", 4, 0},
               {"b", "", 5, 0}});
  });
  QVERIFY(grilla.Cabecera()->Entrada(1) != nullptr);
  QVERIFY(grilla.Cabecera()->Entrada(1)->isVisible());
  QTest::keyClicks(grilla.Cabecera()->Entrada(0), "ab");
  // "x?z" passes xyz, xaz and xxz but neither xyzz nor an empty code; "ab" passes xABy, ab and AB,
  // so only xABy and AB pass both masks.
  QTest::keyClicks(grilla.Cabecera()->Entrada(1), "x?z");
  QCOMPARE(m.rowCount(), 5);  // typing alone filters nothing
  // Return in any input applies the masks of every column at once.
  QTest::keyClick(grilla.Cabecera()->Entrada(1), Qt::Key_Return);
  QCOMPARE(Columna(&m, 0), QStringList({"xABy", "AB"}));
  QVERIFY(dialogos.mostrados.isEmpty());
  // Numbers are matched on the text the grid shows.
  grilla.Cabecera()->FijarTextoEntrada(0, "");
  grilla.Cabecera()->FijarTextoEntrada(1, "");
  // Amount 3 is shown as "3,00" under the column's mask, and that shown text is what the mask is
  // matched against.
  grilla.Cabecera()->FijarTextoEntrada(2, "3,00");
  QTest::keyClick(grilla.Cabecera()->Entrada(2), Qt::Key_Enter);
  QCOMPARE(Columna(&m, 0), QStringList({"nada"}));
}

void GrillaTest::invalidMaskShowsBoxAndHidesEveryRow() {
  TDialogosPrueba dialogos;
  TModeloHojaCalculo m(Argentina());
  TNxGrilla grilla;
  grilla.setModel(&m);
  m.Cambiar([](annex::SheetTable& t) {
    t.SetColumns(Columnas());
    Llenar(t, {{"a", "b", 1, 0}, {"c", "d", 2, 0}});
  });
  // "[a" leaves a bracket set unclosed; FiltrarGrilla applies it, shows one info box and hides
  // every row while the table keeps both.
  grilla.Cabecera()->FijarTextoEntrada(0, "[a");
  grilla.FiltrarGrilla();
  QCOMPARE(dialogos.mostrados.size(), 1);
  QCOMPARE(dialogos.mostrados[0].clase, QString("info"));
  QCOMPARE(dialogos.mostrados[0].titulo, QString("Atención"));
  QCOMPARE(dialogos.mostrados[0].texto, QString::fromUtf8("La mácara ingresada no es válida"));
  QCOMPARE(m.rowCount(), 0);
  QCOMPARE(m.Tabla().RowCount(), size_t{2});
}

void GrillaTest::filterReappliesTheSortedColumn() {
  TModeloHojaCalculo m(Argentina());
  TNxGrilla grilla;
  grilla.setModel(&m);
  m.Cambiar([](annex::SheetTable& t) {
    t.SetColumns(Columnas());
    Llenar(t, {{"b", "1", 2, 0}, {"a", "2", 1, 0}, {"c", "3", 3, 0}});
  });
  // -1 means no header section carries a sort indicator.
  QCOMPARE(grilla.Cabecera()->sortIndicatorSection(), -1);  // unsorted until asked
  QCOMPARE(Columna(&m, 0), QStringList({"b", "a", "c"}));
  // Sorting through the view sorts the model by name.
  grilla.sortByColumn(0, Qt::AscendingOrder);
  QCOMPARE(Columna(&m, 0), QStringList({"a", "b", "c"}));
  // New rows arrive unsorted; the next filter pass sorts them again.
  m.Cambiar([](annex::SheetTable& t) {
    Llenar(t, {{"z", "1", 2, 0}, {"y", "2", 1, 0}, {"x", "3", 3, 0}});
  });
  // The filter pass sorts again by column 0 ascending, so z, y, x become x, y, z.
  grilla.FiltrarGrilla();
  QCOMPARE(Columna(&m, 0), QStringList({"x", "y", "z"}));
}

void GrillaTest::columnsOfAnotherAnnexClearTheInputLine() {
  TModeloHojaCalculo m(Argentina());
  TNxGrilla grilla;
  grilla.setModel(&m);
  m.Cambiar([](annex::SheetTable& t) { t.SetColumns(Columnas()); });
  // FijarTextoEntrada sets an input's text without filtering.
  grilla.Cabecera()->FijarTextoEntrada(0, "abc");
  m.Cambiar([](annex::SheetTable& t) {
    auto c = Columnas();
    // Renaming a single caption is enough for the columns to count as another annex's, which
    // clears the input line.
    c[0].caption = "OTRA";
    t.SetColumns(c);
  });
  QCOMPARE(grilla.Cabecera()->TextoEntrada(0), QString());
  // The same columns again (a re-import) keep what the user typed.
  grilla.Cabecera()->FijarTextoEntrada(0, "abc");
  // AddRows leaves the column set as it was, so the typed text stays.
  m.Cambiar([](annex::SheetTable& t) { t.AddRows(2); });
  QCOMPARE(grilla.Cabecera()->TextoEntrada(0), QString("abc"));
}

void GrillaTest::historyModelColumnsAndSort() {
  TModeloEnvios m(Argentina());
  QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
  // Ten columns, the first with an empty header.
  QCOMPARE(m.columnCount(), 10);
  const QStringList titulos = {"",
                               "Período",
                               "Tipo",
                               "Versión",
                               "Anexo",
                               "ID Recibido",
                               "Filas Enviadas",
                               "Momento",
                               "Resultado",
                               "Observaciones del servicio"};
  for (int c = 0; c < 10; ++c) QCOMPARE(m.headerData(c, Qt::Horizontal).toString(), titulos[c]);
  std::vector<TFilaEnvio> filas(3);
  // The nine listed values fill columns 0 to 8 in order, as the checks on columns 0, 1, 5, 6 and 7
  // show; Observaciones, column 9, is set apart.
  filas[0] = {7,   EncodeDate(2024, 5, 1),       "rectificativa",     10, "anexo_b", "op-7",
              150, EncodeDate(2024, 6, 2) + 0.5, "Proceso finalizado"};
  filas[1] = {8,
              EncodeDate(2024, 5, 1),
              "rectificativa",
              9,
              "anexo_b",
              "op-8",
              3,
              EncodeDate(2024, 6, 3),
              "Codigo de Respuesta desconocido  7"};
  filas[2] = {9, EncodeDate(2024, 4, 1), "original", 0, "anexo_6", "op-9", 1250, 0, "Pendiente"};
  filas[0].Observaciones = {"Fila 3: CUIT", "Fila 4: fecha"};
  filas[1].Observaciones = {"Fila 1: monto"};
  m.Cargar(filas);
  // The service's observations: the first line and, when there are more, the count.
  QCOMPARE(m.index(0, TModeloEnvios::colObservaciones).data().toString(),
           QString("Fila 3: CUIT (2 en total)"));
  QCOMPARE(m.index(1, TModeloEnvios::colObservaciones).data().toString(), QString("Fila 1: monto"));
  QCOMPARE(m.index(2, TModeloEnvios::colObservaciones).data().toString(), QString());
  QCOMPARE(m.rowCount(), 3);
  QCOMPARE(m.index(0, 1).data().toString(), QString("01/05/2024"));
  QCOMPARE(m.index(0, 7).data().toString(), QString("02/06/2024 12:00:00"));
  QCOMPARE(m.index(2, 6).data().toString(), QString("1250"));
  // Versions sort as numbers (9 before 10), periods as dates.
  m.sort(TModeloEnvios::colVersion, Qt::AscendingOrder);
  QCOMPARE(Columna(&m, 0), QStringList({"9", "8", "7"}));
  // Send 9 has the April period and the others May, so it comes first.
  m.sort(TModeloEnvios::colPeriodo, Qt::AscendingOrder);
  QCOMPARE(Columna(&m, 0).first(), QString("9"));
  // Nine masks, the last on column 8 (Resultado); only send 8's result contains "desconocido".
  QVERIFY(m.Filtrar({"", "", "", "", "", "", "", "", "*desconocido*"}));
  QCOMPARE(Columna(&m, 5), QStringList({"op-8"}));
  m.Vaciar();
  QCOMPARE(m.rowCount(), 0);
}

void GrillaTest::bestFitMeasuresASampleOfLargeTables() {
  TModeloHojaCalculo m(Argentina());
  TNxGrilla grilla;
  grilla.setModel(&m);
  m.Cambiar([](annex::SheetTable& t) {
    t.SetColumns(Columnas());
    // 65535 rows of "n", with one 60-character text at row 5 among the first rows.
    t.AddRows(65535);
    for (size_t i = 0; i < 65535; ++i) t.SetText(i, 0, "n");
    // A long text among the first rows is measured; the sample never walks all rows.
    t.SetText(5, 0, std::string(60, 'W'));
  });
  grilla.AjustarColumnas();
  // A width beyond 30 W's shows the long text at row 5 was measured; column 1 stays empty and so
  // ends narrower.
  QVERIFY(grilla.columnWidth(0) > grilla.fontMetrics().horizontalAdvance(QString(30, 'W')));
  QVERIFY(grilla.columnWidth(1) < grilla.columnWidth(0));
}

namespace {

// A grid of five rows between two fields, shown and active, its first cell current.
struct GrillaEntreCampos {
  // Parent of the three widgets, which it owns and deletes.
  QWidget w;
  // Members are built in declaration order, which creates antes, then the grid, then despues; the
  // Tab test relies on the focus chain following that order.
  QLineEdit* antes = new QLineEdit(&w);
  TModeloHojaCalculo m{Argentina()};
  TNxGrilla* grilla = new TNxGrilla(&w);
  QLineEdit* despues = new QLineEdit(&w);

  // Populates the model only after setModel, so the grid sees the columns arrive.
  GrillaEntreCampos() {
    auto* l = new QVBoxLayout(&w);
    l->addWidget(antes);
    l->addWidget(grilla);
    l->addWidget(despues);
    grilla->setModel(&m);
    m.Cambiar([](annex::SheetTable& t) {
      t.SetColumns(Columnas());
      Llenar(t, {{"a", "1", 1, 0},
                 {"b", "2", 2, 0},
                 {"c", "3", 3, 0},
                 {"d", "4", 4, 0},
                 {"e", "5", 5, 0}});
    });
    w.resize(600, 400);
    w.show();
  }
};

}  // namespace

void GrillaTest::tabLeavesTheGridAndArrowsMoveInside() {
  GrillaEntreCampos g;
  // Waiting for activation makes the key clicks below reach the focused widget.
  QVERIFY(QTest::qWaitForWindowActive(&g.w));
  g.grilla->setFocus();
  g.grilla->setCurrentIndex(g.m.index(0, 0));
  // Right then Down from cell (0,0) ends at (1,1).
  QTest::keyClick(g.grilla, Qt::Key_Right);
  QTest::keyClick(g.grilla, Qt::Key_Down);
  QCOMPARE(g.grilla->currentIndex(), g.m.index(1, 1));
  // Tab passes focus to despues, the next widget in the chain, instead of moving to another cell.
  QTest::keyClick(g.grilla, Qt::Key_Tab);
  QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(g.despues));
  QCOMPARE(g.grilla->currentIndex(), g.m.index(1, 1));  // Tab moved no cell
  // Back in with Shift+Tab from the field after it, and out again towards the field before.
  QTest::keyClick(g.despues, Qt::Key_Backtab, Qt::ShiftModifier);
  // Focus may land on the grid itself or on one of its children, so either one passes.
  QVERIFY(g.grilla->hasFocus() || g.grilla->isAncestorOf(QApplication::focusWidget()));
}

void GrillaTest::enterAndShiftF10ActOnTheCurrentRow() {
  GrillaEntreCampos g;
  QVERIFY(QTest::qWaitForWindowActive(&g.w));
  // With a custom policy the view emits customContextMenuRequested instead of opening a menu, so
  // the spy can count the requests.
  g.grilla->setContextMenuPolicy(Qt::CustomContextMenu);
  QSignalSpy aceptadas(g.grilla, &TNxGrilla::filaAceptada);
  QSignalSpy menus(g.grilla, &QWidget::customContextMenuRequested);
  g.grilla->setFocus();
  // No row selected yet: Enter does nothing.
  QTest::keyClick(g.grilla, Qt::Key_Return);
  QCOMPARE(aceptadas.count(), 0);
  g.grilla->selectRow(2);
  // Return and keypad Enter each emit filaAceptada with the index of the selected row 2.
  for (const Qt::Key tecla : {Qt::Key_Return, Qt::Key_Enter}) {
    QTest::keyClick(g.grilla, tecla);
    QCOMPARE(aceptadas.last().at(0).value<QModelIndex>().row(), 2);
  }
  QCOMPARE(aceptadas.count(), 2);
  // Shift+F10 asks for the context menu exactly once.
  QTest::keyClick(g.grilla, Qt::Key_F10, Qt::ShiftModifier);
  QCOMPARE(menus.count(), 1);
  // At the current cell, in the viewport's coordinates a right click there would give.
  const QPoint donde = menus.last().at(0).toPoint();
  // indexAt takes viewport coordinates, so the reported point must map back to row 2.
  QCOMPARE(g.grilla->indexAt(donde).row(), 2);
  QTest::keyClick(g.grilla, Qt::Key_F10);  // F10 alone is not the menu's key
  QCOMPARE(menus.count(), 1);
}

// QTEST_MAIN builds the application and runs the slots; the moc include is needed because Q_OBJECT
// is declared in this .cpp.
QTEST_MAIN(GrillaTest)
#include "ui_GrillaTest.moc"
