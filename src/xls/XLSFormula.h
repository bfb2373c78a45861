// Formula text from BIFF8 formula tokens (TPtgParser): references, areas, 3-D references through
// the link table, names, operators, constants, the usual worksheet functions and shared
// formulas. It answers false for anything it does not know (array constants, tables, macro
// functions, rare tokens); callers then clear the formula or fail the load. The text has no
// leading "="; function arguments are separated by the list separator.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "xls/XLSNames.h"

namespace velmora::xls {

// A SHRFMLA record: the cells sharing the formula and its tokens (relative to each cell).
struct TSharedFormula {
  int Sheet = 0;
  int FirstRow = 0, LastRow = 0, FirstCol = 0, LastCol = 0;
  std::vector<uint8_t> Tokens;
};

// Reads a SHRFMLA record's data; false when it is too short for its header or its tokens.
bool ParseSharedFormula(const uint8_t* data, size_t size, int sheet, TSharedFormula& out);

class TPtgParser {
 public:
  TPtgParser(const TXLSLinkTable& links, char listSeparator) : FLinks(links), FSeparator(listSeparator) {}

  // The text of `tokens` for the cell at row, col of sheet; false when they can not be decoded.
  bool Decode(const std::vector<uint8_t>& tokens, int sheet, int row, int col,
              const std::vector<TSharedFormula>& shared, std::string& text) const;

 private:
  bool DecodeTokens(const std::vector<uint8_t>& tokens, int sheet, int row, int col,
                    const std::vector<TSharedFormula>& shared, int depth, std::string& text) const;
  bool SheetPrefix(uint16_t ixti, std::string& prefix) const;

  const TXLSLinkTable& FLinks;
  char FSeparator;
};

// A cell reference in A1 style with "$" before absolute parts.
std::string CellReferenceText(int row, int col, bool rowRelative, bool colRelative);

}  // namespace velmora::xls
