#include "core/FloatText.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace velmora {

namespace {

// Exact powers of ten: every one up to 10^22 is a double.
constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The shortest digits of a value that is a short decimal (amounts, counts, identifiers), found
// by scaling instead of the general conversion. Scaled by 10^k, such a value is within rounding
// of a whole q below 2^53; q / 10^k is then one correctly rounded division, so it is exactly the
// double the text of q with k decimals reads back as. The smallest k that reads back gives the
// fewest digits, and with at most 15 significant digits no other text of that length reads back
// as the same double (their spacing is wider than two ulps). False when no k up to 22 fits.
bool ScaledShortestDigits(double absValue, char (&digits)[24], int& n, int& exponent) {
  constexpr double kTwo53 = 9007199254740992.0;
  for (int k = 0; k < 23; ++k) {
    const double scaled = absValue * kPowersOfTen[k];
    if (!(scaled < kTwo53)) return false;
    const auto q = static_cast<uint64_t>(scaled + 0.5);
    if (static_cast<double>(q) / kPowersOfTen[k] != absValue) continue;
    if (q == 0) return false;
    const auto res = std::to_chars(digits, digits + sizeof digits, q);
    const int length = static_cast<int>(res.ptr - digits);
    n = length;
    while (n > 1 && digits[n - 1] == '0') --n;
    if (n > 15) return false;
    exponent = length - 1 - k;
    return true;
  }
  return false;
}

}  // namespace

