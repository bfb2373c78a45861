// Formula text from BIFF8 formula tokens (TPtgParser): references, areas, 3-D references through
// the link table, names, operators, constants, the usual worksheet functions and shared
// formulas. It answers false for anything it does not know (array constants, tables, macro
// functions, rare tokens); callers then clear the formula or fail the load. The text has no
// leading "="; function arguments are separated by the list separator.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "workbook/model/XLSNames.h"

namespace velmora::xls {

// A SHRFMLA record: the cells sharing the formula and its tokens (relative to each cell).
struct TSharedFormula {
  int Sheet = 0;
  int FirstRow = 0, LastRow = 0, FirstCol = 0, LastCol = 0;
  std::vector<uint8_t> Tokens;
};

// Reads a SHRFMLA record's data; false when it is too short for its header or its tokens.
bool ParseSharedFormula(const uint8_t* data, size_t size, int sheet, TSharedFormula& out);

// The shared formulas of a workbook found by sheet and first cell (the cell a FORMULA's
// reference token names). The first record for a cell wins.
class TSharedFormulas {
 public:
  void Add(TSharedFormula formula);
  const TSharedFormula* Find(int sheet, int row, int col) const;
  bool Empty() const { return FItems.empty(); }

 private:
  static uint64_t Key(int sheet, int row, int col) {
    return static_cast<uint64_t>(static_cast<uint32_t>(sheet)) << 32 |
           static_cast<uint32_t>(row & 0xFFFF) << 16 | static_cast<uint32_t>(col & 0xFFFF);
  }
  std::vector<TSharedFormula> FItems;
  std::unordered_map<uint64_t, size_t> FIndex;
};

class TPtgParser {
 public:
  TPtgParser(const TXLSLinkTable& links, char listSeparator)
      : FLinks(links), FSeparator(listSeparator) {}

  // The text of `tokens` for the cell at row, col of sheet; false when they can not be decoded.
  bool Decode(const std::vector<uint8_t>& tokens, int sheet, int row, int col,
              const TSharedFormulas& shared, std::string& text) const;

 private:
  const TXLSLinkTable& FLinks;
  char FSeparator;
};

// A cell reference in A1 style with "$" before absolute parts.
std::string CellReferenceText(int row, int col, bool rowRelative, bool colRelative);

}  // namespace velmora::xls
