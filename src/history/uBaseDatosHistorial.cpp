#include "history/uBaseDatosHistorial.h"

#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>

#include "core/Platform.h"
#include "history/uEsquemaAdicional.h"
#include "orm/fb/uFDConnection.h"

namespace velmora::history {

const std::vector<std::string>& EsquemaHistorial() {
  static const std::vector<std::string> kEsquema = {
      "CREATE TABLE \"APIEnvio\" ("
      "\"APIEnvioID\" INTEGER NOT NULL, "
      "\"Periodo\" DATE, "
      "\"Tipo\" VARCHAR(15), "
      "\"Version\" INTEGER, "
      "\"IdentificacionEnvioRealizado\" VARCHAR(30), "
      "\"MomentoEnvio\" TIMESTAMP, "
      "\"AnexoEnviado\" VARCHAR(25), "
      "\"CantFilasEnviadas\" INTEGER, "
      "CONSTRAINT \"PK_APIEnvio\" PRIMARY KEY (\"APIEnvioID\"))",
      "CREATE TABLE \"APIEnvioArchivo\" ("
      "\"ApiEnvioID\" INTEGER NOT NULL, "
      "\"Archivo\" BLOB SUB_TYPE 0, "
      "CONSTRAINT \"PK_APIEnvioArchivo\" PRIMARY KEY (\"ApiEnvioID\"), "
      "CONSTRAINT \"FK_APIEnvioArchivo_APIEnvio\" FOREIGN KEY (\"ApiEnvioID\") "
      "REFERENCES \"APIEnvio\" (\"APIEnvioID\"))",
      "CREATE SEQUENCE \"APIEnvio\"",
      "CREATE INDEX \"IX_APIEnvio_Periodo\" ON \"APIEnvio\" (\"Periodo\")",
      "CREATE INDEX \"IX_APIEnvio_Identificacion\" ON \"APIEnvio\" "
      "(\"IdentificacionEnvioRealizado\")",
  };
  return kEsquema;
}

bool EsBaseDatosRemota(const std::string& database) {
  return settings::EsBaseDatosRemota(database);
}

namespace {
void RegistrarDefinicion(const std::string& nombre, const settings::TConfiguracionBD& c) {
  orm::TFDManager::AddConnectionDef(
      nombre, "FB",
      {"Database=" + c.DataBase, "User_Name=" + c.User_Name, "Password=" + c.Password});
}
}  // namespace

// The engine creates the file itself, with the process's umask: the history (sends, workbooks,
// e-mails) must be its owner's alone from the first byte, so the umask is narrowed while the
// engine makes it and the mode set afterwards in case the engine chose its own.
static void CrearArchivoPrivado(orm::TFDConnection& conexion, const settings::TConfiguracionBD& c) {
  const bool local = !settings::EsBaseDatosRemota(c.DataBase);
  const mode_t anterior = local ? ::umask(077) : 0;
  try {
    conexion.CreateDatabase();
  } catch (...) {
    if (local) ::umask(anterior);
    throw;
  }
  if (!local) return;
  ::umask(anterior);
  platform::RestrictToOwner(c.DataBase);
}

void CrearBaseDatosHistorial(const settings::TConfiguracionBD& configuracion) {
  if (!EsBaseDatosRemota(configuracion.DataBase)) {
    const std::filesystem::path carpeta =
        std::filesystem::path(configuracion.DataBase).parent_path();
    // A folder made for the history is the user's alone; one that was there is left as it is.
    std::error_code ec;
    if (!carpeta.empty() && !std::filesystem::exists(carpeta, ec)) {
      try {
        platform::MakePrivateFolder(carpeta.string());
      } catch (const std::runtime_error& e) {
        throw orm::EFBError(e.what());
      }
    }
  }
  const std::string nombre = "velmora-crear-historial";
  RegistrarDefinicion(nombre, configuracion);
  orm::TFDConnection conexion;
  conexion.SetConnectionDefName(nombre);
  try {
    CrearArchivoPrivado(conexion, configuracion);
    try {
      // DDL is committed command by command, so the tables exist before the keys that refer to
      // them.
      for (const auto& ddl : EsquemaHistorial()) conexion.ExecSQLScalar(ddl);
      AsegurarTablasAdicionales(conexion);
    } catch (...) {
      // A half-made database would be taken for a usable one at the next start.
      try {
        conexion.DropDatabase();
      } catch (...) {
      }
      throw;
    }
    conexion.Close();
  } catch (...) {
    orm::TFDManager::DeleteConnectionDef(nombre);
    throw;
  }
  orm::TFDManager::DeleteConnectionDef(nombre);
}

bool ExisteBaseDatosLocal(const std::string& database) {
  std::error_code ec;
  return std::filesystem::exists(database, ec);
}

void ExigirBaseDatosHistorial(const settings::TConfiguracionBD& configuracion) {
  if (EsBaseDatosRemota(configuracion.DataBase) || ExisteBaseDatosLocal(configuracion.DataBase))
    return;
  throw std::runtime_error("No existe la base de datos del historial " + configuracion.DataBase +
                           "; créela con \"velmora-anexos init-db\"");
}

bool AsegurarBaseDatosHistorial(const settings::TConfiguracionBD& configuracion) {
  if (configuracion.DataBase.empty() || EsBaseDatosRemota(configuracion.DataBase)) return false;
  if (ExisteBaseDatosLocal(configuracion.DataBase)) return false;
  CrearBaseDatosHistorial(configuracion);
  return true;
}

}  // namespace velmora::history
