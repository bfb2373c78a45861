// send --annex PATH --workbook FILE [--period D] [--rectification N|next]
//      [--user EMAIL --password-stdin] [--timeout SECONDS] [--accept-findings]
// Signs in, builds the submission message as the main window does after importing FILE, journals
// the send, posts it and records an accepted send with its workbook in the history; prints the
// log window's lines, those that report a failure on the error output. FILE is read once: the
// bytes stored are those the rows were imported from. The imported rows are reviewed before
// signing in: with errors nothing is sent (exit 1) unless --accept-findings. "next" takes the next
// free rectification number, reserved in the journal so that no other sender can take it; a typed
// number already recorded or in flight is refused. A send of an annex and period with an
// unconfirmed send, a second original and a rectification without an original are warned about
// on the error output, and go on: the service decides.
// SIGINT, SIGTERM and SIGHUP are held back once the history is open: before the request leaves
// they stop the command (the journal entry, if any, discarded); after it left the command ends
// the exchange, within its time-out, says "Interrumpido: el envío quedó registrado" (or "...quedó
// sin confirmar") and exits 128 + the signal.
// Exit: 0 accepted and recorded, 1 refused (sign-in or annex), 2 error (accepted but not recorded
// included: its operation id is in the printed lines; and a send whose fate is unknown),
// 128 + signal when interrupted.
#include <cstdio>
#include <filesystem>
#include <ostream>

#include "annex/ImportReview.h"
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
#include "core/FormatSettings.h"
#include "history/uAPIAnexosEntidades.h"
#include "history/uEnviosEnCurso.h"
#include "history/uHistorialEnvios.h"
#include "settings/Settings.h"
#include "settings/TIniFile.h"

namespace velmora::app {

namespace {

std::string AnexoYPeriodo(const annex::AnnexEntry& entry, TDateTime periodo) {
  const DateParts d = DecodeDate(periodo);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d/%04d", d.month, d.year);
  return std::string(entry.caption) + " del período " + buf;
}

// What the user should know before this send leaves; each is one line and none stops it.
void AvisarAntesDeEnviar(CommandContext& ctx, const annex::AnnexEntry& entry, TDateTime periodo,
                         bool rectificativa) {
  const auto sinConfirmar = history::EnviosSinConfirmar(periodo, entry.path);
  if (!sinConfirmar.empty()) {
    std::string linea = history::AvisoEnvioSinConfirmar(sinConfirmar.front());
    if (sinConfirmar.size() > 1)
      linea += " Hay " + std::to_string(sinConfirmar.size()) +
               " envíos sin confirmar de ese anexo y período.";
    ctx.err << linea << "\n";
  }
  const int32_t originales = history::OriginalesRegistrados(periodo, entry.path);
  if (!rectificativa && originales > 0)
    ctx.err << "Ya hay un envío original de " << AnexoYPeriodo(entry, periodo)
            << "; se envía otro original.\n";
  if (rectificativa && originales == 0)
    ctx.err << "No hay un envío original de " << AnexoYPeriodo(entry, periodo)
            << "; se envía la rectificativa igualmente.\n";
  if (const auto futuro = annex::ReviewPeriod(periodo, AhoraLocal()))
    ctx.err << futuro->text << ".\n";
}

// A journal entry written for a send that then never leaves (a refused sign-in, an error while
// the message is built) is removed: there is nothing to settle.
class EntradaSinEnviar {
 public:
  explicit EntradaSinEnviar(std::string iniciado) : iniciado_(std::move(iniciado)) {}
  ~EntradaSinEnviar() {
    if (iniciado_.empty()) return;
    try {
      history::DescartarEnvioEnCurso(iniciado_);
    } catch (...) {
      // Left behind it shows as unconfirmed: the safe side.
    }
  }
  EntradaSinEnviar(const EntradaSinEnviar&) = delete;
  EntradaSinEnviar& operator=(const EntradaSinEnviar&) = delete;
  // From here the exchange answers for the entry.
  void Soltar() { iniciado_.clear(); }

 private:
  std::string iniciado_;
};

}  // namespace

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
  const bool proxima = rect && *rect == "next";
  const int32_t version =
      rect && !proxima ? static_cast<int32_t>(*args.IntOption("--rectification", 1, 100)) : 0;

