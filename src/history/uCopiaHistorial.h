// Backups of the history made by the engine itself (orm/fb/FBServicio.h), and their restore.
//
// A backup is written to a temporary file in the target's folder, checked by restoring it into
// a throwaway database that must open and list its sends, made private (0600) and only then
// renamed over the target: a failed, cancelled or unreadable backup never takes the place of a
// good file. A history on a server is backed up to this machine (the engine streams the backup).
//
// A restore goes into a new file. Replacing an existing (local) history happens only after the
// restore beside it succeeded and the restored history opened and listed its sends; a history
// some process is using is never replaced.
//
// Before a newer program adds tables to an older history it leaves a backup beside the database
// (CopiaAntesDeAmpliar); a weekly backup into a folder of the user's choice is optional
// (CopiaSemanalSiCorresponde).
//
// Thread safety: each call works on its own attachments; the window runs them off its thread.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/DateTime.h"
#include "settings/Settings.h"

namespace velmora::history {

// How a long backup or restore reports progress and learns that it must stop.
struct TSeguimientoCopia {
  std::function<void(const std::string& linea)> Progreso;  // one Spanish line per step
  std::function<bool()> Cancelado;                         // asked about once a second at least
};

// The work stopped because it was asked to; nothing it had begun to write is left.
class ECopiaCancelada : public std::runtime_error {
 public:
  ECopiaCancelada() : std::runtime_error("Operación cancelada; no se escribió nada.") {}
};

struct TResultadoCopia {
  std::string Archivo;  // the backup written, or the database restored
  int64_t Envios = 0;   // the sends the checked copy lists
};

// The name the window proposes for a backup made on `dia`: historial-AAAA-MM-DD.fbk.
std::string NombreCopiaPropuesto(TDateTime dia);

// Backs up the history named by `c` (embedded or on a server) into `destino` on this machine.
// Raises std::runtime_error with a Spanish message; ECopiaCancelada when cancelled.
TResultadoCopia CopiarHistorial(const settings::TConfiguracionBD& c, const std::string& destino,
                                const TSeguimientoCopia& seguimiento = {});

// Restores the backup `copia` (a file of this machine) into `destino` with the login of `c`: a
// local file, or a new database of a server ("host:/path"). An existing local `destino` is
// refused unless `reemplazar`; then it is replaced only after the restore beside it succeeded and
// checked, and never while a process uses it. An existing database of a server is never
// replaced. A file that is not a backup of a history, or is cut short, raises
// std::runtime_error and leaves everything as it was.
TResultadoCopia RestaurarHistorial(const settings::TConfiguracionBD& c, const std::string& copia,
                                   const std::string& destino, bool reemplazar,
                                   const TSeguimientoCopia& seguimiento = {});

// Called just before tables are added to an existing history: writes a backup beside a local
// database (DATABASE.antes-de-ampliar-AAAA-MM-DD-HHMMSS.fbk) and records the notice that says
// where, or why none could be written (a server's history, a folder that cannot be written).
void CopiaAntesDeAmpliar(const settings::TConfiguracionBD& c, TDateTime ahora);

// Makes the week's automatic backup when the settings ask for them and the folder holds none of
// this week (weeks start on Monday) yet: historial-AAAA-MM-DD.fbk, then removes the oldest
// automatic backups beyond `Conservar`. Records a notice when it writes one or fails.
// Answers whether a backup was made.
bool CopiaSemanalSiCorresponde(const settings::TConfiguracionBD& c,
                               const settings::TCopiasAutomaticas& automaticas, TDateTime ahora);

// The notices recorded since the last call, oldest first (each said once).
std::vector<std::string> TomarAvisosCopia();

}  // namespace velmora::history
