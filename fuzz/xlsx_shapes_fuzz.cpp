// The one-step reading of a sheet's rows and cells and of shared-string items against expat
// alone: the input is split at its first zero byte into the items of the shared-string part and
// the rows of the sheet, and the workbook built of them (with styles for a number format, a date
// and a fill) is read both ways. The stored cells (position, XF, kind and value) and the failure
// must be the same; any difference is a finding.
// Seeds: fuzz/xlsx_shapes_corpus (rows and items as Excel writes them, and their near misses);
// dictionary: fuzz/xlsx_shapes.dict.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "core/FloatText.h"
#include "xls/CFile.h"
#include "xlsx/XLSXReader.h"
#include "XlsxTestWriter.h"

using namespace velmora::xlsx::testing;
using velmora::xls::TCell;
using velmora::xls::TXLSFile;

namespace {

std::string Snapshot(const std::string& package, bool plainScanner) {
  velmora::xlsx::XlsxLimits limits;
  limits.PlainScanner = plainScanner;
  limits.MaxPartBytes = 8u << 20;
  limits.MaxTotalBytes = 32u << 20;
  TXLSFile file;
  std::string out;
  try {
    velmora::xlsx::ReadXLSXBuffer(file, package.data(), package.size(), limits);
  } catch (const std::exception& e) {
    out = std::string("error: ") + e.what() + "\n";
  }
  if (file.Workbook().Sheets().Count() == 0) return out;
  const auto& cells = file.Workbook().Sheets().GetSheet(0)->Cells();
  for (int i = 0; i < cells.Count(); ++i) {
    const TCell* c = cells.GetItem(i);
    const auto& v = c->Value();
    out += std::to_string(c->Row()) + "," + std::to_string(c->Col()) + " " +
           std::to_string(c->XFTableIndex()) + " " + std::to_string(static_cast<int>(v.Kind())) +
           " " + velmora::ShortestRoundTrip(v.AsDouble()) + " " + std::string(v.AsBytes());
    for (char16_t u : v.AsWide()) out += std::to_string(u) + ".";
    out += "\n";
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t zero = input.find('\0');
  const std::string_view items =
      zero == std::string_view::npos ? std::string_view() : input.substr(0, zero);
  const std::string_view rows = zero == std::string_view::npos ? input : input.substr(zero + 1);
  Parts parts = OneSheetWorkbook(std::string(rows));
  parts["xl/sharedStrings.xml"] = SharedStringsXml(std::string(items));
  parts["xl/styles.xml"] =
      StylesXml("",
                "<xf numFmtId=\"0\"/><xf numFmtId=\"4\"/><xf numFmtId=\"14\"/><xf numFmtId=\"0\" "
                "fillId=\"1\"/>",
                "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
                "<fill><patternFill patternType=\"solid\"/></fill></fills>");
  const std::string package = BuildPackage(parts);
  if (Snapshot(package, true) != Snapshot(package, false)) __builtin_trap();
  return 0;
}
