// The whole .xlsx reader: ReadXLSXBuffer over the input (the ZIP container, the relationships,
// workbook, styles, shared strings and sheet parts), then a walk of every stored cell of every
// sheet down to its display text, and of the merged ranges. The limits are those of the program
// but for the inflated sizes, cut so that one input stays within the fuzzer's time and memory.
// Seeds: fuzz/xlsx_reader_corpus (small workbooks of each writer and hand-made parts, among them
// extension elements beside the ones they shadow, strict namespaces, markup-compatibility
// fallbacks, sheets without parts, dates no calendar has, two entries of one name and a million
// empty shared strings).
// The errors that may leave the reader are EXLSXError and the model's own (EXLSError for a sheet
// name or a text too long for a cell; EConvertError and EListError only from the display text);
// any other exception, a crash, a hang or an allocation past the fuzzer's limit is a finding.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/FloatPicture.h"
#include "xlsx/XLSXReader.h"

#include "FuzzLocale.h"

using namespace velmora::xls;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  velmora::xlsx::XlsxLimits limits;
  limits.MaxPartBytes = 8u << 20;
  limits.MaxTotalBytes = 32u << 20;
  limits.RatioFloor = 1u << 20;
  TXLSFile file;
  try {
    velmora::xlsx::ReadXLSXBuffer(file, data, size, limits);
  } catch (const velmora::xlsx::EXLSXError&) {
  } catch (const EXLSError&) {
  }
  const TSheets& sheets = file.Workbook().Sheets();
  double sum = 0;
  for (int s = 0; s < sheets.Count(); ++s) {
    const TSheet* sheet = sheets.GetSheet(s);
    const TCells& cells = sheet->Cells();
    for (int i = 0; i < cells.Count(); ++i) {
      const TCell* cell = cells.GetItem(i);
      if (cells.FindCell(cell->Row(), cell->Col()) != cell) __builtin_trap();
      if (cell->Value().TextLength() > 65535) __builtin_trap();
      sum += cell->Value().AsDouble() + static_cast<double>(cell->Value().TextLength());
      sum += static_cast<double>(cell->Hyperlink().size()) +
             static_cast<double>(cell->HyperlinkType());
      try {
        sum += cell->NumberFormat().ifmt;
        sum += static_cast<double>(cell->GetValueAsString(CellTextLocale()).size());
      } catch (const velmora::EConvertError&) {
      } catch (const EListError&) {
      }
    }
    for (const TRange& r : sheet->Ranges()) {
      for (const TRect& rect : r.Rects)
        if (rect.FirstRow < 0 || rect.LastRow > 65535 || rect.FirstCol < 0 || rect.LastCol > 255)
          __builtin_trap();
      sum += static_cast<double>(r.Rects.size());
    }
  }
  return sum == 12345.678 ? 1 : 0;
}
