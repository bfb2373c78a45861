// The window's saves of workbooks for people: the template of the annex shown ("Plantilla…") and
// the sends the history view lists ("Exportar…"). Each asks where, proposing a name, asks before
// replacing a file that is there (No by default: the old file would be lost), and writes the
// workbook whole and private to the user (export/LibroXlsx.h). Errors leave as exceptions with
// their one-line text, for the window's error report.
#pragma once

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "annex/uAnexosJSONObjects.h"
#include "core/DateTime.h"

class QWidget;

namespace velmora::app {

// The .xlsx file chosen to write, starting from `nombrePropuesto`; empty when the user
// cancelled, or would not replace the file there.
QString ElegirArchivoXlsx(QWidget* padre, const std::string& nombrePropuesto);

// "Plantilla…": false when nothing was written.
bool GuardarPlantilla(QWidget* padre, const annex::AnnexEntry& anexo);

// "Exportar…": the sends whose APIEnvioID is in `listados` (the rows the grid shows), with the
// unconfirmed sends of the periods from `desde` to `hasta`. False when nothing was written.
bool ExportarHistorial(QWidget* padre, TDateTime desde, TDateTime hasta,
                       const std::vector<int32_t>& listados);

}  // namespace velmora::app
