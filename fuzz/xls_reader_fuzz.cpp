// The whole workbook reader: TXLSFile::OpenStream over the input, then a walk of every stored
// cell of every sheet, down to its display text. The errors that may leave the reader are
// EXLSError, ECFileError and the two list errors (and, from the display text, EConvertError);
// any other exception, a crash, a hang or an allocation past the fuzzer's limit is a finding.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "core/FormatFloat.h"
#include "xls/XLSReader.h"

using namespace velmora::xls;

// A comma-decimal locale with a multi-byte currency sign, so that every substitution shows.
static const velmora::FormatSettings& CellTextLocale() {
  static const velmora::FormatSettings fs = [] {
    velmora::FormatSettings s = velmora::FormatSettings::Invariant();
    s.DecimalSeparator = ",";
    s.ThousandSeparator = ".";
    s.CurrencyString = "\xE2\x82\xAC";
    return s;
  }();
  return fs;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  TXLSFile file;
  try {
    file.OpenStream(&in);
  } catch (const EXLSError&) {
  } catch (const ECFileError&) {
  } catch (const EListError&) {
  } catch (const ERangeError&) {
  }
  // Whatever was loaded, also after a failure, must be sound.
  const TSheets& sheets = file.Workbook().Sheets();
  double sum = 0;
  for (int s = 0; s < sheets.Count(); ++s) {
    const TCells& cells = sheets.GetSheet(s)->Cells();
    for (int i = 0; i < cells.Count(); ++i) {
      const TCell* cell = cells.GetItem(i);
      if (cells.FindCell(cell->Row(), cell->Col()) != cell) __builtin_trap();
      sum += cell->Value().AsDouble() + static_cast<double>(cell->Value().TextLength());
      try {
        sum += cell->NumberFormat().ifmt;
      } catch (const EListError&) {
      }
      // Its display text: the renderer may refuse a format ("Format string too long", a
      // fraction denominator that is not a number) but never fails otherwise.
      try {
        sum += static_cast<double>(cell->GetValueAsString(CellTextLocale()).size());
      } catch (const velmora::EConvertError&) {
      } catch (const EListError&) {
      }
    }
  }
  return sum == 12345.678 ? 1 : 0;
}
