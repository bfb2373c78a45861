// Fuzz target: the three answer readers and listaErrores over arbitrary answer bodies. The first
// byte picks the reader; the rest is the body. Any input must end in a record or in
// EWSRespuestaInvalida, and the error lines must hold no quote, bracket or line break.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "api/uWSRespuestas.h"

using namespace velmora::api;

namespace {
void CheckLines(std::string_view error) {
  for (const auto& line : ListaErrores(error))
    if (line.find_first_of("\"[]\r\n") != std::string::npos) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);
  try {
    switch (data[0] % 4) {
      case 0: (void)LeerTWSResponse(body); break;
      case 1: (void)LeerTWSAnexoResponse(body); break;
      case 2: CheckLines(LeerTWSDataOperation(body).data.error); break;
      default: CheckLines(body); break;
    }
  } catch (const EWSRespuestaInvalida&) {
  }
  return 0;
}
