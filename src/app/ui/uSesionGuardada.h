// The start-up sign-in of the main window: with the account the settings file remembers (its
// password in the desktop's keyring, or the older blob in the file), at the API the file names.
// Qt-free; the window runs it on a thread of its own.
#pragma once

#include <string>
#include <string_view>

#include "api/HttpClient.h"
#include "settings/uCredencialesGuardadas.h"

namespace velmora::app {

// What the start-up sign-in found, beside the token.
struct TSesionGuardada {
  settings::TOrigenCredenciales Origen = settings::TOrigenCredenciales::Ninguno;
  // Why the keyring's account could not be used (see TCredencialesGuardadas::Problema).
  std::string Problema;
  // The account came from a blob and a keyring answers that could take it, and the window has
  // not offered the move before.
  bool PuedePasarseAlLlavero = false;
  // The e-mail the service accepted, kept with each send the window makes in that session.
  std::string Usuario;
};

// When the settings file exists and remembers an account that can be read, signs in with it.
// Answers the token (empty: no automatic sign-in, including a refusal by the service, which stays
// silent). Transport failures and unreadable answers are raised, as for a manual sign-in. The
// keyring may ask the user to unlock it.
std::string IniciarSesionGuardada(const std::string& settingsPath, std::string_view exeName,
                                  const api::TCancelacion* cancelacion = nullptr,
                                  TSesionGuardada* detalle = nullptr);

}  // namespace velmora::app
