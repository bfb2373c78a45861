// The exceptions of the workbook model and its readers. Every failure that leaves a reader is one
// of these or the container's ECFileError (cfb/CFileErrors.h): EXLSError for the workbook
// contents, and the two list errors (EListError for an index past a list, ERangeError for a
// sheet index out of range). Each carries a fixed English message; EXLSError also carries a code.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace velmora::xls {

enum TXLSErrorCode : int {
  EXLS_NOERROR,
  EXLS_NOTENOUGHBUFFER,
  EXLS_STREAMNOTFOUND,
  EXLS_BADCELLVALUE,
  EXLS_BADCELLPROPERTY,
  EXLS_BADROWCOL,
  EXLS_BADSHEETNAME,
  EXLS_BADSHEETNAMELENGTH,
  EXLS_BADFORMULA,
  EXLS_BADFORMULAFUNCTION,
  EXLS_FMLASTRINGTOOLONG,
  EXLS_INVALIDNAME,
  EXLS_NOSHEETS,
  EXLS_UNKNOWNFORMULA,
  EXLS_INVALIDLINKTABLE,
  EXLS_INVALIDDRAWING,
  EXLS_INVALIDHLINK,
};

// The fixed message of a workbook error code; "%s" marks where the argument goes.
const char* XLSErrorMessage(TXLSErrorCode code);

class EXLSError : public std::runtime_error {
 public:
  // The code's message.
  explicit EXLSError(TXLSErrorCode code);
  // The code's message with `arg` in place of its "%s".
  EXLSError(TXLSErrorCode code, const std::string& arg);
  // The code's message (with `arg`), a blank and `extra`.
  EXLSError(TXLSErrorCode code, const std::string& arg, const std::string& extra);
  // A loading failure whose text is not one of the coded messages (a protected file, a record
  // that can not be processed); its code is EXLS_NOERROR.
  static EXLSError Message(const std::string& text);

  TXLSErrorCode ErrorCode;

 private:
  struct RawText {};
  EXLSError(RawText, const std::string& text);
};

// The loading failures that carry a text of their own.
inline constexpr const char* kMsgInvalidPassword =
    "Error: file is protected, and password is invalid!";
inline constexpr const char* kMsgStrongEncryption = "Error: strong encryption not supported.";
inline constexpr const char* kMsgUnsupportedEncryption =
    "Error: data is protected, and this encryption type not supported.";
inline constexpr const char* kMsgRecordNotProcessed = "Error: BIFF record can not be processed";

// An index past the end of a list: "List index out of bounds (N)".
class EListError : public std::out_of_range {
 public:
  explicit EListError(int64_t index);
};

// A sheet or item index out of range.
class ERangeError : public std::out_of_range {
 public:
  // A sheet of the workbook: "List index (N) out of bounds !".
  static ERangeError Sheet(int64_t index);
  // A stored cell, row or column: "List index (N) out of bounds".
  static ERangeError Item(int64_t index);

 private:
  explicit ERangeError(const std::string& message) : std::out_of_range(message) {}
};

}  // namespace velmora::xls
