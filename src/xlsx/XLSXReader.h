// Loading an Excel 2007+ workbook (Office Open XML SpreadsheetML, .xlsx) into the same workbook
// model the .xls reader fills, so that the grid, the display texts, the message and the stored
// workbook behave alike for both formats. What is read, and how it maps onto the model:
// - the sheets in workbook order with their names; "hidden" sheets are hidden, "veryHidden" ones
//   stay visible, as the .xls rule (bit 0 of the visibility) leaves them; chart and dialog sheets,
//   and sheets whose relationship is missing or names no part, are empty sheets in the list, as
//   Excel shows them;
// - cells: shared strings (rich runs joined, phonetic runs left out), inline strings, numbers,
//   booleans, the cached result of formulas (an error or empty-string result leaves the cell
//   stored with no value, like an .xls FORMULA record); error constants are left out; "_xHHHH_"
//   escapes are decoded; an empty <v/> of a shared-string cell is an empty cell; a date cell
//   (t="d") holds an ISO date and time that the calendar has, or a time alone (day 0 plus the
//   time), else the load fails;
// - styles: each cellXfs entry becomes an XF whose number format is its numFmtId (built-in, or
//   custom from numFmts) and whose fill, borders, wrap, indent and lock decide, as for .xls,
//   whether a formatted blank cell is kept; XF 0 of the model is the default, cellXfs entry i is XF
//   i + 1; a styles part the relationships name but the package lacks means the default styles,
//   and a differential format (dxf) changes no cell format;
// - a number whose format is a date becomes a date: 1900 serials as the .xls reader turns them,
//   1904 serials (date1904) shifted by the 1,462 days between the two epochs;
// - merged ranges and hyperlinks (an empty linked cell shows the link, as in .xls).
// Formula text, fonts, row and column formats, drawings and comments are not read: nothing that
// imports a workbook looks at them.
//
// A cell holding a value past row 65,536 or column 256 fails the load; a formatted blank there is
// ignored. What the grid can use bounds what is kept: no more shared strings than a sheet has
// cells (each short text held once), nor merged ranges than fit in one; past that, the load
// fails. Every failure is EXLSXError with one Spanish line (or one of the model's own errors);
// the workbook keeps what was read before it. Single-threaded.
#pragma once

#include <cstddef>
#include <string>

#include "workbook/model/XLSFile.h"
#include "xlsx/XLSXErrors.h"
#include "xlsx/XLSXPackage.h"

namespace velmora::xlsx {

// Empties file's workbook and fills it from the .xlsx file at fileName; file.OnProgress hears
// the share of the parts read so far.
void ReadXLSXFile(xls::TXLSFile& file, const std::string& fileName, const XlsxLimits& limits = {});
// The same from the bytes of an .xlsx file.
void ReadXLSXBuffer(xls::TXLSFile& file, const void* data, size_t size,
                    const XlsxLimits& limits = {});

}  // namespace velmora::xlsx
