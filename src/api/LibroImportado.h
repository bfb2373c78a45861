// The workbook of a send, read once: the rows put into the grid (or the headless message) and the
// bytes stored in the history with the send come from the same read of the file, so a workbook
// changed, replaced or renamed on disk between the import and the send cannot be stored in place
// of the one whose rows were sent. The main window and the headless "send" both import through
// ImportarLibro.
#pragma once

#include <string>

#include "annex/ImportarExcel.h"
#include "annex/SheetTable.h"
#include "annex/uAnexosJSONObjects.h"
#include "core/FormatSettings.h"

namespace velmora::api {

struct TLibroImportado {
  std::string Archivo;  // the path the workbook was read from
  std::string Bytes;    // its complete bytes, as read
};

// Reads `path` whole (platform::ReadWholeFile), then imports those bytes, not the file again, into
// `table` as annex::ImportarExcel does (same atomicity: on any error the table is as it was).
// Errors name `path`. Safe to run on a worker thread on a table nobody else touches.
TLibroImportado ImportarLibro(const annex::AnnexEntry& annex, const std::string& path,
                              const FormatSettings& fs, annex::SheetTable& table,
                              const annex::ImportProgress& onProgress = {});

}  // namespace velmora::api
