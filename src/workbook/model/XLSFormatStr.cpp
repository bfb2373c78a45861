/*
 * Keeps the number format list as (ifmt, string) pairs addressed by position. Reset seeds it from
 * the built-in table in table order, so a position is not an ifmt. ClassifyFormat first tries the
 * fixed kind of the entry's ifmt and falls back to parsing its string. New formats get ifmts of at
 * least 164, above every built-in.
 */
#include "workbook/model/XLSFormatStr.h"

#include <algorithm>

#include "workbook/model/XLSErrors.h"

namespace velmora::xls {

namespace {
struct Builtin {
  uint16_t ifmt;
  const char* text;
};
// Reset appends in this order, so positions differ from ifmts: ifmt 42 lands at position 22 and
// ifmt 4 at position 26.
constexpr Builtin kBuiltins[] = {
    {0, "General"},
    {1, "0"},
    {2, "0.00"},
    {3, "#,##0"},
    {5, "($#,##0_);($#,##0)"},
    {6, "($#,##0_);[Red]($#,##0)"},
    {7, "($#,##0.00_);($#,##0.00)"},
    {8, "($#,##0.00_);[Red]($#,##0.00)"},
    {9, "0%"},
    {10, "0.00%"},
    {11, "0.00E+00"},
    {12, "# ?/?"},
    {13, "# ?\?/??"},
    {14, "mm/dd/yy"},
    {15, "dd-mmm-yy"},
    {16, "dd-mmm"},
    {17, "mmm-yy"},
    {18, "h:mm AM/PM"},
    {19, "h:mm:ss AM/PM"},
    {20, "h:mm"},
    {21, "h:mm:ss"},
    {22, "mm/dd/yy h:mm"},
    {42, "_($* #,##0_);_($* (#,##0);_($* \"-\"_);_(@_)"},
    {41, "_(* #,##0_);_(* (#,##0);_(* \"-\"_);_(@_)"},
    {44, "_($* #,##0.00_);_($* (#,##0.00);_($* \"-\"??_);_(@_)"},
    {43, "_(* #,##0.00_);_(* (#,##0.00);_(* \"-\"??_);_(@_)"},
    {4, "#,##0.00"},
    {37, "(#,##0_);(#,##0)"},
    {38, "(#,##0_);[Red](#,##0)"},
    {39, "(#,##0.00_);(#,##0.00)"},
    {40, "(#,##0.00_);[Red](#,##0.00)"},
    {45, "mm:ss"},
    {46, "[h]:mm:ss"},
    {47, "mm:ss.0"},
    {48, "##0.0E+0"},
    {49, "@"},
};

// Only ASCII letters are lowered. Every other byte, UTF-8 sequences included, is copied unchanged.
std::string AsciiLower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}
}  // namespace

TFormatValueKind ClassifyBuiltinIfmt(uint16_t ifmt) {
  if (ifmt == 0) return TFormatValueKind::fvkGeneral;
  if ((ifmt >= 1 && ifmt <= 13) || (ifmt >= 37 && ifmt <= 44) || ifmt == 48)
    return TFormatValueKind::fvkDouble;
  if ((ifmt >= 14 && ifmt <= 22) || (ifmt >= 45 && ifmt <= 47)) return TFormatValueKind::fvkDate;
  if (ifmt == 49) return TFormatValueKind::fvkText;
  return TFormatValueKind::fvkNone;
}

