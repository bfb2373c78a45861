/*
 * Turns BIFF8 formula token bytes into formula text with a stack machine. DecodeAll reads one
 * token at a time and looks up its base kind in kTokenKinds, which gives the number of fixed
 * operand bytes to consume and a decoder. The decoder pops operand texts and pushes the combined
 * text, and the run succeeds only if exactly one text is left. Shared formulas are kept in
 * TSharedFormulas under their sheet and first cell, and a shared-formula token decodes their
 * tokens one level deeper. 3-D references get their sheet prefix from the link table, and function
 * names come from kFunctions.
 */
#include "xls/XLSFormula.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

#include "core/TextUtils.h"
#include "workbook/model/ReaderSettings.h"

namespace velmora::xls {

namespace {

// One known worksheet function: its function index in the token, its name in the text, and how
// many arguments a fixed-count token pops.
struct FunctionInfo {
  uint16_t Index;
  const char* Name;
  int8_t Args;  // fixed argument count; -1 for a variable count
};

// The worksheet functions ([MS-XLS] Ftab) met in everyday workbooks, by function index.
// clang-format off
constexpr FunctionInfo kFunctions[] = {
    {0, "COUNT", -1},      {1, "IF", -1},          {2, "ISNA", 1},          {3, "ISERROR", 1},
    {4, "SUM", -1},        {5, "AVERAGE", -1},     {6, "MIN", -1},          {7, "MAX", -1},
    {8, "ROW", -1},        {9, "COLUMN", -1},      {10, "NA", 0},           {11, "NPV", -1},
    {12, "STDEV", -1},     {13, "DOLLAR", -1},     {14, "FIXED", -1},       {15, "SIN", 1},
    {16, "COS", 1},        {17, "TAN", 1},         {18, "ATAN", 1},         {19, "PI", 0},
    {20, "SQRT", 1},       {21, "EXP", 1},         {22, "LN", 1},           {23, "LOG10", 1},
    {24, "ABS", 1},        {25, "INT", 1},         {26, "SIGN", 1},         {27, "ROUND", 2},
    {28, "LOOKUP", -1},    {29, "INDEX", -1},      {30, "REPT", 2},         {31, "MID", 3},
    {32, "LEN", 1},        {33, "VALUE", 1},       {34, "TRUE", 0},         {35, "FALSE", 0},
    {36, "AND", -1},       {37, "OR", -1},         {38, "NOT", 1},          {39, "MOD", 2},
    {48, "TEXT", 2},       {56, "PV", -1},         {57, "FV", -1},          {58, "NPER", -1},
    {59, "PMT", -1},       {63, "RAND", 0},        {64, "MATCH", -1},       {65, "DATE", 3},
    {66, "TIME", 3},       {67, "DAY", 1},         {68, "MONTH", 1},        {69, "YEAR", 1},
    {70, "WEEKDAY", -1},   {71, "HOUR", 1},        {72, "MINUTE", 1},       {73, "SECOND", 1},
    {74, "NOW", 0},        {76, "ROWS", 1},        {77, "COLUMNS", 1},      {78, "OFFSET", -1},
    {82, "SEARCH", -1},    {97, "ATAN2", 2},       {98, "ASIN", 1},         {99, "ACOS", 1},
    {100, "CHOOSE", -1},   {101, "HLOOKUP", -1},   {102, "VLOOKUP", -1},    {105, "ISREF", 1},
    {109, "LOG", -1},      {111, "CHAR", 1},       {112, "LOWER", 1},       {113, "UPPER", 1},
    {114, "PROPER", 1},    {115, "LEFT", -1},      {116, "RIGHT", -1},      {117, "EXACT", 2},
    {118, "TRIM", 1},      {119, "REPLACE", 4},    {120, "SUBSTITUTE", -1}, {121, "CODE", 1},
    {124, "FIND", -1},     {125, "CELL", -1},      {126, "ISERR", 1},       {127, "ISTEXT", 1},
    {128, "ISNUMBER", 1},  {129, "ISBLANK", 1},    {130, "T", 1},           {131, "N", 1},
    {140, "DATEVALUE", 1}, {141, "TIMEVALUE", 1},  {148, "INDIRECT", -1},   {162, "CLEAN", 1},
    {169, "COUNTA", -1},   {183, "PRODUCT", -1},   {184, "FACT", 1},        {190, "ISNONTEXT", 1},
    {197, "TRUNC", -1},    {198, "ISLOGICAL", 1},  {212, "ROUNDUP", 2},     {213, "ROUNDDOWN", 2},
    {216, "RANK", -1},     {219, "ADDRESS", -1},   {220, "DAYS360", -1},    {221, "TODAY", 0},
    {227, "MEDIAN", -1},   {228, "SUMPRODUCT", -1}, {285, "FLOOR", 2},      {288, "CEILING", 2},
    {336, "CONCATENATE", -1}, {337, "POWER", 2},   {342, "RADIANS", 1},     {343, "DEGREES", 1},
    {344, "SUBTOTAL", -1}, {345, "SUMIF", -1},     {346, "COUNTIF", 2},     {347, "COUNTBLANK", 1},
    {359, "HYPERLINK", -1},
};
// clang-format on

const FunctionInfo* FindFunction(uint16_t index) {
  // Linear search by index; an index missing from the table returns nullptr, and the caller then
  // fails the whole formula.
  for (const auto& f : kFunctions)
    if (f.Index == index) return &f;
  return nullptr;
}

// Maps an error token's code byte to its text; any other code returns nullptr, which makes
// ErrorConstant fail.
const char* ErrorText(uint8_t code) {
  switch (code) {
    case 0x00: return "#NULL!";
    case 0x07: return "#DIV/0!";
    case 0x0F: return "#VALUE!";
    case 0x17: return "#REF!";
    case 0x1D: return "#NAME?";
    case 0x24: return "#NUM!";
    case 0x2A: return "#N/A";
    default: return nullptr;
  }
}

// std::to_chars without a format gives the shortest text that reads back to the same double, e.g.
// 0.5 gives "0.5".
std::string NumberText(double v) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// Turns a 0-based column into bijective base-26 letters. For example, col 27 becomes 28, which
// gives (27 % 26) = 1 → 'B' and col = 27 / 26 = 1, then 0 → 'A', so the result is "AB".
std::string ColumnLetters(int col) {
  std::string s;
  ++col;
  while (col > 0) {
    s.insert(s.begin(), static_cast<char>('A' + (col - 1) % 26));
    col = (col - 1) / 26;
  }
  return s;
}

// Names made only of ASCII letters, digits, '_' and '.' (or bytes ≥ 0x80) stay bare. "Hoja 1"
// needs quotes because of the space, and "[b.xls]Uno:Dos" needs them because of the brackets and
// colon.
bool NeedsQuotes(const std::string& name) {
  if (name.empty()) return true;
  return std::any_of(name.begin(), name.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return !(u >= 0x80 || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
             (c >= 'a' && c <= 'z') || c == '_' || c == '.');
  });
}

// Doubles each apostrophe inside the quotes, so Ana's becomes 'Ana''s'.
std::string QuoteSheet(const std::string& name) {
  if (!NeedsQuotes(name)) return name;
  std::string s = "'";
  for (const char c : name) {
    if (c == '\'') s += '\'';
    s += c;
  }
  return s + "'";
}

// Little-endian 16-bit read; callers have already checked that two bytes are there.
uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// A reference in a shared formula: relative parts are offsets from the cell.
void Relative(uint16_t rowField, uint16_t colField, int row, int col, int& outRow, int& outCol) {
  // Bit 15 of colField marks a relative row and bit 14 a relative column. A relative row is a
  // signed 16-bit offset kept to 16 bits, and a relative column is a signed 8-bit offset kept to 8
  // bits. For example, row 10 with rowField 0xFFFF gives 9, and col 3 with colField 0xC0FE (offset
  // -2) gives 1.
  outRow = rowField;
  outCol = colField & 0x3FFF;
  if (colField & 0x8000) outRow = (row + static_cast<int16_t>(rowField)) & 0xFFFF;
  if (colField & 0x4000) outCol = (col + static_cast<int8_t>(colField & 0xFF)) & 0xFF;
}

}  // namespace

