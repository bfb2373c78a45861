// The keys of the settings file and their defaults, read in one place so that the windows, the
// command line and the tests agree on them. Section and key names as the file has always used.
#pragma once

#include <string>

#include "settings/TIniFile.h"

namespace velmora::settings {

inline constexpr const char* kSeccionAPI = "APIAnexos";
inline constexpr const char* kClaveCredenciales = "StringConexion";
inline constexpr const char* kClaveURL = "URL";
inline constexpr const char* kClaveCAFile = "CAFile";
inline constexpr const char* kSeccionBD = "BD";

// The API location as the file gives it; an empty value means the default (the product's service,
// the system's CA certificates), which the API client knows.
struct TUbicacionAPI {
  std::string URL;
  std::string CAFile;
};
TUbicacionAPI LeerUbicacionAPI(const TIniFile& ini);

// The history database when the settings name none, relative to the settings file's folder.
inline constexpr const char* kBaseDatosPorDefecto = "Data/APIANEXOS.FDB";

// A database value names a server ("host:/path", "host/port:path") rather than a local file.
bool EsBaseDatosRemota(const std::string& database);

// The history database's connection settings. The login used to be built into the program; it
// now lives here with the same default so that a site can change it.
struct TConfiguracionBD {
  // A file path (embedded) or host:/path. A relative file path is taken from the settings file's
  // folder (made absolute), so the window and every command find the same history wherever they
  // are started; default kBaseDatosPorDefecto.
  std::string DataBase;
  bool DataBasePorDefecto = false;  // DataBase was not set: the default path
  std::string User_Name;            // default "sysdba"
  std::string Password;             // default "quillfern"
  std::string SQLLog;               // file that receives every SQL text; empty: none
};
TConfiguracionBD LeerConfiguracionBD(const TIniFile& ini);

// Automatic weekly backups of the history: off unless a folder is given.
inline constexpr const char* kSeccionCopias = "CopiaSeguridad";
struct TCopiasAutomaticas {
  // Where the weekly backups go; empty: none are made. A relative folder is taken from the
  // settings file's folder.
  std::string Carpeta;
  int Conservar = 8;  // how many of them are kept (at least 1)
};
TCopiasAutomaticas LeerCopiasAutomaticas(const TIniFile& ini);

}  // namespace velmora::settings
