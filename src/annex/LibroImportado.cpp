#include "annex/LibroImportado.h"

#include "core/Platform.h"

namespace velmora::annex {

TLibroImportado ImportarLibro(const AnnexEntry& annex, const std::string& path,
                              const FormatSettings& fs, SheetTable& table,
                              const ImportProgress& onProgress) {
  TLibroImportado libro{path, platform::ReadWholeFile(path)};
  ImportarExcelBytes(annex, libro.Bytes, fs, table, onProgress);
  return libro;
}

}  // namespace velmora::annex
