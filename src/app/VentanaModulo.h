// The contract between the executable and the shared module that holds the Qt windows.
#pragma once

namespace velmora::app {

// Runs the main window until it closes and answers the exit code. argc must outlive the call
// (QApplication keeps a reference to it); settingsPath is the settings file already chosen.
using VentanaMainFunction = int (*)(int* argc, char** argv, const char* settingsPath);

inline constexpr const char* kVentanaMainSymbol = "velmora_ventana_main";

}  // namespace velmora::app
