// The stored credentials: the credential blob of the settings file.
//
// The blob is the text "Usuario=U\r\nClave=P\r\n" in UTF-8, padded PKCS#7-style to 8 bytes,
// encrypted with DES-CBC under the first 8 bytes of SHA-1(key) with the DES encryption of a zero
// block as IV, and written in Base64 on one line. The key is the executable's file name, so the
// blob only keeps the password from plain view: what protects it is the settings file being
// readable by its owner only (TIniFile writes it 0600). The same credentials always give the
// same blob, which other installations of the program read back.
//
// All functions are safe to call from any thread on distinct files.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "settings/TIniFile.h"

namespace velmora::settings {

// The blob of `text` under `key` (Base64, one line).
std::string EncriptarTexto(std::string_view key, std::string_view text);
// The text inside a blob; nothing when the blob is not Base64 of whole DES blocks or does not
// end in a padding byte of 1 to 8 (for example a blob made under another key). Padding bytes
// before the last are not checked.
std::optional<std::string> DesencriptarTexto(std::string_view key, std::string_view blob);

// An account. The password's memory is wiped when the object goes.
struct TCredenciales {
  std::string Usuario;
  std::string Clave;
  ~TCredenciales();
};

// The plaintext lines' values: name before the first "=", matched without regard to case,
// the first "Usuario" and the first "Clave" line win.
TCredenciales LeerLineasCredenciales(std::string_view plaintext);

// The value of StringConexion for these credentials (the blob without line breaks).
std::string BlobCredenciales(std::string_view exeName, std::string_view usuario,
                             std::string_view clave);

// Stores the credentials as StringConexion of section APIAnexos (creating the file when
// missing) and rewrites the file. Raises EIniFile when it cannot be written.
void GuardarCredenciales(const std::string& settingsPath, std::string_view exeName,
                         std::string_view usuario, std::string_view clave);

// The stored credentials, or nothing when no blob is stored, it does not decrypt, or its text
// holds no "Usuario" line.
std::optional<TCredenciales> LeerCredenciales(const TIniFile& ini, std::string_view exeName);

// The file name part of an executable's path ("velmora-anexos"), the blob's key.
std::string NombreEjecutable(std::string_view executablePath);

}  // namespace velmora::settings
