// Shared formatting vocabulary of the workbook model: alignments, fill patterns, border styles
// and the 58-colour palette. Cells, rows and columns never hold these directly; they hold an
// index into the XF table (XLSFormatXF.h), whose records are built from these values.
#pragma once

#include <array>
#include <cstdint>

namespace velmora::xls {

enum class TCellHAlignment : uint8_t {
  chaGeneral,
  chaLeft,
  chaCenter,
  chaRight,
  chaFill,
  chaJustify,
  chaCenterAcrossSelection,
  chaDistributed
};
enum class TCellVAlignment : uint8_t { cvaTop, cvaCenter, cvaBottom, cvaJustify, cvaDistributed };

// Fill pattern number as stored in the file (0 = none, 1 = solid, 2..18 the hatchings).
using TXLPattern = uint8_t;
inline constexpr TXLPattern kPatternNone = 0;
inline constexpr TXLPattern kPatternSolid = 1;

// Border line style as stored in the file (0 = none .. 13 = slanted dash-dot).
using TXLBorderStyle = uint8_t;

// Colour indexes of the model run 1..58; 57 and 58 are the default foreground and background.
inline constexpr uint8_t kColorCount = 58;
inline constexpr uint8_t kDefaultFgColor = 57;
inline constexpr uint8_t kDefaultBgColor = 58;

// A file colour index (8..65) as a model colour index (1..58); anything else becomes 1.
uint8_t FileColorToModel(uint16_t fileIndex);

// 58 colours as 0xRRGGBB, entry 0 unused.
class TXLPalette {
 public:
  TXLPalette();
  uint32_t GetColor(int index) const;  // 1..58; others give 0
  void SetColor(int index, uint32_t rgb);
  void Reset();

 private:
  std::array<uint32_t, kColorCount + 1> FColors{};
};

// The process-wide palette that PALETTE records overwrite; shared by every open workbook.
TXLPalette& GlobalPalette();

}  // namespace velmora::xls
