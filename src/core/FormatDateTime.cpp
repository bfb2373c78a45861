/*
 * Expands a date-time picture into text for one TDateTime. FormatDateTime builds a DateWriter,
 * which decodes the value into date and time parts once. The writer then walks the picture token
 * by token, appending numbers, locale names and separators from the FormatSettings it holds by
 * reference. For ddddd and dddddd it recurses into the locale's own date formats, with a level
 * count bounding the depth. For an hour token it looks ahead for an am/pm marker to choose the
 * 12-hour clock.
 */
#include "core/FormatDateTime.h"

#include <charconv>

namespace velmora {

namespace {

// Only the text is folded to upper case, so what must be given in upper case; "am/pm" in a picture
// then matches "AM/PM".
bool StartsWithNoCase(std::string_view s, size_t i, std::string_view what) {
  if (s.size() - i < what.size()) return false;
  for (size_t k = 0; k < what.size(); ++k) {
    char a = s[i + k];
    if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 32);
    if (a != what[k]) return false;
  }
  return true;
}

// Pads the magnitude, not the sign, to digits places: -5 with 2 gives "-05", while 123 with 2
// stays "123".
void AppendNumber(std::string& out, int value, int digits) {
  char buf[16];
  const auto res = std::to_chars(buf, buf + sizeof buf, value < 0 ? -value : value);
  const int len = static_cast<int>(res.ptr - buf);
  if (value < 0) out += '-';
  if (len < digits) out.append(static_cast<size_t>(digits - len), '0');
  out.append(buf, res.ptr);
}

// The month index 0..11 of a decoded month; out-of-range months never index the name tables.
size_t MonthIndex(int month) {
  return month >= 1 && month <= 12 ? static_cast<size_t>(month - 1) : 0;
}

// Reads the decoded parts instead of decoding per token; fs_ is a reference, so the settings must
// outlive the writer.
class DateWriter {
 public:
  DateWriter(TDateTime value, const FormatSettings& fs) : value_(value), fs_(fs) {
    date_ = DecodeDate(value);
    time_ = DecodeTime(value);
  }

