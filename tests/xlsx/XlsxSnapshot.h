// What an .xlsx load leaves, as text, to tell two ways of reading apart: a cell's kind, value and
// display text, and every stored cell of the first sheet with the failure, if any. Shared by the
// reader's tests and the differential fuzz target.
#pragma once

#include <exception>
#include <string>

#include "core/FloatText.h"
#include "core/FormatSettings.h"
#include "core/TextUtils.h"
#include "workbook/model/ReaderSettings.h"
#include "xlsx/XLSXReader.h"
#include "XlsxTestWriter.h"

namespace velmora::xlsx::testing {

// "kind value|text" of a cell as the workbook command would tell them apart.
inline std::string Describe(const xls::TCell* cell) {
  using xls::TVarType;
  if (!cell) return "absent";
  const xls::TCellValue& v = cell->Value();
  std::string kind = v.IsText()                         ? "text"
                     : v.Kind() == TVarType::varBoolean ? "bool"
                     : v.Kind() == TVarType::varDate    ? "date"
                     : v.IsNumeric()                    ? "number"
                                                        : "empty";
  std::string value = v.IsWideText() ? Utf16ToUtf8(v.AsWide())
                      : v.Kind() == TVarType::varString
                          ? xls::CodePageToUtf8(v.AsBytes(), xls::ReaderCodePage())
                      : v.Kind() == TVarType::varBoolean ? (v.AsBool() ? "TRUE" : "FALSE")
                      : v.IsNumeric()                    ? ShortestRoundTrip(v.AsDouble())
                                                         : "";
  return kind + " " + value + "|" + cell->GetValueAsString(FormatSettings::Invariant());
}

// Every stored cell in insertion order with its position, value and XF, the size of the XF table,
// or the failure: what a load leaves, to tell two ways of reading apart. A value that can't be
// shown says why in its place.
inline std::string SnapshotOfPackage(const std::string& bytes, bool plainScanner,
                                     XlsxLimits limits = {}) {
  limits.PlainScanner = plainScanner;
  xls::TXLSFile file;
  std::string out;
  try {
    ReadXLSXBuffer(file, bytes.data(), bytes.size(), limits);
  } catch (const std::exception& e) {
    out = std::string("error: ") + e.what() + "\n";
  }
  if (file.Workbook().Sheets().Count() == 0) return out;
  const auto& cells = file.Workbook().Sheets().GetSheet(0)->Cells();
  for (int i = 0; i < cells.Count(); ++i) {
    const xls::TCell* c = cells.GetItem(i);
    std::string shown;
    try {
      shown = Describe(c);
    } catch (const std::exception& e) {
      shown = std::string("not shown: ") + e.what();
    }
    out += std::to_string(c->Row()) + "," + std::to_string(c->Col()) + " xf " +
           std::to_string(c->XFTableIndex()) + " " + shown + "\n";
  }
  return out + "xfs " + std::to_string(file.Workbook().XFTable().Count());
}

inline std::string Snapshot(const Parts& parts, bool plainScanner) {
  return SnapshotOfPackage(BuildPackage(parts), plainScanner);
}

// Styles for the shape tests: general, a number format, general again, a date, and a filled one.
inline std::string ShapeStyles() {
  return StylesXml(
      "",
      "<xf numFmtId=\"0\"/><xf numFmtId=\"4\"/><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/>"
      "<xf numFmtId=\"0\" fillId=\"1\"/>",
      "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
      "<fill><patternFill patternType=\"solid\"/></fill></fills>");
}

}  // namespace velmora::xlsx::testing
