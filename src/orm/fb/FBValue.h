// One value exchanged with Firebird by this binding: a statement parameter or a column of a
// fetched row. Dates and times use the program's day count (TDateTime); text is UTF-8 (the
// connection character set); byte values (BLOB SUB_TYPE 0, OCTETS) are kept as raw bytes.
#pragma once

#include <cstdint>
#include <string>

#include "core/DateTime.h"

namespace velmora::orm::fb {

enum class FBKind { Null, Integer, Float, Text, Bytes, Date, Time, TimeStamp, Boolean };

struct FBValue {
  FBKind kind = FBKind::Null;
  int64_t i = 0;  // Integer, Boolean (0 or 1)
  double d = 0;   // Float, and Date / Time / TimeStamp as a day count
  std::string s;  // Text (UTF-8) or Bytes
  // A fixed-point column (NUMERIC/DECIMAL): i holds the unscaled integer, scale its power of
  // ten (negative); d holds the same number as a double. Integer columns have scale 0.
  int scale = 0;

  static FBValue Null() { return {}; }
  static FBValue Int(int64_t v) {
    FBValue x;
    x.kind = FBKind::Integer;
    x.i = v;
    x.d = static_cast<double>(v);
    return x;
  }
  static FBValue Float(double v) {
    FBValue x;
    x.kind = FBKind::Float;
    x.d = v;
    return x;
  }
  static FBValue Text(std::string v) {
    FBValue x;
    x.kind = FBKind::Text;
    x.s = std::move(v);
    return x;
  }
  static FBValue Bytes(std::string v) {
    FBValue x;
    x.kind = FBKind::Bytes;
    x.s = std::move(v);
    return x;
  }
  static FBValue Date(TDateTime v) {
    FBValue x;
    x.kind = FBKind::Date;
    x.d = v;
    return x;
  }
  static FBValue Time(TDateTime v) {
    FBValue x;
    x.kind = FBKind::Time;
    x.d = v;
    return x;
  }
  static FBValue TimeStamp(TDateTime v) {
    FBValue x;
    x.kind = FBKind::TimeStamp;
    x.d = v;
    return x;
  }
  static FBValue Bool(bool v) {
    FBValue x;
    x.kind = FBKind::Boolean;
    x.i = v ? 1 : 0;
    return x;
  }

  bool IsNull() const { return kind == FBKind::Null; }
};

}  // namespace velmora::orm::fb
