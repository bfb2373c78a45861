// The history database's objects in one place: the tables "APIEnvio" and "APIEnvioArchivo"
// (names quoted, letter case as the entities use them), their keys, the generator "APIEnvio",
// and two indexes for the history's queries (by period, and by operation id for status
// updates). CrearBaseDatosHistorial makes a new database holding them.
#pragma once

#include <string>
#include <vector>

#include "settings/Settings.h"

namespace velmora::history {

// The DDL commands, in the order they must run.
const std::vector<std::string>& EsquemaHistorial();

// A database value names a server ("host:/path", "host/port:path") rather than a local file.
bool EsBaseDatosRemota(const std::string& database);

// Creates the database named by `configuracion` with the history's objects. Raises when the
// database already exists or cannot be created; creates the parent folder of a local file.
void CrearBaseDatosHistorial(const settings::TConfiguracionBD& configuracion);

// Raises, naming the path and init-db, when the database is a local path that does not exist:
// a mistyped or moved path must not pass for an empty history.
void ExigirBaseDatosHistorial(const settings::TConfiguracionBD& configuracion);

// Creates the database when it is a local path that does not exist yet; answers whether it did.
// Only init-db and the window's first run with the default path create a database.
bool AsegurarBaseDatosHistorial(const settings::TConfiguracionBD& configuracion);

}  // namespace velmora::history
