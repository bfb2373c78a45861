/*
 * Writes doubles in a general form. RoundToSignificant rounds through std::to_chars in scientific
 * form and keeps the digit string and the decimal exponent. FloatToStrGeneral lays those out in
 * fixed or scientific notation with a given decimal separator, and ShortestRoundTrip gives the
 * shortest text that reads back as the same double.
 */
#include "core/FloatFormat.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace velmora {

DecimalDigits RoundToSignificant(double value, int precision) {
  DecimalDigits d;
  if (!std::isfinite(value)) return d;
  // Negative zero is not reported negative, so it prints "0".
  d.negative = std::signbit(value) && value != 0;
  if (value == 0) {
    d.digits.assign(1, '0');
    return d;
  }
  if (precision < 1) precision = 1;
  if (precision > 17) precision = 17;
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value),
                                 std::chars_format::scientific, precision - 1);
  const std::string_view text(buf, static_cast<size_t>(res.ptr - buf));
  const size_t e = text.find('e');
  std::string digits;
  for (size_t i = 0; i < e; ++i)
    if (text[i] != '.') digits += text[i];
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  d.digits = digits;
  d.exponent = std::atoi(std::string(text.substr(e + 1)).c_str());
  return d;
}

std::string FloatToStrGeneral(double value, int precision, std::string_view decimalSeparator) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  const DecimalDigits d = RoundToSignificant(value, precision);
  if (d.digits == "0") return "0";
  std::string out = d.negative ? "-" : "";
  const int n = static_cast<int>(d.digits.size());
  // Fixed form for exponents from -4 to precision - 1: 0.00012 gives "0.00012", while 1e15 at
  // precision 15 gives "1E15".
  if (d.exponent >= -4 && d.exponent < precision) {
    if (d.exponent < 0) {
      out += '0';
      out += decimalSeparator;
      out.append(static_cast<size_t>(-d.exponent - 1), '0');
      out += d.digits;
    } else if (n <= d.exponent + 1) {
      out += d.digits;
      out.append(static_cast<size_t>(d.exponent + 1 - n), '0');
    } else {
      out += d.digits.substr(0, static_cast<size_t>(d.exponent + 1));
      out += decimalSeparator;
      out += d.digits.substr(static_cast<size_t>(d.exponent + 1));
    }
    return out;
  }
  out += d.digits[0];
  if (n > 1) {
    out += decimalSeparator;
    out += d.digits.substr(1);
  }
  out += 'E';
  // The exponent has no plus sign and no padding.
  out += std::to_string(d.exponent);
  return out;
}

std::string FloatToStr(double value, const FormatSettings& fs) {
  return FloatToStrGeneral(value, 15, fs.DecimalSeparator);
}

std::string ShortestRoundTrip(double value) {
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, res.ptr);
}

}  // namespace velmora
