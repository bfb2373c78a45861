// The .xlsx twin of the load benchmark's workbook (xls_workbook_generator.h): `rows` rows of 25
// columns, 10 shared-string texts cycling through `strings` strings (every tenth one with
// characters past Latin-1), 14 numbers (General and #,##0.00) and one date (format 14), in a
// shared-string table, a styles part and one sheet part, as Excel lays them out.
#pragma once

#include <cstdio>
#include <string>

#include "XlsxTestWriter.h"

namespace velmora::xlsx::bench {

inline std::string ColumnName(int c) {
  std::string s;
  for (int n = c + 1; n > 0; n = (n - 1) / 26)
    s.insert(s.begin(), static_cast<char>('A' + (n - 1) % 26));
  return s;
}

inline std::string GenerateLoadXlsx(int rows, int strings) {
  using namespace velmora::xlsx::testing;
  std::string sst;
  char buf[96];
  for (int i = 0; i < strings; ++i) {
    std::snprintf(buf, sizeof buf, "<si><t>Texto %07d %s%s</t></si>", i,
                  i % 3 ? "abc" : "de prueba", i % 10 == 0 ? " \u20AC\u00F1" : "");
    sst += buf;
  }
  std::string data;
  data.reserve(static_cast<size_t>(rows) * 1000);
  std::string cols[25];
  for (int c = 0; c < 25; ++c) cols[c] = ColumnName(c);
  int next = 0;
  for (int r = 0; r < rows; ++r) {
    const std::string row = std::to_string(r + 1);
    data += "<row r=\"" + row + "\" spans=\"1:25\">";
    for (int c = 0; c < 10; ++c) {
      data += "<c r=\"" + cols[c] + row + "\" t=\"s\"><v>" + std::to_string(next) + "</v></c>";
      next = (next + 1) % strings;
    }
    for (int c = 10; c < 24; ++c) {
      std::snprintf(buf, sizeof buf, "<c r=\"%s%s\" s=\"%d\"><v>%.17g</v></c>", cols[c].c_str(),
                    row.c_str(), c % 2 ? 1 : 0, r * 25.0 + c + 0.25);
      data += buf;
    }
    data += "<c r=\"" + cols[24] + row + "\" s=\"2\"><v>" + std::to_string(40000 + r % 5000) +
            "</v></c></row>";
  }
  Parts parts = OneSheetWorkbook();
  parts["xl/worksheets/sheet1.xml"] = SheetXml(data);
  parts["xl/sharedStrings.xml"] = SharedStringsXml(sst);
  parts["xl/styles.xml"] =
      StylesXml("", "<xf numFmtId=\"0\"/><xf numFmtId=\"4\"/><xf numFmtId=\"14\"/>");
  return BuildPackage(parts);
}

}  // namespace velmora::xlsx::bench
