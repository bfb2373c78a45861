/*
 * Implements the shared text buffer and the out-of-line parts of the tagged cell value.
 * TSharedText::Make puts the header and the characters in one allocation, with the characters
 * right after the header, where Bytes and Wide read them through `this + 1`. The reference count
 * starts at 1 for the caller, and Release frees the block with operator delete. TCellValue copies
 * add a reference to the shared buffer, the factories set the kind and the payload, and AsDouble,
 * equality and the text accessors read the union according to FKind.
 */
#include "workbook/model/XLSCellValue.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

namespace velmora::xls {

TSharedText* TSharedText::Make(const void* data, size_t length, size_t unit, bool wide) {
  // Cell texts are at most 65,535 characters; a count that does not fit is a caller's bug.
  if (length > std::numeric_limits<uint32_t>::max())
    throw std::length_error("texto demasiado largo");
  // The characters start right after the header, so its alignment must also suit char16_t units.
  static_assert(alignof(TSharedText) >= alignof(char16_t));
  // The block holds the header plus length × unit bytes, with no terminator.
  void* p = ::operator new(sizeof(TSharedText) + length * unit);
  auto* t = new (p) TSharedText(static_cast<uint32_t>(length), wide);
  // The data of an empty view may be null, and memcpy needs valid pointers even for zero bytes.
  if (length)
    std::memcpy(static_cast<unsigned char*>(p) + sizeof(TSharedText), data, length * unit);
  return t;
}

TSharedText* TSharedText::NewBytes(std::string_view bytes) {
  return Make(bytes.data(), bytes.size(), 1, false);
}

TSharedText* TSharedText::NewWide(std::u16string_view units) {
  return Make(units.data(), units.size(), sizeof(char16_t), true);
}

TCellValue::TCellValue(const TCellValue& other) : FU(other.FU), FKind(other.FKind) {
  // A copy shares the buffer and adds one reference.
  if (IsText() && FU.t) FU.t->AddRef();
}

TCellValue& TCellValue::operator=(const TCellValue& other) {
  if (this == &other) return *this;
  if (other.IsText() && other.FU.t) other.FU.t->AddRef();
  ReleaseText();
  FKind = other.FKind;
  FU = other.FU;
  return *this;
}

TCellValue TCellValue::Null() {
  TCellValue v;
  v.FKind = TVarType::varNull;
  return v;
}

TCellValue TCellValue::FromDate(double d) {
  TCellValue v;
  v.FKind = TVarType::varDate;
  v.FU.d = d;
  return v;
}

TCellValue TCellValue::FromSingle(float f) {
  TCellValue v;
  v.FKind = TVarType::varSingle;
  // Every float is exactly representable as a double.
  v.FU.d = static_cast<double>(f);
  return v;
}

TCellValue TCellValue::FromCurrency(double d) {
  TCellValue v;
  v.FKind = TVarType::varCurrency;
  // Stored as whole ten-thousandths, rounded to nearest: 1.23456 is kept as 12346 and reads back
  // as 1.2346.
  v.FU.i = static_cast<int64_t>(std::llround(d * 10000.0));
  return v;
}

TCellValue TCellValue::FromBool(bool b) {
  TCellValue v;
  v.FKind = TVarType::varBoolean;
  v.FU.b = b;
  return v;
}

TCellValue TCellValue::FromInteger(TVarType kind, int64_t i) {
  TCellValue v;
  v.FKind = kind;
  v.FU.i = i;
  return v;
}

TCellValue TCellValue::FromBytes(std::string bytes) {
  return FromShared(TVarType::varString, TSharedText::NewBytes(std::move(bytes)));
}

TCellValue TCellValue::FromWide(std::u16string units) {
  return FromShared(TVarType::varOleStr, TSharedText::NewWide(std::move(units)));
}

TCellValue TCellValue::FromUnicode(std::u16string units) {
  return FromShared(TVarType::varUString, TSharedText::NewWide(std::move(units)));
}

bool TCellValue::IsNumeric() const {
  switch (FKind) {
    case TVarType::varSmallint:
    case TVarType::varInteger:
    case TVarType::varSingle:
    case TVarType::varDouble:
    case TVarType::varCurrency:
    case TVarType::varDate:
    case TVarType::varShortInt:
    case TVarType::varByte:
    case TVarType::varWord:
    case TVarType::varLongWord:
    case TVarType::varInt64:
    case TVarType::varUInt64: return true;
    default: return false;
  }
}

double TCellValue::AsDouble() const {
  switch (FKind) {
    case TVarType::varSingle:
    case TVarType::varDouble:
    case TVarType::varDate: return FU.d;
    case TVarType::varCurrency: return static_cast<double>(FU.i) / 10000.0;
    // The payload is read back as unsigned.
    case TVarType::varUInt64: return static_cast<double>(static_cast<uint64_t>(FU.i));
    case TVarType::varSmallint:
    case TVarType::varInteger:
    case TVarType::varShortInt:
    case TVarType::varByte:
    case TVarType::varWord:
    case TVarType::varLongWord:
    case TVarType::varInt64: return static_cast<double>(FU.i);
    // True reads as -1.0, false as 0.0.
    case TVarType::varBoolean: return FU.b ? -1.0 : 0.0;
    default: return 0.0;
  }
}

std::string_view TCellValue::AsBytes() const {
  // Both the kind and the buffer's wide flag must match; otherwise the result is empty.
  if (FKind != TVarType::varString || !FU.t || FU.t->IsWide()) return {};
  return FU.t->Bytes();
}

std::u16string_view TCellValue::AsWide() const {
  if (!IsWideText() || !FU.t || !FU.t->IsWide()) return {};
  return FU.t->Wide();
}

size_t TCellValue::TextLength() const { return IsText() && FU.t ? FU.t->Length() : 0; }

bool TCellValue::operator==(const TCellValue& other) const {
  if (FKind != other.FKind) return false;
  switch (FKind) {
    case TVarType::varEmpty:
    case TVarType::varNull: return true;
    case TVarType::varBoolean: return FU.b == other.FU.b;
    case TVarType::varSingle:
    case TVarType::varDouble:
    case TVarType::varDate: return FU.d == other.FU.d;
    // Text compares by content, so two separate buffers with the same characters are equal.
    case TVarType::varString: return AsBytes() == other.AsBytes();
    case TVarType::varOleStr:
    case TVarType::varUString: return AsWide() == other.AsWide();
    // Integer kinds and currency compare their int64 payloads.
    default: return FU.i == other.FU.i;
  }
}

}  // namespace velmora::xls
