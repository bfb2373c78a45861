// "Constancia de envío (PDF)..." of the history's context menu: asks where to save and writes the
// send's receipt there with the same unit as the headless "receipt" command (receipt/), so the
// window and the command make the same document.
#pragma once

#include <QString>
#include <cstdint>
#include <string>

class QWidget;

namespace velmora::app {

// The name the save dialog proposes: "constancia-<operation id>.pdf", characters a file name
// cannot hold replaced by "_".
QString NombreConstanciaPropuesto(const std::string& operationId);

// Shows the save dialog and writes the receipt of that send (the history's shared connection
// open, on the window's thread). Answers the path written, or "" when the dialog was cancelled.
// Raises with a one-line message when the send is unknown, has no stored workbook, or the file
// cannot be written (an existing file is then left as it was).
QString GuardarConstanciaEnvio(QWidget* padre, int32_t apiEnvioID, const std::string& operationId);

}  // namespace velmora::app
