// Where the remembered account lives. The password goes to the desktop's keyring (uLlavero) and
// the settings file keeps only the e-mail (`Usuario`) and the marker `ClaveGuardadaEn=llavero`
// in section APIAnexos. Where no keyring answers, the user may choose the credential blob in the
// settings file (`StringConexion`, uCredenciales), which only hides the password. Reading tries
// the keyring first, then the blob, so settings files written before the keyring still work.
//
// Storing one place removes the other: a file never holds both a marker and a blob that could
// disagree. The functions raise EIniFile when the settings file cannot be written and
// ELlaveroNoDisponible when the keyring is needed and does not answer.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "settings/TIniFile.h"
#include "settings/uCredenciales.h"
#include "settings/uLlavero.h"

namespace velmora::settings {

inline constexpr const char* kClaveUsuario = "Usuario";
inline constexpr const char* kClaveGuardadaEn = "ClaveGuardadaEn";
inline constexpr const char* kGuardadaEnLlavero = "llavero";
// Set once the window has offered to move a blob into the keyring, whatever the answer.
inline constexpr const char* kClaveOfertaLlavero = "LlaveroOfrecido";

// The one line said wherever the password is written into the settings file.
inline constexpr const char* kAvisoClaveEnArchivo =
    "La clave queda en el archivo de configuración solo oculta, no protegida: quien pueda leer "
    "ese archivo puede recuperarla.";

enum class TOrigenCredenciales { Ninguno, Llavero, Archivo };

struct TCredencialesGuardadas {
  TOrigenCredenciales Origen = TOrigenCredenciales::Ninguno;
  std::optional<TCredenciales> Credenciales;  // set when Origen is not Ninguno
  // Why the keyring's account could not be read (keyring gone, locked, item deleted by hand);
  // empty otherwise. A blob, when there is one, is used all the same.
  std::string Problema;
};

// The remembered account for the API at `url`: the keyring's when the file holds the marker,
// else the blob's. Never raises for the keyring (see Problema).
TCredencialesGuardadas LeerCredencialesGuardadas(const TIniFile& ini, std::string_view exeName,
                                                 const std::string& url, TModoLlavero modo,
                                                 const TAbandonar& abandonar = {});

// Whether the file remembers an account at all (marker or blob), without asking the keyring.
bool HayCredencialesGuardadas(const TIniFile& ini);

// The password to the keyring, the e-mail and marker to the file, the blob removed. An item of
// another e-mail this file remembered before is deleted from the keyring.
void GuardarCredencialesEnLlavero(const std::string& settingsPath, const std::string& url,
                                  const TCredenciales& cred, TModoLlavero modo);

// The blob to the file (the user's choice where no keyring answers); the marker goes and the
// keyring's item of the account this file remembered is deleted when the keyring answers.
void GuardarCredencialesEnArchivo(const std::string& settingsPath, std::string_view exeName,
                                  const std::string& url, const TCredenciales& cred);

// Forgets the remembered account: the keyring's item, the marker, the e-mail and the blob.
// The file is rewritten first; then ELlaveroNoDisponible is raised when the keyring held an item
// that could not be deleted.
void OlvidarCredenciales(const std::string& settingsPath, const std::string& url,
                         TModoLlavero modo);

// The one-line warning said at start when the settings file holds a secret (the credential blob
// or the database's password) and other accounts may read it; empty otherwise.
std::string AvisoConfiguracionLegible(const std::string& settingsPath);

}  // namespace velmora::settings
