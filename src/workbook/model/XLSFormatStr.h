// Number formats of a workbook: the ordered list of (ifmt, format string) pairs that XF records
// point into, starting with the 36 built-in formats, and the rule that sorts a format string
// into the value kinds the reader and the cell-text renderer act on.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::xls {

struct TNumberFormat {
  uint16_t ifmt = 0;
  std::string FormatString;  // UTF-8
};

// The kind of value a number format shows. "double" and "integer" render alike.
enum class TFormatValueKind : uint8_t {
  fvkNone,
  fvkGeneral,
  fvkText,
  fvkDate,
  fvkDouble,
  fvkInteger
};

// Built-in classification by ifmt: 0 general; 1-13, 37-44, 48 double; 14-22, 45-47 date;
// 49 text; anything else fvkNone.
TFormatValueKind ClassifyBuiltinIfmt(uint16_t ifmt);
// Classification of a format string: a leading "[$...]" tag is dropped; empty or "general"
// (any case) is general; "@" text; "mm:ss.0" date; one with "#" or "0" is double when it also
// holds "," or ".", else integer; every other string is a date format.
TFormatValueKind ClassifyFormatString(std::string_view format);

class TFormatStrings {
 public:
  TFormatStrings();  // the 36 built-ins

  int FormatsCount() const { return static_cast<int>(FFormats.size()); }
  // By position; an index outside the list raises EListError.
  const TNumberFormat& GetFormat(int index) const;
  // First position holding that ifmt, or -1.
  int GetIndexByIfmt(uint16_t ifmt) const;
  // The string of that ifmt, or empty.
  std::string GetFormatByIfmt(uint16_t ifmt) const;
  // What the format at that position shows: its ifmt's built-in kind, else its string's;
  // fvkNone for a position outside the list.
  TFormatValueKind ClassifyFormat(int index) const;
  // Replaces the string of an existing ifmt (built-ins too) or appends; answers the position.
  int AddFormatAndIfmt(const std::string& format, uint16_t ifmt);
  // Appends with ifmt = max(FMaxIfmt + 1, 164); answers the position.
  int AddFormat(const std::string& format);
  // The position of an equal string, else AddFormat.
  int AddOrFindFormat(const std::string& format);
  uint16_t MaxIfmt() const { return FMaxIfmt; }
  // Back to the built-ins only.
  void Reset();

 private:
  std::vector<TNumberFormat> FFormats;
  uint16_t FMaxIfmt = 0;
};

}  // namespace velmora::xls
