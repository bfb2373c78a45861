// Texts read back into values the way the user's locale writes them (numbers, dates and times),
// the date-time text the fields show, and the one error every failed conversion derives from.
// Pure functions of their inputs (a two-digit year also depends on today's date); safe from any
// thread.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/DateTime.h"
#include "core/FormatSettings.h"

namespace velmora {

// A value that does not convert, or a picture the formatter refuses. The base of every
// "conversion failed" error (the fields' EConversionError, the import's EVariantTypeCastError);
// the message is the run-time library's text ("'x' is not a valid integer value").
class EConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Whether a number text may group its integer digits with the locale's thousands separator.
enum class DigitGrouping {
  Refused,  // "1.234,5" is no number (typed field values)
  Skipped,  // "1.234,5" is 1234.5 (cell texts of workbooks)
};

// A decimal number with the locale's decimal separator ("." when it has none), optional sign,
// fraction and exponent ("2,5E-1"); blanks (codes up to 32) around it are allowed. With
// DigitGrouping::Skipped a thousands separator (other than the decimal one) may follow any digit
// of the integer part. False for anything else and for values out of the double range.
bool TryStrToFloat(std::string_view text, const FormatSettings& fs, double& out,
                   DigitGrouping grouping = DigitGrouping::Refused);
// Decimal digits with an optional sign, blanks around them allowed, within the 64-bit range.
bool TryStrToInt64(std::string_view text, int64_t& out);

// Date and time with the locale's short date layout and long time layout; the time is left out
// when it is midnight, the date when the day count is 0.
std::string DateTimeToStr(TDateTime value, const FormatSettings& fs);
// Reads a date, a date and a time, or a time in the locale's layouts (day, month and year in the
// order of ShortDateFormat); also ISO "yyyy-mm-dd[ hh:nn[:ss[.zzz]]]". False when it is neither.
bool TryStrToDateTime(std::string_view text, const FormatSettings& fs, TDateTime& out);

}  // namespace velmora
