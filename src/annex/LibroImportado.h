// The workbook of a send, read once: the rows put into the grid (or the headless message) and the
// bytes stored in the history with the send come from the same read of the file, so a workbook
// changed, replaced or renamed on disk between the import and the send cannot be stored in place
// of the one whose rows were sent. The main window and the headless "send" both import through
// ImportarLibro.
#pragma once

#include <string>

#include "annex/ImportSurvey.h"
#include "annex/ImportarExcel.h"
#include "annex/SheetTable.h"
#include "annex/uAnexosJSONObjects.h"
#include "core/FormatSettings.h"

namespace velmora::annex {

struct TLibroImportado {
  std::string Archivo;  // the path the workbook was read from
  std::string Bytes;    // its complete bytes, as read
  // What the import saw in it, for the review before the send.
  ImportSurvey Relevamiento;
};

// Reads `path` whole, then imports those bytes, not the file again, into `table` as ImportarExcel
// does (same atomicity: on any error the table is as it was). A file that cannot be read raises
// naming `path`. Safe to run on a worker thread on a table nobody else touches.
TLibroImportado ImportarLibro(const AnnexEntry& annex, const std::string& path,
                              const FormatSettings& fs, SheetTable& table,
                              const ImportProgress& onProgress = {});

}  // namespace velmora::annex
