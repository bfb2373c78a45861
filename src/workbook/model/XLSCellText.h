// Cell texts: what a workbook cell shows, given its value, its number format and the user's
// locale. The Excel number-format language is translated, step by step, into the picture
// languages of FormatFloat and FormatDateTime (core/FloatPicture.h, core/FormatDateTime.h), so
// separators, month names, date layout and currency come from the locale, not from the workbook.
// The worksheet import puts these texts into the grid and, from there, into the message, so the
// translation keeps the original program's results, odd ones included (a negative section that
// shows "-" gives two minus signs; "mm" not after ":" is a month).
//
// TCellTextRenderer remembers the translation of each format string it has seen, so rendering
// the many cells of one workbook costs one translation per format; TCell::GetValueAsString and
// CellText render one value without remembering anything. A renderer keeps its own copy of the
// FormatSettings and is used from one thread. Errors: EConvertError ("Format string too long" for a
// translated picture of 225 characters or more; StrToInt's error for a fraction denominator that is
// not a whole number) and EListError (a cell whose format lies outside the workbook's tables).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <functional>
#include <unordered_map>

#include "core/FloatPicture.h"
#include "core/FormatSettings.h"
#include "workbook/model/XLSCellValue.h"
#include "workbook/model/XLSFormatStr.h"

namespace velmora::xls {

class TCell;

// The format string that stands for a built-in ifmt when a format entry has none: built-in
// strings, date and time layouts of the locale, and thousands and currency forms with the
// locale's currency string, decimals and negative layout. Empty for other ifmt.
std::string LocaleFormatForIfmt(uint16_t ifmt, const FormatSettings& fs);

// The fraction a "?/d" code stands for: the fractional part of v (sign kept) over the
// denominator d, or over the best one up to 9, 99 or 999 for "?", "??", "???". Empty when the
// fraction rounds to 0.
std::string FractionText(double v, std::string_view denominatorCode);

// The general form of cell texts: 15 significant digits, fixed from 0.00001 up to 15 integer
// digits, the locale's decimal separator.
std::string CellFloatToStr(double v, const FormatSettings& fs);

// A number shown with a number format string (no tag handling before it; see RenderNumber).
std::string NumberText(double v, std::string format, const FormatSettings& fs);
// A date-time shown with a date format string.
std::string DateText(double v, std::string format, const FormatSettings& fs);

// The text of a value whose format entry is (ifmt, formatString); dataFromFile: the workbook was
// loaded from a file, so built-in ifmt take their string from the entry too. codePage decodes
// 8-bit text.
std::string CellText(const TCellValue& value, uint16_t ifmt, std::string_view formatString,
                     bool dataFromFile, int codePage, const FormatSettings& fs);

class TCellTextRenderer {
 public:
  explicit TCellTextRenderer(const FormatSettings& fs);
  ~TCellTextRenderer();
  TCellTextRenderer(const TCellTextRenderer&) = delete;
  TCellTextRenderer& operator=(const TCellTextRenderer&) = delete;

  // CellText with this renderer's settings.
  std::string Render(const TCellValue& value, uint16_t ifmt, std::string_view formatString,
                     bool dataFromFile, int codePage);
  // A number or date (isDate) with the format string already picked (empty for the locale form
  // of ifmt).
  std::string RenderNumber(double v, bool isDate, uint16_t ifmt, std::string_view formatString);
  // The text of a cell of a workbook model.
  std::string Render(const TCell& cell);
  // The same into out, reusing its storage: plain ASCII text goes there without a temporary.
  void Render(const TCell& cell, std::string& out);
  // Whether the cell holds a number (not a date) whose format shows every number with a digit,
  // so it shows something and Render would succeed; answered per format, without building the
  // text. False says nothing either way. Raises as Render does for a format outside the tables.
  bool ShowsDigits(const TCell& cell);

  const FormatSettings& Settings() const { return fs_; }

 private:
  struct NumberForm;
  struct DateForm;
  // A format string after the pick: the string the value is rendered with and whether it is a
  // date format, with the translations of its sections once they were needed.
  struct Picked {
    std::string f;
    bool date = false;
    const NumberForm* positive = nullptr;
    const NumberForm* negative = nullptr;
    const DateForm* dateForm = nullptr;
    signed char numbersShowDigits = -1;  // ShowsDigits' answer once known
  };
  struct TransparentHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
  };
  Picked& PickedFor(uint16_t ifmt, std::string_view formatString);
  const NumberForm& NumberFormFor(const std::string& format, bool negative);
  const DateForm& DateFormFor(const std::string& format);
  bool NumbersShowDigits(Picked& p);

  const FormatSettings fs_;
  std::string currencyUnderscores_;
  std::unordered_map<std::string, std::unique_ptr<NumberForm>> positive_;
  std::unordered_map<std::string, std::unique_ptr<NumberForm>> negative_;
  std::unordered_map<std::string, std::unique_ptr<DateForm>> dates_;
  std::unordered_map<std::string, std::unique_ptr<Picked>, TransparentHash, std::equal_to<>>
      picked_;
  std::unordered_map<uint16_t, std::unique_ptr<Picked>> byIfmt_;
  Picked* last_ = nullptr;
  uint16_t lastIfmt_ = 0;
  std::string lastKey_;
};

}  // namespace velmora::xls
