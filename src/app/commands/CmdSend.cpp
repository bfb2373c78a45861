// send --annex PATH --workbook FILE [--period D] [--rectification N|next]
//      [--user EMAIL --password-stdin] [--timeout SECONDS] [--accept-findings]
// Signs in, builds the submission message as the main window does after importing FILE, posts it
// and records an accepted send with its workbook in the history; prints the log window's lines.
// FILE is read once: the bytes stored are those the rows were imported from. The imported rows are
// reviewed before signing in: with errors nothing is sent (exit 1) unless --accept-findings.
// Exit: 0 accepted and recorded, 1 refused (sign-in or annex), 2 error (accepted but not recorded
// included: its operation id is in the printed lines).
#include <ostream>

#include "annex/ImportarExcel.h"
#include "annex/uAnexosJSONObjects.h"
#include "annex/uMensajeJSON.h"
#include "annex/LibroImportado.h"
#include "api/uLogEnvio.h"
#include "app/CommandArgs.h"
#include "app/commands/ApiSession.h"
#include "app/commands/CommandSupport.h"
#include "app/commands/Commands.h"
#include "app/commands/RevisionPrevia.h"
#include "history/uAPIAnexosEntidades.h"
#include "history/uHistorialEnvios.h"
#include "core/FormatSettings.h"
#include "settings/Settings.h"
#include "settings/TIniFile.h"

namespace velmora::app {

int CmdSend(CommandContext& ctx) {
  RechazarClaveEnArgumentos(ctx.args);
  const CommandArgs args(
      ctx.args,
      {"--annex", "--workbook", "--period", "--rectification", kOpcionUsuario, kOpcionTiempo},
      {kOpcionClaveStdin, "--accept-findings"});
  RechazarArgumentosDeMas(args);
  const annex::AnnexEntry* entry = annex::FindAnnexByPath(args.Required("--annex"));
  if (!entry) throw UsageError("anexo desconocido: " + args.Required("--annex"));
  const std::string workbook = args.Required("--workbook");
  const TDateTime periodo = OpcionPeriodo(args);
  const auto rect = args.Option("--rectification");

  const settings::TIniFile ini(ctx.settingsPath);
  // The database opens before anything is sent: an accepted send must find it ready.
  const ConexionHistorialComando conexion(settings::LeerConfiguracionBD(ini));
  history::TRegistroEnviosBD registro;
  int32_t version = 0;
  if (rect) {
    version = *rect == "next"
                  ? history::ObtenerProximaVersion(periodo, entry->path, annex::TipoEnvio(true))
                  : static_cast<int32_t>(*args.IntOption("--rectification", 1, 100));
  }
  const settings::TCredenciales cred = CredencialesDelComando(ctx, args);

  const FormatSettings fs = FormatSettings::FromEnvironment();
  annex::SheetTable table;
  table.SetColumns(annex::ColumnSpecsFor(*entry));
  const annex::TLibroImportado libro = annex::ImportarLibro(*entry, workbook, fs, table);
  const char* tipo = annex::TipoEnvio(rect.has_value());
  const std::string message = annex::ArmarMensajeJSON(periodo, tipo, version, table, fs);

  // Nothing the review finds wrong goes out unless the user says so; checked before signing in.
  if (!args.Flag("--accept-findings") &&
      !RevisionPermiteEnviar(annex::ReviewImport(*entry, table, libro.Relevamiento), ctx.err))
    return 1;

  const api::TAPIEndpoint endpoint = LeerEndpointAPI(ini);
  const auto log = LogConSesion(ctx, endpoint, cred, args, registro);
  if (!log) return 1;
  log->URLMethod = entry->path;
  log->JSONObject = message;
  log->Periodo = periodo;
  log->Tipo = tipo;
  log->Version = version;
  log->Archivo = libro.Archivo;
  log->ArchivoBytes = libro.Bytes;
  if (!log->EjecutarEnvio()) return 1;
  return log->Registrado() ? 0 : 2;
}

}  // namespace velmora::app
