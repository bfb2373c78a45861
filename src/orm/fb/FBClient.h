// Access to the Firebird client library for the persistence framework: loads libfbclient on
// first use, after preparing the embedded engine's private configuration, and turns the
// library's status vectors into EFBError exceptions that carry Firebird's own message text.
//
// The embedded engine runs in SuperClassic mode so that the main window and a headless command
// can open the same local database at the same time (the default Super mode opens a database
// exclusively in one process). The mode is set by a private configuration folder named by the
// FIREBIRD environment variable, which the library reads when it starts; FBMaster therefore
// loads the library itself (dlopen) only after that folder exists. A FIREBIRD variable that is
// already set is respected: whoever set it chose the engine's configuration.
//
// Thread safety: FBMaster may be called from any thread; the objects it hands out follow the
// client library's rules (one attachment is used by one thread at a time).
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace Firebird {
class IMaster;
class IStatus;
class IUtil;
}  // namespace Firebird

namespace velmora::orm::fb {

// A failure reported by the client library (connect, prepare, execute, fetch, blob I/O) or by
// this binding's own checks. what() is the message text as Firebird formats it.
class EFBError : public std::runtime_error {
 public:
  explicit EFBError(const std::string& message, std::vector<intptr_t> codes = {})
      : std::runtime_error(message), codes_(std::move(codes)) {}
  // The gds codes of the status vector, outermost first (empty for the binding's own errors).
  const std::vector<intptr_t>& Codes() const { return codes_; }
  bool HasCode(intptr_t code) const;

 private:
  std::vector<intptr_t> codes_;
};

// The folder this process uses as FIREBIRD: the variable's value when it was set before the
// library loaded, else the private folder prepared by ConfigureEmbeddedEngine.
std::string EmbeddedEngineFolder();

// Prepares the private configuration folder (firebird.conf with ServerMode = SuperClassic and a
// copy of the international character-set module) under `folder` and points FIREBIRD at it,
// unless FIREBIRD is already set. Points FIREBIRD_LOCK and FIREBIRD_TMP, unless they are set, at
// the account's own folders (DefaultEngineLockFolder, DefaultEngineTempFolder), made 0700; a
// folder that is not this account's alone raises EFBError. Idempotent; safe against another
// process doing the same at the same moment. Must run before the client library loads; FBMaster
// calls it.
void ConfigureEmbeddedEngine(const std::string& folder);

// Does what ConfigureEmbeddedEngine does for the default folder now, on the calling thread,
// unless it is done. Setting the environment while another thread reads it (Qt does, for fonts
// and more) can crash glibc's getenv, so a program that first uses Firebird on a worker thread
// calls this on its main thread beforehand. A failure is not raised here: the first FBMaster call
// meets it again and raises it, on whichever thread.
void PrepareEmbeddedEngine() noexcept;

// The default private folder: $XDG_CACHE_HOME/velmora-anexos/firebird, ~/.cache/... when the
// variable is unset, or a per-user folder under /tmp when there is no home.
std::string DefaultEngineFolder();

// The account's folders for the engine's lock files and temporary files:
// $XDG_CACHE_HOME/velmora-anexos/firebird-lock and .../firebird-tmp (as DefaultEngineFolder).
std::string DefaultEngineLockFolder();
std::string DefaultEngineTempFolder();

// The client library's master interface; loads the library on first call (raises EFBError
// when it cannot be loaded).
Firebird::IMaster* FBMaster();
Firebird::IUtil* FBUtil();

// Firebird's formatted text of an error status (lines joined by "\n").
std::string FormatStatus(Firebird::IStatus* status);
// Raises EFBError for an error status, with the codes and formatted text. `context` is
// prefixed when not empty.
[[noreturn]] void RaiseStatus(Firebird::IStatus* status, const std::string& context = {});
// Formatted text of the warnings of a status, one text per warning block (empty: none).
std::vector<std::string> StatusWarnings(Firebird::IStatus* status);

}  // namespace velmora::orm::fb
