// Built when the windows are left out: only the headless commands.
#include <iostream>

#include "app/CommandLine.h"
#include "app/ExecutablePath.h"

int main(int argc, char** argv) {
  const auto line = velmora::app::ParseCommandLine(argc, argv);
  if (line.command.empty() && line.usageError.empty()) {
    std::cerr << "esta compilación no incluye la ventana principal\n";
    return 2;
  }
  return velmora::app::RunCommand(line, velmora::app::ExecutablePath(), std::cout, std::cerr, std::cin);
}
