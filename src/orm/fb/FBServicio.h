// The engine's own backup and restore, through the services API of the client library: the
// service manager of the embedded engine ("service_mgr") or of a server ("host:service_mgr")
// runs the work on the engine's side and hands its output back through service queries.
//
// A backup is consistent while other processes read and write the database (it reads one
// snapshot); copying the database file is not. Each operation here attaches a service manager of
// its own, waits for the work to end and detaches; a failure of the work is raised as EFBError
// with the engine's text.
//
// Cancellation: `cancelado` is asked about once a second at least; when it answers true the
// service is detached (which stops the engine's work) and EFBCancelado is raised. The caller
// removes what the work had begun to write.
//
// Thread safety: the functions may run on any thread; each uses its own service attachment.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>

#include "orm/fb/FBClient.h"

namespace velmora::orm::fb {

// The work was stopped because the caller asked.
class EFBCancelado : public EFBError {
 public:
  EFBCancelado() : EFBError("cancelado") {}
};

struct FBServicioParams {
  std::string server;  // "host" or "host/port"; empty: the embedded engine of this process
  std::string user;
  std::string password;
};

// A database value split into the server part and the path as that server sees it:
// "host:/path" gives ("host", "/path"), "host/3051:C:\\x" gives ("host/3051", "C:\\x"), a plain
// path gives ("", path). A one-letter drive ("C:\\x") is a path, not a server.
std::pair<std::string, std::string> SepararServidor(const std::string& database);

using FBLineaServicio = std::function<void(const std::string& linea)>;
using FBCancelado = std::function<bool()>;

// Backs up `database` (path as the engine sees it) into `archivo`, a path the engine itself
// writes (a file of this machine for the embedded engine). Each line of the engine's verbose
// output goes to `linea`.
void FBBackupArchivo(const FBServicioParams& params, const std::string& database,
                     const std::string& archivo, const FBLineaServicio& linea,
                     const FBCancelado& cancelado);

// Backs up `database` with the backup's bytes streamed back to this process (the engine writes
// them to its standard output): `datos` receives them in order. This is how a server's history
// is saved on the desktop. No progress lines: the output channel carries the backup.
void FBBackupFlujo(const FBServicioParams& params, const std::string& database,
                   const std::function<void(const char* datos, size_t n)>& datos,
                   const FBCancelado& cancelado);

// Restores the backup `archivo` (a file of this machine, read here and streamed to the engine)
// into the new database `database` (as the engine sees it), which must not exist. A file that is
// not a backup, or is cut short, raises EFBError; the engine may have left part of `database`.
void FBRestaurarArchivo(const FBServicioParams& params, const std::string& archivo,
                        const std::string& database, const FBLineaServicio& linea,
                        const FBCancelado& cancelado);

// Shuts `database` down completely (nobody may attach until FBReabrir), but only when nobody is
// attached to it now; otherwise raises EFBError and leaves it as it was.
void FBCerrarSiNadieLaUsa(const FBServicioParams& params, const std::string& database);

// Brings a shut-down database back on line.
void FBReabrir(const FBServicioParams& params, const std::string& database);

}  // namespace velmora::orm::fb
