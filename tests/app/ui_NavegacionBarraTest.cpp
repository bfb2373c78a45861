// The side bar's keyboard: one Tab stop for the whole bar, arrows between its enabled buttons.
#include <QLineEdit>
#include <QSignalSpy>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include "app/ui/uNavegacionBarra.h"

using velmora::app::TNavegacionBarra;

namespace {

// A field, five bar buttons (b1 and b3 disabled) and a field after them.
struct Barra {
  // Every widget below is created with w as parent, so destroying Barra frees them all.
  QWidget w;
  // Initialised in declaration order, after w, so the parent already exists.
  QLineEdit* antes = new QLineEdit(&w);
  QVector<QToolButton*> b;
  QLineEdit* despues;
  TNavegacionBarra* nav;

  Barra() {
    auto* l = new QVBoxLayout(&w);
    l->addWidget(antes);
    QVector<QAbstractButton*> botones;
    for (int i = 0; i < 5; ++i) {
      auto* t = new QToolButton(&w);
      t->setObjectName(QStringLiteral("b%1").arg(i));
      t->setText(t->objectName());
      // b1 and b3 are disabled so the arrow tests can check that disabled buttons are skipped.
      t->setEnabled(i != 1 && i != 3);
      l->addWidget(t);
      b.push_back(t);
      botones.push_back(t);
    }
    despues = new QLineEdit(&w);
    l->addWidget(despues);
    // The bar gets the buttons in layout order, the order arrows and Home/End walk.
    nav = new TNavegacionBarra(botones, &w);
    w.show();
  }
  // Returns an empty name when nothing has focus, so a comparison fails instead of crashing.
  QString Foco() const {
    return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
  }
};

}  // namespace

class NavegacionBarraTest : public QObject {
  Q_OBJECT
 private slots:
  void theBarIsOneTabStop();
  void arrowsWalkTheEnabledButtons_data();
  void arrowsWalkTheEnabledButtons();
  void enterPressesTheButton();
  void aDisabledStopHandsOverToAnEnabledButton();
};

void NavegacionBarraTest::theBarIsOneTabStop() {
  Barra g;
  // Only this test names the second field, since focus is checked by object name.
  g.despues->setObjectName("despues");
  // Key clicks only move focus in an active window, so each test waits for activation first.
  QVERIFY(QTest::qWaitForWindowActive(&g.w));
  g.antes->setFocus();
  QTest::keyClick(g.antes, Qt::Key_Tab);
  QCOMPARE(g.Foco(), QString("b0"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QCOMPARE(g.Foco(), QString("despues"));
  // Back into the bar lands on the button last used, not on the first.
  g.b[4]->setFocus();
  g.despues->setFocus();
  QTest::keyClick(g.despues, Qt::Key_Backtab, Qt::ShiftModifier);
  QCOMPARE(g.Foco(), QString("b4"));
  QCOMPARE(g.nav->Parada(), static_cast<QAbstractButton*>(g.b[4]));
}

void NavegacionBarraTest::arrowsWalkTheEnabledButtons_data() {
  QTest::addColumn<int>("desde");
  QTest::addColumn<int>("tecla");
  QTest::addColumn<QString>("llega");
  QTest::newRow("down skips a disabled one") << 0 << int(Qt::Key_Down) << "b2";
  QTest::newRow("right as down") << 2 << int(Qt::Key_Right) << "b4";
  QTest::newRow("up skips a disabled one") << 4 << int(Qt::Key_Up) << "b2";
  QTest::newRow("left as up") << 2 << int(Qt::Key_Left) << "b0";
  // Movement does not wrap past either end of the bar.
  QTest::newRow("up at the top stays") << 0 << int(Qt::Key_Up) << "b0";
  QTest::newRow("down at the bottom stays") << 4 << int(Qt::Key_Down) << "b4";
  QTest::newRow("home") << 4 << int(Qt::Key_Home) << "b0";
  QTest::newRow("end") << 0 << int(Qt::Key_End) << "b4";
}

void NavegacionBarraTest::arrowsWalkTheEnabledButtons() {
  QFETCH(int, desde);
  QFETCH(int, tecla);
  QFETCH(QString, llega);
  Barra g;
  QVERIFY(QTest::qWaitForWindowActive(&g.w));
  g.b[desde]->setFocus();
  // The key is stored as an int in the data table and cast back here.
  QTest::keyClick(g.b[desde], Qt::Key(tecla));
  QCOMPARE(g.Foco(), llega);
}

void NavegacionBarraTest::enterPressesTheButton() {
  Barra g;
  QVERIFY(QTest::qWaitForWindowActive(&g.w));
  QSignalSpy pulsado(g.b[2], &QAbstractButton::clicked);
  g.b[2]->setFocus();
  QTest::keyClick(g.b[2], Qt::Key_Return);
  // Polling allows for the click being delivered after the key event; Return and Space each press
  // once.
  QTRY_COMPARE(pulsado.count(), 1);
  QTest::keyClick(g.b[2], Qt::Key_Space);
  QTRY_COMPARE(pulsado.count(), 2);
}

void NavegacionBarraTest::aDisabledStopHandsOverToAnEnabledButton() {
  Barra g;
  // The stop starts on the first enabled button; disabling it moves the stop to the next enabled
  // one, which gets StrongFocus while the disabled one drops to ClickFocus.
  QCOMPARE(g.nav->Parada(), static_cast<QAbstractButton*>(g.b[0]));
  g.b[0]->setEnabled(false);
  QCOMPARE(g.nav->Parada(), static_cast<QAbstractButton*>(g.b[2]));
  QCOMPARE(g.b[2]->focusPolicy(), Qt::StrongFocus);
  QCOMPARE(g.b[0]->focusPolicy(), Qt::ClickFocus);
  for (QToolButton* t : g.b) t->setEnabled(false);
  // With no enabled button the bar has no stop; enabling any button makes it the stop again.
  QCOMPARE(g.nav->Parada(), nullptr);
  g.b[3]->setEnabled(true);
  QCOMPARE(g.nav->Parada(), static_cast<QAbstractButton*>(g.b[3]));
}

// Supplies the QApplication the widgets need; the moc include is needed because the Q_OBJECT class
// lives in this .cpp.
QTEST_MAIN(NavegacionBarraTest)
#include "ui_NavegacionBarraTest.moc"
