#include "orm/uValor.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <limits>

#include "core/FloatFormat.h"
#include "core/FormatDateTime.h"
#include "core/TextUtils.h"

namespace velmora::orm {

namespace {

constexpr const char* kNombresTipo[] = {"Empty",   "Null",   "Byte",     "SmallInt",
                                        "Integer", "Int64",  "Double",   "Date",
                                        "Boolean", "String", "Array Byte"};

bool EsBlanco(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string_view Recortar(std::string_view s) {
  while (!s.empty() && EsBlanco(s.front())) s.remove_prefix(1);
  while (!s.empty() && EsBlanco(s.back())) s.remove_suffix(1);
  return s;
}

char MinusculaAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool IgualSinCaso(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (MinusculaAscii(a[i]) != MinusculaAscii(b[i])) return false;
  return true;
}

// Rounds half to even and checks the range of the target integer.
template <typename Int>
bool RedondearEntero(double v, Int& out) {
  if (!std::isfinite(v)) return false;
  const double r = std::nearbyint(v);
  if (r < static_cast<double>(std::numeric_limits<Int>::min()) ||
      r >= -static_cast<double>(std::numeric_limits<Int>::min()))
    return false;
  out = static_cast<Int>(r);
  return true;
}

}  // namespace

namespace {

FormatSettings& FormatoGlobal() {
  static FormatSettings fs = FormatSettings::Invariant();
  return fs;
}

}  // namespace

const FormatSettings& FormatoORM() { return FormatoGlobal(); }
void EstablecerFormatoORM(const FormatSettings& fs) { FormatoGlobal() = fs; }

const char* NombreTipoValor(TTipoValor tipo) {
  const auto i = static_cast<size_t>(tipo);
  return i < std::size(kNombresTipo) ? kNombresTipo[i] : "Unknown";
}

TValor TValor::Null() {
  TValor r;
  r.FDato.emplace<TNullTag>();
  return r;
}
TValor TValor::FromByte(uint8_t v) {
  TValor r;
  r.FDato.emplace<uint8_t>(v);
  return r;
}
TValor TValor::FromSmallInt(int16_t v) {
  TValor r;
  r.FDato.emplace<int16_t>(v);
  return r;
}
TValor TValor::FromDateTime(TDateTime v) {
  TValor r;
  r.FDato.emplace<TFechaHora>(TFechaHora{v});
  return r;
}

bool TValor::EsEntero() const {
  switch (Tipo()) {
    case TTipoValor::vtByte:
    case TTipoValor::vtSmallInt:
    case TTipoValor::vtInteger:
    case TTipoValor::vtInt64:
      return true;
    default:
      return false;
  }
}

bool TValor::EsNumerico() const {
  return EsEntero() || Tipo() == TTipoValor::vtDouble || Tipo() == TTipoValor::vtDateTime;
}

bool TValor::EsTextoVacio() const {
  const auto* s = std::get_if<std::string>(&FDato);
  return s != nullptr && s->empty();
}

bool operator==(const TValor& a, const TValor& b) { return a.FDato == b.FDato; }

void TValor::ErrorConversion(TTipoValor destino) const {
  throw EConversionError(std::string("Could not convert variant of type (") +
                         NombreTipoValor(Tipo()) + ") into type (" + NombreTipoValor(destino) +
                         ")");
}

int64_t TValor::AsInt64(const FormatSettings& fs) const {
  switch (Tipo()) {
    case TTipoValor::vtUnassigned: return 0;
    case TTipoValor::vtByte: return std::get<uint8_t>(FDato);
    case TTipoValor::vtSmallInt: return std::get<int16_t>(FDato);
    case TTipoValor::vtInteger: return std::get<int32_t>(FDato);
    case TTipoValor::vtInt64: return std::get<int64_t>(FDato);
    case TTipoValor::vtBoolean: return std::get<bool>(FDato) ? 1 : 0;
    case TTipoValor::vtDouble:
    case TTipoValor::vtDateTime: {
      int64_t r = 0;
      if (!RedondearEntero(AsDouble(fs), r)) ErrorConversion(TTipoValor::vtInt64);
      return r;
    }
    case TTipoValor::vtString: {
      const std::string& s = std::get<std::string>(FDato);
      int64_t r = 0;
      if (TryStrToInt64(s, r)) return r;
      double d = 0;
      if (TryStrToFloat(s, fs, d) && RedondearEntero(d, r)) return r;
      if (IgualSinCaso(Recortar(s), "true")) return 1;
      if (IgualSinCaso(Recortar(s), "false")) return 0;
      ErrorConversion(TTipoValor::vtInt64);
    }
    default:
      ErrorConversion(TTipoValor::vtInt64);
  }
}

int32_t TValor::AsInteger(const FormatSettings& fs) const {
  if (Tipo() == TTipoValor::vtDouble || Tipo() == TTipoValor::vtDateTime) {
    int32_t r = 0;
    if (!RedondearEntero(AsDouble(fs), r)) ErrorConversion(TTipoValor::vtInteger);
    return r;
  }
  int64_t v = 0;
  try {
    v = AsInt64(fs);
  } catch (const EConversionError&) {
    ErrorConversion(TTipoValor::vtInteger);
  }
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
    ErrorConversion(TTipoValor::vtInteger);
  return static_cast<int32_t>(v);
}

double TValor::AsDouble(const FormatSettings& fs) const {
  switch (Tipo()) {
    case TTipoValor::vtUnassigned: return 0;
    case TTipoValor::vtByte:
    case TTipoValor::vtSmallInt:
    case TTipoValor::vtInteger:
    case TTipoValor::vtInt64:
    case TTipoValor::vtBoolean:
      return static_cast<double>(AsInt64(fs));
    case TTipoValor::vtDouble: return std::get<double>(FDato);
    case TTipoValor::vtDateTime: return std::get<TFechaHora>(FDato).Valor;
    case TTipoValor::vtString: {
      const std::string& s = std::get<std::string>(FDato);
      double d = 0;
      if (TryStrToFloat(s, fs, d)) return d;
      if (IgualSinCaso(Recortar(s), "true")) return 1;
      if (IgualSinCaso(Recortar(s), "false")) return 0;
      ErrorConversion(TTipoValor::vtDouble);
    }
    default:
      ErrorConversion(TTipoValor::vtDouble);
  }
}

TDateTime TValor::AsDateTime(const FormatSettings& fs) const {
  switch (Tipo()) {
    case TTipoValor::vtString: {
      TDateTime d = 0;
      if (TryStrToDateTime(std::get<std::string>(FDato), fs, d)) return d;
      if (TryStrToFloat(std::get<std::string>(FDato), fs, d)) return d;
      ErrorConversion(TTipoValor::vtDateTime);
    }
    case TTipoValor::vtBoolean:
    case TTipoValor::vtNull:
    case TTipoValor::vtBytes:
      ErrorConversion(TTipoValor::vtDateTime);
    default:
      return AsDouble(fs);
  }
}

bool TValor::AsBoolean(const FormatSettings& fs) const {
  switch (Tipo()) {
    case TTipoValor::vtUnassigned: return false;
    case TTipoValor::vtBoolean: return std::get<bool>(FDato);
    case TTipoValor::vtString: {
      const std::string_view s = Recortar(std::get<std::string>(FDato));
      if (IgualSinCaso(s, "true")) return true;
      if (IgualSinCaso(s, "false")) return false;
      double d = 0;
      if (TryStrToFloat(s, fs, d)) return d != 0;
      ErrorConversion(TTipoValor::vtBoolean);
    }
    case TTipoValor::vtNull:
    case TTipoValor::vtBytes:
      ErrorConversion(TTipoValor::vtBoolean);
    default:
      return AsDouble(fs) != 0;
  }
}

std::string TValor::AsString(const FormatSettings& fs) const {
  switch (Tipo()) {
    case TTipoValor::vtUnassigned:
    case TTipoValor::vtNull:
      return std::string();
    case TTipoValor::vtByte:
    case TTipoValor::vtSmallInt:
    case TTipoValor::vtInteger:
    case TTipoValor::vtInt64:
      return std::to_string(AsInt64(fs));
    case TTipoValor::vtDouble: return FloatToStr(std::get<double>(FDato), fs);
    case TTipoValor::vtDateTime: return DateTimeToStr(std::get<TFechaHora>(FDato).Valor, fs);
    case TTipoValor::vtBoolean: return std::get<bool>(FDato) ? "True" : "False";
    case TTipoValor::vtString: return std::get<std::string>(FDato);
    case TTipoValor::vtBytes: {
      const TBytes& b = std::get<TBytes>(FDato);
      return std::string(b.begin(), b.end());
    }
  }
  return std::string();
}

TBytes TValor::AsBytes() const {
  switch (Tipo()) {
    case TTipoValor::vtUnassigned: return TBytes();
    case TTipoValor::vtBytes: return std::get<TBytes>(FDato);
    case TTipoValor::vtString: {
      const std::string& s = std::get<std::string>(FDato);
      return TBytes(s.begin(), s.end());
    }
    default:
      ErrorConversion(TTipoValor::vtBytes);
  }
}

// ---------------------------------------------------------------------------------------------
// Date and number texts

std::string DateTimeToStr(TDateTime value, const FormatSettings& fs) {
  const TimeParts t = DecodeTime(value);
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
  std::string_view s = Recortar(text);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  const char* fin = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), fin, out);
  return ec == std::errc() && p == fin;
}

