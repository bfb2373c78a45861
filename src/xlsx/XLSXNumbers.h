// Number and reference parsing of the .xlsx reader (private to src/xlsx): numbers as from_chars
// reads them, quicker for the short decimals writers mostly put; cell and range references; ISO
// dates; the word-at-a-time reading of leading digits the one-step paths use.
#pragma once

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "workbook/model/XLSSheetItems.h"

namespace velmora::xlsx::detail {

using namespace velmora::xls;

bool ParseUnsigned(std::string_view s, uint64_t& out);

// Powers of ten exact as doubles.
inline constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                     1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                     1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// A decimal of up to 15 digits and up to 22 of them after the point ("-1234.25"), as writers
// mostly put numbers: its digits are an integer below 2^53 and the power of ten is exact, both as
// doubles, so one division rounds the quotient to the nearest double, which is what from_chars
// answers. False (nothing said) for any other form.
inline bool ParseShortDecimal(std::string_view s, double& out) {
  size_t i = 0;
  const bool negative = !s.empty() && s[0] == '-';
  if (negative) ++i;
  uint64_t m = 0;
  int digits = 0, decimals = 0;
  bool point = false;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c >= '0' && c <= '9') {
      if (++digits > 15) return false;
      m = m * 10 + static_cast<unsigned>(c - '0');
      decimals += point;
    } else if (c == '.' && !point && digits > 0) {
      point = true;
    } else {
      return false;
    }
  }
  if (digits == 0 || (point && decimals == 0)) return false;
  const double v = static_cast<double>(m) / kPowers[decimals];
  out = negative ? -v : v;
  return true;
}

// Always inline: every number cell read the general way asks it, where a call would cost.
[[gnu::always_inline]] inline bool ParseDouble(std::string_view s, double& out) {
  if (ParseShortDecimal(s, out)) return true;
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= 32) s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= 32) s.remove_suffix(1);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(out);
}

// "AB12" -> column 27, row 11 (0-based). Columns past XFD and rows past 1,048,576 are refused;
// a reference without a row (a whole column) or without a column is not a cell reference.
bool ParseCellRef(std::string_view ref, int& row, int& col);

// "A1:C3" or "B2" -> a rectangle; false when it does not read.
bool ParseRangeRef(std::string_view ref, TRect& rect);

// The value of an ISO 8601 date-time as the model counts days: "2024-03-15", "2024-03-15T10:30",
// "2024-03-15T10:30:00.5" (an optional "Z" after the time), or a time alone ("10:30:00", with or
// without its "T"), which is day 0 plus the time. Only digits where digits go, and only a day
// that the calendar has: false for anything else.
bool ParseIsoDate(std::string_view s, double& out);

// The decimal digits that open the eight bytes at p (0 to 8 of them) and their value. Only on a
// little-endian machine, where the first byte is the lowest of the word. Always inline: a call
// costs nearly what the reading does.
[[gnu::always_inline]] inline int LeadingDigits(const char* p, uint64_t& value) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  constexpr uint64_t kHigh = 0xF0F0F0F0F0F0F0F0ull, kZeros = 0x3030303030303030ull;
  // A byte is a digit when its high half is 3 and adding 6 keeps it so. A carry out of a byte
  // past 0xF9 only reaches bytes after it, which are past the first non-digit anyway.
  const uint64_t other = ((w & kHigh) ^ kZeros) | (((w + 0x0606060606060606ull) & kHigh) ^ kZeros);
  const int n = other ? std::countr_zero(other) / 8 : 8;
  if (n == 0) {
    value = 0;
    return 0;
  }
  // The digits move to the top of the word; the bytes below them are leading zeros.
  uint64_t x = (w - kZeros) << (8 * (8 - n));
  x = (x * 10 + (x >> 8)) & 0x00FF00FF00FF00FFull;
  x = (x * 100 + (x >> 16)) & 0x0000FFFF0000FFFFull;
  x = (x * 10000 + (x >> 32)) & 0xFFFFFFFFull;
  value = x;
  return n;
}

}  // namespace velmora::xlsx::detail
