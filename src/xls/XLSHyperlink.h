// Hyperlinks of a sheet (HLINK records): the [MS-OSHARED] hyperlink object reduced to the link
// text and its kind, given to every cell of the record's range. A cell with no value shows the
// link text. Every length in the record is checked against the record; damage fails the load
// with EXLS_INVALIDHLINK.
#pragma once

#include <string>

#include "xls/BiffStream.h"
#include "xls/XLSWorkbook.h"

namespace velmora::xls {

struct THyperlinkData {
  TRect Range;  // rows and columns of the cells the link covers
  TCellHyperlinkType Kind = TCellHyperlinkType::hltAuto;
  std::string Text;  // UTF-8; empty when the record names nothing
};

// Decodes one HLINK record; throws EXLSError(EXLS_INVALIDHLINK) on damaged data.
THyperlinkData ParseHyperlink(TEasyStream& data);

// The most cells the hyperlinks of one workbook may cover (16 full columns). Every covered cell
// is stored with its own copy of the link, so a few bytes of range would otherwise cost gigabytes.
inline constexpr int64_t kMaxHyperlinkCells = int64_t{1} << 20;

// Decodes the record and, when the link text is not empty, gives it to each cell of the range.
// `cellsUsed` counts the cells given links so far in the workbook; a record that would take it
// past kMaxHyperlinkCells fails with EXLS_INVALIDHLINK.
void ReadHyperlink(TEasyStream& data, TSheet& sheet, int64_t& cellsUsed);

}  // namespace velmora::xls
