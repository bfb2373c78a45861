/*
 * Font table kept as a vector indexed by position. Construction and Reset leave one default font
 * and ClearAll leaves none. Add appends even duplicates, while AddOrFind scans by whole-record
 * equality before appending.
 */
#include "workbook/model/XLSFont.h"

#include "workbook/model/XLSErrors.h"

namespace velmora::xls {

TVirtualFontTable::TVirtualFontTable() { Reset(); }

const TXLSFontData& TVirtualFontTable::GetFont(int index) const {
  // Negative indexes are rejected here too, so the size_t cast below never wraps.
  if (index < 0 || index >= Count()) throw EListError(index);
  return FFonts[static_cast<size_t>(index)];
}

int TVirtualFontTable::Add(const TXLSFontData& font) {
  FFonts.push_back(font);
  return Count() - 1;
}

int TVirtualFontTable::AddOrFind(const TXLSFontData& font) {
  // A linear scan, so the lowest of several equal fonts is the one answered.
  for (size_t i = 0; i < FFonts.size(); ++i)
    if (FFonts[i] == font) return static_cast<int>(i);
  return Add(font);
}

void TVirtualFontTable::ClearAll() { FFonts.clear(); }

void TVirtualFontTable::Reset() {
  FFonts.clear();
  FFonts.emplace_back();
}

}  // namespace velmora::xls
