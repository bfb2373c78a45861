// The send as a person makes it from the window: the summary before it, No as the answer of
// every risky question, a window that keeps its event loop turning during a big send, that fits
// a laptop's screen and that a keyboard can leave.
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <chrono>
#include <thread>

#include "app/ui/uDialogos.h"
#include "app/ui/uModeloHojaCalculo.h"
#include "support/ReviewWorkbooks.h"
#include "ui_VentanaPrueba.h"

namespace velmora::app {

// The longest wait between two turns of the event loop while it runs, as seen by a timer that
// asks for a turn every 5 ms.
class TMedidorPausas : public QObject {
 public:
  TMedidorPausas() {
    timer_.setInterval(5);
    connect(&timer_, &QTimer::timeout, this, [this] {
      const qint64 ahora = reloj_.elapsed();
      if (ahora - ultimo_ > pausaMasLarga_) {
        pausaMasLarga_ = ahora - ultimo_;
        desde_ = ultimo_;
      }
      ultimo_ = ahora;
    });
  }
  void Empezar() {
    reloj_.start();
    ultimo_ = 0;
    pausaMasLarga_ = 0;
    timer_.start();
  }
  qint64 Terminar() {
    timer_.stop();
    return std::max(pausaMasLarga_, reloj_.elapsed() - ultimo_);
  }

 private:
  QTimer timer_;
  QElapsedTimer reloj_;
  qint64 ultimo_ = 0;
  qint64 pausaMasLarga_ = 0;

 public:
  qint64 desde_ = 0;
};

// An Anexo 6 workbook of `filas` complete rows.
velmora::testing::TestWorkbook Anexo6Grande(int filas) {
  velmora::testing::TestWorkbook wb = velmora::testing::Anexo6Workbook();
  for (int r = 4; r <= filas; ++r) {
    wb.Text(r, 0, "SUSCRIPCION");
    wb.Text(r, 1, "PARTICIPE");
    wb.Number(r, 2, 20123456786.0);
    wb.Text(r, 3, "Socio " + std::to_string(r));
    wb.Text(r, 4, "ORDINARIA");
    wb.Number(r, 5, 45292);
    wb.Text(r, 6, std::to_string(r));
    wb.Number(r, 7, 45300);
    wb.Text(r, 8, "EFECTIVO");
    wb.Number(r, 9, 1000.0 * r);
    wb.Number(r, 10, 500.0 * r);
    wb.Number(r, 11, 20400000000.0);
    wb.Text(r, 12, "Cedente S.R.L.");
  }
  return wb;
}

class EnvioTest : public QObject {
  Q_OBJECT
 private slots:
  void aBigSendKeepsTheEventLoopTurning();
};

void EnvioTest::aBigSendKeepsTheEventLoopTurning() {
  TVentanaPrueba::TOpciones o;
  o.credenciales = true;
  o.baseDatosPorDefecto = true;
  TVentanaPrueba e(o);
  QTRY_VERIFY_WITH_TIMEOUT(e.AnexosHabilitados(), 20000);
  QTest::mouseClick(e.Boton("ebtnAnexo6"), Qt::LeftButton);
  const QString libro = e.conf.Archivo("grande.xls");
  Anexo6Grande(65535).Save(libro.toStdString());
  QVERIFY(e.Importar(libro));
  QCOMPARE(e.w->ModeloContenido()->rowCount(), 65535);

  // A slow service: it answers two seconds after the whole message has arrived.
  e.server.Intercept([](const auto&, auto&) {
    std::this_thread::sleep_for(std::chrono::seconds(2));
    return false;
  });
  e.server.Answer(200, R"({"success":true,"data":{"operation_id":"OP-G","rows":65535}})");
  QStringList lineas;
  AlAbrirseModal<TFrmLogEnvio>([&lineas](TFrmLogEnvio* d) {
    QTRY_VERIFY_WITH_TIMEOUT(d->Terminado(), 120000);
    lineas = d->Lineas();
    QTest::mouseClick(Hijo<QPushButton>(d, "btnCerrar"), Qt::LeftButton);
  });
  TMedidorPausas medidor;
  medidor.Empezar();
  QTest::mouseClick(e.Hijo<QPushButton>("btnEnviar"), Qt::LeftButton);
  QTRY_VERIFY_WITH_TIMEOUT(!lineas.isEmpty(), 150000);
  const qint64 pausa = medidor.Terminar();
  QVERIFY2(lineas.join('\n').contains("OP-G"), qPrintable(lineas.join('\n')));
  qInfo("longest pause of the event loop: %lld ms at %lld", pausa, medidor.desde_);
  QVERIFY2(pausa < 100, qPrintable(QString::number(pausa)));
}

}  // namespace velmora::app

QTEST_MAIN(velmora::app::EnvioTest)
#include "ui_EnvioTest.moc"