// Row and col are 0-based. For example, (4, 2, true, false) gives "$C5".
std::string CellReferenceText(int row, int col, bool rowRelative, bool colRelative) {
  return (colRelative ? "" : "$") + ColumnLetters(col) + (rowRelative ? "" : "$") +
         std::to_string(row + 1);
}

// Reads the first row and last row words at 0 and 2, the column bytes at 4 and 5, and the token
// length at 8, with the tokens starting at 10. The size ≥ 10 check keeps size - 10 from wrapping,
// and tokens that run past the record fail.
bool ParseSharedFormula(const uint8_t* data, size_t size, int sheet, TSharedFormula& out) {
  if (size < 10) return false;
  out.Sheet = sheet;
  out.FirstRow = Word(data);
  out.LastRow = Word(data + 2);
  out.FirstCol = data[4];
  out.LastCol = data[5];
  const uint16_t length = Word(data + 8);
  if (size - 10 < length) return false;
  out.Tokens.assign(data + 10, data + 10 + length);
  return true;
}

void TSharedFormulas::Add(TSharedFormula formula) {
  // emplace inserts only when the key is new. The index stored is FItems.size() before the push,
  // which is the new item's position, and a duplicate first cell is dropped.
  if (FIndex.emplace(Key(formula.Sheet, formula.FirstRow, formula.FirstCol), FItems.size()).second)
    FItems.push_back(std::move(formula));
}

