/*
 * Parses the small textual values of the .xlsx parts: unsigned integers, A1-style cell and range
 * references, and ISO 8601 date-times turned into a count of days from 1899-12-30 with the time as
 * a fraction.
 */
#include "xlsx/XLSXNumbers.h"

#include <algorithm>
#include <string>

namespace velmora::xlsx::detail {

using namespace velmora::xls;

bool ParseUnsigned(std::string_view s, uint64_t& out) {
  // Plain digits, as nearly every index and style is written, need no trimming.
  if (!s.empty() && s.size() <= 9) {
    // At most 9 digits stay below 10^9, so the plain loop cannot overflow; anything else is
    // trimmed of bytes up to space and handed to from_chars.
    uint64_t v = 0;
    size_t i = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9')
      v = v * 10 + static_cast<unsigned>(s[i++] - '0');
    if (i == s.size()) {
      out = v;
      return true;
    }
  }
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= 32) s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= 32) s.remove_suffix(1);
  if (s.empty()) return false;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

bool ParseCellRef(std::string_view ref, int& row, int& col) {
  size_t i = 0;
  int c = 0;
  while (i < ref.size() && i < 4) {
    char ch = ref[i];
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
    if (ch < 'A' || ch > 'Z') break;
    c = c * 26 + (ch - 'A' + 1);
    ++i;
  }
  // Four letters at most; "XFD" gives 24*676 + 6*26 + 4 = 16384, the last column allowed.
  if (i == 0 || c > 16384) return false;
  // One '$' may stand between column and row ("A$1"); ParseRangeRef strips every '$' before this
  // is called.
  if (i < ref.size() && ref[i] == '$') ++i;
  const size_t digits = i;
  int r = 0;
  while (i < ref.size() && ref[i] >= '0' && ref[i] <= '9' && i - digits < 8)
    r = r * 10 + (ref[i++] - '0');
  // At most 8 digits keep r within an int; a ninth leaves i short of the end. "AB12": c = 1*26 + 2
  // = 28 and r = 12, giving col 27 and row 11.
  if (i == digits || i != ref.size() || r < 1 || r > 1048576) return false;
  row = r - 1;
  col = c - 1;
  return true;
}

namespace {

std::string_view StripDollars(std::string_view ref, std::string& buf) {
  if (ref.find('$') == std::string_view::npos) return ref;
  buf.clear();
  for (char ch : ref)
    if (ch != '$') buf += ch;
  return buf;
}

}  // namespace

bool ParseRangeRef(std::string_view ref, TRect& rect) {
  std::string buf1, buf2;
  const size_t colon = ref.find(':');
  int r1, c1, r2, c2;
  if (!ParseCellRef(StripDollars(ref.substr(0, colon), buf1), r1, c1)) return false;
  if (colon == std::string_view::npos) {
    r2 = r1;
    c2 = c1;
  } else if (!ParseCellRef(StripDollars(ref.substr(colon + 1), buf2), r2, c2)) {
    return false;
  }
  // Corners may come in any order: "C3:A1" gives the same rectangle as "A1:C3". Without a colon
  // the rectangle is the single cell.
  rect = TRect{std::min(r1, r2), std::max(r1, r2), std::min(c1, c2), std::max(c1, c2)};
  return true;
}

namespace {

// Days from the civil date (proleptic Gregorian) to 1899-12-30.
int64_t DaysFromCivil(int y, int m, int d) {
  // Counts years from March, so a leap day falls at the end of its year; y >= 1 keeps yy
  // non-negative and the divisions exact.
  const int yy = m <= 2 ? y - 1 : y;
  const int era = yy / 400;
  const int yoe = yy - era * 400;
  const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 25,569 days lie from 1899-12-30 to 1970-01-01, so 1970-01-01 comes out as 25569.
  return int64_t{era} * 146097 + doe - 719468 + 25569;  // 719,468 days to 1970-01-01
}

int DaysInMonth(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return m == 2 && leap ? 29 : kDays[m - 1];
}

}  // namespace

bool ParseIsoDate(std::string_view s, double& out) {
  auto digits = [&](size_t pos, size_t len, int& v) {
    if (pos + len > s.size()) return false;
    v = 0;
    for (size_t i = pos; i < pos + len; ++i) {
      if (s[i] < '0' || s[i] > '9') return false;
      v = v * 10 + (s[i] - '0');
    }
    return true;
  };
  int64_t days = 0;
  size_t at = 0;
  // A leading 'T' or a colon at index 2 ("10:30") marks a time alone, which is counted from day 0.
  const bool timeOnly = s.size() >= 3 && (s[0] == 'T' || s[2] == ':');
  if (!timeOnly) {
    int y, m, d;
    if (!digits(0, 4, y) || s.size() < 10 || s[4] != '-' || !digits(5, 2, m) || s[7] != '-' ||
        !digits(8, 2, d))
      return false;
    if (y < 1 || m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m)) return false;
    days = DaysFromCivil(y, m, d);
    at = 10;
    if (at == s.size()) {
      out = static_cast<double>(days);
      return true;
    }
  }
  // When only the date was read, at is 10 and still inside s, because a date of exactly 10 bytes
  // already returned.
  if (s[at] == 'T') ++at;
  int hh, mm, ss = 0;
  double fraction = 0;
  if (!digits(at, 2, hh) || at + 2 >= s.size() || s[at + 2] != ':' || !digits(at + 3, 2, mm))
    return false;
  at += 5;
  if (at < s.size() && s[at] == ':') {
    if (!digits(at + 1, 2, ss)) return false;
    at += 3;
    if (at < s.size() && s[at] == '.') {
      const size_t first = ++at;
      double scale = 0.1;
      for (; at < s.size() && s[at] >= '0' && s[at] <= '9'; ++at, scale /= 10)
        fraction += (s[at] - '0') * scale;
      if (at == first) return false;
    }
  }
  // 'Z' is taken only after a date; a time alone ending in 'Z' is refused.
  if (at < s.size() && s[at] == 'Z' && !timeOnly) ++at;
  // No leap second: 60 seconds is refused.
  if (at != s.size() || hh > 23 || mm > 59 || ss > 59) return false;
  // "2024-03-15T12:00" gives that day's count plus 43200/86400 = 0.5.
  out = static_cast<double>(days) + (hh * 3600 + mm * 60 + ss + fraction) / 86400.0;
  return true;
}

}  // namespace velmora::xlsx::detail
