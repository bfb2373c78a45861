// The locale the reader targets render cell texts with: a comma decimal and a multi-byte currency
// sign, so that every substitution shows.
#pragma once

#include "core/FormatSettings.h"

inline const velmora::FormatSettings& CellTextLocale() {
  static const velmora::FormatSettings fs = [] {
    velmora::FormatSettings s = velmora::FormatSettings::Invariant();
    s.DecimalSeparator = ",";
    s.ThousandSeparator = ".";
    s.CurrencyString = "\xE2\x82\xAC";
    return s;
  }();
  return fs;
}
