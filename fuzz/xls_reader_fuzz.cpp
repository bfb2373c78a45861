// The whole workbook reader: TXLSFile::OpenStream over the input, then a walk of every stored
// cell of every sheet, down to its display text, its formula and hyperlink, and of what the
// secondary records left: ranges, print settings, validations, images, comments, the link table.
// Loads run with RaiseErrorOnReadUnknownFormula on odd-sized inputs, so both formula paths run.
// Seeds: tests/fixtures/xls plus fuzz/xls_reader_corpus (names, links, hyperlinks, validations,
// pictures and comments built record by record). The errors that may leave the reader are
// EXLSError, ECFileError and the two list errors (and, from the display text, EConvertError);
// any other exception, a crash, a hang or an allocation past the fuzzer's limit is a finding.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "core/FloatPicture.h"
#include "xls/XLSReader.h"

#include "FuzzLocale.h"

using namespace velmora::xls;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  TXLSFile file;
  file.Options().RaiseErrorOnReadUnknownFormula = size % 2 == 1;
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
      sum += static_cast<double>(cell->Formula().size() + cell->Hyperlink().size()) +
             static_cast<double>(cell->HyperlinkType());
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
  for (int s = 0; s < sheets.Count(); ++s) {
    const TSheet* sheet = sheets.GetSheet(s);
    for (const TRange& r : sheet->Ranges())
      sum += static_cast<double>(r.Name.size() + r.Rects.size());
    sum +=
        static_cast<double>(sheet->PageSetup.PrintArea.size() + sheet->PageSetup.PrintTitleLastRow);
    for (const TCellValidation& v : sheet->CellValidations)
      sum += static_cast<double>(v.Condition1.size() + v.Condition2.size() + v.Ranges.size() +
                                 v.InputTitle.size());
    for (const TXLSImage& image : sheet->Images) {
      if (image.Width < 1 || image.Height < 1) __builtin_trap();
      sum += static_cast<double>(image.Data.size() + image.Col + image.Row);
    }
    for (const TCellComment& c : sheet->CellComments) {
      if (c.Row < 0 || c.Row > 65535 || c.Col < 0 || c.Col > 255) __builtin_trap();
      sum += static_cast<double>(c.Text.size() + c.Author.size());
    }
  }
  const TXLSLinkTable& links = file.Workbook().LinkTable();
  for (int d = 0; d < links.DocumentCount(); ++d)
    sum +=
        static_cast<double>(links.Document(d).Names.size() + links.Document(d).SheetNames.size());
  sum += static_cast<double>(links.Items().size() + links.Local().Names.size());
  return sum == 12345.678 ? 1 : 0;
}
