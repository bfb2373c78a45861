// The submission message: the single-line JSON text that carries one annex to the service.
// It is assembled piece by piece from the sheet table (no JSON library involved) because the
// service parses its exact characters: the spacing after each colon, the order of the members and
// the number forms are part of the format. A pure function of its inputs.
#pragma once

#include <cstdint>
#include <string>

#include "annex/SheetTable.h"
#include "core/DateTime.h"
#include "core/FormatSettings.h"

namespace velmora::annex {

inline constexpr const char* kTipoEnvioOriginal = "original";
inline constexpr const char* kTipoEnvioRectificativa = "rectificativa";

// The kind of send the rectification check box stands for.
inline const char* TipoEnvio(bool rectificativa) {
  return rectificativa ? kTipoEnvioRectificativa : kTipoEnvioOriginal;
}

// "yyyy-mm-dd" of the value's calendar day (time ignored, year at least four digits).
std::string FormatearFecha(TDateTime value);

// General form, 15 significant digits, "." as decimal separator whatever the locale says
// (the locale's separator is used first and every comma then becomes a full stop).
std::string FormatearNumero(double value, const FormatSettings& fs);

// The message for one send: every row of the table in its current order, hidden ones included.
// Text values are trimmed of characters up to code 32, double quotes become apostrophes, no-break
// spaces become spaces, line breaks are removed, and backslashes and other control characters
// are written as JSON escapes so that no cell can break the message's structure.
std::string ArmarMensajeJSON(TDateTime periodo, const std::string& tipoEnvio, int32_t version,
                             const SheetTable& table, const FormatSettings& fs);

// The message as "Guardar Mensaje JSON como TEXTO" saves it (and "message --output" writes it):
// the indented rendering, every line ended by CRLF, in the character set of the environment's
// locale (a character the set lacks becomes "?"), no byte-order mark.
std::string MensajeJSONComoTexto(const std::string& mensaje);

}  // namespace velmora::annex
