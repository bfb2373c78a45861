/*
 * Builds the one-line Spanish message of each EXLSXError kind and returns the exception for the
 * caller to throw. All but Encrypted open with the shared prefix, then name the part, sheet or
 * cell at fault. Numbers such as a line and column are written with std::to_string, so they carry
 * no thousands separators.
 */
#include "xlsx/XLSXErrors.h"

namespace velmora::xlsx {

namespace {
// Every message about a workbook that could be opened starts with this text; Encrypted does
// without it.
const std::string kPrefix = "No se puede leer el libro .xlsx: ";
}

EXLSXError EXLSXError::Damaged(const std::string& what) {
  return EXLSXError(kPrefix + "el archivo está dañado (" + what + ").");
}

EXLSXError EXLSXError::MissingPart(const std::string& part) {
  return EXLSXError(kPrefix + "le falta la parte " + part + ".");
}

EXLSXError EXLSXError::BadXml(const std::string& part, unsigned long line, unsigned long column) {
  return EXLSXError(kPrefix + "la parte " + part + " tiene el XML dañado (línea " +
                    std::to_string(line) + ", columna " + std::to_string(column) + ").");
}

// Has no part, sheet or cell to name, since nothing inside the package could be read.
EXLSXError EXLSXError::Encrypted() {
  return EXLSXError(
      "El libro está protegido con contraseña: guárdelo sin contraseña y vuelva a elegirlo.");
}

EXLSXError EXLSXError::Dtd(const std::string& part) {
  return EXLSXError(kPrefix + "la parte " + part + " declara un DTD, que no se admite.");
}

EXLSXError EXLSXError::ForeignPart(const std::string& part) {
  return EXLSXError(kPrefix + "la parte " + part +
                    " no está escrita en el espacio de nombres que le corresponde.");
}

// `what` follows the part name after a single space and is closed with a period, so it must read
// as the end of the sentence.
EXLSXError EXLSXError::TooBig(const std::string& part, const std::string& what) {
  return EXLSXError(kPrefix + "la parte " + part + " " + what + ".");
}

// The limits in the text are those ParseCellRef does not check itself: rows past 65,536 or columns
// past IV that still parse as references.
EXLSXError EXLSXError::OutOfGrid(const std::string& sheet, const std::string& ref) {
  return EXLSXError(kPrefix + "la hoja \"" + sheet + "\" tiene datos en la celda " + ref +
                    ", fuera de las 65.536 filas y 256 columnas (A a IV) que se admiten.");
}

EXLSXError EXLSXError::BadCell(const std::string& sheet, const std::string& ref,
                               const std::string& what) {
  return EXLSXError(kPrefix + "la celda " + ref + " de la hoja \"" + sheet + "\" " + what + ".");
}

}  // namespace velmora::xlsx
