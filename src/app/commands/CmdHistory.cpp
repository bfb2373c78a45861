// The history's headless commands: init-db, history and history-file.
#include <cstdio>
#include <fstream>
#include <ostream>

#include "app/CommandArgs.h"
#include "app/commands/Commands.h"
#include "core/DateTime.h"
#include "history/uAPIAnexosEntidades.h"
#include "history/uBaseDatosHistorial.h"
#include "history/uHistorialEnvios.h"
#include "orm/fb/uFDConnection.h"
#include "settings/Settings.h"
#include "settings/TIniFile.h"

namespace velmora::app {

namespace {

settings::TConfiguracionBD ConfiguracionDelComando(const CommandContext& ctx) {
  return settings::LeerConfiguracionBD(settings::TIniFile(ctx.settingsPath));
}

// YYYY-MM-DD, or a usage error naming the option.
TDateTime LeerFecha(const std::string& opcion, const std::string& texto) {
  int y = 0, m = 0, d = 0;
  char extra = 0;
  TDateTime v = 0;
  if (std::sscanf(texto.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &extra) != 3 || !TryEncodeDate(y, m, d, v))
    throw UsageError("fecha inválida en " + opcion + ": " + texto + " (se espera AAAA-MM-DD)");
  return v;
}

std::string Fecha(TDateTime v) {
  const DateParts d = DecodeDate(v);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
  return buf;
}

std::string FechaHora(TDateTime v) {
  const TimeParts t = DecodeTime(v);
  char buf[16];
  std::snprintf(buf, sizeof buf, " %02d:%02d:%02d", t.hour, t.minute, t.second);
  return Fecha(v) + buf;
}

// Tabs and line breaks inside a value would break the TSV layout.
std::string Celda(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\\') out += "\\\\";
    else if (c == '\t') out += "\\t";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out.push_back(c);
  }
  return out;
}

// The first day of the previous month, the main window's default period.
TDateTime PeriodoPorDefecto() {
  const DateParts hoy = DecodeDate(history::AhoraLocal());
  return hoy.month == 1 ? EncodeDate(hoy.year - 1, 12, 1) : EncodeDate(hoy.year, hoy.month - 1, 1);
}

// Releases the shared connection however the command ends.
struct ConexionHistorial {
  explicit ConexionHistorial(const settings::TConfiguracionBD& c) { history::ConfigurarConexionBD(c); }
  ~ConexionHistorial() { history::LiberarConexionBD(); }
};

}  // namespace

// init-db [--database PATH]: creates the history database when it does not exist.
int CmdInitDb(CommandContext& ctx) {
  const CommandArgs args(ctx.args, {"--database"}, {});
  if (!args.Positional().empty()) throw UsageError("argumento de más: " + args.Positional()[0]);
  settings::TConfiguracionBD c = ConfiguracionDelComando(ctx);
  if (auto db = args.Option("--database")) c.DataBase = *db;
  if (c.DataBase.empty()) throw UsageError("no se indicó la base de datos");
  if (history::EsBaseDatosRemota(c.DataBase)) {
    // On a server the file is not visible here: an attach that succeeds means it exists.
    orm::TFDManager::AddConnectionDef("velmora-init-db", "FB",
                                      {"Database=" + c.DataBase, "User_Name=" + c.User_Name, "Password=" + c.Password});
    orm::TFDConnection prueba;
    prueba.SetConnectionDefName("velmora-init-db");
    try {
      prueba.Open();
      ctx.out << "La base de datos ya existe: " << c.DataBase << "\n";
      return 0;
    } catch (const orm::EFBError&) {
    }
    history::CrearBaseDatosHistorial(c);
  } else if (!history::AsegurarBaseDatosHistorial(c)) {
    ctx.out << "La base de datos ya existe: " << c.DataBase << "\n";
    return 0;
  }
  ctx.out << "Base de datos creada: " << c.DataBase << "\n";
  return 0;
}

// history [--from D] [--to D]: the history grid as TSV.
int CmdHistory(CommandContext& ctx) {
  const CommandArgs args(ctx.args, {"--from", "--to"}, {});
  if (!args.Positional().empty()) throw UsageError("argumento de más: " + args.Positional()[0]);
  const TDateTime defecto = PeriodoPorDefecto();
  const TDateTime desde = args.Option("--from") ? LeerFecha("--from", *args.Option("--from")) : defecto;
  const TDateTime hasta = args.Option("--to") ? LeerFecha("--to", *args.Option("--to")) : defecto;
  ConexionHistorial conexion(ConfiguracionDelComando(ctx));
  std::string error;
  const auto filas = history::CargarEnviosRealizados(desde, hasta, &error);
  if (!error.empty()) throw std::runtime_error(error);
  ctx.out << "APIEnvioID\tPeríodo\tTipo\tVersión\tAnexo\tID Recibido\tFilas Enviadas\tMomento\tResultado\n";
  for (const auto& f : filas) {
    ctx.out << f.APIEnvioID << '\t' << Fecha(f.Periodo) << '\t' << Celda(f.Tipo) << '\t' << f.Version << '\t'
            << Celda(f.AnexoEnviado) << '\t' << Celda(f.IdentificacionEnvio) << '\t' << f.FilasEnviadas << '\t'
            << FechaHora(f.Momento) << '\t' << Celda(f.Resultado) << '\n';
  }
  return filas.empty() ? 1 : 0;
}

// history-file APIENVIOID --output FILE: writes the stored workbook of that send.
int CmdHistoryFile(CommandContext& ctx) {
  const CommandArgs args(ctx.args, {"--output"}, {});
  if (args.Positional().size() != 1) throw UsageError("falta APIENVIOID");
  const std::string salida = args.Required("--output");
  int id = 0;
  char extra = 0;
  if (std::sscanf(args.Positional()[0].c_str(), "%d%c", &id, &extra) != 1)
    throw UsageError("APIENVIOID no es un número: " + args.Positional()[0]);
  ConexionHistorial conexion(ConfiguracionDelComando(ctx));
  const auto bytes = history::ObtenerArchivoEnviado(id);
  if (!bytes) {
    ctx.err << "No hay archivo guardado para el envío " << id << "\n";
    return 1;
  }
  std::ofstream out(salida, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
  out.close();
  if (!out) throw std::runtime_error("No se pudo escribir el archivo \"" + salida + "\"");
  return 0;
}

}  // namespace velmora::app
