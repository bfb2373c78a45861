// The start-up sign-in of the main window: with the credentials stored in the settings file, at
// the API the file names. Qt-free; the window runs it on a thread of its own.
#pragma once

#include <string>
#include <string_view>

#include "api/HttpClient.h"

namespace velmora::app {

// When the settings file exists and holds credentials that decrypt, signs in with them. Answers
// the token (empty: no automatic sign-in, including a refusal by the service, which stays
// silent). Transport failures and unreadable answers are raised, as for a manual sign-in.
std::string IniciarSesionGuardada(const std::string& settingsPath, std::string_view exeName,
                                  const api::TCancelacion* cancelacion = nullptr);

}  // namespace velmora::app
