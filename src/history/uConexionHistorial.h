// The history's connection: the one shared connection wrapper of the program (with its
// statement manager), made at start-up by ConfigurarConexionBD and used by every history entity
// and collection; it lives until LiberarConexionBD (or the end of the program). Thread safety:
// one thread at a time.
#pragma once

#include "orm/uConexion.h"
#include "settings/Settings.h"

namespace velmora::history {

using orm::TORMEntidadConexion;

// The connection definition that every history connection uses.
inline constexpr const char* kDefinicionConexion = "uAPIAnexosEntidades";

class TFabricauAPIAnexosEntidades {
 public:
  // The shared wrapper when it exists. Before start-up has made it (a program that never called
  // ConfigurarConexionBD, a test on its own database), a private connection on the definition
  // "uAPIAnexosEntidades" instead (opened at once, raising on failure) in a new wrapper with that
  // public flag, which the caller owns.
  static TORMEntidadConexion* CrearNuevaEntidadConexion(bool ConexionPublica);
};

// Start-up: registers the connection definition from the settings (database path, user,
// password), creates the statement manager and the shared wrapper, which connects at once
// (raising on failure). A local database that does not exist is an error naming its path and
// init-db; nothing is created here. The SQL log of the settings, when set, starts here.
void ConfigurarConexionBD(const settings::TConfiguracionBD& configuracion);
// Readies the database client's environment on the calling thread (see
// orm::fb::PrepareEmbeddedEngine): a window that opens the database on a worker thread calls this
// on its own thread first.
void PrepararClienteBD() noexcept;
// Releases the shared wrapper and its connection (nothing when there is none).
void LiberarConexionBD();
// The shared wrapper, or none before ConfigurarConexionBD.
TORMEntidadConexion* ConexionCompartida();

}  // namespace velmora::history
