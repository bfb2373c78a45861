// One recorded send read by its key, for the commands and windows that name a send by its
// APIEnvioID (the receipt, verify). Uses the history's shared connection.
#pragma once

#include <cstdint>
#include <optional>

#include "history/uHistorialEnvios.h"

namespace velmora::history {

// The send with that APIEnvioID as the history grid shows it; none when there is no such send.
// A database error raises std::runtime_error with the database's message.
std::optional<TFilaEnvio> ObtenerEnvio(int32_t apiEnvioID);

}  // namespace velmora::history
