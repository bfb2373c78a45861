// The failures of the .xlsx reader. Every one leaves as EXLSXError with a one-line Spanish text
// that names what was wrong and where (the part, the sheet, the cell), so that the import shows it
// to the user as it stands. Errors of the workbook model itself (a duplicate sheet name, a text
// too long for a cell) keep their own exceptions, as they do for .xls.
#pragma once

#include <stdexcept>
#include <string>

namespace velmora::xlsx {

class EXLSXError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;

  // The container is no readable ZIP archive (or a part of it does not inflate).
  static EXLSXError Damaged(const std::string& what);
  // A part the workbook needs is not in the archive.
  static EXLSXError MissingPart(const std::string& part);
  // A part is no well-formed XML; line and column of the fault.
  static EXLSXError BadXml(const std::string& part, unsigned long line, unsigned long column);
  // The workbook is encrypted (an OLE compound file holding "EncryptedPackage").
  static EXLSXError Encrypted();
  // A part declares a DTD: refused, never expanded.
  static EXLSXError Dtd(const std::string& part);
  // A part's root element is of another namespace than the part's kind (the whole part would be
  // passed over).
  static EXLSXError ForeignPart(const std::string& part);
  // A part inflates past the size or ratio limit, nests too deep or holds a text too long.
  static EXLSXError TooBig(const std::string& part, const std::string& what);
  // A cell holding a value lies past row 65,536 or column 256 (column IV).
  static EXLSXError OutOfGrid(const std::string& sheet, const std::string& ref);
  // A cell whose value does not read as its type says.
  static EXLSXError BadCell(const std::string& sheet, const std::string& ref,
                            const std::string& what);
};

}  // namespace velmora::xlsx
