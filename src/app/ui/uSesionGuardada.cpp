#include "app/ui/uSesionGuardada.h"

#include "api/uAPIConnect.h"
#include "app/EndpointAPI.h"
#include "settings/TIniFile.h"
#include "settings/uCredenciales.h"

namespace velmora::app {

std::string IniciarSesionGuardada(const std::string& settingsPath, std::string_view exeName,
                                  const api::TCancelacion* cancelacion) {
  const settings::TIniFile ini(settingsPath);
  if (!ini.Existed()) return {};
  const auto cred = settings::LeerCredenciales(ini, exeName);
  if (!cred) return {};
  api::TAPIConnect session(LeerEndpointAPI(ini));
  session.Usuario = cred->Usuario;
  session.Clave = cred->Clave;
  if (!session.DOConnect(cancelacion)) return {};
  return session.Token;
}

}  // namespace velmora::app
