// How the main window behaves while it imports a full Anexo A workbook (65,535 rows x 25
// columns): the time until the grid shows the rows, the longest pause of the event loop meanwhile
// (a 10 ms timer measures the gaps: a long gap is a frozen window), and how many distinct values
// the progress bar showed. A plain timing program on the offscreen platform:
//   ui_import_responsiveness [ROWS]
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <cstdio>
#include <set>
#include <vector>

#include "app/ui/uDialogos.h"
#include "app/ui/uMainAPIAnexos.h"
#include "app/ui/uModeloHojaCalculo.h"
#include "import_workbook.h"

namespace {

// Answers the file dialog with the benchmark's workbook and keeps every other box quiet.
class TDialogosBench : public velmora::app::TDialogos {
 public:
  QString archivo;
  void Informacion(QWidget*, const QString&, const QString&) override {}
  void Error(QWidget*, const QString& t) override {
    std::fprintf(stderr, "error: %s\n", qPrintable(t));
  }
  QString AbrirArchivo(QWidget*, const QString&, const QString&) override { return archivo; }
};

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int filas = argc > 1 ? std::atoi(argv[1]) : 65535;
  QTemporaryDir dir;
  TDialogosBench dialogos;
  velmora::app::InstalarDialogos(&dialogos);
  dialogos.archivo = dir.filePath("anexo_a.xls");
  velmora::bench::MakeAnexoAWorkbook(filas).Save(dialogos.archivo.toStdString());

  velmora::app::TFrmAPIAnexosMain w(dir.filePath("velmora.ini").toStdString());
  w.show();
  // The annex buttons are live once signed in; the benchmark picks the annex directly.
  auto* boton = w.findChild<QToolButton*>("ebtnAnexoA");
  boton->setEnabled(true);
  boton->click();

  std::set<int> valores;
  auto* barra = w.findChild<QProgressBar*>("prgImportacion");
  QObject::connect(barra, &QProgressBar::valueChanged, [&](int v) { valores.insert(v); });
  QElapsedTimer reloj, gap;
  qint64 maxGap = 0;
  int ticks = 0;
  QTimer latido;
  latido.setInterval(10);
  std::vector<std::pair<qint64, qint64>> pausas;  // (moment, length) of pauses over 100 ms
  QObject::connect(&latido, &QTimer::timeout, [&] {
    const qint64 g = gap.restart();
    if (g > 100) pausas.emplace_back(reloj.elapsed(), g);
    maxGap = std::max(maxGap, g);
    ++ticks;
  });
  // The window's first paint is not part of the import.
  for (int i = 0; i < 20; ++i) QApplication::processEvents();
  QSignalSpy fin(&w, &velmora::app::TFrmAPIAnexosMain::importacionTerminada);
  reloj.start();
  gap.start();
  latido.start();
  w.findChild<QAction*>("actBuscarArchivo")->trigger();
  fin.wait(600000);
  latido.stop();
  const qint64 total = reloj.elapsed();
  std::printf("filas importadas      %zu\n", w.ModeloContenido()->Tabla().RowCount());
  std::printf("tiempo total          %lld ms\n", static_cast<long long>(total));
  std::printf("pausa maxima del bucle %lld ms (%d latidos de 10 ms)\n",
              static_cast<long long>(maxGap), ticks);
  std::printf("valores de la barra   %zu\n", valores.size());
  for (const auto& [cuando, largo] : pausas)
    std::printf("  pausa de %lld ms a los %lld ms\n", static_cast<long long>(largo),
                static_cast<long long>(cuando));
  velmora::app::InstalarDialogos(nullptr);
  return fin.isEmpty() || !fin.at(0).at(0).toBool() ? 1 : 0;
}
