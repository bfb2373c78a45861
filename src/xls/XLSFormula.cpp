#include "xls/XLSFormula.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "core/TextUtils.h"
#include "xls/CFile.h"

namespace velmora::xls {

namespace {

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
  for (const auto& f : kFunctions)
    if (f.Index == index) return &f;
  return nullptr;
}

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

std::string NumberText(double v) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

std::string ColumnLetters(int col) {
  std::string s;
  ++col;
  while (col > 0) {
    s.insert(s.begin(), static_cast<char>('A' + (col - 1) % 26));
    col = (col - 1) / 26;
  }
  return s;
}

bool NeedsQuotes(const std::string& name) {
  if (name.empty()) return true;
  return std::any_of(name.begin(), name.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return !(u >= 0x80 || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
             (c >= 'a' && c <= 'z') || c == '_' || c == '.');
  });
}

std::string QuoteSheet(const std::string& name) {
  if (!NeedsQuotes(name)) return name;
  std::string s = "'";
  for (const char c : name) {
    if (c == '\'') s += '\'';
    s += c;
  }
  return s + "'";
}

uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// A reference in a shared formula: relative parts are offsets from the cell.
void Relative(uint16_t rowField, uint16_t colField, int row, int col, int& outRow, int& outCol) {
  outRow = rowField;
  outCol = colField & 0x3FFF;
  if (colField & 0x8000) outRow = (row + static_cast<int16_t>(rowField)) & 0xFFFF;
  if (colField & 0x4000) outCol = (col + static_cast<int8_t>(colField & 0xFF)) & 0xFF;
}

}  // namespace

std::string CellReferenceText(int row, int col, bool rowRelative, bool colRelative) {
  return (colRelative ? "" : "$") + ColumnLetters(col) + (rowRelative ? "" : "$") +
         std::to_string(row + 1);
}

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
  if (FIndex.emplace(Key(formula.Sheet, formula.FirstRow, formula.FirstCol), FItems.size()).second)
    FItems.push_back(std::move(formula));
}

const TSharedFormula* TSharedFormulas::Find(int sheet, int row, int col) const {
  const auto it = FIndex.find(Key(sheet, row, col));
  return it == FIndex.end() ? nullptr : &FItems[it->second];
}

bool TPtgParser::SheetPrefix(uint16_t ixti, std::string& prefix) const {
  const auto& items = FLinks.Items();
  if (ixti >= items.size()) return false;
  const TLinkTableItem& item = items[ixti];
  if (item.Document < 0 || item.Document >= FLinks.DocumentCount()) return false;
  const TXLSLinkDocument& doc = FLinks.Document(item.Document);
  auto sheetName = [&](int i, std::string& out) {
    if (i < 0 || i >= static_cast<int>(doc.SheetNames.size())) return false;
    out = doc.SheetNames[i];
    return true;
  };
  std::string first, last;
  if (!sheetName(item.FirstSheet, first)) return false;
  std::string text = first;
  if (item.LastSheet != item.FirstSheet) {
    if (!sheetName(item.LastSheet, last)) return false;
    text += ":" + last;
  }
  if (!doc.Local) text = "[" + doc.Name + "]" + text;
  prefix = QuoteSheet(text) + "!";
  return true;
}

bool TPtgParser::Decode(const std::vector<uint8_t>& tokens, int sheet, int row, int col,
                        const TSharedFormulas& shared, std::string& text) const {
  return DecodeTokens(tokens, sheet, row, col, shared, 0, text);
}

