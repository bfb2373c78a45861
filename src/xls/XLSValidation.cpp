/*
 * Decodes one BIFF8 DV record into a TCellValidation by reading, in order, a flag word (split into
 * kind, error style, operator and switches), four length-prefixed texts, two token blocks and a
 * list of ranges. The token blocks become text through the shared TPtgParser, decoded at the
 * top-left cell of the first range. In a type-3 validation, a quoted list has its zero separators
 * replaced by the reader's list separator.
 */
#include "xls/XLSValidation.h"

#include "core/TextUtils.h"
#include "workbook/model/ReaderSettings.h"
#include "workbook/model/XLSErrors.h"

namespace velmora::xls {

namespace {

// A 16-bit count, a flag byte and the characters; empty when the record is short.
std::string UnicodeString(TEasyStream& d) {
  uint16_t count = 0;
  uint8_t flags = 0;
  if (!d.ReadWord(count) || !d.ReadByte(flags)) return {};
  std::string raw;
  const bool wide = flags & 1;
  // A wide string takes two bytes per character, so a count of 3 reads 6 bytes and builds each
  // unit low byte first.
  if (!d.ReadString(raw, wide ? count * 2u : count)) return {};
  std::string text;
  if (wide) {
    std::u16string units(count, u'\0');
    for (size_t i = 0; i < count; ++i)
      units[i] = static_cast<char16_t>(static_cast<uint8_t>(raw[2 * i]) |
                                       static_cast<uint8_t>(raw[2 * i + 1]) << 8);
    text = Utf16ToUtf8(units);
  } else {
    text = CodePageToUtf8(raw, ReaderCodePage());
  }
  // Excel writes an empty message as the single character 0.
  if (text.size() == 1 && text[0] == '\0') text.clear();
  return text;
}

bool Tokens(TEasyStream& d, std::vector<uint8_t>& tokens) {
  uint16_t length = 0;
  if (!d.ReadWord(length)) return false;
  // The two bytes after the length are passed over; only the length decides how many token bytes
  // follow.
  d.SkipBytes(2);
  tokens.resize(length);
  if (!d.ReadBytes(tokens.data(), length)) {
    tokens.clear();
    return false;
  }
  return true;
}

}  // namespace

TCellValidation ReadValidation(TEasyStream& d, const TPtgParser& parser, int sheet,
                               bool raiseOnUnknownFormula) {
  TCellValidation v;
  uint32_t flags = 0;
  if (d.ReadDWord(flags)) {
    v.ValidationType = flags & 0x0F;
    v.ErrorStyle = (flags >> 4) & 0x07;
    v.AllowBlank = flags & 0x100;
    // This bit is set when the drop-down is hidden, hence the negation.
    v.DropDown = !(flags & 0x200);
    v.ShowInput = flags & 0x40000;
    v.ShowError = flags & 0x80000;
    v.Operator = (flags >> 20) & 0x0F;
  }
  v.InputTitle = UnicodeString(d);
  v.ErrorTitle = UnicodeString(d);
  v.InputMessage = UnicodeString(d);
  v.ErrorMessage = UnicodeString(d);
  std::vector<uint8_t> tokens1, tokens2;
  Tokens(d, tokens1);
  Tokens(d, tokens2);
  uint16_t count = 0;
  d.ReadWord(count);
  // A record cut short inside the range list keeps the ranges read before the cut; a missing count
  // leaves 0 and no ranges.
  for (int i = 0; i < count; ++i) {
    uint16_t r1 = 0, r2 = 0, c1 = 0, c2 = 0;
    if (!d.ReadWord(r1) || !d.ReadWord(r2) || !d.ReadWord(c1) || !d.ReadWord(c2)) break;
    v.Ranges.push_back(TRect{r1, r2, c1, c2});
  }

  // Relative references in the conditions are relative to the first cell covered.
  const int row = v.Ranges.empty() ? 0 : v.Ranges[0].FirstRow;
  const int col = v.Ranges.empty() ? 0 : v.Ranges[0].FirstCol;
  // Validation conditions are decoded without shared formulas, so one empty table serves every
  // call.
  static const TSharedFormulas kNoShared;
  auto condition = [&](const std::vector<uint8_t>& tokens) {
    std::string text;
    if (tokens.empty()) return text;
    bool ok = false;
    try {
      ok = parser.Decode(tokens, sheet, row, col, kNoShared, text);
    } catch (const std::exception&) {
      ok = false;
    }
    if (!ok) {
      if (raiseOnUnknownFormula) throw EXLSError(EXLS_UNKNOWNFORMULA);
      return std::string();
    }
    if (v.ValidationType == 3 && text.size() >= 2 && text.front() == '"' && text.back() == '"') {
      // An explicit list: the items are separated by zero characters inside one string.
      text = text.substr(1, text.size() - 2);
      // For example, a quoted string holding a, a zero character and b becomes a;b when the list
      // separator is ';'.
      for (char& c : text)
        if (c == '\0') c = ReaderListSeparator();
    }
    return text;
  };
  // Each condition succeeds or fails on its own; an empty token block, whether missing or cut
  // short, gives an empty condition without calling the parser.
  v.Condition1 = condition(tokens1);
  v.Condition2 = condition(tokens2);
  return v;
}

}  // namespace velmora::xls
