/*
 * Stores XF records in a vector, with a hash map from each distinct record to its first index. Add
 * updates both structures together, and AddOrFind answers from the map. ClearAll and Reset rebuild
 * both, and UpdateDefaultIndex repoints the default once a file has replaced the table.
 */
#include "workbook/model/XLSFormatXF.h"

#include "workbook/model/XLSErrors.h"

namespace velmora::xls {

bool TXFData::IsPlain() const {
  // Hash takes font, alignment and colours into account, but IsPlain ignores them.
  return FormatIndex == 0 && !Wrap && FillPattern == kPatternNone && !Merge && Indent == 0 &&
         Locked && LeftBorderStyle == 0 && RightBorderStyle == 0 && TopBorderStyle == 0 &&
         BottomBorderStyle == 0;
}

size_t TVirtualXFTable::Hash::operator()(const TXFData& x) const {
  // 64-bit FNV-1a style mixing: the fields are packed one byte each into 64-bit words, and the
  // words are folded in one at a time. The two 16-bit indexes are mixed on their own.
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
  mix(x.FontIndex);
  mix(x.FormatIndex);
  mix(static_cast<uint64_t>(x.HAlign) | static_cast<uint64_t>(x.VAlign) << 8 |
      static_cast<uint64_t>(x.Rotation) << 16 | static_cast<uint64_t>(x.FillPattern) << 24 |
      static_cast<uint64_t>(x.FgColor) << 32 | static_cast<uint64_t>(x.BgColor) << 40 |
      static_cast<uint64_t>(x.Indent) << 48);
  mix(static_cast<uint64_t>(x.LeftBorderColor) | static_cast<uint64_t>(x.RightBorderColor) << 8 |
      static_cast<uint64_t>(x.TopBorderColor) << 16 |
      static_cast<uint64_t>(x.BottomBorderColor) << 24 |
      static_cast<uint64_t>(x.LeftBorderStyle) << 32 |
      static_cast<uint64_t>(x.RightBorderStyle) << 40 |
      static_cast<uint64_t>(x.TopBorderStyle) << 48 |
      static_cast<uint64_t>(x.BottomBorderStyle) << 56);
  mix(static_cast<uint64_t>(x.Wrap) | static_cast<uint64_t>(x.Merge) << 1 |
      static_cast<uint64_t>(x.StyleXF) << 2 | static_cast<uint64_t>(x.Locked) << 3);
  return static_cast<size_t>(h);
}

TVirtualXFTable::TVirtualXFTable() { Reset(); }

const TXFData& TVirtualXFTable::GetXF(int index) const {
  if (index < 0 || index >= Count()) throw EListError(index);
  return FItems[static_cast<size_t>(index)];
}

int TVirtualXFTable::Add(const TXFData& xf) {
  FItems.push_back(xf);
  const int index = Count() - 1;
  // emplace leaves an existing key alone. If the reader appends equal records at 3 and 7, the map
  // keeps 3 and AddOrFind answers 3.
  FLookup.emplace(xf, index);  // keeps the first index of equal records
  return index;
}

int TVirtualXFTable::AddOrFind(const TXFData& xf) {
  const auto it = FLookup.find(xf);
  if (it != FLookup.end()) return it->second;
  return Add(xf);
}

void TVirtualXFTable::ClearAll() {
  FItems.clear();
  FLookup.clear();
  // The table is empty at this point; Reset adds the default record back at index 0, making the
  // index valid again.
  FDefaultIndex = 0;
}

void TVirtualXFTable::Reset() {
  ClearAll();
  Add(TXFData{});
}

// After a file load the default record may sit anywhere or nowhere. AddOrFind finds the first
// equal record or appends one at the end.
void TVirtualXFTable::UpdateDefaultIndex() { FDefaultIndex = AddOrFind(TXFData{}); }

}  // namespace velmora::xls