// Matches only the exact first cell. Key keeps the low 16 bits of row and col.
const TSharedFormula* TSharedFormulas::Find(int sheet, int row, int col) const {
  const auto it = FIndex.find(Key(sheet, row, col));
  return it == FIndex.end() ? nullptr : &FItems[it->second];
}

namespace {

// The sheet part of a 3-D reference ("Hoja1!", "'[b.xls]Uno:Dos'!") through the link table;
// false when the table does not hold it.
bool SheetPrefix(const TXLSLinkTable& links, uint16_t ixti, std::string& prefix) {
  // ixti indexes the EXTERNSHEET items, and the item's Document indexes the link documents; every
  // index is range-checked before use. For example, sheets Uno..Dos of external b.xls give
  // "'[b.xls]Uno:Dos'!", and a local single sheet Hoja1 gives "Hoja1!".
  const auto& items = links.Items();
  if (ixti >= items.size()) return false;
  const TLinkTableItem& item = items[ixti];
  if (item.Document < 0 || item.Document >= links.DocumentCount()) return false;
  const TXLSLinkDocument& doc = links.Document(item.Document);
  auto sheetName = [&](int i, std::string& out) {
    if (i < 0 || i >= static_cast<int>(doc.SheetNames.size())) return false;
    out = doc.SheetNames[i];
    return true;
  };
  std::string first, last;
  if (!sheetName(item.FirstSheet, first)) return false;
  std::string text = first;
  // A single-sheet reference gets no ":last" part.
  if (item.LastSheet != item.FirstSheet) {
    if (!sheetName(item.LastSheet, last)) return false;
    text += ":" + last;
  }
  if (!doc.Local) text = "[" + doc.Name + "]" + text;
  prefix = QuoteSheet(text) + "!";
  return true;
}

// One run over a formula's tokens: the operand stack of the texts decoded so far.
struct TDecoding {
  // Decoding context: p and n are the token bytes, i is the read position, depth is the
  // shared-formula nesting level, and row and col are the cell that relative references are taken
  // from.
  const TXLSLinkTable& links;
  const std::string& separator;
  const TSharedFormulas& shared;
  int sheet, row, col, depth;
  const uint8_t* p;
  size_t n;
  size_t i = 0;
  std::vector<std::string> stack{};

