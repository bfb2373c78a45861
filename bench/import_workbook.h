// A full Anexo A workbook for the import benchmarks: a header line with the annex's 25 captions
// and 65,535 data rows shaped like a real one (order numbers and codes as text in the shared
// string table, as spreadsheet programs write them; CUITs as plain numbers; amounts with a
// thousands format), about 27 MB of BIFF8 records.
#pragma once

#include <string>

#include "support/XlsTestWriter.h"
#include "annex/uAnexosJSONObjects.h"

namespace velmora::bench {

inline velmora::testing::TestWorkbook MakeAnexoAWorkbook(int rows) {
  static const char* const kTexts[] = {"EMPRESA DEL LITORAL S.A.",
                                       "SERVICIOS",
                                       "MICRO",
                                       "PESOS",
                                       "BANCO NACION",
                                       "FRANCES",
                                       "MENSUAL",
                                       "NO",
                                       "GC1",
                                       "SI"};
  velmora::testing::TestWorkbook wb;
  const uint16_t amount = wb.AddFormat("#,##0.00");
  const annex::AnnexEntry& a = *annex::FindAnnexByPath("anexo_a");
  int c = 0;
  for (const auto& f : a.fields) wb.Text(0, c++, f.property);
  for (int r = 1; r <= rows; ++r) {
    c = 0;
    for (const auto& f : a.fields) {
      const std::string name = f.property;
      if (f.kind == annex::ValueKind::Text) {
        wb.SharedText(r, c, c == 0 ? std::to_string(100000 + r) : kTexts[(r + c) % 10]);
      } else if (name.find("CUIT") != std::string::npos) {
        wb.Number(r, c, 20304050607.0 + r);
      } else {
        wb.Number(r, c, (r % 5000) * 1234.56 + 0.25, amount);
      }
      ++c;
    }
  }
  return wb;
}

}  // namespace velmora::bench
