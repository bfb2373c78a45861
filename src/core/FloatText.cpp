#include "core/FloatText.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace velmora {

namespace {

// The significant digits (no trailing zeros) and decimal exponent of |value| rounded to 15
// digits, when the shortest text that reads back as the value has at most 15: then that text is
// the rounded one (the value lies within half an ulp of it, far less than half a unit of the
// 15th digit), and the costly fixed-precision conversion is not needed. False when it has more.
bool ShortDigits(double absValue, char (&digits)[24], int& n, int& exponent) {
  char buf[40];
  const auto res = std::to_chars(buf, buf + sizeof buf, absValue, std::chars_format::scientific);
  const char* e = buf;
  n = 0;
  for (; e < res.ptr && *e != 'e'; ++e)
    if (*e != '.') {
      if (n == 15) return false;
      digits[n++] = *e;
    }
  while (n > 1 && digits[n - 1] == '0') --n;
  exponent = 0;
  std::from_chars(e[1] == '+' ? e + 2 : e + 1, res.ptr, exponent);
  return true;
}

}  // namespace

DecimalDigits RoundToSignificant(double value, int precision) {
  DecimalDigits d;
  if (!std::isfinite(value)) return d;
  d.negative = std::signbit(value) && value != 0;
  if (value == 0) {
    d.digits.assign(1, '0');
    return d;
  }
  if (precision < 1) precision = 1;
  if (precision > 17) precision = 17;
  {
    char digits[24];
    int n = 0, exponent = 0;
    if (precision == 15 && ShortDigits(std::fabs(value), digits, n, exponent)) {
      d.digits.assign(digits, static_cast<size_t>(n));
      d.exponent = exponent;
      return d;
    }
  }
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

bool AppendNonFinite(std::string& out, double value) {
  if (std::isnan(value)) {
    out += "NAN";
    return true;
  }
  if (std::isinf(value)) {
    out += value > 0 ? "INF" : "-INF";
    return true;
  }
  return false;
}

void AppendFloatGeneral(std::string& out, double value, int precision,
                        std::string_view decimalSeparator) {
  if (AppendNonFinite(out, value)) return;
  if (value == 0) {
    out += '0';
    return;
  }
  if (precision < 1) precision = 1;
  if (precision > 17) precision = 17;
  // Scientific digits straight from the correctly rounded conversion, then laid out by hand.
  char digits[24];
  int n = 0;
  int exponent = 0;
  if (precision != 15 || !ShortDigits(std::fabs(value), digits, n, exponent)) {
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value),
                                   std::chars_format::scientific, precision - 1);
    const char* e = buf;
    while (e < res.ptr && *e != 'e') ++e;
    n = 0;
    for (const char* p = buf; p < e; ++p)
      if (*p != '.') digits[n++] = *p;
    while (n > 1 && digits[n - 1] == '0') --n;
    exponent = 0;
    std::from_chars(e[1] == '+' ? e + 2 : e + 1, res.ptr, exponent);
  }

  if (value < 0) out += '-';
  if (exponent >= -4 && exponent < precision) {
    if (exponent < 0) {
      out += '0';
      out += decimalSeparator;
      out.append(static_cast<size_t>(-exponent - 1), '0');
      out.append(digits, static_cast<size_t>(n));
    } else if (n <= exponent + 1) {
      out.append(digits, static_cast<size_t>(n));
      out.append(static_cast<size_t>(exponent + 1 - n), '0');
    } else {
      out.append(digits, static_cast<size_t>(exponent + 1));
      out += decimalSeparator;
      out.append(digits + exponent + 1, static_cast<size_t>(n - exponent - 1));
    }
    return;
  }
  out += digits[0];
  if (n > 1) {
    out += decimalSeparator;
    out.append(digits + 1, static_cast<size_t>(n - 1));
  }
  out += 'E';
  char exp[16];
  const auto er = std::to_chars(exp, exp + sizeof exp, exponent);
  out.append(exp, er.ptr);
}

std::string FloatToStrGeneral(double value, int precision, std::string_view decimalSeparator) {
  std::string out;
  AppendFloatGeneral(out, value, precision, decimalSeparator);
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
