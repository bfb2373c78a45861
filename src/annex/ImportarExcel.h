// The worksheet import: fills the sheet table of the chosen annex from the first sheet of an
// Excel workbook (.xls or .xlsx, told apart by content). Row 0 of the sheet is the header line;
// every grid column takes the workbook column whose header carries its caption (trimmed, any letter
// case, any column order), and the rows below it down to the first row whose first cell shows
// nothing. Values are taken by column kind: text columns get the cell's display text, number and
// date columns its stored value as a number; a number column's mask follows the decimals the first
// data row shows.
//
// The import is atomic: the rows are built aside and replace the table's only when the whole
// workbook was read and converted. On any error (unreadable file, no sheet, a value that is not
// a number when no survey is asked for, a format the renderer refuses) the table, its columns
// and its masks are exactly as they were, and the error leaves with the reader's, the
// renderer's or the conversion's message.
// Single-threaded; the workbook is released before the import returns, on every path.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "annex/ImportSurvey.h"
#include "annex/SheetTable.h"
#include "annex/uAnexosJSONObjects.h"
#include "core/Conversions.h"
#include "core/FormatSettings.h"

namespace velmora::annex {

// A stored value that does not convert to a number; the message names the cell and its value
// (TextoNoEsNumero).
class EVariantTypeCastError : public EConvertError {
 public:
  using EConvertError::EConvertError;
};

// "línea 7, columna CUIT: «20-62143795-0» no es un número" ("no es una fecha" for a date column):
// one sentence for the import's failure and for the review's finding, so the window and the
// commands word it alike.
std::string TextoNoEsNumero(int line, std::string_view caption, std::string_view shown,
                            ColumnKind kind);

// Loading progress of the workbook, from 0 to 1 (the reader's OnProgress).
using ImportProgress = std::function<void(double rate)>;

// Imports fileName into table. An empty name does nothing. When the table's columns are not the
// annex's (another caption list), the annex's columns are set first, as picking the annex does;
// otherwise the columns stay with the masks a previous import left. When `survey` is given it
// receives what the import saw in the workbook, replaced only when the import succeeds; a text
// where a number or a date is wanted then leaves its cell at the default and goes into the
// survey for the review to name, instead of ending the import.
void ImportarExcel(const AnnexEntry& annex, const std::string& fileName, const FormatSettings& fs,
                   SheetTable& table, const ImportProgress& onProgress = {},
                   ImportSurvey* survey = nullptr);
// The same from a workbook's bytes already read (an empty text is an empty file).
void ImportarExcelBytes(const AnnexEntry& annex, std::string_view bytes, const FormatSettings& fs,
                        SheetTable& table, const ImportProgress& onProgress = {},
                        ImportSurvey* survey = nullptr);

}  // namespace velmora::annex
