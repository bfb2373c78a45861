/*
 * Reads numbers, integers, dates and times written the locale's way back into values, and writes a
 * date-time as text, taking separators, layouts and the two-digit-year window from FormatSettings.
 * TryStrToDateTime tries a date, optionally followed by a time, and otherwise a lone time. Its
 * helpers share a position into the trimmed text, advance it as they consume, and fail by
 * returning false so that the caller can try another reading.
 */
#include "core/Conversions.h"

#include <charconv>
#include <chrono>
#include <cmath>

#include "core/FormatDateTime.h"
#include "core/TextUtils.h"

namespace velmora {

namespace {

// Lowercases ASCII letters only; every other byte, UTF-8 included, passes through unchanged.
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

}  // namespace

std::string DateTimeToStr(TDateTime value, const FormatSettings& fs) {
  const TimeParts t = DecodeTime(value);
  // DecodeTime rounds to the millisecond, so a fraction under half a millisecond counts as
  // midnight. A midnight value always shows its date, even on day 0: 0 gives the date only, 0.5
  // the time only, 1.5 both with one blank between.
  const bool conHora = t.hour != 0 || t.minute != 0 || t.second != 0 || t.millisecond != 0;
  const bool conFecha = DateSerial(value) != 0 || !conHora;
  std::string out;
  if (conFecha) out = FormatDateTime(fs.ShortDateFormat, value, fs);
  if (conHora) {
    if (!out.empty()) out += ' ';
    out += FormatDateTime(fs.LongTimeFormat, value, fs);
  }
  return out;
}

bool TryStrToInt64(std::string_view text, int64_t& out) {
  std::string_view s = TrimControlView(text);
  // std::from_chars takes a minus but no plus, so the plus is removed first; p == fin rejects
  // trailing text.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  const char* fin = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), fin, out);
  return ec == std::errc() && p == fin;
}

bool TryStrToFloat(std::string_view text, const FormatSettings& fs, double& out,
                   DigitGrouping grouping) {
  const std::string_view s = TrimControlView(text);
  const std::string_view dec =
      fs.DecimalSeparator.empty() ? std::string_view(".") : std::string_view(fs.DecimalSeparator);
  const std::string_view thou = grouping == DigitGrouping::Skipped
                                    ? std::string_view(fs.ThousandSeparator)
                                    : std::string_view();
  // Rewritten in the form from_chars reads: "-1234.5e-3".
  std::string plain;
  size_t i = 0;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
    if (s[i] == '-') plain += '-';
    ++i;
  }
  bool digits = false;
  while (i < s.size()) {
    if (s[i] >= '0' && s[i] <= '9') {
      plain += s[i++];
      digits = true;
    } else if (!thou.empty() && thou != dec && digits && s.substr(i, thou.size()) == thou) {
      i += thou.size();
    } else {
      break;
    }
  }
  if (s.substr(i, dec.size()) == dec) {
    i += dec.size();
    plain += '.';
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
      plain += s[i++];
      digits = true;
    }
  }
  if (!digits) return false;
  // An 'e' needs at least one digit after its optional sign: "1e" and "1e+" fail rather than
  // reading as 1.
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    plain += 'e';
    ++i;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) plain += s[i++];
    bool exponentDigits = false;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
      plain += s[i++];
      exponentDigits = true;
    }
    if (!exponentDigits) return false;
  }
  if (i != s.size()) return false;
  const char* end = plain.data() + plain.size();
  const auto [p, ec] = std::from_chars(plain.data(), end, out);
  return ec == std::errc() && p == end && std::isfinite(out);
}

namespace {

// Reads up to `maxDigitos` decimal digits at `pos`.
bool LeerNumero(std::string_view s, size_t& pos, int maxDigitos, int& out) {
  // Consumes at most maxDigitos digits, so with 4 the text "12345" yields 1234 and leaves the 5;
  // on failure pos is unchanged.
  size_t n = 0;
  int v = 0;
  while (pos + n < s.size() && s[pos + n] >= '0' && s[pos + n] <= '9' &&
         static_cast<int>(n) < maxDigitos) {
    v = v * 10 + (s[pos + n] - '0');
    ++n;
  }
  if (n == 0) return false;
  pos += n;
  out = v;
  return true;
}

bool LeerSeparador(std::string_view s, size_t& pos, std::string_view sep,
                   std::string_view alternativas) {
  // The locale separator, possibly several characters, is tried first; otherwise any one character
  // of `alternativas` is accepted.
  if (!sep.empty() && s.substr(pos, sep.size()) == sep) {
    pos += sep.size();
    return true;
  }
  if (pos < s.size() && alternativas.find(s[pos]) != std::string_view::npos) {
    ++pos;
    return true;
  }
  return false;
}

int AnioConVentana(int anio, int digitos, const FormatSettings& fs) {
  if (digitos > 2) return anio;
  const auto hoy = std::chrono::year_month_day(
      std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now()));
  const int pivote = static_cast<int>(hoy.year()) - fs.TwoDigitYearCenturyWindow;
  // Years with three or four digits stand as written. A shorter year goes into the pivot's
  // century, or a century later when it falls before the pivot: with pivot 1975, 80 gives 1980 and
  // 30 gives 1930, then 2030.
  int y = anio + (pivote / 100) * 100;
  if (y < pivote) y += 100;
  return y;
}

