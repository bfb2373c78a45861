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

}  // namespace velmora::app
