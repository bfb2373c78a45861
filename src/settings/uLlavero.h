// The desktop's keyring: the password of the annex API kept by the Secret Service (GNOME
// Keyring, KWallet) through libsecret, under a schema of this program's own with the attributes
// `url` (the service's base URL) and `email` (the account).
//
// Every call waits for the Secret Service at most a few seconds (longer when it may ask the user
// to unlock the keyring) and then gives up as if there were none: a session without a bus, a
// keyring that does not answer or a prompt nobody sees never keeps a command or a window
// waiting. With DBUS_SESSION_BUS_ADDRESS naming no bus the calls fail at once.
//
// Each call runs its own GLib main context on the calling thread, so any thread may call, one
// call per thread at a time. Nothing here holds a password longer than the call: the text handed
// back is the caller's to wipe.
#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

namespace velmora::settings {

// Asked now and then during a call that may wait for the user; true gives up the call as if no
// keyring answered (a window closing meanwhile).
using TAbandonar = std::function<bool()>;

// Whether a call may make the keyring ask the user something (unlock a locked keyring, create
// the default one). Headless commands never ask: a locked keyring is then no keyring.
enum class TModoLlavero { SinPreguntar, PuedePreguntar };

// No Secret Service answered, it would have had to ask and could not, or it refused the call;
// the message says which in Spanish.
class ELlaveroNoDisponible : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Raises ELlaveroNoDisponible unless the Secret Service answers and can store a password now
// (its default keyring exists and, for SinPreguntar, is unlocked).
void ExigirLlavero(TModoLlavero modo);
// ExigirLlavero as a yes or no.
bool LlaveroDisponible(TModoLlavero modo);

// Stores the password of `email` at `url`, replacing the item of the same two attributes.
// Raises ELlaveroNoDisponible.
void GuardarClaveEnLlavero(const std::string& url, const std::string& email,
                           const std::string& clave, TModoLlavero modo);

// The password of `email` at `url`; nothing when the keyring holds none. Raises
// ELlaveroNoDisponible (also when the item is locked and the mode may not ask).
std::optional<std::string> LeerClaveDelLlavero(const std::string& url, const std::string& email,
                                               TModoLlavero modo, const TAbandonar& abandonar = {});

// Deletes the item of `email` at `url`; false when there was none. Raises ELlaveroNoDisponible.
bool BorrarClaveDelLlavero(const std::string& url, const std::string& email, TModoLlavero modo);

}  // namespace velmora::settings