TFormatValueKind ClassifyFormatString(std::string_view format) {
  // Everything up to the first ']' is dropped, so "[$abc]0.00" is classified as "0.00". Without a
  // ']' the string is kept whole.
  if (format.substr(0, 2) == "[$") {
    const auto close = format.find(']');
    if (close != std::string_view::npos) format.remove_prefix(close + 1);
  }
  if (format.empty()) return TFormatValueKind::fvkGeneral;
  const std::string lower = AsciiLower(format);
  if (lower == "general") return TFormatValueKind::fvkGeneral;
  // "@" is compared on the original text, since lowering cannot change it.
  if (format == "@") return TFormatValueKind::fvkText;
  if (lower == "mm:ss.0") return TFormatValueKind::fvkDate;
  // "#,##0" and "0.00" hold a separator and give double, "0%" gives integer, and "dd/mm/yy" holds
  // neither '#' nor '0' and falls through to date.
  if (format.find_first_of("#0") != std::string_view::npos)
    return format.find_first_of(",.") != std::string_view::npos ? TFormatValueKind::fvkDouble
                                                                : TFormatValueKind::fvkInteger;
  // Any string without '#' or '0' lands here, quoted literal text included.
  return TFormatValueKind::fvkDate;
}

TFormatStrings::TFormatStrings() { Reset(); }

void TFormatStrings::Reset() {
  FFormats.clear();
  FMaxIfmt = 0;
  for (const auto& b : kBuiltins) {
    FFormats.push_back({b.ifmt, b.text});
    // After Reset FMaxIfmt is 49, the highest built-in ifmt.
    FMaxIfmt = std::max(FMaxIfmt, b.ifmt);
  }
}

TFormatValueKind TFormatStrings::ClassifyFormat(int index) const {
  if (index < 0 || index >= FormatsCount()) return TFormatValueKind::fvkNone;
  const TNumberFormat& nf = FFormats[static_cast<size_t>(index)];
  const TFormatValueKind kind = ClassifyBuiltinIfmt(nf.ifmt);
  // A custom ifmt such as 164 has no built-in kind, so its string decides. A built-in ifmt keeps
  // its fixed kind even when a file has replaced its string.
  if (kind == TFormatValueKind::fvkNone && !nf.FormatString.empty())
    return ClassifyFormatString(nf.FormatString);
  return kind;
}

const TNumberFormat& TFormatStrings::GetFormat(int index) const {
  // Unlike ClassifyFormat, an out-of-range position throws here instead of answering fvkNone.
  if (index < 0 || index >= FormatsCount()) throw EListError(index);
  return FFormats[static_cast<size_t>(index)];
}

int TFormatStrings::GetIndexByIfmt(uint16_t ifmt) const {
  for (size_t i = 0; i < FFormats.size(); ++i)
    if (FFormats[i].ifmt == ifmt) return static_cast<int>(i);
  return -1;
}

std::string TFormatStrings::GetFormatByIfmt(uint16_t ifmt) const {
  const int i = GetIndexByIfmt(ifmt);
  return i < 0 ? std::string() : FFormats[static_cast<size_t>(i)].FormatString;
}

int TFormatStrings::AddFormatAndIfmt(const std::string& format, uint16_t ifmt) {
  // Lookup is by ifmt first, so a file's format for ifmt 14 overwrites the built-in text in place
  // and keeps position 13.
  const int i = GetIndexByIfmt(ifmt);
  if (i >= 0) {
    FFormats[static_cast<size_t>(i)].FormatString = format;
    return i;
  }
  FFormats.push_back({ifmt, format});
  FMaxIfmt = std::max(FMaxIfmt, ifmt);
  return FormatsCount() - 1;
}

int TFormatStrings::AddFormat(const std::string& format) {
  // After Reset the first AddFormat gets ifmt 164 and the next 165. Once a file has added ifmt
  // 200, the next one gets 201.
  const uint16_t ifmt = static_cast<uint16_t>(std::max<int>(FMaxIfmt + 1, 164));
  FFormats.push_back({ifmt, format});
  FMaxIfmt = std::max(FMaxIfmt, ifmt);
  return FormatsCount() - 1;
}

int TFormatStrings::AddOrFindFormat(const std::string& format) {
  // Strings must match exactly, case included; "general" does not find "General".
  for (size_t i = 0; i < FFormats.size(); ++i)
    if (FFormats[i].FormatString == format) return static_cast<int>(i);
  return AddFormat(format);
}

}  // namespace velmora::xls
