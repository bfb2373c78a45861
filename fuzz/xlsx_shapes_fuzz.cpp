// The one-step reading of a sheet's rows and cells and of shared-string items against expat
// alone: the input is split at its first zero byte into the items of the shared-string part and
// the rows of the sheet, and the workbook built of them (with the shape tests' styles: a number
// format, a date and a fill) is read both ways. The stored cells (position, XF, kind, value and
// display text) and the failure must be the same; any difference is a finding.
// Seeds: fuzz/xlsx_shapes_corpus (rows and items as Excel writes them, and their near misses);
// dictionary: fuzz/xlsx_shapes.dict.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "XlsxSnapshot.h"
#include "XlsxTestWriter.h"

using namespace velmora::xlsx::testing;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t zero = input.find('\0');
  const std::string_view items =
      zero == std::string_view::npos ? std::string_view() : input.substr(0, zero);
  const std::string_view rows = zero == std::string_view::npos ? input : input.substr(zero + 1);
  Parts parts = OneSheetWorkbook(std::string(rows));
  parts["xl/sharedStrings.xml"] = SharedStringsXml(std::string(items));
  parts["xl/styles.xml"] = ShapeStyles();
  // Inflated sizes cut so that one input stays within the fuzzer's time and memory.
  velmora::xlsx::XlsxLimits limits;
  limits.MaxPartBytes = 8u << 20;
  limits.MaxTotalBytes = 32u << 20;
  const std::string package = BuildPackage(parts);
  if (SnapshotOfPackage(package, true, limits) != SnapshotOfPackage(package, false, limits))
    __builtin_trap();
  return 0;
}
