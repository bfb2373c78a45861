// Number formatting with a picture ("#,##0.00", "0.00E+00", "0 \"kg\"") and the locale's
// separators, the way the desktop run-time library behind the original program did it. Cell
// texts of workbooks are built on it, so its quirks are kept on purpose: digits are rounded half
// away from zero on an 18-digit decimal expansion, a negative value gets its "-" in front of
// everything the picture writes, and "." and "," are never copied as literals.
//
// The picture language, one section or up to three separated by ";" (positive; negative, written
// without sign; zero): "0" digit or zero, "#" optional digit, the first "." places the decimal
// separator, any "," turns on grouping by three, "E+", "E-", "e+", "e-" scientific notation with
// as many exponent digits as "0" follow (at most four), text between single or double quotes as
// it stands, every other character copied unchanged.
//
// Pure functions; safe from any thread.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/Conversions.h"
#include "core/FormatSettings.h"

namespace velmora {

// Pictures of this many UTF-16 code units or more are refused with "Format string too long".
inline constexpr size_t kMaxFormatFloatLength = 225;

// A picture parsed once and applied to many values.
class FloatPicture {
 public:
  // Throws EConvertError("Format string too long") for a picture that is too long.
  explicit FloatPicture(std::string_view picture);

  // Appends the text of value to out.
  void AppendTo(std::string& out, double value, const FormatSettings& fs) const;
  std::string Format(double value, const FormatSettings& fs) const;
  // Whether every value this picture writes shows at least one digit: an empty picture does, and
  // so does one whose every section that may be picked holds a "0" outside quotes and is not
  // scientific (a "0" writes a digit wherever the value's digits fall). False says nothing either
  // way. Lets a caller that only asks whether a text would be blank skip building it.
  bool AlwaysShowsDigit() const;

 private:
  struct Section {
    size_t begin = 0;  // into picture_
    size_t end = 0;
    int digitCount = 0;     // "0" and "#" placeholders outside the exponent
    int decimalIndex = 0;   // placeholders before the first "."
    int firstZero = 32767;  // placeholder index of the first "0"
    int lastZero = 0;       // placeholder index just after the last "0"
    bool thousands = false;
    bool scientific = false;
  };
  Section Scan(size_t begin, size_t end) const;
  void ApplySection(std::string& out, const Section& s, double value, bool writeSign,
                    const FormatSettings& fs) const;

  std::string picture_;
  Section sections_[3];
  int sectionCount_ = 0;
};

// FormatFloat(picture, value): an empty picture gives FloatToStr's general form.
std::string FormatFloat(std::string_view picture, double value, const FormatSettings& fs);

// General form with 15 significant digits, the locale's decimal separator, no grouping; fixed
// notation while the integer part has at most 15 digits and the magnitude is at least
// 10^minFixedExponent, else "1E20" style. Cell texts use -5 (0.00001 is written in full).
std::string FloatToStrFixedFrom(double value, const FormatSettings& fs, int minFixedExponent);

// Rounds halves to the even neighbour (2.5 -> 2, 3.5 -> 4); values outside the 64-bit range are
// clamped to it.
int64_t RoundHalfEven(double value);

// StrToInt: optional blanks and sign, then decimal digits (or "$"/"0x" and hexadecimal digits),
// within the 32-bit range; anything else throws EConvertError("'text' is not a valid integer
// value").
int32_t StrToInt(std::string_view text);

}  // namespace velmora
