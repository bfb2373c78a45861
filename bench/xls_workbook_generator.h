// The load benchmark's workbook: `rows` rows of 25 columns (10 shared-string texts, 14 numbers,
// one date), whose text columns cycle through `strings` shared strings (every tenth one 16-bit).
// With 65,535 rows and 140,000 strings the file is about 30 MB.
#pragma once

#include <cstdio>
#include <string>

#include "support/XlsTestWriter.h"

namespace velmora::xls::bench {

inline velmora::testing::Bytes GenerateLoadWorkbook(int rows, int strings) {
  using namespace velmora::testing;
  BiffWriter w;
  w.Bof(0x0005);
  w.Xf(0, 0, true);  // XF 0: the style XF
  w.Xf(0);           // XF 1: General
  w.Xf(4);           // XF 2: #,##0.00
  w.Xf(14);          // XF 3: a date
  w.BoundSheet("Datos");
  std::vector<std::u16string> sst;
  sst.reserve(static_cast<size_t>(strings));
  char buf[64];
  for (int i = 0; i < strings; ++i) {
    std::snprintf(buf, sizeof buf, "Texto %07d %s", i, i % 3 ? "abc" : "de prueba");
    std::u16string s(buf, buf + std::char_traits<char>::length(buf));
    if (i % 10 == 0) s += u" \u20AC\u00F1";
    sst.push_back(std::move(s));
  }
  WriteSst(w, sst);
  w.Eof();
  w.Bof(0x0010);
  uint32_t next = 0;
  for (int r = 0; r < rows; ++r) {
    const uint16_t row = static_cast<uint16_t>(r);
    for (uint16_t c = 0; c < 10; ++c) {
      w.LabelSst(row, c, 1, next);
      next = (next + 1) % static_cast<uint32_t>(strings);
    }
    for (uint16_t c = 10; c < 24; ++c) w.Number(row, c, c % 2 ? 2 : 1, r * 25.0 + c + 0.25);
    w.Number(row, 24, 3, 40000 + r % 5000);
  }
  w.Eof();
  return BuildWorkbookFile(w);
}

}  // namespace velmora::xls::bench
