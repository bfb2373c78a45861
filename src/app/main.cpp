// velmora-anexos: headless commands run straight away; with no command the main window is loaded
// from its module next to the executable. Keeping Qt out of this executable spares every command
// the start-up cost of mapping the Qt libraries (tens of milliseconds), which the big workbooks'
// commands cannot afford.
#include <filesystem>
#include <iostream>
#include <string>

#include "app/CommandLine.h"
#include "app/VentanaModulo.h"
#include "core/Platform.h"

namespace {

int OpenWindow(int& argc, char** argv, const std::string& exe, const std::string& settings) {
#ifdef VELMORA_WINDOW_MODULE
  // Next to the executable, never through the library search path or the current folder: what
  // runs must be ours.
  if (exe.empty()) {
    std::cerr << "no se pudo cargar la ventana principal: no se sabe dónde está el ejecutable\n";
    return 2;
  }
  const std::string module =
      (std::filesystem::path(exe).parent_path() / VELMORA_WINDOW_MODULE).string();
  std::string why;
  void* handle = velmora::platform::OpenLibrary(module, false, &why);
  if (!handle) {
    std::cerr << "no se pudo cargar la ventana principal (" << module << "): " << why << "\n";
    return 2;
  }
  auto entry = reinterpret_cast<velmora::app::VentanaMainFunction>(
      velmora::platform::LibrarySymbol(handle, velmora::app::kVentanaMainSymbol));
  if (!entry) {
    std::cerr << "la ventana principal (" << module << ") no es de esta versión del programa\n";
    return 2;
  }
  // The module stays loaded until the process ends: Qt's own exit handlers live in it.
  return entry(&argc, argv, settings.c_str());
#else
  (void)argc;
  (void)argv;
  (void)exe;
  (void)settings;
  std::cerr << "esta compilación no incluye la ventana principal\n";
  return 2;
#endif
}

}  // namespace

int main(int argc, char** argv) {
  // The service's password may be in memory at any moment (typed, read from standard input or
  // from the keyring): no core file may carry it away.
  velmora::platform::ForbidCoreDumps();
  const auto line = velmora::app::ParseCommandLine(argc, argv);
  const std::string exe = velmora::platform::ExecutablePath();
  if (!line.command.empty() || !line.usageError.empty()) {
    // A reader of the output that goes away must not end a command between the service's
    // answer and its history record.
    velmora::platform::IgnoreBrokenPipe();
    return velmora::app::RunCommand(line, exe, std::cout, std::cerr, std::cin);
  }
  const std::string settings =
      line.settingsPath.empty() ? velmora::app::DefaultSettingsPath(exe) : line.settingsPath;
  return OpenWindow(argc, argv, exe, settings);
}