  void Write(std::string& out, std::string_view p, int level) {
    char lastToken = ' ';
    bool use12Hour = false;
    size_t i = 0;
    while (i < p.size()) {
      const char starter = p[i];
      char token = starter;
      if (token >= 'a' && token <= 'z') token = static_cast<char>(token - 32);
      if (token >= 'A' && token <= 'Z') {
        // After an hour letter, m means minutes: in "hh:mm" the colon is not a letter, so
        // lastToken is still H when the m run starts.
        if (token == 'M' && lastToken == 'H') token = 'N';
        lastToken = token;
      }
      // Letters repeat only with the same character ("mM" is two tokens).
      auto count = [&] {
        size_t j = i + 1;
        while (j < p.size() && p[j] == starter) ++j;
        const int n = static_cast<int>(j - i);
        i = j;
        return n;
      };
      switch (token) {
        case 'Y': {
          const int n = count();
          // Year 2024 gives "24" for y or yy and "2024" for yyy or more.
          if (n <= 2)
            AppendNumber(out, date_.year % 100, 2);
          else
            AppendNumber(out, date_.year, 4);
          break;
        }
        case 'M': {
          const int n = count();
          if (n <= 2)
            AppendNumber(out, date_.month, n);
          else if (n == 3)
            out += fs_.ShortMonthNames[MonthIndex(date_.month)];
          else
            out += fs_.LongMonthNames[MonthIndex(date_.month)];
          break;
        }
        case 'D': {
          const int n = count();
          const size_t dow = static_cast<size_t>(DayOfWeek(value_) - 1);
          if (n <= 2)
            AppendNumber(out, date_.day, n);
          else if (n == 3)
            out += fs_.ShortDayNames[dow];
          else if (n == 4)
            out += fs_.LongDayNames[dow];
          else if (level < 2)
            Write(out, n == 5 ? fs_.ShortDateFormat : fs_.LongDateFormat, level + 1);
          break;
        }
        case 'H': {
          int n = count();
          // The look-ahead starts after the hour run; at 15:00, "h am/pm" writes "3 pm", and
          // midnight writes "12".
          use12Hour = FollowedByMarker(p, i);
          int h = time_.hour;
          if (use12Hour) {
            if (h == 0)
              h = 12;
            else if (h > 12)
              h -= 12;
          }
          if (n > 2) n = 2;
          AppendNumber(out, h, n);
          break;
        }
        case 'N':
        case 'S': {
          int n = count();
          if (n > 2) n = 2;
          AppendNumber(out, token == 'N' ? time_.minute : time_.second, n);
          break;
        }
        case 'Z': {
          int n = count();
          // Any run of two or more writes three digits: 7 ms gives "7" for z and "007" for zz.
          if (n > 1) n = 3;
          AppendNumber(out, time_.millisecond, n);
          break;
        }
        case 'A': {
          const bool pm = time_.hour >= 12;
          if (StartsWithNoCase(p, i, "AM/PM")) {
            // The marker is copied from the picture, so its letter case follows the picture:
            // "am/pm" in the afternoon writes "pm", taken three characters on.
            out.append(p.substr(i + (pm ? 3 : 0), 2));
            i += 5;
          } else if (StartsWithNoCase(p, i, "A/P")) {
            out += p[i + (pm ? 2 : 0)];
            i += 3;
          } else if (StartsWithNoCase(p, i, "AMPM")) {
            out += pm ? fs_.TimePMString : fs_.TimeAMString;
            i += 4;
          } else {
            out += starter;
            ++i;
          }
          break;
        }
        case '/':
          out += fs_.DateSeparator;
          ++i;
          break;
        case ':':
          out += fs_.TimeSeparator;
          ++i;
          break;
        case '"':
        case '\'': {
          // An unclosed quote runs to the end of the picture; i then passes the end and the loop
          // stops.
          size_t close = p.find(starter, i + 1);
          if (close == std::string_view::npos) close = p.size();
          out.append(p.substr(i + 1, close - i - 1));
          i = close + 1;
          break;
        }
        default:
          out += starter;
          ++i;
          break;
      }
    }
  }

 private:
  // Whether an am/pm marker comes before the next hour letter, outside quotes.
  static bool FollowedByMarker(std::string_view p, size_t i) {
    // Either quote character toggles, and the first unquoted a ends the search whether or not it
    // starts a marker.
    bool quoted = false;
    for (; i < p.size(); ++i) {
      const char c = p[i];
      if (c == '"' || c == '\'') {
        quoted = !quoted;
      } else if (!quoted && (c == 'a' || c == 'A')) {
        return StartsWithNoCase(p, i, "AM/PM") || StartsWithNoCase(p, i, "A/P") ||
               StartsWithNoCase(p, i, "AMPM");
      } else if (!quoted && (c == 'h' || c == 'H')) {
        return false;
      }
    }
    return false;
  }

  TDateTime value_;
  const FormatSettings& fs_;
  DateParts date_;
  TimeParts time_;
};

}  // namespace

std::string FormatDateTime(std::string_view picture, TDateTime value, const FormatSettings& fs) {
  std::string out;
  DateWriter writer(value, fs);
  // A time of exactly midnight writes only the date; level 1 lets the short date format expand one
  // nested format.
  if (picture.empty()) {
    // The run-time library's "c": the short date, and the long time when there is one.
    writer.Write(out, fs.ShortDateFormat, 1);
    const TimeParts t = DecodeTime(value);
    if (t.hour || t.minute || t.second || t.millisecond) {
      out += ' ';
      writer.Write(out, fs.LongTimeFormat, 1);
    }
    return out;
  }
  writer.Write(out, picture, 0);
  return out;
}

}  // namespace velmora
