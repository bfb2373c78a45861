/*
 * Converts file colour indexes to model indexes and holds the 58-colour palette. Slot 0 of the
 * palette is fixed at 0 and slots 1..58 take the defaults. GlobalPalette hands out a single static
 * instance made on first use.
 */
#include "workbook/model/XLSFormat.h"

#include <cstddef>

namespace velmora::xls {

namespace {
// The standard colours of file indexes 8..63 (0xRRGGBB), then the two system colours.
constexpr uint32_t kDefaultColors[kColorCount] = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x800000,
    0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080, 0x9999FF, 0x993366,
    0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF, 0x000080, 0xFF00FF, 0xFFFF00,
    0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF, 0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99,
    0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99, 0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900,
    0xFF6600, 0x666699, 0x969696, 0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366,
    0x333399, 0x333333, 0x000000, 0xFFFFFF};
}  // namespace

uint8_t FileColorToModel(uint16_t fileIndex) {
  // File index 8 becomes 1 and 65 becomes 58. Any index below 8 or above 65 falls back to 1, the
  // first palette colour.
  if (fileIndex >= 8 && fileIndex <= 65) return static_cast<uint8_t>(fileIndex - 7);
  return 1;
}

TXLPalette::TXLPalette() { Reset(); }

void TXLPalette::Reset() {
  // Slot 0 lies outside the 1..58 range that GetColor and SetColor accept, so it keeps this 0.
  FColors[0] = 0;
  for (int i = 0; i < kColorCount; ++i) FColors[static_cast<size_t>(i) + 1] = kDefaultColors[i];
}

uint32_t TXLPalette::GetColor(int index) const {
  // Reading out of range yields 0 rather than throwing, and SetColor below silently ignores such
  // an index.
  if (index < 1 || index > kColorCount) return 0;
  return FColors[static_cast<size_t>(index)];
}

void TXLPalette::SetColor(int index, uint32_t rgb) {
  if (index < 1 || index > kColorCount) return;
  FColors[static_cast<size_t>(index)] = rgb;
}

TXLPalette& GlobalPalette() {
  // A function-local static built on the first call. Every workbook gets this same object, so a
  // SetColor or Reset made for one is seen by all.
  static TXLPalette palette;
  return palette;
}

}  // namespace velmora::xls
