#include "annex/ImportarExcel.h"

#include <algorithm>
#include <exception>
#include <span>
#include <vector>

#include "core/TextCase.h"
#include "core/TextUtils.h"
#include "workbook/model/ReaderSettings.h"
#include "workbook/model/XLSCellText.h"
#include "workbook/model/XLSFile.h"
#include "workbook/model/XLSWorkbook.h"
#include "workbook/WorkbookOpener.h"

namespace velmora::annex {

namespace {

// Sheets of this format have 256 columns and 65,536 rows (row 0 is the header line).
constexpr int kColumnLimit = 256;
constexpr int kLastRow = 65535;

// Whether a display text is empty once characters up to code 32 are trimmed.
bool IsBlank(const std::string& text) {
  for (unsigned char c : text)
    if (c > 32) return false;
  return true;
}

// A stored value that is not a number; the caller names the cell.
struct NotANumber {};

// The stored value as a number: numbers and dates as they are, true -1, false 0, text parsed with
// the locale; anything else is NotANumber.
double ValueToDouble(const xls::TCellValue& value, const FormatSettings& fs) {
  if (value.IsNumeric()) return value.AsDouble();
  switch (value.Kind()) {
    case xls::TVarType::varEmpty: return 0;
    case xls::TVarType::varBoolean: return value.AsBool() ? -1 : 0;
    case xls::TVarType::varOleStr:
    case xls::TVarType::varUString:
    case xls::TVarType::varString: {
      const std::string text = value.IsWideText()
                                   ? Utf16ToUtf8(value.AsWide())
                                   : xls::CodePageToUtf8(value.AsBytes(), xls::ReaderCodePage());
      double out;
      if (TryStrToFloat(text, fs, out, DigitGrouping::Skipped)) return out;
      break;
    }
    default: break;
  }
  throw NotANumber{};
}

// The mask a number column takes from the display text of its first data row, or "" to keep
// the mask it has.
std::string MaskFromFirstRow(const std::string& shown, const FormatSettings& fs) {
  std::string clean;
  clean.reserve(shown.size());
  for (char c : shown)
    if (c != ' ') clean += c;
  ReplaceAll(clean, "--", "-");
  ReplaceAll(clean, fs.ThousandSeparator, "");
  if (fs.DecimalSeparator.empty()) return std::string();
  const size_t sep = clean.find(fs.DecimalSeparator);
  if (sep == std::string::npos) return std::string();
  const size_t decimals =
      Utf8Length(std::string_view(clean).substr(sep + fs.DecimalSeparator.size()));
  return "#,0." + std::string(decimals, '0');
}

// The header line of a sheet other than the imported one. Whatever that sheet holds must not make
// the import fail, so a cell the renderer refuses ends its list.
std::vector<SurveyedHeader> HeaderLineOf(const xls::TSheet& sheet,
                                         xls::TCellTextRenderer& renderer) {
  std::vector<SurveyedHeader> headers;
  try {
    for (int c = 0; c < kColumnLimit; ++c) {
      const xls::TCell* cell = sheet.Cells().FindCell(0, c);
      std::string text = cell ? TrimControl(renderer.Render(*cell)) : std::string();
      if (text.empty()) break;
      headers.push_back({c, std::move(text)});
    }
  } catch (...) {
  }
  return headers;
}

bool SameColumns(const SheetTable& table, const std::vector<SheetColumn>& annexColumns) {
  if (table.ColumnCount() != annexColumns.size()) return false;
  for (size_t i = 0; i < annexColumns.size(); ++i)
    if (table.Column(i).caption != annexColumns[i].caption ||
        table.Column(i).kind != annexColumns[i].kind)
      return false;
  return true;
}

// The import proper, from a workbook just opened.
void ImportarLibroAbierto(const AnnexEntry& annex, xls::TXLSFile& file, const FormatSettings& fs,
                          SheetTable& table, ImportSurvey* survey) {
  // Everything is built aside; the caller's table changes only at the very end.
  const std::vector<SheetColumn> annexColumns = ColumnSpecsFor(annex);
  SheetTable work;
  work.SetColumns(SameColumns(table, annexColumns) ? table.Columns() : annexColumns);

  xls::TSheet* sheet = file.Workbook().Sheets().GetSheet(0);
  const xls::TCells& cells = sheet->Cells();
  xls::TCellTextRenderer renderer(fs);
  // An absent cell shows nothing, so looking it up without making a temporary cell is the same.
  auto shown = [&](int row, int col) -> std::string {
    const xls::TCell* cell = cells.FindCell(row, col);
    return cell ? renderer.Render(*cell) : std::string();
  };

  // Whether a number cell's format shows every number with a digit depends on its XF alone, so
  // the answer is kept per XF index (only once the index proved valid).
  std::vector<signed char> digitsByXF;
  auto showsDigits = [&](const xls::TCell& cell) {
    const xls::TCellValue& value = cell.Value();
    if (!value.IsNumeric() || value.Kind() == xls::TVarType::varDate) return false;
    const auto xf = static_cast<size_t>(cell.XFTableIndex());
    if (xf < digitsByXF.size() && digitsByXF[xf] >= 0) return digitsByXF[xf] != 0;
    const bool answer = renderer.ShowsDigits(cell);
    if (xf >= digitsByXF.size()) digitsByXF.resize(xf + 1, -1);
    digitsByXF[xf] = answer ? 1 : 0;
    return answer;
  };
  std::string scratch;

  ImportSurvey seen;
  std::vector<std::string> header;
  for (int c = 0; c < kColumnLimit; ++c) {
    std::string text = TrimControl(shown(0, c));
    if (text.empty()) break;
    header.push_back(Utf8UpperCase(text));
    if (survey) seen.headers.push_back({c, std::move(text)});
  }

  // Row indexes wrap at 65,536, so the count stops at the sheet's last row.
  auto firstCellBlank = [&](int row) {
    const xls::TCell* cell = cells.FindCell(row, 0);
    if (!cell) return true;
    if (showsDigits(*cell)) return false;
    renderer.Render(*cell, scratch);
    return IsBlank(scratch);
  };
  int rows = 0;
  while (rows < kLastRow && !firstCellBlank(rows + 1)) ++rows;
  work.AddRows(static_cast<size_t>(rows));

  // The grid columns each workbook column feeds (the first header with the caption wins).
  std::vector<std::vector<size_t>> targets(header.size());
  for (size_t i = 0; i < work.ColumnCount(); ++i) {
    const std::string caption = Utf8UpperCase(work.Column(i).caption);
    for (size_t k = 0; k < header.size(); ++k)
      if (header[k] == caption) {
        targets[k].push_back(i);
        break;
      }
  }

  // The stored cells are visited once, in memory order, instead of looking each position up:
  // every cell is independent of the others, so the order changes nothing but the error that
  // is raised when several cells fail. That error is kept as a column-by-column, row-by-row
  // reading would meet it first: the first failing row of the first failing column.
  const size_t columnCount = work.ColumnCount();
  // For the survey only: which data cells of each fed column showed something, and which lines
  // below the block hold anything. A cell there that cannot be rendered holds something too.
  std::vector<std::vector<unsigned char>> filled(survey ? columnCount : 0);
  std::vector<unsigned char> usedBelow(survey ? static_cast<size_t>(kLastRow) + 1 : 0);
  if (survey)
    for (const auto& feeds : targets)
      for (size_t i : feeds) filled[i].assign(static_cast<size_t>(rows), 0);
  // A cell the renderer refuses holds something for the survey.
  auto showsSomething = [&](const xls::TCell& cell) {
    try {
      if (showsDigits(cell)) return true;
      renderer.Render(cell, scratch);
      return !IsBlank(scratch);
    } catch (...) {
      return true;
    }
  };
  // The display text is built only where it is kept: rendered straight into the first text
  // column the cell feeds, or aside for the first data row of number columns, whose mask follows
  // it. Elsewhere a number whose format always shows a digit is known not to be blank without it.
  std::vector<size_t> textFeed(targets.size(), SheetTable::npos);
  std::vector<std::span<std::string>> textCells(targets.size());
  std::vector<unsigned char> masksFirstRow(targets.size(), 0);
  for (size_t k = 0; k < targets.size(); ++k)
    for (size_t i : targets[k]) {
      if (work.Column(i).kind == ColumnKind::Text && textFeed[k] == SheetTable::npos) {
        textFeed[k] = i;
        textCells[k] = work.TextColumn(i);
      }
      if (work.Column(i).kind == ColumnKind::Number) masksFirstRow[k] = 1;
    }
  std::vector<int> failedRow(columnCount, kLastRow + 1);
  std::vector<std::exception_ptr> failure(columnCount);
  auto fail = [&](size_t i, int j) {
    if (j < failedRow[i]) {
      failedRow[i] = j;
      failure[i] = std::current_exception();
    }
  };
  for (int n = 0; n < cells.Count(); ++n) {
    const xls::TCell* cell = cells.GetItem(n);
    const int row = cell->Row();
    if (survey) {
      if (row > rows) {
        if (!usedBelow[static_cast<size_t>(row)] && showsSomething(*cell))
          usedBelow[static_cast<size_t>(row)] = 1;
        continue;
      }
      if (row == 0 && cell->Col() > static_cast<int>(header.size()) && showsSomething(*cell))
        seen.headersAfterGap.push_back({cell->Col(), TrimControl(renderer.Render(*cell))});
    }
    if (row < 1 || row > rows || cell->Col() >= targets.size()) continue;
    const std::vector<size_t>& feeds = targets[cell->Col()];
    if (feeds.empty()) continue;
    const int j = row - 1;
    const size_t k = cell->Col();
    std::string* text = nullptr;
    try {
      if (textFeed[k] != SheetTable::npos)
        text = &textCells[k][static_cast<size_t>(j)];
      else if ((j == 0 && masksFirstRow[k]) || !showsDigits(*cell))
        text = &scratch;
      if (text) {
        renderer.Render(*cell, *text);
        if (IsBlank(*text)) {
          // The cell keeps the column's default, as if nothing had been read.
          text->clear();
          continue;
        }
      }
    } catch (...) {
      for (size_t i : feeds) fail(i, j);
      continue;
    }
    if (survey)
      for (size_t i : feeds) filled[i][static_cast<size_t>(j)] = 1;
    for (size_t i : feeds) {
      if (j > failedRow[i]) continue;
      try {
        try {
          const SheetColumn& column = work.Column(i);
          switch (column.kind) {
            case ColumnKind::Date:
              work.SetNumber(static_cast<size_t>(j), i, ValueToDouble(cell->Value(), fs));
              break;
            case ColumnKind::Number:
              if (j == 0) {
                std::string mask = MaskFromFirstRow(*text, fs);
                if (!mask.empty()) work.SetMask(i, std::move(mask));
              }
              work.SetNumber(static_cast<size_t>(j), i, ValueToDouble(cell->Value(), fs));
              break;
            case ColumnKind::Text:
              if (i != textFeed[k]) work.SetText(static_cast<size_t>(j), i, *text);
              break;
          }
        } catch (const NotANumber&) {
          // A value is never a number without a display text, so `text` holds what it shows.
          const SheetColumn& column = work.Column(i);
          std::string shownText = text ? TrimControl(*text) : std::string();
          if (!survey)
            throw EVariantTypeCastError(
                TextoNoEsNumero(j + 2, column.caption, shownText, column.kind));
          seen.notNumbers.push_back({static_cast<uint32_t>(j), i, std::move(shownText)});
        }
      } catch (...) {
        fail(i, j);
      }
    }
  }
  for (size_t i = 0; i < columnCount; ++i)
    if (failure[i]) std::rethrow_exception(failure[i]);

  if (survey) {
    seen.sheetName = sheet->Name;
    seen.dataRows = static_cast<size_t>(rows);
    std::sort(seen.headersAfterGap.begin(), seen.headersAfterGap.end(),
              [](const SurveyedHeader& a, const SurveyedHeader& b) { return a.column < b.column; });
    std::sort(seen.notNumbers.begin(), seen.notNumbers.end(),
              [](const SurveyedNotANumber& a, const SurveyedNotANumber& b) {
                return a.row != b.row ? a.row < b.row : a.column < b.column;
              });
    for (size_t r = 0; r < usedBelow.size(); ++r)
      if (usedBelow[r]) seen.linesAfterBlock.push_back(static_cast<int>(r) + 1);
    seen.sourceColumn.assign(columnCount, -1);
    seen.blankRows.resize(columnCount);
    for (size_t k = 0; k < targets.size(); ++k)
      for (size_t i : targets[k]) seen.sourceColumn[i] = static_cast<int>(k);
    for (size_t i = 0; i < columnCount; ++i)
      for (size_t j = 0; j < filled[i].size(); ++j)
        if (!filled[i][j]) seen.blankRows[i].push_back(static_cast<uint32_t>(j));
    const xls::TSheets& sheets = file.Workbook().Sheets();
    for (int s = 1; s < sheets.Count(); ++s) {
      const xls::TSheet& other = *sheets.GetSheet(s);
      seen.otherSheets.push_back({other.Name, HeaderLineOf(other, renderer)});
    }
  }
  table.Swap(work);
  if (survey) *survey = std::move(seen);
}

}  // namespace

std::string TextoNoEsNumero(int line, std::string_view caption, std::string_view shown,
                            ColumnKind kind) {
  std::string text = "línea " + std::to_string(line) + ", columna ";
  text.append(caption).append(": «").append(shown).append("» no es ");
  text += kind == ColumnKind::Date ? "una fecha" : "un número";
  return text;
}

void ImportarExcel(const AnnexEntry& annex, const std::string& fileName, const FormatSettings& fs,
                   SheetTable& table, const ImportProgress& onProgress, ImportSurvey* survey) {
  if (fileName.empty()) return;
  xls::TXLSFile file;
  if (onProgress) file.OnProgress = onProgress;
  workbook::OpenWorkbook(file, fileName);
  ImportarLibroAbierto(annex, file, fs, table, survey);
}

void ImportarExcelBytes(const AnnexEntry& annex, std::string_view bytes, const FormatSettings& fs,
                        SheetTable& table, const ImportProgress& onProgress, ImportSurvey* survey) {
  xls::TXLSFile file;
  if (onProgress) file.OnProgress = onProgress;
  workbook::OpenWorkbookBytes(file, bytes);
  ImportarLibroAbierto(annex, file, fs, table, survey);
}

}  // namespace velmora::annex
