#include "app/VentanaModulo.h"

#include <QApplication>

#include "app/QuitOnSignal.h"
#include "app/ui/uMainAPIAnexos.h"

extern "C" __attribute__((visibility("default"))) int velmora_ventana_main(int* argc, char** argv,
                                                                          const char* settingsPath) {
  QApplication app(*argc, argv);
  velmora::app::TFrmAPIAnexosMain window(settingsPath);
  // After the window's start-up, which opens the database and with it the engine's handlers.
  velmora::app::QuitOnTerminationSignals(&window);
  window.show();
  return app.exec();
}

// The executable looks the entry up by name; a changed signature must fail to compile here.
[[maybe_unused]] static constexpr velmora::app::VentanaMainFunction kSameSignature =
    &velmora_ventana_main;
