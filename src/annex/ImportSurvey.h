// What the worksheet import saw in the workbook besides the rows it took: the header line as the
// user wrote it, where the header list and the data block ended, what lay beyond them, which
// cells showed nothing, and the header lines of the other sheets. The review of the imported
// rows reads this instead of opening the workbook again, so it judges exactly what was imported.
// Plain data, filled by ImportarExcel together with the table it imports; copyable, no locking.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velmora::annex {

struct SurveyedHeader {
  int column = 0;    // workbook column, 0 for A
  std::string text;  // the cell's display text, trimmed of characters up to code 32

  bool operator==(const SurveyedHeader&) const = default;
};

struct SurveyedSheet {
  std::string name;
  std::vector<SurveyedHeader> headers;  // its line 1 up to the first empty cell

  bool operator==(const SurveyedSheet&) const = default;
};

// A cell whose column wants a number (or a date) and whose value is a text that does not read as
// one. The import leaves the cell at its default and the review names it.
struct SurveyedNotANumber {
  uint32_t row = 0;   // data row, 0-based
  size_t column = 0;  // table column
  std::string shown;  // the cell's display text, trimmed

  bool operator==(const SurveyedNotANumber&) const = default;
};

struct ImportSurvey {
  std::string sheetName;  // the first sheet, the one imported
  // Line 1 up to the first cell that shows nothing: these are the headers the import matched.
  std::vector<SurveyedHeader> headers;
  // Line 1 after that first empty cell: cells the import never looked at.
  std::vector<SurveyedHeader> headersAfterGap;
  // Data rows imported: lines 2 to dataRows + 1. The line after them is the one whose first cell
  // showed nothing, unless the block ran to the sheet's last line.
  size_t dataRows = 0;
  // Lines (1-based, ascending) below the data block that hold at least one cell showing something.
  std::vector<int> linesAfterBlock;
  // Per table column: the workbook column it was read from, -1 when no header matched.
  std::vector<int> sourceColumn;
  // Per table column: the data rows (0-based, ascending) whose source cell showed nothing and
  // so kept the column's default. Empty for a column without a source.
  std::vector<std::vector<uint32_t>> blankRows;
  // Texts where the column wants a number or a date, in row order within each column.
  std::vector<SurveyedNotANumber> notNumbers;
  // The workbook's other sheets, in tab order.
  std::vector<SurveyedSheet> otherSheets;

  bool operator==(const ImportSurvey&) const = default;
};

}  // namespace velmora::annex
