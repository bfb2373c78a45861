// Annex workbooks the review of imported rows is shown with, shared by the command, send and
// window tests: the same few faults wherever the review is seen.
#pragma once

#include <string>

#include "support/XlsTestWriter.h"

namespace velmora::testing {

// An Anexo 6 workbook of three complete rows with valid CUITs; `cuitHeader` is what line 1 says
// above the CUIT column (column C). With "CUlT" (a lower-case L) no column feeds CUIT and every
// row would go out with CUIT 0. `rows` (at most 3) of them are written.
inline TestWorkbook Anexo6Workbook(const std::string& cuitHeader = "CUIT", int rows = 3) {
  TestWorkbook wb;
  const char* headers[] = {"TIPO_OPERACION",
                           "TIPO_SOCIO",
                           "CUIT",
                           "NOMBRE",
                           "TIPO_ACTA",
                           "FECHA_ACTA",
                           "ACTA_NRO",
                           "FECHA_DE_TRANSACCION",
                           "MODALIDAD",
                           "CAPITAL_SUSCRIPTO",
                           "CAPITAL_INTEGRADO",
                           "CEDENTE_CUIT",
                           "CEDENTE_NOMBRE"};
  for (int c = 0; c < 13; ++c) wb.Text(0, c, c == 2 ? cuitHeader : headers[c]);
  const uint16_t date = wb.AddBuiltinFormat(14);
  const double cuits[] = {33474516852.0, 20123456786.0, 30712345671.0};
  const char* names[] = {"Frigorífico San José S.A.", "Ana Pérez", "Molinos del Sur S.A."};
  for (int r = 1; r <= rows && r <= 3; ++r) {
    wb.Text(r, 0, "SUSCRIPCION");
    wb.Text(r, 1, "PARTICIPE");
    wb.Number(r, 2, cuits[r - 1]);
    wb.Text(r, 3, names[r - 1]);
    wb.Text(r, 4, "ORDINARIA");
    wb.Number(r, 5, 45292, date);
    wb.Text(r, 6, std::to_string(100 + r));
    wb.Number(r, 7, 45300 + r, date);
    wb.Text(r, 8, "EFECTIVO");
    wb.Number(r, 9, 1000.0 * r);
    wb.Number(r, 10, 500.0 * r);
    wb.Number(r, 11, 20400000000.0);
    wb.Text(r, 12, "Cedente S.R.L.");
  }
  return wb;
}

}  // namespace velmora::testing
