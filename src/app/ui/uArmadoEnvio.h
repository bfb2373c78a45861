// A send as the main window hands it to the log window: the submission message and the history
// record of the send, made together from one period, kind and version, so that a stored send
// always names the version its message carried, and from the one read of the workbook whose rows
// are in the grid.
#pragma once

#include <cstdint>
#include <string>

#include "annex/SheetTable.h"
#include "api/LibroImportado.h"
#include "api/uLogEnvio.h"
#include "core/DateTime.h"
#include "core/FormatSettings.h"

namespace velmora::app {

struct TEnvioArmado {
  std::string Mensaje;        // the submission message (annex::ArmarMensajeJSON)
  api::TDatosEnvio Registro;  // what the history keeps once accepted; the answer's part is empty
};

TEnvioArmado ArmarEnvio(TDateTime periodo, const std::string& tipoEnvio, int32_t version,
                        const std::string& urlPath, const annex::SheetTable& tabla,
                        const FormatSettings& fs, const api::TLibroImportado& libro);

}  // namespace velmora::app
