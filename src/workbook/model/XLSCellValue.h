// The value of a cell: a small tagged variant with the kinds a workbook cell can hold (numbers of
// several widths, dates, booleans, 8-bit text kept as raw bytes, UTF-16 text). Text is held in a
// shared immutable buffer, so the many cells that show one shared string of a workbook hold one
// copy of it. Not thread-safe (the buffers are counted without atomics), like the rest of the
// model.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace velmora::xls {

// The variant kinds a cell accepts; the names follow the platform's variant type codes.
enum class TVarType : uint8_t {
  varEmpty,  // unassigned
  varNull,
  varSmallint,  // 16-bit signed
  varInteger,   // 32-bit signed
  varSingle,
  varDouble,
  varCurrency,  // fixed point, 4 decimals
  varDate,      // day count from 1899-12-30
  varOleStr,    // wide (UTF-16) text
  varBoolean,
  varShortInt,  // 8-bit signed
  varByte,      // 8-bit unsigned
  varWord,      // 16-bit unsigned
  varLongWord,  // 32-bit unsigned
  varInt64,
  varUInt64,   // exists as a variant kind, but a cell refuses it
  varString,   // 8-bit text, raw bytes (decoded with the reader's code page when shown)
  varUString,  // Unicode text (UTF-16)
};

// Immutable text shared between values; either 8-bit bytes or UTF-16 units. One allocation
// holds the counts and the characters: a big workbook has a hundred thousand shared strings.
class TSharedText {
 public:
  static TSharedText* NewBytes(std::string_view bytes);
  static TSharedText* NewWide(std::u16string_view units);
  TSharedText(const TSharedText&) = delete;
  TSharedText& operator=(const TSharedText&) = delete;
  void AddRef() { ++FRefs; }
  void Release() {
    if (--FRefs == 0) ::operator delete(this);
  }
  bool IsWide() const { return FWide; }
  std::string_view Bytes() const {
    return FWide ? std::string_view()
                 : std::string_view(reinterpret_cast<const char*>(this + 1), FLength);
  }
  std::u16string_view Wide() const {
    return FWide ? std::u16string_view(reinterpret_cast<const char16_t*>(this + 1), FLength)
                 : std::u16string_view();
  }
  // Length in characters (bytes for 8-bit text, UTF-16 units for wide text).
  size_t Length() const { return FLength; }

 private:
  TSharedText(uint32_t length, bool wide) : FLength(length), FWide(wide) {}
  static TSharedText* Make(const void* data, size_t length, size_t unit, bool wide);
  uint32_t FRefs = 1;
  uint32_t FLength;
  bool FWide;
};

class TCellValue {
 public:
  TCellValue() = default;
  TCellValue(const TCellValue& other);
  // Moves are inline: a big sheet's values are built once and moved into their cells.
  TCellValue(TCellValue&& other) noexcept : FU(other.FU), FKind(other.FKind) {
    other.FKind = TVarType::varEmpty;
    other.FU.t = nullptr;
  }
  TCellValue& operator=(const TCellValue& other);
  TCellValue& operator=(TCellValue&& other) noexcept {
    if (this == &other) return *this;
    ReleaseText();
    FKind = other.FKind;
    FU = other.FU;
    other.FKind = TVarType::varEmpty;
    other.FU.t = nullptr;
    return *this;
  }
  ~TCellValue() { ReleaseText(); }

  static TCellValue Null();
  static TCellValue FromDouble(double v) {
    TCellValue value;
    value.FKind = TVarType::varDouble;
    value.FU.d = v;
    return value;
  }
  static TCellValue FromDate(double v);
  static TCellValue FromSingle(float v);
  static TCellValue FromCurrency(double v);  // kept with 4 decimals
  static TCellValue FromBool(bool v);
  // An integer of one of the integer kinds (varSmallint .. varUInt64).
  static TCellValue FromInteger(TVarType kind, int64_t v);
  static TCellValue FromBytes(std::string bytes);       // varString
  static TCellValue FromWide(std::u16string units);     // varOleStr
  static TCellValue FromUnicode(std::u16string units);  // varUString
  // Text kind (varString, varOleStr or varUString) over an existing shared buffer.
  static TCellValue FromShared(TVarType kind, TSharedText* text) {
    TCellValue value;
    value.FKind = kind;
    value.FU.t = text;  // takes over the caller's reference
    return value;
  }

  TVarType Kind() const { return FKind; }
  bool IsEmpty() const { return FKind == TVarType::varEmpty; }
  // Every number and date kind.
  bool IsNumeric() const;
  bool IsText() const {
    return FKind == TVarType::varString || FKind == TVarType::varOleStr ||
           FKind == TVarType::varUString;
  }
  bool IsWideText() const { return FKind == TVarType::varOleStr || FKind == TVarType::varUString; }

  // The number of a numeric or date value (currency with its decimals); 0 for other kinds.
  double AsDouble() const;
  bool AsBool() const { return FKind == TVarType::varBoolean && FU.b; }
  // The raw bytes of 8-bit text (empty for other kinds).
  std::string_view AsBytes() const;
  // The UTF-16 units of wide or Unicode text (empty for other kinds).
  std::u16string_view AsWide() const;
  // Length of a text value in characters; 0 for other kinds.
  size_t TextLength() const;
  // The shared buffer of a text value (null for other kinds); not counted.
  TSharedText* SharedText() const { return IsText() ? FU.t : nullptr; }

  // Same kind and same content.
  bool operator==(const TCellValue& other) const;

 private:
  void ReleaseText() {
    if (IsText() && FU.t) FU.t->Release();
  }
  // The kind after the payload leaves the padding at the end, where a cell keeps its own
  // small fields (see TCell).
  union {
    double d;
    int64_t i;
    bool b;
    TSharedText* t;
  } FU{};
  TVarType FKind = TVarType::varEmpty;
};

}  // namespace velmora::xls
