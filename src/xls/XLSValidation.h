// Data validations of a sheet (DV records) as TCellValidation items: kind, operator, messages,
// the cells covered and the two conditions as formula text.
#pragma once

#include "xls/BiffStream.h"
#include "xls/XLSFormula.h"
#include "workbook/model/XLSSheetItems.h"

namespace velmora::xls {

// Reads one DV record of sheet `sheet`. A condition the parser can not decode is left empty,
// or, with raiseOnUnknownFormula, fails with EXLS_UNKNOWNFORMULA. Fields missing from a short
// record keep their defaults.
TCellValidation ReadValidation(TEasyStream& data, const TPtgParser& parser, int sheet,
                               bool raiseOnUnknownFormula);

}  // namespace velmora::xls