  // Safe from underflow because i never passes n: every advance is checked first.
  bool Have(size_t bytes) const { return n - i >= bytes; }
  bool Pop(std::string& out) {
    if (stack.empty()) return false;
    out = std::move(stack.back());
    stack.pop_back();
    return true;
  }
};

// Declared ahead because SharedFormula decodes a shared formula's tokens recursively.
bool DecodeAll(const TXLSLinkTable& links, const std::string& separator,
               const std::vector<uint8_t>& tokens, int sheet, int row, int col,
               const TSharedFormulas& shared, int depth, std::string& text);

// The decoders of the token kinds. Each gets the token's base kind and its fixed operand bytes
// (already known to be there and consumed); a token with more data reads it from the run.
using TTokenDecoder = bool (*)(TDecoding& d, uint8_t base, const uint8_t* operand);

// The operand holds the row and column of the shared formula's first cell. Nesting is allowed only
// from depth 0, so a shared formula that points to another one fails and recursion stops at one
// level. The inner tokens use this cell's row and col, so their relative references resolve to
// this cell.
bool SharedFormula(TDecoding& d, uint8_t, const uint8_t* op) {
  if (d.depth > 0) return false;
  const TSharedFormula* it = d.shared.Find(d.sheet, Word(op), Word(op + 2));
  if (!it) return false;
  std::string inner;
  if (!DecodeAll(d.links, d.separator, it->Tokens, d.sheet, d.row, d.col, d.shared, d.depth + 1,
                 inner))
    return false;
  d.stack.push_back(std::move(inner));
  return true;
}

// Base 0x03..0x11 indexes kOps at base - 3, e.g. 0x05 gives "*", 0x0F gives the space
// (intersection) and 0x11 gives ":". Union (0x10) uses the list separator instead of kOps.
bool BinaryOperator(TDecoding& d, uint8_t base, const uint8_t*) {
  static const char* const kOps[] = {
      "+", "-", "*", "/", "^", "&", "<", "<=", "=", ">=", ">", "<>", " ", ",", ":"};
  std::string a, b;
  // The right operand is on top: A1-B1 pushes A1 then B1, so b is popped first.
  if (!d.Pop(b) || !d.Pop(a)) return false;
  const std::string op = base == 0x10 ? d.separator : kOps[base - 0x03];
  d.stack.push_back(a + op + b);
  return true;
}

bool UnaryOperator(TDecoding& d, uint8_t base, const uint8_t*) {
  std::string a;
  if (!d.Pop(a)) return false;
  // 0x12 is prefix "+", 0x13 is prefix "-", and 0x14 is postfix "%".
  d.stack.push_back(base == 0x14 ? a + "%" : (base == 0x12 ? "+" : "-") + a);
  return true;
}

bool Parentheses(TDecoding& d, uint8_t, const uint8_t*) {
  std::string a;
  if (!d.Pop(a)) return false;
  d.stack.push_back("(" + a + ")");
  return true;
}

// Pushes an empty operand so the argument count stays right, e.g. IF(A1,,1).
bool MissingArgument(TDecoding& d, uint8_t, const uint8_t*) {
  d.stack.emplace_back();
  return true;
}

// op[0] is the character count and bit 0 of op[1] marks UTF-16. The characters follow the fixed
// bytes and are consumed from the run. Inner quotes are doubled, so He said "hi" becomes "He said
// ""hi""".
bool StringConstant(TDecoding& d, uint8_t, const uint8_t* op) {
  const uint8_t count = op[0];
  const bool wide = op[1] & 1;
  const size_t bytes = wide ? count * 2u : count;
  if (!d.Have(bytes)) return false;
  const uint8_t* chars = d.p + d.i;
  d.i += bytes;
  std::string s;
  if (wide) {
    std::u16string units(count, u'\0');
    for (size_t k = 0; k < count; ++k) units[k] = static_cast<char16_t>(Word(chars + 2 * k));
    s = Utf16ToUtf8(units);
  } else {
    s = CodePageToUtf8(std::string_view(reinterpret_cast<const char*>(chars), count),
                       ReaderCodePage());
  }
  std::string quoted = "\"";
  for (const char c : s) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  d.stack.push_back(quoted + "\"");
  return true;
}

// Attributes: only SUM of one argument and jump tables change anything.
bool Attribute(TDecoding& d, uint8_t, const uint8_t* op) {
  const uint8_t kind = op[0];
  if (kind & 0x04) {
    const size_t table = (static_cast<size_t>(Word(op + 1)) + 1) * 2;
    if (!d.Have(table)) return false;
    d.i += table;
  }
  if (kind & 0x10) {
    std::string a;
    if (!d.Pop(a)) return false;
    d.stack.push_back("SUM(" + a + ")");
  }
  return true;
}

bool ErrorConstant(TDecoding& d, uint8_t, const uint8_t* op) {
  const char* e = ErrorText(op[0]);
  if (!e) return false;
  d.stack.emplace_back(e);
  return true;
}

bool BooleanConstant(TDecoding& d, uint8_t, const uint8_t* op) {
  d.stack.emplace_back(op[0] ? "TRUE" : "FALSE");
  return true;
}

bool IntegerConstant(TDecoding& d, uint8_t, const uint8_t* op) {
  // The integer is unsigned, 0..65535.
  d.stack.push_back(std::to_string(Word(op)));
  return true;
}

bool NumberConstant(TDecoding& d, uint8_t, const uint8_t* op) {
  double v;
  // memcpy copies the 8 operand bytes, which need not be aligned for a double.
  std::memcpy(&v, op, 8);
  d.stack.push_back(NumberText(v));
  return true;
}

// The top args operands become the arguments, with the deepest one first. For example, stack [x,
// A1, 2] with args 2 leaves [x, ROUND(A1,2)]; with zero args the text is "PI()".
bool Call(TDecoding& d, const FunctionInfo& f, int args) {
  if (static_cast<size_t>(args) > d.stack.size()) return false;
  std::string call = std::string(f.Name) + "(";
  for (int k = 0; k < args; ++k) {
    if (k) call += d.separator;
    call += d.stack[d.stack.size() - args + k];
  }
  d.stack.resize(d.stack.size() - args);
  d.stack.push_back(call + ")");
  return true;
}

// A function with its fixed argument count.
bool FixedFunction(TDecoding& d, uint8_t, const uint8_t* op) {
  // A fixed-count token that names a variable-count function fails.
  const FunctionInfo* f = FindFunction(Word(op));
  if (!f || f->Args < 0) return false;
  return Call(d, *f, f->Args);
}

// A function with the argument count the token gives.
bool VariableFunction(TDecoding& d, uint8_t, const uint8_t* op) {
  // The low 7 bits of op[0] are the argument count, and the function index word is at op + 1.
  const uint16_t index = Word(op + 1);
  if (index & 0x8000) return false;  // a macro command
  const FunctionInfo* f = FindFunction(index);
  if (!f) return false;
  return Call(d, *f, op[0] & 0x7F);
}

// A defined name, 1-based.
bool DefinedName(TDecoding& d, uint8_t, const uint8_t* op) {
  // The index is 1-based into the local names. ReadNAME keeps hidden and macro names too, so these
  // indexes line up.
  const uint32_t index = Word(op);
  const auto& names = d.links.Local().Names;
  if (index == 0 || index > names.size()) return false;
  d.stack.push_back(names[index - 1].Name);
  return true;
}

// A cell reference; 0x2C relative to the cell.
bool Reference(TDecoding& d, uint8_t base, const uint8_t* op) {
  // For 0x24 the stored row and column are taken as they are, and bits 15 and 14 only decide where
  // "$" goes. For 0x2C, used inside shared formulas, the relative parts are offsets from this
  // cell.
  const uint16_t r = Word(op), c = Word(op + 2);
  int rr = r, cc = c & 0x3FFF;
  if (base == 0x2C) Relative(r, c, d.row, d.col, rr, cc);
  d.stack.push_back(CellReferenceText(rr, cc, c & 0x8000, c & 0x4000));
  return true;
}

// An area; 0x2D relative to the cell.
bool Area(TDecoding& d, uint8_t base, const uint8_t* op) {
  // Both corners are handled like Reference, and each corner has its own relative flags.
  const uint16_t r1 = Word(op), r2 = Word(op + 2), c1 = Word(op + 4), c2 = Word(op + 6);
  int rr1 = r1, cc1 = c1 & 0x3FFF, rr2 = r2, cc2 = c2 & 0x3FFF;
  if (base == 0x2D) {
    Relative(r1, c1, d.row, d.col, rr1, cc1);
    Relative(r2, c2, d.row, d.col, rr2, cc2);
  }
  d.stack.push_back(CellReferenceText(rr1, cc1, c1 & 0x8000, c1 & 0x4000) + ":" +
                    CellReferenceText(rr2, cc2, c2 & 0x8000, c2 & 0x4000));
  return true;
}

// Memory tokens: their sub-expression follows as tokens of its own.
bool Skipped(TDecoding&, uint8_t, const uint8_t*) { return true; }

// A deleted reference (0x2A) or deleted area (0x2B): its operand bytes are skipped and "#REF!"
// stands in its place.
bool ReferenceError(TDecoding& d, uint8_t, const uint8_t*) {
  d.stack.emplace_back("#REF!");
  return true;
}

// ixti is at op, row at op + 2 and column at op + 4. No relative offsets are applied here.
bool Reference3d(TDecoding& d, uint8_t, const uint8_t* op) {
  std::string prefix;
  if (!SheetPrefix(d.links, Word(op), prefix)) return false;
  const uint16_t r = Word(op + 2), c = Word(op + 4);
  d.stack.push_back(prefix + CellReferenceText(r, c & 0x3FFF, c & 0x8000, c & 0x4000));
  return true;
}

bool Area3d(TDecoding& d, uint8_t, const uint8_t* op) {
  std::string prefix;
  if (!SheetPrefix(d.links, Word(op), prefix)) return false;
  const uint16_t r1 = Word(op + 2), r2 = Word(op + 4), c1 = Word(op + 6), c2 = Word(op + 8);
  d.stack.push_back(prefix + CellReferenceText(r1, c1 & 0x3FFF, c1 & 0x8000, c1 & 0x4000) + ":" +
                    CellReferenceText(r2, c2 & 0x3FFF, c2 & 0x8000, c2 & 0x4000));
  return true;
}

bool ReferenceError3d(TDecoding& d, uint8_t, const uint8_t* op) {
  std::string prefix;
  if (!SheetPrefix(d.links, Word(op), prefix)) return false;
  d.stack.push_back(prefix + "#REF!");
  return true;
}

// A token kind: the fixed bytes after the token, and its decoder (none: a token this parser
// does not know, such as arrays, tables and rare tokens, which fails the formula).
struct TTokenKind {
  // Bytes consumed after the token byte before Decode runs.
  uint8_t OperandBytes = 0;
  TTokenDecoder Decode = nullptr;
};

// The token kinds by base token. Reference and function tokens come in three classes (0x2x,
// 0x4x, 0x6x) with one meaning and are found by their 0x2x form.
constexpr std::array<TTokenKind, 0x40> TokenKinds() {
  // Entries not set here keep Decode == nullptr, so those tokens fail the formula.
  std::array<TTokenKind, 0x40> k{};
  k[0x01] = {4, SharedFormula};
  for (uint8_t t = 0x03; t <= 0x11; ++t) k[t] = {0, BinaryOperator};
  for (uint8_t t = 0x12; t <= 0x14; ++t) k[t] = {0, UnaryOperator};
  k[0x15] = {0, Parentheses};
  k[0x16] = {0, MissingArgument};
  k[0x17] = {2, StringConstant};
  k[0x19] = {3, Attribute};
  k[0x1C] = {1, ErrorConstant};
  k[0x1D] = {1, BooleanConstant};
  k[0x1E] = {2, IntegerConstant};
  k[0x1F] = {8, NumberConstant};
  k[0x21] = {2, FixedFunction};
  k[0x22] = {3, VariableFunction};
  k[0x23] = {4, DefinedName};
  k[0x24] = k[0x2C] = {4, Reference};
  k[0x25] = k[0x2D] = {8, Area};
  k[0x26] = k[0x27] = k[0x28] = {6, Skipped};
  k[0x29] = {2, Skipped};
  k[0x2A] = {4, ReferenceError};
  k[0x2B] = {8, ReferenceError};
  k[0x3A] = {6, Reference3d};
  k[0x3B] = {10, Area3d};
  k[0x3C] = {6, ReferenceError3d};
  k[0x3D] = {10, ReferenceError3d};
  return k;
}

// Built at compile time from TokenKinds().
constexpr std::array<TTokenKind, 0x40> kTokenKinds = TokenKinds();

bool DecodeAll(const TXLSLinkTable& links, const std::string& separator,
               const std::vector<uint8_t>& tokens, int sheet, int row, int col,
               const TSharedFormulas& shared, int depth, std::string& text) {
  TDecoding d{links, separator, shared, sheet, row, col, depth, tokens.data(), tokens.size()};
  while (d.i < d.n) {
    const uint8_t token = d.p[d.i++];
    // Tokens at 0x20 and above fold onto their 0x2x form, e.g. 0x44 → 0x24 and 0x65 → 0x25. Every
    // base is below 0x40, so it always indexes the table.
    const uint8_t base = token >= 0x20 ? static_cast<uint8_t>((token & 0x1F) | 0x20) : token;
    const TTokenKind& kind = kTokenKinds[base];
    // An unknown token, or a token whose fixed operand bytes run past the end, fails before its
    // decoder runs.
    if (!kind.Decode || !d.Have(kind.OperandBytes)) return false;
    const uint8_t* operand = d.p + d.i;
    d.i += kind.OperandBytes;
    if (!kind.Decode(d, base, operand)) return false;
  }
  // An empty token list, or operands left over, fails.
  if (d.stack.size() != 1) return false;
  text = std::move(d.stack.back());
  return true;
}

}  // namespace

bool TPtgParser::Decode(const std::vector<uint8_t>& tokens, int sheet, int row, int col,
                        const TSharedFormulas& shared, std::string& text) const {
  // The separator char becomes a one-character string, and decoding starts at depth 0.
  return DecodeAll(FLinks, std::string(1, FSeparator), tokens, sheet, row, col, shared, 0, text);
}

}  // namespace velmora::xls
