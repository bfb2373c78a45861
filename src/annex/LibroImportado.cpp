#include "annex/LibroImportado.h"

#include <stdexcept>

#include "annex/FalloLibro.h"
#include "core/Platform.h"

namespace velmora::annex {

TLibroImportado ImportarLibro(const AnnexEntry& annex, const std::string& path,
                              const FormatSettings& fs, SheetTable& table,
                              const ImportProgress& onProgress) {
  TLibroImportado libro{path, platform::ReadWholeFile(path), {}};
  try {
    ImportarExcelBytes(annex, libro.Bytes, fs, table, onProgress, &libro.Relevamiento);
  } catch (const std::exception& e) {
    // The reader's own text stays, after a sentence that names the user's file and says what to do.
    throw std::runtime_error(TextoFalloLibro(e, path));
  }
  return libro;
}

}  // namespace velmora::annex
