// The file name "Descargar Archivo enviado" proposes for a send's stored workbook: annex, period,
// operation id and the workbook's own extension ("anexo_6_2024-05_op-123.xls"), so copies of
// several sends saved into one folder neither overwrite each other nor need renaming. Qt-free.
#pragma once

#include <string>
#include <string_view>

#include "history/uHistorialEnvios.h"

namespace velmora::app {

// The proposed name (no folder). `libro` holds the stored bytes: a ZIP container is an .xlsx,
// anything else an .xls. Characters a file name cannot hold, or that would make it hard to type
// (separators, blanks, control codes, quotes), become "_"; an empty part is left out.
std::string NombreArchivoEnviado(const history::TFilaEnvio& envio, std::string_view libro);

// True when the bytes are a ZIP container (an .xlsx workbook).
bool EsLibroXlsx(std::string_view libro);

}  // namespace velmora::app
