// Fuzz target: the settings file reader and the credential blob. Any bytes must load; writing a
// loaded file and loading it again must give the same bytes; any blob must decrypt or be refused.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "settings/TIniFile.h"
#include "settings/uCredenciales.h"

using namespace velmora::settings;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const TIniFile ini = TIniFile::FromBytes(bytes);
  const std::string once = ini.ToBytes();
  if (TIniFile::FromBytes(once).ToBytes() != once) std::abort();
  // A value written into any file reads back.
  TIniFile edited = TIniFile::FromBytes(bytes);
  edited.WriteString("APIAnexos", "StringConexion", "v=1");
  if (TIniFile::FromBytes(edited.ToBytes()).ReadString("apianexos", "stringconexion") != "v=1")
    std::abort();
  if (const auto cred = LeerCredenciales(ini, "velmora-anexos")) (void)cred->Clave.size();
  if (const auto plain = DesencriptarTexto("velmora-anexos", bytes))
    (void)LeerLineasCredenciales(*plain);
  return 0;
}
