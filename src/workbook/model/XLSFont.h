// The font table of a workbook. FONT records append in file order, duplicates included, so a
// font's position equals the file's font index (less the gap at 4 that the file format leaves).
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace velmora::xls {

enum class TXLSFontSSS : uint8_t { fsssNone, fsssSuperscript, fsssSubscript };

struct TXLSFontData {
  double Height = 10;  // points
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  uint8_t UnderlineStyle = 0;  // as stored: 0 none, 1 single, 2 double, 0x21/0x22 accounting
  bool StrikeOut = false;
  TXLSFontSSS SuperSub = TXLSFontSSS::fsssNone;
  uint8_t ColorIndex = 57;     // model colour index 1..58
  std::string Name = "Arial";  // UTF-8

  bool operator==(const TXLSFontData&) const = default;
};

class TVirtualFontTable {
 public:
  TVirtualFontTable();  // one default font

  int Count() const { return static_cast<int>(FFonts.size()); }
  // By position; outside the table raises EListError.
  const TXLSFontData& GetFont(int index) const;
  // Appends, duplicates included; answers the position.
  int Add(const TXLSFontData& font);
  // The position of an equal font, appending it when none.
  int AddOrFind(const TXLSFontData& font);
  // Removes every font (the first FONT record of a file starts an empty table).
  void ClearAll();
  // Back to the single default font.
  void Reset();

 private:
  std::vector<TXLSFontData> FFonts;
};

}  // namespace velmora::xls
