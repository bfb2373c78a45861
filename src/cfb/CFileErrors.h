// The exception of the compound-file container: a code and its fixed English message.
#pragma once

#include <stdexcept>

namespace velmora::xls {

enum TCFileErrorCode : int {
  ECFILE_CREATE_DOCFILE,
  ECFILE_CREATE_STREAM,
  ECFILE_CREATE_STORAGE,
  ECFILE_OPEN_DOCFILE,
  ECFILE_OPEN_STREAM,
  ECFILE_OPEN_STORAGE,
  ECFILE_STREAM_SETPOSITION,
  ECFILE_COMMIT_STORAGE,
};

// The fixed message of a container error code.
const char* CFileErrorMessage(TCFileErrorCode code);

class ECFileError : public std::runtime_error {
 public:
  explicit ECFileError(TCFileErrorCode code)
      : std::runtime_error(CFileErrorMessage(code)), ErrorCode(code) {}
  TCFileErrorCode ErrorCode;
};

}  // namespace velmora::xls
