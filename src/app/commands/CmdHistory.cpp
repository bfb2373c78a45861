// The history's headless commands: init-db, history and history-file.
#include <cstdio>
#include <ostream>

#include "app/CommandArgs.h"
#include "app/commands/CommandSupport.h"
#include "app/commands/Commands.h"
#include "core/Platform.h"
#include "core/DateTime.h"
#include "history/uAPIAnexosEntidades.h"
#include "history/uBaseDatosHistorial.h"
#include "history/uEnviosEnCurso.h"
#include "history/uHistorialEnvios.h"
#include "orm/fb/uFDConnection.h"
#include "settings/Settings.h"
#include "settings/TIniFile.h"

namespace velmora::app {

namespace {

std::string FechaHora(TDateTime v) {
  const TimeParts t = DecodeTime(v);
  char buf[16];
  std::snprintf(buf, sizeof buf, " %02d:%02d:%02d", t.hour, t.minute, t.second);
  return Fecha(v) + buf;
}

}  // namespace

// init-db [--database PATH]: creates the history database when it does not exist.
int CmdInitDb(CommandContext& ctx) {
  const CommandArgs args(ctx.args, {"--database"}, {});
  RechazarArgumentosDeMas(args);
  settings::TConfiguracionBD c = ConfiguracionBDDelComando(ctx);
  if (auto db = args.Option("--database")) c.DataBase = *db;
  if (c.DataBase.empty()) throw UsageError("no se indicó la base de datos");
  if (history::EsBaseDatosRemota(c.DataBase)) {
    // On a server the file is not visible here: an attach that succeeds means it exists.
    orm::TFDManager::AddConnectionDef(
        "velmora-init-db", "FB",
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

// history --unconfirmed: the sends whose fate is unknown, one line each, oldest first:
// STARTED, ANNEX, PERIOD, TIPO, VERSION, SHA256 separated by tabs. Exit 0, with none too.
int HistorySinConfirmar(CommandContext& ctx) {
  ConexionHistorialComando conexion(ConfiguracionBDDelComando(ctx));
  for (const auto& e : history::EnviosSinConfirmar()) {
    ctx.out << CampoTSV(e.Iniciado) << '\t' << CampoTSV(e.AnexoEnviado) << '\t' << Fecha(e.Periodo)
            << '\t' << CampoTSV(e.Tipo) << '\t' << e.Version << '\t' << CampoTSV(e.SHA256) << '\n';
  }
  return 0;
}

// history [--from D] [--to D]: the history grid as TSV.
int CmdHistory(CommandContext& ctx) {
  const CommandArgs args(ctx.args, {"--from", "--to"}, {"--unconfirmed"});
  RechazarArgumentosDeMas(args);
  if (args.Flag("--unconfirmed")) {
    if (args.Option("--from") || args.Option("--to"))
      throw UsageError("--unconfirmed no admite --from ni --to");
    return HistorySinConfirmar(ctx);
  }
  const TDateTime defecto = PeriodoPorDefecto();
  const TDateTime desde = OpcionFecha(args, "--from", defecto);
  const TDateTime hasta = OpcionFecha(args, "--to", defecto);
  // A range that ends before it starts would list nothing and look like an empty history.
  if (desde > hasta)
    throw UsageError("la fecha de --from (" + Fecha(desde) + ") es posterior a la de --to (" +
                     Fecha(hasta) + ")");
  ConexionHistorialComando conexion(ConfiguracionBDDelComando(ctx));
  std::string error;
  const auto filas = history::CargarEnviosRealizados(desde, hasta, &error);
  if (!error.empty()) throw std::runtime_error(error);
  ctx.out << "APIEnvioID\tPeríodo\tTipo\tVersión\tAnexo\tID Recibido\tFilas "
             "Enviadas\tMomento\tResultado\n";
  for (const auto& f : filas) {
    ctx.out << f.APIEnvioID << '\t' << Fecha(f.Periodo) << '\t' << CampoTSV(f.Tipo) << '\t'
            << f.Version << '\t' << CampoTSV(f.AnexoEnviado) << '\t'
            << CampoTSV(f.IdentificacionEnvio) << '\t' << f.FilasEnviadas << '\t'
            << FechaHora(f.Momento) << '\t' << CampoTSV(f.Resultado) << '\n';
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
  ConexionHistorialComando conexion(ConfiguracionBDDelComando(ctx));
  const auto bytes = history::ObtenerArchivoEnviado(id);
  if (!bytes) {
    ctx.err << "No hay archivo guardado para el envío " << id << "\n";
    return 1;
  }
  platform::WriteFileAtomically(
      salida, std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()),
      platform::FileAccess::OwnerOnly);
  return 0;
}

}  // namespace velmora::app
