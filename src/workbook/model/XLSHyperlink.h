// What both readers bound alike when they give a hyperlink to each cell of its range (the link
// itself is the cell's Hyperlink and HyperlinkType, XLSWorkbook.h).
#pragma once

#include <cstdint>

namespace velmora::xls {

// The most cells the hyperlinks of one workbook may cover (16 full columns). Every covered cell
// is stored with its own copy of the link, so a few bytes of range would otherwise cost gigabytes.
inline constexpr int64_t kMaxHyperlinkCells = int64_t{1} << 20;

}  // namespace velmora::xls