  const settings::TIniFile ini(ctx.settingsPath);
  // The database opens before anything is sent: an accepted send must find it ready.
  const ConexionHistorialComando conexion(settings::LeerConfiguracionBD(ini));
  SenalesRetenidas senales;
  const auto interrumpido = [&ctx, &senales](const char* queda) {
    ctx.err << "Interrumpido: " << queda << "\n";
    return 128 + senales.Recibida();
  };
  history::TRegistroEnviosBD registro;
  // The history is read before anything else: a history that fails says so first.
  if (rect && !proxima && history::RectificacionUsada(periodo, entry->path, version))
    throw history::ENumeroRectificacionUsado(
        "la rectificativa " + std::to_string(version) + " de " + AnexoYPeriodo(*entry, periodo) +
        " ya fue enviada o está en curso; use --rectification next o otro número");
  AvisarAntesDeEnviar(ctx, *entry, periodo, rect.has_value());
  const settings::TCredenciales cred = CredencialesDelComando(ctx, args);

  const FormatSettings fs = FormatSettings::FromEnvironment();
  annex::SheetTable table;
  table.SetColumns(annex::ColumnSpecsFor(*entry));
  const annex::TLibroImportado libro = annex::ImportarLibro(*entry, workbook, fs, table);
  const char* tipo = annex::TipoEnvio(rect.has_value());

  // Nothing the review finds wrong goes out unless the user says so; checked before signing in.
  const std::vector<annex::Finding> hallazgos =
      annex::ReviewImport(*entry, table, libro.Relevamiento);
  if (!args.Flag("--accept-findings") && !RevisionPermiteEnviar(hallazgos, ctx.err)) return 1;
  const annex::FindingCount cuenta = annex::CountFindings(hallazgos);
  if (senales.Recibida()) return interrumpido("no se envió nada");

  const api::TAPIEndpoint endpoint = LeerEndpointAPI(ini);
  const auto log = LogConSesion(ctx, endpoint, cred, args, registro);
  if (!log) return 1;
  if (senales.Recibida()) return interrumpido("no se envió nada");

  // Journaled (and its number reserved) just before the message that carries the number is
  // made, so that the number is never taken by another sender meanwhile.
  api::TDatosEnvio envio;
  envio.Periodo = periodo;
  envio.Tipo = tipo;
  envio.Version = version;
  envio.URLMethod = entry->path;
  envio.ArchivoBytes = libro.Bytes;
  envio.Auditoria.ArchivoNombre = std::filesystem::path(workbook).filename().string();
  envio.Auditoria.UsuarioServicio = cred.Usuario;
  envio.Auditoria.Filas = static_cast<int32_t>(table.RowCount());
  envio.Auditoria.ErroresAceptados = static_cast<int32_t>(cuenta.errors);
  envio.Auditoria.AvisosAceptados = static_cast<int32_t>(cuenta.warnings);
  history::AnotarEnvioEnCurso(envio, proxima);
  EntradaSinEnviar entrada(envio.Iniciado);
  const std::string message = annex::ArmarMensajeJSON(periodo, tipo, envio.Version, table, fs);

  log->URLMethod = entry->path;
  log->JSONObject = message;
  log->Periodo = periodo;
  log->Tipo = tipo;
  log->Version = envio.Version;
  log->ArchivoBytes = libro.Bytes;
  log->Iniciado = envio.Iniciado;
  log->Auditoria = envio.Auditoria;
  // The last moment at which nothing has left: the entry goes with the command.
  if (senales.Recibida()) return interrumpido("el envío no salió y se descartó");
  entrada.Soltar();
  bool aceptado = false;
  try {
    aceptado = log->EjecutarEnvio();
  } catch (const api::EEnvioSinConfirmar& e) {
    if (!senales.Recibida()) throw;
    ctx.err << e.what() << "\n";
    return interrumpido("el envío quedó sin confirmar");
  }
  if (senales.Recibida()) {
    if (!aceptado) return interrumpido("el servicio rechazó el envío");
    return interrumpido(log->Registrado() ? "el envío quedó registrado"
                                          : "el envío quedó sin confirmar");
  }
  if (!aceptado) return 1;
  return log->Registrado() ? 0 : 2;
}

}  // namespace velmora::app
