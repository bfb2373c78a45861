/*
 * Implements the tagged value's factories, kind tests and conversions, and keeps the process-wide
 * locale that fields convert with. The kind is the index of the active variant alternative, so
 * each conversion switches on it and reads the alternative with std::get. Numeric conversions
 * funnel through AsInt64 and AsDouble: AsInteger narrows AsInt64's result, and AsDateTime and
 * AsBoolean fall back to AsDouble. Every failure ends in ErrorConversion, which never returns, so
 * cases after it need no return.
 */
#include "orm/uValor.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <limits>

#include "core/Conversions.h"
#include "core/FloatText.h"
#include "core/FormatDateTime.h"
#include "core/TextUtils.h"

namespace velmora::orm {

namespace {

// Indexed by TTipoValor, so the order must match the enum; NombreTipoValor answers "Unknown" past
// its end.
constexpr const char* kNombresTipo[] = {"Empty",   "Null",   "Byte",      "SmallInt",
                                        "Integer", "Int64",  "Double",    "Date",
                                        "Boolean", "String", "Array Byte"};

// Rounds half to even and checks the range of the target integer.
template <typename Int>
bool RedondearEntero(double v, Int& out) {
  // NaN and infinities have no integer value.
  if (!std::isfinite(v)) return false;
  // In the default rounding mode nearbyint rounds ties to even: 2.5 gives 2 and 3.5 gives 4.
  const double r = std::nearbyint(v);
  // The upper bound is -min, a power of two exact in a double; for 64 bits max itself rounds up to
  // that value as a double, so the test is r >= 2^63. For int32_t, 2147483647.6 rounds to
  // 2147483648 and is rejected.
  if (r < static_cast<double>(std::numeric_limits<Int>::min()) ||
      r >= -static_cast<double>(std::numeric_limits<Int>::min()))
    return false;
  out = static_cast<Int>(r);
  return true;
}

}  // namespace

namespace {

// A function-local static built from the invariant settings on first call, so it is initialised
// whichever accessor runs first.
FormatSettings& FormatoGlobal() {
  static FormatSettings fs = FormatSettings::Invariant();
  return fs;
}

}  // namespace

const FormatSettings& FormatoORM() { return FormatoGlobal(); }
// Overwrites the shared object in place, so references earlier taken from FormatoORM see the new
// settings.
void EstablecerFormatoORM(const FormatSettings& fs) { FormatoGlobal() = fs; }

const char* NombreTipoValor(TTipoValor tipo) {
  const auto i = static_cast<size_t>(tipo);
  return i < std::size(kNombresTipo) ? kNombresTipo[i] : "Unknown";
}

TValor TValor::Null() {
  TValor r;
  // emplace picks the alternative by type; no constructor exists for the null tag, 8- or 16-bit
  // integers or dates.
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
  // Wrapping the day count in TFechaHora keeps a date a kind of its own, so it never equals the
  // double with the same number.
  r.FDato.emplace<TFechaHora>(TFechaHora{v});
  return r;
}

bool TValor::EsEntero() const {
  switch (Tipo()) {
    case TTipoValor::vtByte:
    case TTipoValor::vtSmallInt:
    case TTipoValor::vtInteger:
    case TTipoValor::vtInt64: return true;
    default: return false;
  }
}

bool TValor::EsNumerico() const {
  return EsEntero() || Tipo() == TTipoValor::vtDouble || Tipo() == TTipoValor::vtDateTime;
}

bool TValor::EsTextoVacio() const {
  const auto* s = std::get_if<std::string>(&FDato);
  return s != nullptr && s->empty();
}

// std::variant equality compares the active index first, so unlike kinds are unequal before any
// value is read; two nulls are always equal.
bool operator==(const TValor& a, const TValor& b) { return a.FDato == b.FDato; }

void TValor::ErrorConversion(TTipoValor destino) const {
  // Example: AsDouble on a null raises "Could not convert variant of type (Null) into type
  // (Double)".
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
    // Text is tried as an integer, then as a number in fs rounded like a double, then as true or
    // false after TrimControlView, ignoring case: "7" gives 7, "2.5" with a point as decimal
    // separator gives 2, "TRUE" gives 1.
    case TTipoValor::vtString: {
      const std::string& s = std::get<std::string>(FDato);
      int64_t r = 0;
      if (TryStrToInt64(s, r)) return r;
      double d = 0;
      if (TryStrToFloat(s, fs, d) && RedondearEntero(d, r)) return r;
      if (SameAsciiTextIgnoringCase(TrimControlView(s), "true")) return 1;
      if (SameAsciiTextIgnoringCase(TrimControlView(s), "false")) return 0;
      ErrorConversion(TTipoValor::vtInt64);
    }
    default: ErrorConversion(TTipoValor::vtInt64);
  }
}

