// Where the window and the commands reach the annex API: the location the settings file names,
// the product's service when it names none. The settings read the file; the API client knows
// its own default; this is where the two meet.
#pragma once

#include "api/uAPIConnect.h"
#include "settings/Settings.h"
#include "settings/TIniFile.h"

namespace velmora::app {

inline api::TAPIEndpoint LeerEndpointAPI(const settings::TIniFile& ini) {
  settings::TUbicacionAPI u = settings::LeerUbicacionAPI(ini);
  api::TAPIEndpoint e;
  e.URL = u.URL.empty() ? api::TAPIConnect::APIUrl() : std::move(u.URL);
  e.CAFile = std::move(u.CAFile);
  return e;
}

// The `url` under which the desktop's keyring keeps the password: the base URL the file names
// (the product's service when none), without a trailing "/", so that both spellings find it.
inline std::string URLDelLlavero(const settings::TIniFile& ini) {
  std::string url = LeerEndpointAPI(ini).URL;
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

}  // namespace velmora::app
