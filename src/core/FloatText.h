// Number to text in the general floating-point form: at most `precision` significant digits,
// no thousands separators, trailing fraction zeros dropped, fixed notation for magnitudes in
// [0.0001, 10^precision) and scientific notation otherwise ("1E15", "5E-5", "-1.5E-7").
#pragma once

#include <string>
#include <string_view>

#include "core/FormatSettings.h"

namespace velmora {

// The shortest decimal digits of a value rounded to `precision` significant digits, as used by
// every number renderer: digits without leading or trailing zeros ("0" for zero) and the decimal
// exponent of the first digit (12.5 -> "125", 1). Non-finite values give empty digits.
struct DecimalDigits {
  std::string digits;
  int exponent = 0;
  bool negative = false;
};
DecimalDigits RoundToSignificant(double value, int precision);

// The digits of the shortest text that reads back as absValue (positive and finite), without
// trailing zeros, and the decimal exponent of the first one (1234.5 -> "12345", 3), when there
// are at most 15 of them; false when there are more.
bool ShortestDigits(double absValue, char (&digits)[24], int& n, int& exponent);

// A value that is not finite is written "NAN", "INF" or "-INF" (answers true); a finite one
// writes nothing (answers false).
bool AppendNonFinite(std::string& out, double value);
// The most characters WriteFloatGeneral writes besides the decimal separator.
inline constexpr size_t kFloatGeneralRoom = 32;
// General format with the given decimal separator, written at p, which has room for
// kFloatGeneralRoom characters plus the separator; answers the end of the text.
char* WriteFloatGeneral(char* p, double value, int precision, std::string_view decimalSeparator);
// General format with the given decimal separator, appended to out without other allocations.
void AppendFloatGeneral(std::string& out, double value, int precision,
                        std::string_view decimalSeparator);
// General format with the given decimal separator.
std::string FloatToStrGeneral(double value, int precision, std::string_view decimalSeparator);
// General format with 15 digits and the locale's decimal separator ("NAN", "INF", "-INF" for
// non-finite values).
std::string FloatToStr(double value, const FormatSettings& fs);

// Shortest text that reads back as the same double ("0.1", "1e+15"): for machine output.
std::string ShortestRoundTrip(double value);

}  // namespace velmora
