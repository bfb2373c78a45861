// ui_capturas OUTDIR: pictures of every window, complete, for anyone to look at. Runs the real
// windows against the demonstration server: the main window with an annex picked and a workbook
// imported, the log window after a send, the login dialog, the About box and the history view.
// scripts/screenshots.sh runs it under Xvfb.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <cstdio>

#include "app/ui/uDialogos.h"
#include "app/ui/uFrmLogMensaje.h"
#include "app/ui/uFrmLogin.h"
#include "app/ui/uFrmSobreVelmora.h"
#include "app/ui/uMainAPIAnexos.h"
#include "settings/Settings.h"
#include "settings/TIniFile.h"
#include "settings/uCredenciales.h"
#include "ui_ServidorDemo.h"

using namespace velmora;
using namespace velmora::app;

namespace {

class TDialogosCaptura : public TDialogos {
 public:
  QString archivo;
  void Informacion(QWidget*, const QString& t, const QString& x) override {
    std::fprintf(stderr, "info: %s: %s\n", qPrintable(t), qPrintable(x));
  }
  void Error(QWidget*, const QString& t) override {
    std::fprintf(stderr, "error: %s\n", qPrintable(t));
  }
  bool Pregunta(QWidget*, const QString&, const QString&) override { return false; }
  QString AbrirArchivo(QWidget*, const QString&, const QString&) override { return archivo; }
};

bool Guardar(QWidget* w, const QString& carpeta, const char* nombre) {
  QApplication::processEvents();
  QTest::qWait(150);
  const QString ruta = QDir(carpeta).filePath(QString::fromLatin1(nombre));
  const bool ok = w->grab().save(ruta);
  std::printf("%s %s\n", ok ? "escrita" : "FALLO", qPrintable(ruta));
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "uso: %s CARPETA_SALIDA\n", argv[0]);
    return 2;
  }
  const QString salida = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(salida);
  QTemporaryDir tmp;
  testing::TServidorDemo servidor(tmp.path().toStdString());
  const std::string ini = QDir(tmp.path()).filePath("velmora-anexos.ini").toStdString();
  {
    settings::TIniFile s(ini);
    s.WriteString("APIAnexos", "URL", servidor.Url());
    s.WriteString("APIAnexos", "CAFile", servidor.CAFile());
    // No DataBase: the first start makes the default one beside the settings file.
    s.UpdateFile();
  }
  const std::string exe = "velmora-anexos-capturas";
  settings::GuardarCredenciales(ini, exe, "demo@velmora.com.ar", testing::TServidorDemo::kClave);

  TDialogosCaptura dialogos;
  InstalarDialogos(&dialogos);
  dialogos.archivo = QString::fromUtf8(VELMORA_FIXTURES) + "/xls/anexo_6-libreoffice.xls";

  TFrmAPIAnexosMain::TArranque arranque;
  arranque.nombreEjecutable = exe;
  TFrmAPIAnexosMain w(ini, arranque);
  w.show();
  auto* anexo = w.findChild<QToolButton*>("ebtnAnexo6");
  if (!QTest::qWaitFor([&] { return anexo->isEnabled(); }, 20000)) {
    std::fprintf(stderr, "no se pudo iniciar la sesión con el servidor de demostración\n");
    return 1;
  }
  int fallos = 0;
  anexo->click();
  QSignalSpy importado(&w, &TFrmAPIAnexosMain::importacionTerminada);
  w.findChild<QAction*>("actBuscarArchivo")->trigger();
  if (!importado.wait(30000)) return 1;
  fallos += !Guardar(&w, salida, "ventana-principal.png");

  // The log window after a send: caught once its exchange has ended, then closed.
  QTimer::singleShot(10, [&] {
    const bool abierta = QTest::qWaitFor(
        [] { return qobject_cast<TFrmLogEnvio*>(QApplication::activeModalWidget()) != nullptr; },
        10000);
    auto* log = qobject_cast<TFrmLogEnvio*>(QApplication::activeModalWidget());
    if (!abierta || !log) {
      ++fallos;
      return;
    }
    if (!QTest::qWaitFor([&] { return log->Terminado(); }, 20000)) ++fallos;
    fallos += !Guardar(log, salida, "log-envio.png");
    log->close();
  });
  w.findChild<QPushButton*>("btnEnviar")->click();

  {
    TFrmLogin login(settings::LeerEndpointAPI(settings::TIniFile(ini)), &w);
    login.show();
    login.findChild<QLineEdit*>("edtUsuario")->setText("demo@velmora.com.ar");
    login.findChild<QLineEdit*>("edtClave")->setText("demo");
    fallos += !Guardar(&login, salida, "login.png");
  }
  {
    TFrmSobreVelmora sobre(&w);
    sobre.show();
    fallos += !Guardar(&sobre, salida, "sobre-velmora.png");
  }
  w.findChild<QToolButton*>("ebtnVerEnvios")->click();
  w.findChild<QPushButton*>("btnFiltrar")->click();
  fallos += !Guardar(&w, salida, "historial.png");
  InstalarDialogos(nullptr);
  return fallos == 0 ? 0 : 1;
}
