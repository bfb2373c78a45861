// The XF (cell format) table: the records that cells, rows and columns point to by index. The
// reader appends every XF record of the file in order, duplicates included, so the table index
// equals the file's XF index; the editing path shares records by equality instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "workbook/model/XLSFormat.h"

namespace velmora::xls {

struct TXFData {
  uint16_t FontIndex = 0;
  uint16_t FormatIndex = 0;  // a position in TFormatStrings, not an ifmt
  TCellHAlignment HAlign = TCellHAlignment::chaGeneral;
  TCellVAlignment VAlign = TCellVAlignment::cvaBottom;
  uint8_t Rotation = 0;
  bool Wrap = false;
  TXLPattern FillPattern = kPatternNone;
  uint8_t FgColor = kDefaultFgColor;
  uint8_t BgColor = kDefaultBgColor;
  bool Merge = false;
  uint8_t Indent = 0;
  uint8_t LeftBorderColor = kDefaultBgColor;
  uint8_t RightBorderColor = kDefaultBgColor;
  uint8_t TopBorderColor = kDefaultBgColor;
  uint8_t BottomBorderColor = kDefaultBgColor;
  TXLBorderStyle LeftBorderStyle = 0;
  TXLBorderStyle RightBorderStyle = 0;
  TXLBorderStyle TopBorderStyle = 0;
  TXLBorderStyle BottomBorderStyle = 0;
  bool StyleXF = false;
  bool Locked = true;

  bool operator==(const TXFData&) const = default;
  // A plain XF: format 0, no wrap, no fill, no merge, indent 0, locked, no borders (font,
  // alignment and colours are not looked at). Blank cells with a plain XF are not stored.
  bool IsPlain() const;
};

class TVirtualXFTable {
 public:
  TVirtualXFTable();  // only the default XF, DefaultIndex 0

  int Count() const { return static_cast<int>(FItems.size()); }
  int DefaultIndex() const { return FDefaultIndex; }
  // By index; outside the table raises EListError.
  const TXFData& GetXF(int index) const;
  // Appends, duplicates included (the reader's path); answers the index.
  int Add(const TXFData& xf);
  // The first index holding an equal record, appending it when none (the editing path).
  int AddOrFind(const TXFData& xf);
  // Removes every record (the first XF record of a file starts an empty table).
  void ClearAll();
  // Back to the single default XF.
  void Reset();
  // Points DefaultIndex at a record equal to the default XF, appending one when none is equal.
  void UpdateDefaultIndex();

 private:
  struct Hash {
    size_t operator()(const TXFData& x) const;
  };
  std::vector<TXFData> FItems;
  std::unordered_map<TXFData, int, Hash> FLookup;  // first index of each distinct record
  int FDefaultIndex = 0;
};

}  // namespace velmora::xls
