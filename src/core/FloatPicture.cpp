/*
 * Formats a double through a picture of up to three ';'-separated sections, for positive, negative
 * and zero values. The constructor splits the picture, skipping ';' inside quotes. Scan records
 * each section's digit placeholders, the decimal point's place among them, the span of '0's,
 * grouping and any exponent. AppendTo picks a section by sign, ToDecimal rounds the value to the
 * digits that section shows, and ApplySection walks the section text again, writing digits,
 * separators and literals.
 */
#include "core/FloatPicture.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>

#include "core/FloatText.h"

namespace velmora {

namespace {

// A value as decimal digits: value = 0.d1d2d3... * 10^exponent. No digits means zero.
struct FloatRec {
  char digits[20];
  int count = 0;
  int exponent = 0;
  bool negative = false;
};

constexpr int kMaxDigits = 18;

// The digits of the shortest text that reads back as |value| and the digits to keep, when
// rounding those instead of the 18-digit expansion gives the same result: the text has at most
// 15 digits, at most 15 are kept, and the first digit dropped is not a final 5. The value then
// lies within half an ulp of the text, and that is less than the distance from the text to any
// rounding boundary of 15 digits or fewer, so both round alike; the costly fixed-precision
// conversion is not needed.
bool ShortDecimal(double absValue, int precision, int decimals, char (&all)[kMaxDigits], int& n,
                  int& e10, int& keep) {
  char shortest[24];
  if (!ShortestDigits(absValue, shortest, n, e10)) return false;
  std::copy(shortest, shortest + n, all);
  keep = precision < kMaxDigits ? precision : kMaxDigits;
  // e10 is the power of the first digit, so e10 + 1 digits precede the point: 123.456 with one
  // decimal keeps 4.
  if (decimals >= 0 && e10 + 1 + decimals < keep) keep = e10 + 1 + decimals;
  if (keep > 15) return false;
  if (keep >= 0 && keep < n && all[keep] == '5' && keep + 1 == n) return false;
  return true;
}

// Rounds |value| half away from zero on its 18-digit decimal expansion, keeping at most
// `precision` significant digits and, when decimals >= 0, at most `decimals` fraction digits.
FloatRec ToDecimal(double value, int precision, int decimals) {
  FloatRec r;
  r.negative = value < 0;
  if (value == 0) {
    r.negative = false;
    return r;
  }
  char all[kMaxDigits];
  int n = 0;
  int e10 = 0;
  int keep = 0;
  if (!ShortDecimal(std::fabs(value), precision, decimals, all, n, e10, keep)) {
    // The 18-digit expansion: its digits up to the 'e', then the exponent with any '+' skipped,
    // since std::from_chars does not accept it.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value),
                                   std::chars_format::scientific, kMaxDigits - 1);
    n = 0;
    const char* p = buf;
    for (; p < res.ptr && *p != 'e'; ++p)
      if (*p >= '0' && *p <= '9' && n < kMaxDigits) all[n++] = *p;
    e10 = 0;
    if (p < res.ptr) {
      ++p;
      if (p < res.ptr && *p == '+') ++p;
      std::from_chars(p, res.ptr, e10);
    }
    keep = precision < kMaxDigits ? precision : kMaxDigits;
    if (decimals >= 0 && e10 + 1 + decimals < keep) keep = e10 + 1 + decimals;
  }
  int exponent = e10 + 1;
  // A negative keep means the value lies below the last kept place by more than a digit: 0.0004
  // with 2 decimals keeps -1 and gives zero.
  if (keep < 0) {
    r.negative = false;
    return r;
  }
  // Half away from zero on the first dropped digit: 0.005 with 2 decimals keeps 0 digits, rounds
  // up and becomes 1 with exponent -1, that is 0.01.
  bool roundUp = keep < n && all[keep] >= '5';
  int count = keep < n ? keep : n;
  if (roundUp) {
    int i = count - 1;
    while (i >= 0 && all[i] == '9') --i;
    if (i < 0) {
      // 999 -> 1000, or nothing kept and the first dropped digit rounds up to one unit.
      all[0] = '1';
      count = 1;
      ++exponent;
    } else {
      ++all[i];
      count = i + 1;
    }
  }
  while (count > 0 && all[count - 1] == '0') --count;
  // A count of 0 is zero and drops the sign, so -0.0004 at 3 decimals gives an unsigned zero.
  if (count == 0) {
    r.negative = false;
    return r;
  }
  for (int i = 0; i < count; ++i) r.digits[i] = all[i];
  r.count = count;
  r.exponent = exponent;
  return r;
}

// Counts UTF-16 code units: one per non-continuation byte, plus one per lead byte of a four-byte
// sequence.
size_t Utf16Length(std::string_view s) {
  size_t n = 0;
  for (unsigned char c : s) {
    if ((c & 0xC0) != 0x80) ++n;
    if (c >= 0xF0) ++n;  // a four-byte sequence takes a surrogate pair
  }
  return n;
}

bool IsExponentAt(std::string_view s, size_t i) {
  return (s[i] == 'E' || s[i] == 'e') && i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-');
}

void AppendInt(std::string& out, int64_t v, int minDigits) {
  char buf[24];
  const auto res = std::to_chars(buf, buf + sizeof buf, v < 0 ? -v : v);
  const int len = static_cast<int>(res.ptr - buf);
  if (v < 0) out += '-';
  if (len < minDigits) out.append(static_cast<size_t>(minDigits - len), '0');
  out.append(buf, res.ptr);
}

}  // namespace

