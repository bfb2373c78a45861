#include "history/uConexionHistorial.h"

#include <cstdlib>
#include <memory>

#include "history/uBaseDatosHistorial.h"
#include "history/uCopiaHistorial.h"
#include "history/uEsquemaAdicional.h"
#include "orm/fb/FBClient.h"
#include "orm/uFBSQLStatementManager.h"
#include "orm/uSQLConnectionGenerator.h"

namespace velmora::history {

using namespace velmora::orm;

namespace {

// The unit's state: the connection generator, and the shared wrapper (which owns the manager).
TSQLConnectionGenerator gGenerador;
std::unique_ptr<TORMEntidadConexion> gConexionCompartida;

}  // namespace

TORMEntidadConexion* TFabricauAPIAnexosEntidades::CrearNuevaEntidadConexion(bool ConexionPublica) {
  if (gConexionCompartida) return gConexionCompartida.get();
  std::unique_ptr<TFDConnection> conexion = gGenerador.GetConnection(kDefinicionConexion);
  auto wrapper =
      new TORMEntidadConexion(conexion.release(), std::make_unique<TFBSQLStatementManager>());
  wrapper->SetConexionPublica(ConexionPublica);
  return wrapper;
}

void ConfigurarConexionBD(const settings::TConfiguracionBD& c) {
  LiberarConexionBD();
  TFDManager::AddConnectionDef(
      kDefinicionConexion, "FB",
      {"Database=" + c.DataBase, "User_Name=" + c.User_Name, "Password=" + c.Password});
  // Never made here: a missing database is an error that names it (init-db makes one).
  ExigirBaseDatosHistorial(c);
  std::unique_ptr<TORMEntidadConexion> compartida(
      TFabricauAPIAnexosEntidades::CrearNuevaEntidadConexion(true));
  compartida->SetSQLLog(c.SQLLog);
  // A database made by an older program lacks the tables added since; the first connection adds
  // them, before anything reads them, after a backup of the database as it was.
  if (!TablasAdicionalesFaltantes(*compartida->SQLConnection()).empty())
    CopiaAntesDeAmpliar(c, AhoraLocal());
  AsegurarTablasAdicionales(*compartida->SQLConnection());
  gConexionCompartida = std::move(compartida);
  // Registered after the client library has loaded, so it runs before the library's own exit
  // handlers: the shared connection is closed while the library can still do it.
  static const bool registrado = (std::atexit([] { LiberarConexionBD(); }), true);
  (void)registrado;
}

void PrepararClienteBD() noexcept { orm::fb::PrepareEmbeddedEngine(); }

void LiberarConexionBD() { gConexionCompartida.reset(); }

TORMEntidadConexion* ConexionCompartida() { return gConexionCompartida.get(); }

}  // namespace velmora::history