bool TryStrToFloat(std::string_view text, const FormatSettings& fs, double& out) {
  const std::string_view s = Recortar(text);
  std::string_view sep = fs.DecimalSeparator;
  if (sep.empty()) sep = ".";
  std::string norm;
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    if (s[i] == '-') norm += '-';
    ++i;
  }
  bool digitos = false, punto = false, exponente = false;
  while (i < s.size()) {
    const char c = s[i];
    if (c >= '0' && c <= '9') {
      norm += c;
      digitos = true;
      ++i;
    } else if (!punto && !exponente && s.substr(i, sep.size()) == sep) {
      norm += '.';
      punto = true;
      i += sep.size();
    } else if (!exponente && digitos && (c == 'e' || c == 'E')) {
      norm += 'e';
      exponente = true;
      ++i;
      if (i < s.size() && (s[i] == '+' || s[i] == '-')) norm += s[i++];
      if (i >= s.size() || s[i] < '0' || s[i] > '9') return false;
    } else {
      return false;
    }
  }
  if (!digitos) return false;
  const char* fin = norm.data() + norm.size();
  auto [p, ec] = std::from_chars(norm.data(), fin, out);
  return ec == std::errc() && p == fin && std::isfinite(out);
}

namespace {

// Reads up to `maxDigitos` decimal digits at `pos`.
bool LeerNumero(std::string_view s, size_t& pos, int maxDigitos, int& out) {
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
      for (size_t k = pos - inicio; k < 3; ++k) ms *= 10;
    }
  }
  while (pos < s.size() && s[pos] == ' ') ++pos;
  const std::string_view resto = s.substr(pos);
  const bool am = IgualSinCaso(resto, "am") || IgualSinCaso(resto, "a") ||
                  (!fs.TimeAMString.empty() && IgualSinCaso(resto, fs.TimeAMString));
  const bool pm = IgualSinCaso(resto, "pm") || IgualSinCaso(resto, "p") ||
                  (!fs.TimePMString.empty() && IgualSinCaso(resto, fs.TimePMString));
  if (am || pm) {
    if (h < 1 || h > 12) return false;
    h %= 12;
    if (pm) h += 12;
    pos = s.size();
  }
  return TryEncodeTime(h, n, sec, ms, out);
}

// The order of day, month and year in a date layout, as three letters ("dmy", "mdy", "ymd").
std::string OrdenFecha(std::string_view layout) {
  std::string orden;
  for (char c : layout) {
    const char lc = MinusculaAscii(c);
    if ((lc == 'd' || lc == 'm' || lc == 'y') && orden.find(lc) == std::string::npos)
      orden += lc;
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
  const std::string_view s = Recortar(text);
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
    out = fecha < 0 ? fecha - hora : fecha + hora;
    return true;
  }
  pos = 0;
  if (LeerHora(s, pos, fs, hora) && pos == s.size()) {
    out = hora;
    return true;
  }
  return false;
}

}  // namespace velmora::orm
