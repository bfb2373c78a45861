// A comma-decimal layout built by hand (full-stop thousands, day/month/year dates, as an
// Argentine desktop writes them), so that tests do not depend on the locales a machine has.
#pragma once

#include "core/FormatSettings.h"

namespace velmora::testing {

inline FormatSettings CommaDecimal() {
  FormatSettings fs = FormatSettings::Invariant();
  fs.DecimalSeparator = ",";
  fs.ThousandSeparator = ".";
  fs.DateSeparator = "/";
  fs.ShortDateFormat = "dd/mm/yyyy";
  return fs;
}

}  // namespace velmora::testing
