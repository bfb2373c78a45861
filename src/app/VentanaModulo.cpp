#include "app/VentanaModulo.h"

#include <QApplication>

#include "app/QuitOnSignal.h"
#include "app/ui/uDialogos.h"
#include "app/ui/uImagenes.h"
#include "app/ui/uMainAPIAnexos.h"

extern "C" __attribute__((visibility("default"))) int velmora_ventana_main(
    int* argc, char** argv, const char* settingsPath) {
  QApplication app(*argc, argv);
  // The standard boxes and file dialogs speak the program's language; set before any window.
  velmora::app::CargarTraduccionesQt(app);
  QApplication::setWindowIcon(velmora::app::IconoAplicacion());
  // Lets the desktop match the windows with the menu entry and its icon.
  QGuiApplication::setDesktopFileName(QStringLiteral("velmora-anexos"));
  velmora::app::TFrmAPIAnexosMain window(settingsPath);
  // The database engine, started on its own thread with the window, installs handlers of its own
  // for these signals: ours go in once it is up (or has failed), never before, so that none of
  // them is lost to the engine's. Until then a signal ends the program as it would any other.
  QObject::connect(&window, &velmora::app::TFrmAPIAnexosMain::baseDeDatosPreparada, &window,
                   [&window] { velmora::app::QuitOnTerminationSignals(&window); });
  window.show();
  return app.exec();
}

// The executable looks the entry up by name; a changed signature must fail to compile here.
[[maybe_unused]] static constexpr velmora::app::VentanaMainFunction kSameSignature =
    &velmora_ventana_main;