FloatPicture::FloatPicture(std::string_view picture) : picture_(picture) {
  if (Utf16Length(picture) >= kMaxFormatFloatLength) throw EConvertError("Format string too long");
  size_t begin = 0;
  char quote = 0;
  // i runs one past the end so that the last section is closed; "a;b;c;d" keeps three sections and
  // ignores the fourth.
  for (size_t i = 0; i <= picture_.size(); ++i) {
    const bool end = i == picture_.size();
    if (!end && quote) {
      if (picture_[i] == quote) quote = 0;
      continue;
    }
    if (!end && (picture_[i] == '"' || picture_[i] == '\'')) {
      quote = picture_[i];
      continue;
    }
    if (end || picture_[i] == ';') {
      if (sectionCount_ < 3) sections_[sectionCount_++] = Scan(begin, i);
      begin = i + 1;
      if (sectionCount_ == 3) break;
    }
  }
}

FloatPicture::Section FloatPicture::Scan(size_t begin, size_t end) const {
  Section s;
  s.begin = begin;
  s.end = end;
  int decimalIndex = -1;
  const std::string_view p(picture_);
  // For "#,##0.00" this gives 6 placeholders, firstZero 3 (placeholders before the first '0'),
  // lastZero 6 (placeholders through the last '0'), decimalIndex 4, grouping on.
  for (size_t i = begin; i < end; ++i) {
    const char c = p[i];
    switch (c) {
      case '#': ++s.digitCount; break;
      case '0':
        if (s.digitCount < s.firstZero) s.firstZero = s.digitCount;
        ++s.digitCount;
        s.lastZero = s.digitCount;
        break;
      case '.':
        if (decimalIndex == -1) decimalIndex = s.digitCount;
        break;
      case ',': s.thousands = true; break;
      case '"':
      case '\'': {
        const size_t close = p.find(c, i + 1);
        i = close == std::string_view::npos || close >= end ? end : close;
        break;
      }
      case 'E':
      case 'e':
        if (i + 1 < end && IsExponentAt(p, i)) {
          s.scientific = true;
          // The exponent's '0's are consumed here so they are not counted as digit placeholders.
          ++i;
          while (i + 1 < end && p[i + 1] == '0') ++i;
        }
        break;
      default: break;
    }
  }
  s.decimalIndex = decimalIndex == -1 ? s.digitCount : decimalIndex;
  return s;
}

