/*
 * Turns the raw values of a loaded TIniFile into typed settings. An empty value counts as unset
 * and gets its default. Relative local paths are made absolute from the settings file's folder, so
 * every entry point resolves the same file. EsBaseDatosRemota decides which database values are
 * paths at all.
 */
#include "settings/Settings.h"

#include <charconv>
#include <filesystem>

namespace velmora::settings {

namespace {
// A key that is present but empty, such as "User_Name=", gets the default just like a missing one.
std::string ValueOr(const TIniFile& ini, const char* section, const char* key, const char* def) {
  std::string v = ini.ReadString(section, key);
  return v.empty() ? std::string(def) : v;
}
}  // namespace

TUbicacionAPI LeerUbicacionAPI(const TIniFile& ini) {
  return {ini.ReadString(kSeccionAPI, kClaveURL), ini.ReadString(kSeccionAPI, kClaveCAFile)};
}

bool EsBaseDatosRemota(const std::string& database) {
  // "C:\..." style drive letters are not hosts; anything else before a ':' (and before any '/')
  // is a server name, possibly with "/port".
  const size_t colon = database.find(':');
  if (colon == std::string::npos || colon == 0) return false;
  // A colon at index 1 is a drive letter, so "C:\hist.fdb" stays local, while "srv:/data/h.fdb"
  // gives head "srv" and is remote.
  if (colon == 1) return false;
  const std::string head = database.substr(0, colon);
  return head.find_first_of("\\") == std::string::npos && head.rfind("./", 0) != 0 &&
         head.rfind("../", 0) != 0;
}

TConfiguracionBD LeerConfiguracionBD(const TIniFile& ini) {
  namespace fs = std::filesystem;
  TConfiguracionBD c;
  c.DataBase = ValueOr(ini, kSeccionBD, "DataBase", kBaseDatosPorDefecto);
  // Checks the raw value, since ValueOr has already replaced an empty one with the default.
  c.DataBasePorDefecto = ini.ReadString(kSeccionBD, "DataBase").empty();
  if (!EsBaseDatosRemota(c.DataBase) && fs::path(c.DataBase).is_relative() &&
      !ini.FileName().empty()) {
    std::error_code ec;
    const fs::path carpeta = fs::absolute(fs::path(ini.FileName()), ec).parent_path();
    // When the settings file's folder cannot be made absolute, the relative path is kept as given.
    if (!ec) c.DataBase = (carpeta / c.DataBase).lexically_normal().string();
  }
  c.User_Name = ValueOr(ini, kSeccionBD, "User_Name", "sysdba");
  c.Password = ValueOr(ini, kSeccionBD, "Password", "quillfern");
  c.SQLLog = ini.ReadString(kSeccionBD, "SQLLog");
  return c;
}

TCopiasAutomaticas LeerCopiasAutomaticas(const TIniFile& ini) {
  namespace fs = std::filesystem;
  TCopiasAutomaticas a;
  a.Carpeta = ini.ReadString(kSeccionCopias, "Carpeta");
  if (!a.Carpeta.empty() && fs::path(a.Carpeta).is_relative() && !ini.FileName().empty()) {
    std::error_code ec;
    const fs::path carpeta = fs::absolute(fs::path(ini.FileName()), ec).parent_path();
    if (!ec) a.Carpeta = (carpeta / a.Carpeta).lexically_normal().string();
  }
  const std::string n = ini.ReadString(kSeccionCopias, "Conservar");
  int valor = 0;
  const auto [fin, ec] = std::from_chars(n.data(), n.data() + n.size(), valor);
  // A mistyped count keeps the default rather than deleting every backup but one.
  if (ec == std::errc() && fin == n.data() + n.size() && valor >= 1) a.Conservar = valor;
  return a;
}

}  // namespace velmora::settings
