// The tagged value of the persistence framework: what a field holds, what a condition compares
// with, what a statement parameter carries and what a pick list shows. A value is unassigned,
// null, or exactly one value of a kind (8-, 16-, 32- or 64-bit integer, double, date-time,
// boolean, text, byte array).
//
// Two values are equal only when both the kind and the value agree: the integer 0 and the 8-bit
// integer 0 differ, and so do the text "1" and the number 1. Fields rely on this to decide
// whether an assignment is a change.
//
// Conversions between kinds follow the user's locale, passed explicitly as a FormatSettings:
// numbers and dates become text with its separators and layouts and are read back from text the
// same way. A value that cannot be converted raises EConversionError with the kinds involved.
//
// Values are small, copyable and not shared; nothing here is thread-aware.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "core/Conversions.h"
#include "core/DateTime.h"
#include "core/FormatSettings.h"

namespace velmora::orm {

using TBytes = std::vector<uint8_t>;

// The kind of a tagged value. The order is that of the variant inside TValor.
enum class TTipoValor : uint8_t {
  vtUnassigned,
  vtNull,
  vtByte,      // 8-bit unsigned integer
  vtSmallInt,  // 16-bit signed integer
  vtInteger,   // 32-bit signed integer
  vtInt64,     // 64-bit signed integer
  vtDouble,
  vtDateTime,  // TDateTime day count
  vtBoolean,
  vtString,  // UTF-8 text
  vtBytes,
};

// Name of a kind as conversion errors write it ("Integer", "String", ...).
const char* NombreTipoValor(TTipoValor tipo);

// Raised when a value cannot be converted to the kind asked for.
class EConversionError : public EConvertError {
 public:
  using EConvertError::EConvertError;
};

class TValor {
 public:
  // Unassigned.
  TValor() = default;
  // Convenience conversions for the common kinds; a TDateTime is a double, so dates go through
  // FromDateTime.
  TValor(int32_t v) : FDato(v) {}
  TValor(int64_t v) : FDato(v) {}
  TValor(double v) : FDato(v) {}
  // Only a real bool: a pointer must not turn into a boolean value by accident.
  template <typename B, std::enable_if_t<std::is_same_v<B, bool>, int> = 0>
  TValor(B v) : FDato(v) {}
  TValor(const char* v) : FDato(std::string(v)) {}
  TValor(std::string v) : FDato(std::move(v)) {}
  TValor(std::string_view v) : FDato(std::string(v)) {}
  TValor(TBytes v) : FDato(std::move(v)) {}

  static TValor Unassigned() { return TValor(); }
  static TValor Null();
  static TValor FromByte(uint8_t v);
  static TValor FromSmallInt(int16_t v);
  static TValor FromInteger(int32_t v) { return TValor(v); }
  static TValor FromInt64(int64_t v) { return TValor(v); }
  static TValor FromDouble(double v) { return TValor(v); }
  static TValor FromDateTime(TDateTime v);
  static TValor FromBoolean(bool v) { return TValor(v); }
  static TValor FromString(std::string v) { return TValor(std::move(v)); }
  static TValor FromBytes(TBytes v) { return TValor(std::move(v)); }

  TTipoValor Tipo() const { return static_cast<TTipoValor>(FDato.index()); }
  bool EsUnassigned() const { return Tipo() == TTipoValor::vtUnassigned; }
  bool EsNull() const { return Tipo() == TTipoValor::vtNull; }
  // Unassigned or null.
  bool EstaVacio() const { return EsUnassigned() || EsNull(); }
  // One of the four integer kinds.
  bool EsEntero() const;
  // An integer, a double or a date-time.
  bool EsNumerico() const;
  // The text kind holding the empty text.
  bool EsTextoVacio() const;

  // Conversions. Unassigned reads as 0, false, the empty text or no bytes; null reads as the
  // empty text and cannot become a number, a date or a boolean. Doubles become integers rounded
  // half to even, as the original platform did; out-of-range results raise EConversionError.
  int32_t AsInteger(const FormatSettings& fs) const;
  int64_t AsInt64(const FormatSettings& fs) const;
  double AsDouble(const FormatSettings& fs) const;
  TDateTime AsDateTime(const FormatSettings& fs) const;
  bool AsBoolean(const FormatSettings& fs) const;
  std::string AsString(const FormatSettings& fs) const;
  // Text gives its bytes, a byte array itself; other kinds raise EConversionError.
  TBytes AsBytes() const;

  // Direct access to the stored alternative; throws std::bad_variant_access on a kind mismatch.
  const std::string& Texto() const { return std::get<std::string>(FDato); }
  const TBytes& Bytes() const { return std::get<TBytes>(FDato); }

  // Kind and value both take part: values of different kinds are never equal.
  friend bool operator==(const TValor& a, const TValor& b);
  friend bool operator!=(const TValor& a, const TValor& b) { return !(a == b); }

 private:
  struct TNullTag {
    friend bool operator==(TNullTag, TNullTag) { return true; }
  };
  struct TFechaHora {
    double Valor = 0;
    friend bool operator==(TFechaHora a, TFechaHora b) { return a.Valor == b.Valor; }
  };
  using Dato = std::variant<std::monostate, TNullTag, uint8_t, int16_t, int32_t, int64_t, double,
                            TFechaHora, bool, std::string, TBytes>;

  [[noreturn]] void ErrorConversion(TTipoValor destino) const;

  Dato FDato;
};

// The locale in which fields and datasets convert between kinds: the invariant one until the
// program sets the user's at start-up (one thread; set it before any field is used).
const FormatSettings& FormatoORM();
void EstablecerFormatoORM(const FormatSettings& fs);

// The value conversions read and write texts through core's (DateTimeToStr, TryStrToFloat...).
using velmora::DateTimeToStr;
using velmora::TryStrToDateTime;
using velmora::TryStrToFloat;
using velmora::TryStrToInt64;

}  // namespace velmora::orm
