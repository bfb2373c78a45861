// A termination signal ends the event loop as closing the window does, even when another
// handler (the database engine's) was installed first.
#include <signal.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include "app/QuitOnSignal.h"

namespace {

void Swallow(int) {}

}  // namespace

class QuitOnSignalTest : public QObject {
  Q_OBJECT
 private slots:
  void eachTerminationSignalQuitsTheEventLoop_data() {
    QTest::addColumn<int>("sig");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
  }
  void eachTerminationSignalQuitsTheEventLoop() {
    QFETCH(int, sig);
    signal(sig, Swallow);  // what the engine does
    QWidget window;
    velmora::app::QuitOnTerminationSignals(&window);
    bool timedOut = false;
    QTimer::singleShot(0, [sig] { raise(sig); });
    QTimer::singleShot(5000, [&timedOut] {
      timedOut = true;
      QCoreApplication::quit();
    });
    QCoreApplication::exec();
    QVERIFY(!timedOut);
  }
};

QTEST_MAIN(QuitOnSignalTest)
#include "ui_QuitOnSignalTest.moc"
