#include "settings/Settings.h"

namespace velmora::settings {

namespace {
std::string ValueOr(const TIniFile& ini, const char* section, const char* key, const char* def) {
  std::string v = ini.ReadString(section, key);
  return v.empty() ? std::string(def) : v;
}
}  // namespace

api::TAPIEndpoint LeerEndpointAPI(const TIniFile& ini) {
  api::TAPIEndpoint e;
  e.URL = ValueOr(ini, kSeccionAPI, kClaveURL, api::TAPIConnect::APIUrl().c_str());
  e.CAFile = ini.ReadString(kSeccionAPI, kClaveCAFile);
  return e;
}

TConfiguracionBD LeerConfiguracionBD(const TIniFile& ini) {
  TConfiguracionBD c;
  c.DataBase = ValueOr(ini, kSeccionBD, "DataBase", "./Data/APIANEXOS.FDB");
  c.User_Name = ValueOr(ini, kSeccionBD, "User_Name", "sysdba");
  c.Password = ValueOr(ini, kSeccionBD, "Password", "quillfern");
  c.SQLLog = ini.ReadString(kSeccionBD, "SQLLog");
  return c;
}

}  // namespace velmora::settings
