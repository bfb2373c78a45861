#include "api/LibroImportado.h"

#include <stdexcept>

#include "core/Platform.h"

namespace velmora::api {

TLibroImportado ImportarLibro(const annex::AnnexEntry& annex, const std::string& path,
                              const FormatSettings& fs, annex::SheetTable& table,
                              const annex::ImportProgress& onProgress) {
  TLibroImportado libro{path, platform::ReadWholeFile(path)};
  // The readers take a path: an in-memory copy that cannot change under them.
  const platform::MemoryFile memoria(libro.Bytes);
  const std::string ruta = memoria.Path();
  try {
    annex::ImportarExcel(annex, ruta, fs, table, onProgress);
  } catch (const std::exception& e) {
    // The user knows the workbook by its own name, not by the in-memory copy's.
    std::string mensaje = e.what();
    const auto pos = mensaje.find(ruta);
    if (pos == std::string::npos) throw;
    mensaje.replace(pos, ruta.size(), path);
    throw std::runtime_error(mensaje);
  }
  return libro;
}

}  // namespace velmora::api
