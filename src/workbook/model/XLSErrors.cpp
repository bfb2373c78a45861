/*
 * Builds the text of each workbook exception. XLSErrorMessage maps a code to its fixed message,
 * and Format puts an argument in place of that message's first "%s". The EXLSError constructors
 * hand the result to std::runtime_error and keep the code alongside it. The list errors build
 * their messages from the index alone.
 */
#include "workbook/model/XLSErrors.h"

namespace velmora::xls {

const char* XLSErrorMessage(TXLSErrorCode code) {
  switch (code) {
    case EXLS_NOERROR: return "";
    case EXLS_NOTENOUGHBUFFER: return "Buffer size is too small.";
    case EXLS_STREAMNOTFOUND: return "Stream not found: %s. File format is not Excel 97 or higher.";
    case EXLS_BADCELLVALUE: return "Invalid cell value or type.";
    case EXLS_BADCELLPROPERTY: return "Invalid cell property value.";
    case EXLS_BADROWCOL: return "Invalid row or column number.";
    case EXLS_BADSHEETNAME: return "Invalid or duplicated sheet name.";
    case EXLS_BADSHEETNAMELENGTH: return "Sheet name must have a length 1..255.";
    case EXLS_BADFORMULA: return "Invalid formula.";
    case EXLS_BADFORMULAFUNCTION: return "Invalid function in formula: %s.";
    case EXLS_FMLASTRINGTOOLONG: return "String constants in formula must have a length 0..255.";
    case EXLS_INVALIDNAME: return "Invalid range name: %s.";
    case EXLS_NOSHEETS: return "There are no sheets in the workbook.";
    case EXLS_UNKNOWNFORMULA: return "Formula not recognized.";
    case EXLS_INVALIDLINKTABLE: return "Invalid data. Error in link table.";
    case EXLS_INVALIDDRAWING: return "Invalid data. Error in drawing stream.";
    case EXLS_INVALIDHLINK: return "Invalid data. Error in hyperlink.";
  }
  // The switch has no default, so a value outside the enumerators ends here and gives an empty
  // message.
  return "";
}

namespace {
std::string Format(TXLSErrorCode code, const std::string& arg) {
  std::string msg = XLSErrorMessage(code);
  // Only the first "%s" is replaced. A message without one ignores the argument, so
  // EXLS_BADCELLVALUE with "x" still reads "Invalid cell value or type.".
  const auto pos = msg.find("%s");
  if (pos != std::string::npos) msg.replace(pos, 2, arg);
  return msg;
}
}  // namespace

// The empty argument removes the "%s" too, so EXLS_STREAMNOTFOUND reads "Stream not found: . File
// format ...".
EXLSError::EXLSError(TXLSErrorCode code) : std::runtime_error(Format(code, "")), ErrorCode(code) {}

EXLSError::EXLSError(TXLSErrorCode code, const std::string& arg)
    : std::runtime_error(Format(code, arg)), ErrorCode(code) {}

// The extra text always follows one blank, even when the message had no "%s" to take the argument.
EXLSError::EXLSError(TXLSErrorCode code, const std::string& arg, const std::string& extra)
    : std::runtime_error(Format(code, arg) + " " + extra), ErrorCode(code) {}

// RawText is a private tag, so only Message can build an error from free text. Its code stays
// EXLS_NOERROR, which tells it apart from the coded errors.
EXLSError::EXLSError(RawText, const std::string& text)
    : std::runtime_error(text), ErrorCode(EXLS_NOERROR) {}

EXLSError EXLSError::Message(const std::string& text) { return EXLSError(RawText{}, text); }

EListError::EListError(int64_t index)
    : std::out_of_range("List index out of bounds (" + std::to_string(index) + ")") {}

// The two factories differ only in the trailing " !": Sheet(3) gives "List index (3) out of bounds
// !" and Item(3) gives "List index (3) out of bounds".
ERangeError ERangeError::Sheet(int64_t index) {
  return ERangeError("List index (" + std::to_string(index) + ") out of bounds !");
}

ERangeError ERangeError::Item(int64_t index) {
  return ERangeError("List index (" + std::to_string(index) + ") out of bounds");
}

}  // namespace velmora::xls