// Time part: h[:n[:s[.zzz]]] with an optional AM/PM suffix.
bool LeerHora(std::string_view s, size_t& pos, const FormatSettings& fs, TDateTime& out) {
  int h = 0, n = 0, sec = 0, ms = 0;
  if (!LeerNumero(s, pos, 2, h)) return false;
  if (!LeerSeparador(s, pos, fs.TimeSeparator, ":")) return false;
  if (!LeerNumero(s, pos, 2, n)) return false;
  if (LeerSeparador(s, pos, fs.TimeSeparator, ":")) {
    if (!LeerNumero(s, pos, 2, sec)) return false;
    if (LeerSeparador(s, pos, fs.DecimalSeparator, ".")) {
      const size_t inicio = pos;
      if (!LeerNumero(s, pos, 3, ms)) return false;
      // Scales a short fraction to milliseconds: ".5" becomes 500 and ".05" becomes 50.
      for (size_t k = pos - inicio; k < 3; ++k) ms *= 10;
    }
  }
  while (pos < s.size() && s[pos] == ' ') ++pos;
  const std::string_view resto = s.substr(pos);
  // The suffix must be the whole rest of the text, compared without ASCII case; any other rest
  // makes the caller fail on pos != size.
  const bool am = SameAsciiTextIgnoringCase(resto, "am") || SameAsciiTextIgnoringCase(resto, "a") ||
                  (!fs.TimeAMString.empty() && SameAsciiTextIgnoringCase(resto, fs.TimeAMString));
  const bool pm = SameAsciiTextIgnoringCase(resto, "pm") || SameAsciiTextIgnoringCase(resto, "p") ||
                  (!fs.TimePMString.empty() && SameAsciiTextIgnoringCase(resto, fs.TimePMString));
  if (am || pm) {
    if (h < 1 || h > 12) return false;
    // Only hours 1..12 take a suffix: 12 AM becomes 0, 12 PM stays 12, 1 PM becomes 13.
    h %= 12;
    if (pm) h += 12;
    pos = s.size();
  }
  return TryEncodeTime(h, n, sec, ms, out);
}

// The order of day, month and year in a date layout, as three letters ("dmy", "mdy", "ymd").
std::string OrdenFecha(std::string_view layout) {
  // Takes the first occurrence of each letter: "dd/MM/yyyy" gives "dmy"; a layout lacking one
  // letter falls back to "mdy".
  std::string orden;
  for (char c : layout) {
    const char lc = AsciiLower(c);
    if ((lc == 'd' || lc == 'm' || lc == 'y') && orden.find(lc) == std::string::npos) orden += lc;
  }
  return orden.size() == 3 ? orden : std::string("mdy");
}

bool LeerFecha(std::string_view s, size_t& pos, const FormatSettings& fs, TDateTime& out) {
  int a = 0, b = 0, c = 0;
  const size_t inicio = pos;
  if (!LeerNumero(s, pos, 4, a)) return false;
  const int digitosA = static_cast<int>(pos - inicio);
  // ISO layout: four-digit year first, then "-".
  if (digitosA == 4 && pos < s.size() && s[pos] == '-') {
    ++pos;
    if (!LeerNumero(s, pos, 2, b) || pos >= s.size() || s[pos] != '-') return false;
    ++pos;
    if (!LeerNumero(s, pos, 2, c)) return false;
    return TryEncodeDate(a, b, c, out);
  }
  if (!LeerSeparador(s, pos, fs.DateSeparator, "/-.")) return false;
  size_t antes = pos;
  if (!LeerNumero(s, pos, 4, b)) return false;
  const int digitosB = static_cast<int>(pos - antes);
  if (!LeerSeparador(s, pos, fs.DateSeparator, "/-.")) return false;
  antes = pos;
  if (!LeerNumero(s, pos, 4, c)) return false;
  const int digitosC = static_cast<int>(pos - antes);
  const int valores[3] = {a, b, c};
  const int digitos[3] = {digitosA, digitosB, digitosC};
  const std::string orden = OrdenFecha(fs.ShortDateFormat);
  int dia = 0, mes = 0, anio = 0;
  for (int k = 0; k < 3; ++k) {
    if (orden[static_cast<size_t>(k)] == 'd') dia = valores[k];
    if (orden[static_cast<size_t>(k)] == 'm') mes = valores[k];
    if (orden[static_cast<size_t>(k)] == 'y') anio = AnioConVentana(valores[k], digitos[k], fs);
  }
  return TryEncodeDate(anio, mes, dia, out);
}

}  // namespace

bool TryStrToDateTime(std::string_view text, const FormatSettings& fs, TDateTime& out) {
  const std::string_view s = TrimControlView(text);
  if (s.empty()) return false;
  size_t pos = 0;
  TDateTime fecha = 0, hora = 0;
  if (LeerFecha(s, pos, fs, fecha)) {
    if (pos == s.size()) {
      out = fecha;
      return true;
    }
    if (s[pos] != ' ' && s[pos] != 'T') return false;
    while (pos < s.size() && (s[pos] == ' ' || s[pos] == 'T')) ++pos;
    if (!LeerHora(s, pos, fs, hora) || pos != s.size()) return false;
    // For a negative date the time is subtracted, because the fraction's magnitude carries the
    // time: date -1 with 06:00 (0.25) gives -1.25.
    out = fecha < 0 ? fecha - hora : fecha + hora;
    return true;
  }
  // LeerFecha may have moved pos before failing ("10:30" reads 10 first), so a lone time is read
  // from the start again.
  pos = 0;
  if (LeerHora(s, pos, fs, hora) && pos == s.size()) {
    out = hora;
    return true;
  }
  return false;
}

}  // namespace velmora
