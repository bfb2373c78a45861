// The receipt as a one-page A4 PDF, laid out with pango and written by cairo: no Qt, so the
// headless "receipt" command and the history window's "Constancia de envío (PDF)..." make the
// same document.
//
// Threading: any thread; nothing is shared between calls.
#pragma once

#include <string>

#include "receipt/uDatosConstancia.h"

namespace velmora::receipt {

// The PDF's bytes. Raises std::runtime_error when cairo cannot make the document.
std::string ConstanciaPDF(const TDatosConstancia& datos);

// Makes the PDF and writes it to `path` atomically: a temporary file beside it renamed over it,
// so the path holds either the whole receipt or what it held before, never half a PDF. Raises
// with a one-line message naming the path when it cannot be written.
void GuardarConstanciaPDF(const TDatosConstancia& datos, const std::string& path);

}  // namespace velmora::receipt
