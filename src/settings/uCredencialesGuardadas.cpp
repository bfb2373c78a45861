/*
 * Keeps one remembered API account per settings file in one of two places: the desktop keyring,
 * named by the marker and the e-mail in the API section, or the credential blob in that same
 * section. A file-local helper turns the marker into the keyring's e-mail, and the writers read it
 * before writing so they know which keyring item the file owned. Reading asks the keyring first,
 * records why it failed in Problema, and falls back to the blob. Each store or forget drops the
 * other place's keys before UpdateFile writes the file.
 */
#include "settings/uCredencialesGuardadas.h"

#include "core/Platform.h"
#include "settings/Settings.h"

namespace velmora::settings {

namespace {

// The e-mail whose password the keyring keeps for this file; empty without the marker.
std::string UsuarioEnLlavero(const TIniFile& ini) {
  // Without the exact marker value, a Usuario key left in the file is ignored, so a blob-only file
  // never leads to a keyring lookup.
  if (ini.ReadString(kSeccionAPI, kClaveGuardadaEn) != kGuardadaEnLlavero) return {};
  return ini.ReadString(kSeccionAPI, kClaveUsuario);
}

}  // namespace

bool HayCredencialesGuardadas(const TIniFile& ini) {
  return !UsuarioEnLlavero(ini).empty() || !ini.ReadString(kSeccionAPI, kClaveCredenciales).empty();
}

TCredencialesGuardadas LeerCredencialesGuardadas(const TIniFile& ini, std::string_view exeName,
                                                 const std::string& url, TModoLlavero modo,
                                                 const TAbandonar& abandonar) {
  TCredencialesGuardadas r;
  // A keyring failure here is not fatal: its reason goes to Problema and the blob below is still
  // tried.
  if (const std::string usuario = UsuarioEnLlavero(ini); !usuario.empty()) {
    try {
      if (auto clave = LeerClaveDelLlavero(url, usuario, modo, abandonar)) {
        r.Origen = TOrigenCredenciales::Llavero;
        r.Credenciales.emplace();
        r.Credenciales->Usuario = usuario;
        r.Credenciales->Clave = std::move(*clave);
        platform::WipeText(*clave);
        return r;
      }
      // Reached when the keyring answered but holds no item for this e-mail and URL, for instance
      // one deleted by hand.
      r.Problema = "El llavero del escritorio no tiene la clave de " + usuario + " para " + url;
    } catch (const ELlaveroNoDisponible& e) {
      r.Problema = e.what();
    }
  }
  // Also reached after a keyring problem, so a result can carry both the blob's credentials and a
  // non-empty Problema.
  if (auto cred = LeerCredenciales(ini, exeName)) {
    r.Origen = TOrigenCredenciales::Archivo;
    r.Credenciales = std::move(cred);
  }
  return r;
}

void GuardarCredencialesEnLlavero(const std::string& settingsPath, const std::string& url,
                                  const TCredenciales& cred, TModoLlavero modo) {
  TIniFile ini(settingsPath);
  // Read before anything is written, because the keys below overwrite the e-mail the file
  // remembered.
  const std::string anterior = UsuarioEnLlavero(ini);
  // Stored first: if the keyring raises, the file is left untouched and still points at its old
  // place.
  GuardarClaveEnLlavero(url, cred.Usuario, cred.Clave, modo);
  // Changing the account replaces the item: the old one would otherwise stay behind.
  if (!anterior.empty() && anterior != cred.Usuario) {
    try {
      BorrarClaveDelLlavero(url, anterior, modo);
    } catch (const ELlaveroNoDisponible&) {
      // The new password is stored; an old item left behind is harmless and can be deleted by
      // hand.
    }
  }
  ini.WriteString(kSeccionAPI, kClaveUsuario, cred.Usuario);
  ini.WriteString(kSeccionAPI, kClaveGuardadaEn, kGuardadaEnLlavero);
  ini.DeleteKey(kSeccionAPI, kClaveCredenciales);
  ini.UpdateFile();
}

void GuardarCredencialesEnArchivo(const std::string& settingsPath, std::string_view exeName,
                                  const std::string& url, const TCredenciales& cred) {
  TIniFile ini(settingsPath);
  // Taken before the marker and e-mail are deleted below; the keyring item is cleared only after
  // the file is written, and without any prompt.
  const std::string anterior = UsuarioEnLlavero(ini);
  ini.WriteString(kSeccionAPI, kClaveCredenciales,
                  BlobCredenciales(exeName, cred.Usuario, cred.Clave));
  ini.DeleteKey(kSeccionAPI, kClaveGuardadaEn);
  ini.DeleteKey(kSeccionAPI, kClaveUsuario);
  ini.UpdateFile();
  if (!anterior.empty()) {
    try {
      BorrarClaveDelLlavero(url, anterior, TModoLlavero::SinPreguntar);
    } catch (const ELlaveroNoDisponible&) {
      // Read no more without the marker.
    }
  }
}

void OlvidarCredenciales(const std::string& settingsPath, const std::string& url,
                         TModoLlavero modo) {
  TIniFile ini(settingsPath);
  const std::string anterior = UsuarioEnLlavero(ini);
  // A settings file that does not exist is not created just to drop keys from it.
  if (ini.Existed()) {
    ini.DeleteKey(kSeccionAPI, kClaveCredenciales);
    ini.DeleteKey(kSeccionAPI, kClaveGuardadaEn);
    ini.DeleteKey(kSeccionAPI, kClaveUsuario);
    ini.UpdateFile();
  }
  // The file is already rewritten when this raises, so the file forgets the account even when the
  // keyring fails.
  if (!anterior.empty()) BorrarClaveDelLlavero(url, anterior, modo);
}

std::string AvisoConfiguracionLegible(const std::string& settingsPath) {
  // Checked first, so a file that only its owner can read is never parsed.
  if (!platform::ReadableByOthers(settingsPath)) return {};
  try {
    const TIniFile ini(settingsPath);
    if (ini.ReadString(kSeccionAPI, kClaveCredenciales).empty() &&
        ini.ReadString(kSeccionBD, "Password").empty())
      return {};
  } catch (const EIniFile&) {
    return {};  // whoever reads it next reports why it cannot be read
  }
  return "Aviso: otras cuentas de este equipo pueden leer el archivo de configuración " +
         settingsPath + ", que guarda una clave; déjelo solo para usted con: chmod 600 " +
         settingsPath;
}

}  // namespace velmora::settings