int32_t TValor::AsInteger(const FormatSettings& fs) const {
  // Doubles and dates are rounded straight into 32 bits, so an out-of-range value fails with
  // Integer as the target.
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
    case TTipoValor::vtBoolean: return static_cast<double>(AsInt64(fs));
    case TTipoValor::vtDouble: return std::get<double>(FDato);
    case TTipoValor::vtDateTime: return std::get<TFechaHora>(FDato).Valor;
    case TTipoValor::vtString: {
      const std::string& s = std::get<std::string>(FDato);
      double d = 0;
      if (TryStrToFloat(s, fs, d)) return d;
      if (SameAsciiTextIgnoringCase(TrimControlView(s), "true")) return 1;
      if (SameAsciiTextIgnoringCase(TrimControlView(s), "false")) return 0;
      ErrorConversion(TTipoValor::vtDouble);
    }
    default: ErrorConversion(TTipoValor::vtDouble);
  }
}

TDateTime TValor::AsDateTime(const FormatSettings& fs) const {
  switch (Tipo()) {
    case TTipoValor::vtString: {
      TDateTime d = 0;
      // A date-time text in fs comes first; otherwise a plain number is taken as a day count.
      if (TryStrToDateTime(std::get<std::string>(FDato), fs, d)) return d;
      if (TryStrToFloat(std::get<std::string>(FDato), fs, d)) return d;
      ErrorConversion(TTipoValor::vtDateTime);
    }
    case TTipoValor::vtBoolean:
    case TTipoValor::vtNull:
    case TTipoValor::vtBytes: ErrorConversion(TTipoValor::vtDateTime);
    // Unassigned, the integer kinds, doubles and dates reach AsDouble, so unassigned reads as day
    // 0.
    default: return AsDouble(fs);
  }
}

bool TValor::AsBoolean(const FormatSettings& fs) const {
  switch (Tipo()) {
    case TTipoValor::vtUnassigned: return false;
    case TTipoValor::vtBoolean: return std::get<bool>(FDato);
    case TTipoValor::vtString: {
      const std::string_view s = TrimControlView(std::get<std::string>(FDato));
      if (SameAsciiTextIgnoringCase(s, "true")) return true;
      if (SameAsciiTextIgnoringCase(s, "false")) return false;
      double d = 0;
      // Any text fs reads as a nonzero number is true: "0.0" is false, "-1" is true.
      if (TryStrToFloat(s, fs, d)) return d != 0;
      ErrorConversion(TTipoValor::vtBoolean);
    }
    case TTipoValor::vtNull:
    case TTipoValor::vtBytes: ErrorConversion(TTipoValor::vtBoolean);
    default: return AsDouble(fs) != 0;
  }
}

std::string TValor::AsString(const FormatSettings& fs) const {
  switch (Tipo()) {
    case TTipoValor::vtUnassigned:
    case TTipoValor::vtNull: return std::string();
    case TTipoValor::vtByte:
    case TTipoValor::vtSmallInt:
    case TTipoValor::vtInteger:
    case TTipoValor::vtInt64: return std::to_string(AsInt64(fs));
    case TTipoValor::vtDouble: return FloatToStr(std::get<double>(FDato), fs);
    case TTipoValor::vtDateTime: return DateTimeToStr(std::get<TFechaHora>(FDato).Valor, fs);
    case TTipoValor::vtBoolean: return std::get<bool>(FDato) ? "True" : "False";
    case TTipoValor::vtString: return std::get<std::string>(FDato);
    case TTipoValor::vtBytes: {
      const TBytes& b = std::get<TBytes>(FDato);
      // Bytes are copied one for one into the text, with no check of their encoding.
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
    default: ErrorConversion(TTipoValor::vtBytes);
  }
}

}  // namespace velmora::orm