bool TPtgParser::DecodeTokens(const std::vector<uint8_t>& tokens, int sheet, int row, int col,
                              const TSharedFormulas& shared, int depth, std::string& text) const {
  std::vector<std::string> stack;
  const uint8_t* p = tokens.data();
  const size_t n = tokens.size();
  size_t i = 0;
  auto have = [&](size_t bytes) { return n - i >= bytes; };
  auto pop = [&](std::string& out) {
    if (stack.empty()) return false;
    out = std::move(stack.back());
    stack.pop_back();
    return true;
  };
  const std::string sep(1, FSeparator);

  while (i < n) {
    const uint8_t token = p[i++];
    // Reference and function tokens come in three classes (0x2x, 0x4x, 0x6x) with one meaning.
    const uint8_t base = token >= 0x20 ? static_cast<uint8_t>((token & 0x1F) | 0x20) : token;
    switch (base) {
      case 0x01: {  // the shared formula this cell belongs to
        if (!have(4) || depth > 0) return false;
        const int r = Word(p + i), c = Word(p + i + 2);
        i += 4;
        const TSharedFormula* it = shared.Find(sheet, r, c);
        if (!it) return false;
        std::string inner;
        if (!DecodeTokens(it->Tokens, sheet, row, col, shared, depth + 1, inner)) return false;
        stack.push_back(std::move(inner));
        break;
      }
      case 0x03:
      case 0x04:
      case 0x05:
      case 0x06:
      case 0x07:
      case 0x08:
      case 0x09:
      case 0x0A:
      case 0x0B:
      case 0x0C:
      case 0x0D:
      case 0x0E:
      case 0x0F:
      case 0x10:
      case 0x11: {
        static const char* const kOps[] = {
            "+", "-", "*", "/", "^", "&", "<", "<=", "=", ">=", ">", "<>", " ", ",", ":"};
        std::string a, b;
        if (!pop(b) || !pop(a)) return false;
        const std::string op = base == 0x10 ? sep : kOps[base - 0x03];
        stack.push_back(a + op + b);
        break;
      }
      case 0x12:
      case 0x13:
      case 0x14: {
        std::string a;
        if (!pop(a)) return false;
        stack.push_back(base == 0x14 ? a + "%" : (base == 0x12 ? "+" : "-") + a);
        break;
      }
      case 0x15: {
        std::string a;
        if (!pop(a)) return false;
        stack.push_back("(" + a + ")");
        break;
      }
      case 0x16: stack.emplace_back(); break;
      case 0x17: {  // string constant
        if (!have(2)) return false;
        const uint8_t count = p[i];
        const bool wide = p[i + 1] & 1;
        i += 2;
        const size_t bytes = wide ? count * 2u : count;
        if (!have(bytes)) return false;
        std::string s;
        if (wide) {
          std::u16string units(count, u'\0');
          for (size_t k = 0; k < count; ++k) units[k] = static_cast<char16_t>(Word(p + i + 2 * k));
          s = Utf16ToUtf8(units);
        } else {
          s = CodePageToUtf8(std::string_view(reinterpret_cast<const char*>(p + i), count),
                             ReaderCodePage());
        }
        i += bytes;
        std::string quoted = "\"";
        for (const char c : s) {
          if (c == '"') quoted += '"';
          quoted += c;
        }
        stack.push_back(quoted + "\"");
        break;
      }
      case 0x19: {  // attributes: only SUM of one argument and jump tables change anything
        if (!have(3)) return false;
        const uint8_t kind = p[i];
        const uint16_t w = Word(p + i + 1);
        i += 3;
        if (kind & 0x04) {
          const size_t table = (static_cast<size_t>(w) + 1) * 2;
          if (!have(table)) return false;
          i += table;
        }
        if (kind & 0x10) {
          std::string a;
          if (!pop(a)) return false;
          stack.push_back("SUM(" + a + ")");
        }
        break;
      }
      case 0x1C: {
        if (!have(1)) return false;
        const char* e = ErrorText(p[i++]);
        if (!e) return false;
        stack.emplace_back(e);
        break;
      }
      case 0x1D:
        if (!have(1)) return false;
        stack.emplace_back(p[i++] ? "TRUE" : "FALSE");
        break;
      case 0x1E:
        if (!have(2)) return false;
        stack.push_back(std::to_string(Word(p + i)));
        i += 2;
        break;
      case 0x1F: {
        if (!have(8)) return false;
        double v;
        std::memcpy(&v, p + i, 8);
        i += 8;
        stack.push_back(NumberText(v));
        break;
      }
      case 0x21:
      case 0x22: {  // function with a fixed or a given argument count
        int args = 0;
        uint16_t index = 0;
        if (base == 0x21) {
          if (!have(2)) return false;
          index = Word(p + i);
          i += 2;
        } else {
          if (!have(3)) return false;
          args = p[i] & 0x7F;
          index = Word(p + i + 1);
          i += 3;
          if (index & 0x8000) return false;  // a macro command
        }
        const FunctionInfo* f = FindFunction(index);
        if (!f) return false;
        if (base == 0x21) {
          if (f->Args < 0) return false;
          args = f->Args;
        }
        if (static_cast<size_t>(args) > stack.size()) return false;
        std::string call = std::string(f->Name) + "(";
        for (int k = 0; k < args; ++k) {
          if (k) call += sep;
          call += stack[stack.size() - args + k];
        }
        stack.resize(stack.size() - args);
        stack.push_back(call + ")");
        break;
      }
      case 0x23: {  // defined name, 1-based
        if (!have(4)) return false;
        const uint32_t index = Word(p + i);
        i += 4;
        const auto& names = FLinks.Local().Names;
        if (index == 0 || index > names.size()) return false;
        stack.push_back(names[index - 1].Name);
        break;
      }
      case 0x24:
      case 0x2C: {  // cell reference; 0x2C relative to the cell
        if (!have(4)) return false;
        const uint16_t r = Word(p + i), c = Word(p + i + 2);
        i += 4;
        int rr = r, cc = c & 0x3FFF;
        if (base == 0x2C) Relative(r, c, row, col, rr, cc);
        stack.push_back(CellReferenceText(rr, cc, c & 0x8000, c & 0x4000));
        break;
      }
      case 0x25:
      case 0x2D: {  // area; 0x2D relative to the cell
        if (!have(8)) return false;
        const uint16_t r1 = Word(p + i), r2 = Word(p + i + 2), c1 = Word(p + i + 4),
                       c2 = Word(p + i + 6);
        i += 8;
        int rr1 = r1, cc1 = c1 & 0x3FFF, rr2 = r2, cc2 = c2 & 0x3FFF;
        if (base == 0x2D) {
          Relative(r1, c1, row, col, rr1, cc1);
          Relative(r2, c2, row, col, rr2, cc2);
        }
        stack.push_back(CellReferenceText(rr1, cc1, c1 & 0x8000, c1 & 0x4000) + ":" +
                        CellReferenceText(rr2, cc2, c2 & 0x8000, c2 & 0x4000));
        break;
      }
      case 0x26:
      case 0x27:
      case 0x28:  // memory tokens: their sub-expression follows as tokens
        if (!have(6)) return false;
        i += 6;
        break;
      case 0x29:
        if (!have(2)) return false;
        i += 2;
        break;
      case 0x2A:
        if (!have(4)) return false;
        i += 4;
        stack.emplace_back("#REF!");
        break;
      case 0x2B:
        if (!have(8)) return false;
        i += 8;
        stack.emplace_back("#REF!");
        break;
      case 0x3A:
      case 0x3B: {  // 3-D reference and area through the link table
        const bool area = base == 0x3B;
        if (!have(area ? 10 : 6)) return false;
        std::string prefix;
        if (!SheetPrefix(Word(p + i), prefix)) return false;
        if (area) {
          const uint16_t r1 = Word(p + i + 2), r2 = Word(p + i + 4), c1 = Word(p + i + 6),
                         c2 = Word(p + i + 8);
          stack.push_back(prefix + CellReferenceText(r1, c1 & 0x3FFF, c1 & 0x8000, c1 & 0x4000) +
                          ":" + CellReferenceText(r2, c2 & 0x3FFF, c2 & 0x8000, c2 & 0x4000));
          i += 10;
        } else {
          const uint16_t r = Word(p + i + 2), c = Word(p + i + 4);
          stack.push_back(prefix + CellReferenceText(r, c & 0x3FFF, c & 0x8000, c & 0x4000));
          i += 6;
        }
        break;
      }
      case 0x3C:
      case 0x3D: {
        const size_t size = base == 0x3D ? 10 : 6;
        if (!have(size)) return false;
        std::string prefix;
        if (!SheetPrefix(Word(p + i), prefix)) return false;
        i += size;
        stack.push_back(prefix + "#REF!");
        break;
      }
      default: return false;  // arrays, tables, rare tokens
    }
  }
  if (stack.size() != 1) return false;
  text = std::move(stack.back());
  return true;
}

}  // namespace velmora::xls
