#include <QApplication>
#include <iostream>

#include "app/CommandLine.h"
#include "app/ExecutablePath.h"
#include "app/QuitOnSignal.h"
#include "app/ui/uMainAPIAnexos.h"

int main(int argc, char** argv) {
  const auto line = velmora::app::ParseCommandLine(argc, argv);
  const std::string exe = velmora::app::ExecutablePath();
  if (!line.command.empty() || !line.usageError.empty())
    return velmora::app::RunCommand(line, exe, std::cout, std::cerr, std::cin);

  QApplication app(argc, argv);
  const std::string settings =
      line.settingsPath.empty() ? velmora::app::DefaultSettingsPath(exe) : line.settingsPath;
  velmora::app::TFrmAPIAnexosMain window(settings);
  // After the window's start-up, which opens the database and with it the engine's handlers.
  velmora::app::QuitOnTerminationSignals(&window);
  window.show();
  return app.exec();
}
