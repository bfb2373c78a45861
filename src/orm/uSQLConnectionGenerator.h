// Opens database connections from registered connection definitions (TFDManager).
#pragma once

#include <memory>
#include <string>

#include "orm/fb/uFDConnection.h"

namespace velmora::orm {

class TSQLConnectionGenerator {
 public:
  // A new connection on the definition `idConnection`, connected at once; the caller owns it.
  // A failure to connect raises EFBError.
  std::unique_ptr<TFDConnection> GetConnection(const std::string& idConnection);
};

}  // namespace velmora::orm
