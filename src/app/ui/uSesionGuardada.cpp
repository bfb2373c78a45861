/*
 * Signs in at start-up with the account the settings file remembers. It reads the file, fetches
 * the saved credentials (the keyring may prompt), connects at the file's endpoint and returns the
 * token. Details go into the caller's TSesionGuardada. Every early return yields an empty token.
 */
#include "app/ui/uSesionGuardada.h"

#include "api/uAPIConnect.h"
#include "app/EndpointAPI.h"
#include "settings/Settings.h"
#include "settings/TIniFile.h"

namespace velmora::app {

std::string IniciarSesionGuardada(const std::string& settingsPath, std::string_view exeName,
                                  const api::TCancelacion* cancelacion, TSesionGuardada* detalle) {
  TSesionGuardada propio;
  // When the caller passes no TSesionGuardada, the details are written to a local that is
  // discarded, so later lines need no null checks.
  TSesionGuardada& d = detalle ? *detalle : propio;
  const settings::TIniFile ini(settingsPath);
  if (!ini.Existed() || !settings::HayCredencialesGuardadas(ini)) return {};
  const std::string url = URLDelLlavero(ini);
  // The keyring may wait for the user to unlock it; closing the window stops that wait.
  const settings::TAbandonar abandonar = [cancelacion] {
    return cancelacion && cancelacion->Cancelado();
  };
  auto guardadas = settings::LeerCredencialesGuardadas(
      ini, exeName, url, settings::TModoLlavero::PuedePreguntar, abandonar);
  // Origin and problem are recorded before the credentials are checked, so the caller can explain
  // a failed keyring read.
  d.Origen = guardadas.Origen;
  d.Problema = guardadas.Problema;
  if (!guardadas.Credenciales) return {};
  api::TAPIConnect session(LeerEndpointAPI(ini));
  session.Usuario = guardadas.Credenciales->Usuario;
  session.Clave = guardadas.Credenciales->Clave;
  // Checked again because the keyring wait may have ended through cancellation; no connection is
  // tried then.
  if (cancelacion && cancelacion->Cancelado()) return {};
  if (!session.DOConnect(cancelacion)) return {};
  // The user is recorded only after the service accepted the sign-in.
  d.Usuario = session.Usuario;
  // Offered once, and only for an account the service has just accepted.
  d.PuedePasarseAlLlavero =
      d.Origen == settings::TOrigenCredenciales::Archivo &&
      ini.ReadString(settings::kSeccionAPI, settings::kClaveOfertaLlavero).empty() &&
      settings::LlaveroDisponible(settings::TModoLlavero::PuedePreguntar);
  return session.Token;
}

}  // namespace velmora::app
