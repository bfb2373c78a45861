// The writer of SQL text for one database dialect. A statement manager asks it for the text of
// each statement just before executing it; writing the text may add parameters to the
// statement (those of its values and conditions) and make its empty expressions on demand.
#pragma once

#include <string>

#include "orm/uSQLBuilder.h"

namespace velmora::orm {

class TSQLGeneratorManager {
 public:
  virtual ~TSQLGeneratorManager() = default;

  virtual std::string GetSQLString(TSelectStatement& statement) = 0;
  virtual std::string GetSQLString(TInsertStatement& statement) = 0;
  // The empty text when there is nothing to update.
  virtual std::string GetSQLString(TUpdateStatement& statement) = 0;
  virtual std::string GetSQLString(TDeleteStatement& statement) = 0;
};

}  // namespace velmora::orm