void FloatPicture::AppendTo(std::string& out, double value, const FormatSettings& fs) const {
  if (AppendNonFinite(out, value)) return;
  if (picture_.empty()) {
    out += FloatToStrGeneral(value, 15, fs.DecimalSeparator);
    return;
  }
  // An empty or absent section is not usable, and the first section stands in.
  auto usable = [&](int k) { return k < sectionCount_ && sections_[k].end > sections_[k].begin; };
  int k = value < 0 ? 1 : value == 0 ? 2 : 0;
  if (!usable(k)) k = 0;
  // A value that the chosen section rounds to zero takes the zero section when there is one.
  if (k != 2 && value != 0 && usable(2)) {
    const Section& s = sections_[k];
    const FloatRec r = s.scientific ? ToDecimal(value, s.digitCount, -1)
                                    : ToDecimal(value, kMaxDigits, s.digitCount - s.decimalIndex);
    if (r.count == 0) {
      ApplySection(out, sections_[2], 0, false, fs);
      return;
    }
  }
  // The negative section gets the magnitude and no sign; only the first section writes '-', for a
  // negative value it stands in for.
  ApplySection(out, sections_[k], k == 1 ? std::fabs(value) : value, k == 0, fs);
}

bool FloatPicture::AlwaysShowsDigit() const {
  if (picture_.empty()) return true;
  for (int k = 0; k < sectionCount_; ++k) {
    const Section& s = sections_[k];
    // An empty second or third section is never picked: the first stands in for it.
    if (k > 0 && s.end == s.begin) continue;
    // A section surely shows a digit only when it is not scientific and has a '0' placeholder;
    // firstZero >= digitCount means it has none.
    if (s.scientific || s.firstZero >= s.digitCount) return false;
  }
  return true;
}

std::string FloatPicture::Format(double value, const FormatSettings& fs) const {
  std::string out;
  AppendTo(out, value, fs);
  return out;
}

void FloatPicture::ApplySection(std::string& out, const Section& s, double value, bool writeSign,
                                const FormatSettings& fs) const {
  const FloatRec r = s.scientific ? ToDecimal(value, s.digitCount < 1 ? 1 : s.digitCount, -1)
                                  : ToDecimal(value, kMaxDigits, s.digitCount - s.decimalIndex);
  int digitPlace, digitDelta;
  if (s.scientific) {
    digitPlace = s.decimalIndex;
    digitDelta = 0;
  } else {
    // digitPlace counts integer places still to write and reaches 0 at the first fraction digit,
    // where writeDigit puts the separator first. digitDelta is the surplus of the value's integer
    // digits over the picture's places, all written at the first placeholder: 12345 in "0.0" gives
    // "12345.0".
    digitDelta = r.exponent - s.decimalIndex;
    digitPlace = digitDelta > 0 ? r.exponent : s.decimalIndex;
  }
  // lastDigit is the lowest place padded with '0' once the value's digits run out: "0.00#" gives
  // -2, so two fraction zeros and no third.
  int lastDigit = s.decimalIndex - s.lastZero;
  if (lastDigit > 0) lastDigit = 0;
  // firstDigit is the highest integer place that shows a leading '0': 5 in "000" gives "005", and
  // in "##0" just "5".
  int firstDigit = s.decimalIndex - s.firstZero;
  if (firstDigit < 0) firstDigit = 0;
  int next = 0;  // index of the next digit of r to write

  auto writeDigit = [&](char d) {
    if (digitPlace == 0) {
      out += fs.DecimalSeparator;
      out += d;
      --digitPlace;
    } else {
      out += d;
      --digitPlace;
      // After a digit, a separator goes in when 3, 6, ... integer places remain: 1234 in "#,##0"
      // gives "1,234".
      if (s.thousands && digitPlace > 1 && digitPlace % 3 == 0) out += fs.ThousandSeparator;
    }
  };
  auto addDigit = [&] {
    if (next < r.count) {
      writeDigit(r.digits[next++]);
    } else if (digitPlace > lastDigit) {
      writeDigit('0');
    } else {
      --digitPlace;
    }
  };
  auto putDigit = [&] {
    if (digitDelta < 0) {
      ++digitDelta;
      if (digitPlace <= firstDigit)
        writeDigit('0');
      else
        --digitPlace;
    } else {
      while (digitDelta > 0) {
        addDigit();
        --digitDelta;
      }
      addDigit();
    }
  };

  if (writeSign && r.negative) out += '-';
  const std::string_view p(picture_);
  for (size_t i = s.begin; i < s.end; ++i) {
    const char c = p[i];
    switch (c) {
      case '0':
      case '#': putDigit(); break;
      case '.':
      case ',': break;
      case '"':
      case '\'': {
        size_t close = p.find(c, i + 1);
        if (close == std::string_view::npos || close > s.end) close = s.end;
        out.append(p.substr(i + 1, close - i - 1));
        i = close;
        break;
      }
      case 'E':
      case 'e':
        if (s.scientific && i + 1 < s.end && IsExponentAt(p, i)) {
          out += c;
          const char sign = p[i + 1];
          ++i;
          int zeros = 0;
          while (i + 1 < s.end && p[i + 1] == '0') {
            ++i;
            ++zeros;
          }
          if (zeros > 4) zeros = 4;
          // The shown exponent is the value's minus decimalIndex: 1234 in "0.00E+00" has digits
          // 123 and exponent 4, and shows "1.23E+03".
          const int exponent = r.count == 0 ? 0 : r.exponent - s.decimalIndex;
          if (exponent < 0)
            out += '-';
          else if (sign == '+')
            out += '+';
          AppendInt(out, exponent < 0 ? -exponent : exponent, zeros);
        } else {
          out += c;
        }
        break;
      default: out += c; break;
    }
  }
}

