// Hyperlinks of a sheet (HLINK records): the [MS-OSHARED] hyperlink object reduced to the link
// text and its kind, given to every cell of the record's range. A cell with no value shows the
// link text. Every length in the record is checked against the record; damage fails the load
// with EXLS_INVALIDHLINK.
#pragma once

#include <string>

#include "workbook/model/XLSHyperlink.h"
#include "workbook/model/XLSWorkbook.h"
#include "xls/BiffStream.h"

namespace velmora::xls {

struct THyperlinkData {
  TRect Range;  // rows and columns of the cells the link covers
  TCellHyperlinkType Kind = TCellHyperlinkType::hltAuto;
  std::string Text;  // UTF-8; empty when the record names nothing
};

// Decodes one HLINK record; throws EXLSError(EXLS_INVALIDHLINK) on damaged data.
THyperlinkData ParseHyperlink(TEasyStream& data);

// Decodes the record and, when the link text is not empty, gives it to each cell of the range.
// `cellsUsed` counts the cells given links so far in the workbook; a record that would take it
// past kMaxHyperlinkCells fails with EXLS_INVALIDHLINK.
void ReadHyperlink(TEasyStream& data, TSheet& sheet, int64_t& cellsUsed);

}  // namespace velmora::xls
