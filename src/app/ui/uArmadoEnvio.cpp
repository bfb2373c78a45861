/*
 * Builds one send from a single set of arguments, so the message (built from the grid's table) and
 * the history record share one period, kind and version, and the record's workbook name and bytes
 * come from the same read.
 */
#include "app/ui/uArmadoEnvio.h"

#include "annex/uMensajeJSON.h"

namespace velmora::app {

TEnvioArmado ArmarEnvio(TDateTime periodo, const std::string& tipoEnvio, int32_t version,
                        const std::string& urlPath, const annex::SheetTable& tabla,
                        const FormatSettings& fs, const api::TLibroImportado& libro) {
  TEnvioArmado envio;
  envio.Mensaje = annex::ArmarMensajeJSON(periodo, tipoEnvio, version, tabla, fs);
  envio.Registro.Periodo = periodo;
  envio.Registro.Tipo = tipoEnvio;
  envio.Registro.Version = version;
  envio.Registro.URLMethod = urlPath;
  envio.Registro.Archivo = libro.Archivo;
  envio.Registro.ArchivoBytes = libro.Bytes;
  return envio;
}

}  // namespace velmora::app