std::string FormatFloat(std::string_view picture, double value, const FormatSettings& fs) {
  return FloatPicture(picture).Format(value, fs);
}

std::string FloatToStrFixedFrom(double value, const FormatSettings& fs, int minFixedExponent) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  const DecimalDigits d = RoundToSignificant(value, 15);
  if (d.digits == "0") return "0";
  // Inside the range the general form of the shared helper already has the right layout; only
  // the small magnitudes it writes in scientific notation are laid out here.
  if (d.exponent >= -4 || d.exponent < minFixedExponent)
    return FloatToStrGeneral(value, 15, fs.DecimalSeparator);
  // With minFixedExponent -10, 0.0000123 (exponent -5) gives "0.0000123" where the general form
  // writes "1.23E-5".
  std::string out = d.negative ? "-0" : "0";
  out += fs.DecimalSeparator;
  out.append(static_cast<size_t>(-d.exponent - 1), '0');
  out += d.digits;
  return out;
}

int64_t RoundHalfEven(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 9.2233720368547758e18) return INT64_MAX;
  if (value <= -9.2233720368547758e18) return INT64_MIN;
  const double f = std::floor(value);
  const double diff = value - f;
  int64_t r = static_cast<int64_t>(f);
  // Ties go to the even neighbour: 2.5 gives 2, 3.5 gives 4, and -2.5 (floor -3, odd) gives -2.
  // NaN gives 0, and values beyond the 64-bit range saturate.
  if (diff > 0.5 || (diff == 0.5 && (r & 1) != 0)) ++r;
  return r;
}

int32_t StrToInt(std::string_view text) {
  auto fail = [&]() -> int32_t {
    throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
  };
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i == text.size()) return fail();
  int64_t v = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      return fail();
    v = v * base + d;
    // Stopping past INT32_MAX + 1 keeps v from overflowing and still lets "-2147483648" through; a
    // positive 2147483648 is refused below.
    if (v > static_cast<int64_t>(INT32_MAX) + 1) return fail();
  }
  if (negative) v = -v;
  if (v > INT32_MAX || v < INT32_MIN) return fail();
  return static_cast<int32_t>(v);
}

}  // namespace velmora