bool ShortestDigits(double absValue, char (&digits)[24], int& n, int& exponent) {
  if (ScaledShortestDigits(absValue, digits, n, exponent)) return true;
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

namespace {

// a * b exactly, as hi + lo (Dekker's product: each factor split into halves of 26 bits).
void ExactProduct(double a, double b, double& hi, double& lo) {
  constexpr double kSplitter = 134217729.0;  // 2^27 + 1
  hi = a * b;
  double t = kSplitter * a;
  const double ah = t - (t - a), al = a - ah;
  t = kSplitter * b;
  const double bh = t - (t - b), bl = b - bh;
  lo = ((ah * bh - hi) + ah * bl + al * bh) + al * bl;
}

// "00" to "99", two digits at a time.
constexpr char kDigitPairs[] =
    "0001020304050607080910111213141516171819202122232425262728293031323334353637383940414243444546"
    "4748495051525354555657585960616263646566676869707172737475767778798081828384858687888990919293"
    "949596979899";

// The digits of q (at least 1, below 10^16) without its trailing zeros; answers how many zeros
// were dropped.
int WriteWithoutTrailingZeros(uint64_t q, char (&digits)[24], int& n) {
  int zeros = 0;
  for (const auto& [divisor, count] :
       {std::pair<uint64_t, int>{100000000, 8}, {10000, 4}, {100, 2}, {10, 1}})
    if (q % divisor == 0) {
      q /= divisor;
      zeros += count;
    }
  n = 1;
  for (uint64_t bound = 10; n < 16 && q >= bound; bound *= 10) ++n;
  char* p = digits + n;
  while (q >= 100) {
    const auto pair = static_cast<size_t>(q % 100) * 2;
    q /= 100;
    *--p = kDigitPairs[pair + 1];
    *--p = kDigitPairs[pair];
  }
  if (q >= 10) {
    *--p = kDigitPairs[q * 2 + 1];
    *--p = kDigitPairs[q * 2];
  } else {
    *--p = static_cast<char>('0' + q);
  }
  return zeros;
}

// The significant digits (no trailing zeros) and decimal exponent of absValue rounded to 15
// digits, computed directly: a whole number of at most 15 digits is its own rounding; otherwise
// absValue * 10^k is formed exactly for the k that puts 15 digits before the point, and rounded
// to the nearest whole. False outside 10^-8 .. 10^15 and on an exact tie, which the general
// conversion settles.
bool RoundedTo15(double absValue, char (&digits)[24], int& n, int& exponent) {
  if (!(absValue >= 1e-8 && absValue < 1e15)) return false;
  if (absValue >= 1) {
    const auto whole = static_cast<uint64_t>(absValue);
    if (static_cast<double>(whole) == absValue) {
      const int zeros = WriteWithoutTrailingZeros(whole, digits, n);
      exponent = n + zeros - 1;
      return true;
    }
  }
  const int binaryExponent =
      static_cast<int>((std::bit_cast<uint64_t>(absValue) >> 52) & 0x7FF) - 1023;
  // floor(binaryExponent * log10(2)), or one less: the loop below corrects it.
  int k = 14 - ((binaryExponent * 1233) >> 12);
  for (int tries = 0; tries < 3; ++tries) {
    if (k < 0 || k > 22) return false;
    double hi, lo;
    ExactProduct(absValue, kPowersOfTen[k], hi, lo);
    if (!(hi < 2e15)) {
      --k;
      continue;
    }
    // hi is below 2^51, so its fraction and that fraction less one half are exact; the sign of
    // (fraction + lo - 1/2) decides.
    const auto whole = static_cast<uint64_t>(hi);
    const double d = (hi - static_cast<double>(whole)) - 0.5;
    if (d == -lo) return false;
    const uint64_t q = d > -lo ? whole + 1 : whole;
    if (q >= 1000000000000000) {
      --k;
      continue;
    }
    if (q < 100000000000000) {
      ++k;
      continue;
    }
    WriteWithoutTrailingZeros(q, digits, n);
    exponent = 14 - k;
    return true;
  }
  return false;
}

// The significant digits (no trailing zeros) and decimal exponent of |value| rounded to 15
// digits, either computed directly or, when the shortest text that reads back as the value has
// at most 15, taken from that text: then it is the rounded one (the value lies within half an
// ulp of it, far less than half a unit of the 15th digit). False otherwise: the fixed-precision
// conversion is needed.
bool ShortDigits(double absValue, char (&digits)[24], int& n, int& exponent) {
  return RoundedTo15(absValue, digits, n, exponent) ||
         ShortestDigits(absValue, digits, n, exponent);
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

namespace {
// The text of a value that is not a finite number, or empty for one that is.
std::string_view NonFiniteText(double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  return {};
}
}  // namespace

bool AppendNonFinite(std::string& out, double value) {
  const std::string_view text = NonFiniteText(value);
  out += text;
  return !text.empty();
}

char* WriteFloatGeneral(char* p, double value, int precision, std::string_view decimalSeparator) {
  auto put = [&p](std::string_view text) {
    std::memcpy(p, text.data(), text.size());
    p += text.size();
  };
  if (const std::string_view text = NonFiniteText(value); !text.empty()) {
    put(text);
    return p;
  }
  if (value == 0) {
    *p++ = '0';
    return p;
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
    for (const char* q = buf; q < e; ++q)
      if (*q != '.') digits[n++] = *q;
    while (n > 1 && digits[n - 1] == '0') --n;
    exponent = 0;
    std::from_chars(e[1] == '+' ? e + 2 : e + 1, res.ptr, exponent);
  }

  if (value < 0) *p++ = '-';
  if (exponent >= -4 && exponent < precision) {
    if (exponent < 0) {
      *p++ = '0';
      put(decimalSeparator);
      std::memset(p, '0', static_cast<size_t>(-exponent - 1));
      p += -exponent - 1;
      put(std::string_view(digits, static_cast<size_t>(n)));
    } else if (n <= exponent + 1) {
      put(std::string_view(digits, static_cast<size_t>(n)));
      std::memset(p, '0', static_cast<size_t>(exponent + 1 - n));
      p += exponent + 1 - n;
    } else {
      put(std::string_view(digits, static_cast<size_t>(exponent + 1)));
      put(decimalSeparator);
      put(std::string_view(digits + exponent + 1, static_cast<size_t>(n - exponent - 1)));
    }
    return p;
  }
  *p++ = digits[0];
  if (n > 1) {
    put(decimalSeparator);
    put(std::string_view(digits + 1, static_cast<size_t>(n - 1)));
  }
  *p++ = 'E';
  return std::to_chars(p, p + 8, exponent).ptr;
}

void AppendFloatGeneral(std::string& out, double value, int precision,
                        std::string_view decimalSeparator) {
  const size_t start = out.size();
  out.resize(start + kFloatGeneralRoom + decimalSeparator.size());
  char* end = WriteFloatGeneral(out.data() + start, value, precision, decimalSeparator);
  out.resize(static_cast<size_t>(end - out.data()));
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
