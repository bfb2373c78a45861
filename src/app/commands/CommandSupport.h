// What the headless commands share: their dates and periods, the tab-separated output and the
// history's connection. (Their output files go through platform::WriteFileAtomically, as the
// window's saves do.) Every mistake in a command's input is worded
// here once, as a UsageError.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "app/CommandArgs.h"
#include "app/CommandLine.h"
#include "core/DateTime.h"
#include "settings/Settings.h"

namespace velmora::app {

// How --help and the errors spell a date option's value.
inline constexpr const char* kFormatoFecha = "YYYY-MM-DD";

// A usage error for the first positional argument when the command takes none.
void RechazarArgumentosDeMas(const CommandArgs& args);

// A date written YYYY-MM-DD (exactly ten characters, a real calendar day), or a UsageError naming
// the option.
TDateTime LeerFecha(const std::string& opcion, const std::string& texto);
// The option's date, or `siFalta` when it is not given.
TDateTime OpcionFecha(const CommandArgs& args, const std::string& opcion, TDateTime siFalta);
// The date part of `v` as the commands print it: YYYY-MM-DD.
std::string Fecha(TDateTime v);

// The first day of the previous month, the main window's default period.
TDateTime PeriodoPorDefecto();
// The period of "--period YYYY-MM-DD" moved to the first day of its month, as the period field
// does when it is left; the default period when the option is not given.
TDateTime OpcionPeriodo(const CommandArgs& args);

// A send's key as written on the command line (a whole positive number), or a UsageError.
int32_t LeerAPIEnvioID(const std::string& texto);

// Appends a value to a tab-separated line: backslashes, tabs and line breaks inside it are
// written as \\, \t, \n and \r so that they cannot break the layout.
void AgregarCampoTSV(std::string& linea, std::string_view valor);
std::string CampoTSV(std::string_view valor);

// The history database as the settings file names it.
settings::TConfiguracionBD ConfiguracionBDDelComando(const CommandContext& ctx);

// The history's shared connection for the life of one command; released however it ends.
class ConexionHistorialComando {
 public:
  explicit ConexionHistorialComando(const settings::TConfiguracionBD& configuracion);
  ~ConexionHistorialComando();
  ConexionHistorialComando(const ConexionHistorialComando&) = delete;
  ConexionHistorialComando& operator=(const ConexionHistorialComando&) = delete;
};

// SIGINT, SIGTERM and SIGHUP held back for the life of a command that writes the history: the
// embedded database engine answers them by closing its connections, which would cut a send in
// two (answered by the service, never recorded). Made after the history is open, these handlers
// replace the engine's; the command reads what arrived at its own moments and ends then, with
// exit 128 + the signal.
class SenalesRetenidas {
 public:
  SenalesRetenidas();
  // The number of a signal received so far (0: none); once received it stays.
  int Recibida();

 private:
  int senal_ = 0;
};

}  // namespace velmora::app
