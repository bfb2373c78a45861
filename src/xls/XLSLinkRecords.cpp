// The link table's record readers (SUPBOOK, EXTERNSHEET, EXTERNNAME, NAME): the .xls reader's
// side of TXLSLinkTable, whose model side is workbook/model/XLSNames.cpp.
#include "core/TextUtils.h"
#include "workbook/model/ReaderSettings.h"
#include "workbook/model/XLSErrors.h"
#include "workbook/model/XLSNames.h"
#include "workbook/model/XLSWorkbook.h"
#include "xls/BiffStream.h"

namespace velmora::xls {

namespace {

constexpr uint16_t kSelfReference = 0x0401;
constexpr uint16_t kAddIn = 0x3A01;

[[noreturn]] void Fail() { throw EXLSError(EXLS_INVALIDLINKTABLE); }

// count characters, 8-bit (code page) or UTF-16 by `wide`; what the record holds when it is short.
std::string ReadChars(TEasyStream& d, size_t count, bool wide) {
  const size_t avail = wide ? d.ReadableSize() / 2 : d.ReadableSize();
  if (count > avail) count = avail;
  const uint8_t* p = d.Data() + d.Position();
  std::string text;
  if (wide) {
    std::u16string units(count, u'\0');
    for (size_t i = 0; i < count; ++i)
      units[i] = static_cast<char16_t>(p[2 * i] | p[2 * i + 1] << 8);
    text = Utf16ToUtf8(units);
  } else {
    text =
        CodePageToUtf8(std::string_view(reinterpret_cast<const char*>(p), count), ReaderCodePage());
  }
  d.SkipBytes(static_cast<int64_t>(wide ? count * 2 : count));
  return text;
}

// A 16-bit count, a flag byte and the characters.
bool ReadUnicodeString(TEasyStream& d, std::string& out) {
  uint16_t count = 0;
  uint8_t flags = 0;
  if (!d.ReadWord(count) || !d.ReadByte(flags)) return false;
  out = ReadChars(d, count, flags & 1);
  return true;
}

std::vector<uint8_t> RawData(const TEasyStream& d) { return {d.Data(), d.Data() + d.Size()}; }

}  // namespace

void TXLSLinkTable::ReadSUPBOOK(TEasyStream& d) {
  uint16_t sheetCount = 0, marker = 0;
  d.ReadWord(sheetCount);
  d.ReadWord(marker);
  if (marker == kSelfReference) {
    FLocal->Raw = RawData(d);
    FDocuments.push_back(FLocal);
    return;
  }
  auto doc = std::make_shared<TXLSLinkDocument>();
  doc->Raw = RawData(d);
  if (marker == kAddIn) {
    doc->AddIn = true;
  } else {
    // The word read as the marker is the character count of the document name.
    uint8_t flags = 0;
    d.ReadByte(flags);
    doc->Name = ReadChars(d, marker, flags & 1);
    for (int i = 0; i < sheetCount; ++i) {
      std::string sheet;
      if (!ReadUnicodeString(d, sheet)) break;
      doc->SheetNames.push_back(std::move(sheet));
    }
  }
  FDocuments.push_back(std::move(doc));
}

void TXLSLinkTable::ReadEXTERNSHEET(TEasyStream& d) {
  if (d.Size() < 2) return;
  uint16_t count = 0;
  d.ReadWord(count);
  if (d.Size() < 2 + 6 * static_cast<size_t>(count)) Fail();
  for (int i = 0; i < count; ++i) {
    uint16_t doc = 0, first = 0, last = 0;
    d.ReadWord(doc);
    d.ReadWord(first);
    d.ReadWord(last);
    FItems.push_back(TLinkTableItem{doc, first, last});
  }
}

void TXLSLinkTable::ReadEXTERNNAME(TEasyStream& d) {
  // An add-in's SUPBOOK may come before this workbook's own, so one document is enough.
  if (FDocuments.empty()) Fail();
  TXLSLinkName name;
  name.Raw = RawData(d);
  uint16_t sheet = 0;
  d.SetPosition(2);
  if (d.ReadWord(sheet)) name.SheetIndex = static_cast<int>(sheet) - 1;
  d.SetPosition(6);
  uint8_t count = 0, flags = 0;
  if (d.ReadByte(count) && d.ReadByte(flags)) name.Name = ReadChars(d, count, flags & 1);
  FDocuments.back()->Names.push_back(std::move(name));
}

void TXLSLinkTable::ReadNAME(TEasyStream& d) {
  TXLSLinkName name;
  name.Raw = RawData(d);
  uint16_t options = 0, formulaLength = 0;
  uint8_t charCount = 0, wide = 0;
  d.ReadWord(options);
  d.SetPosition(3);
  d.ReadByte(charCount);
  d.ReadWord(formulaLength);
  d.SetPosition(14);
  d.ReadByte(wide);
  if (options != 0 && options != 0x20) {
    // Hidden, macro and function names are kept only so that name indexes stay right.
    name.Name = ReadChars(d, charCount, wide & 1);
    FLocal->Names.push_back(std::move(name));
    return;
  }
  if (options == 0x20) {
    uint8_t code = 0xFF;
    d.ReadByte(code);
    d.SetPosition(15);
    if (code <= 13) {
      name.BuiltIn = static_cast<TXLSBuiltInName>(code + 1);
      name.Name = BuiltInNameText(name.BuiltIn);
      d.SkipBytes(static_cast<int64_t>((wide & 1) ? charCount * 2 : charCount));
    } else {
      name.Name = ReadChars(d, charCount, wide & 1);
    }
  } else {
    name.Name = ReadChars(d, charCount, wide & 1);
  }

  // The formula: an optional memory-area token, then 3-D references, each a rectangle.
  size_t left = std::min<size_t>(formulaLength, d.ReadableSize());
  const uint8_t* p = d.Data() + d.Position();
  if (left >= 3 && p[0] == 0x29) {
    p += 3;
    left -= 3;
  }
  auto word = [](const uint8_t* q) { return static_cast<uint16_t>(q[0] | q[1] << 8); };
  bool first = true;
  while (left > 0) {
    const uint8_t token = p[0];
    TRect rect;
    size_t size;
    if ((token == 0x3A || token == 0x5A || token == 0x7A) && left >= 7) {
      size = 7;
      rect.FirstRow = rect.LastRow = word(p + 3);
      rect.FirstCol = rect.LastCol = word(p + 5) & 0x3FFF;
    } else if ((token == 0x3B || token == 0x5B || token == 0x7B) && left >= 11) {
      size = 11;
      rect.FirstRow = word(p + 3);
      rect.LastRow = word(p + 5);
      rect.FirstCol = word(p + 7) & 0x3FFF;
      rect.LastCol = word(p + 9) & 0x3FFF;
    } else {
      break;
    }
    const uint16_t ixti = word(p + 1);
    if (ixti >= FItems.size()) Fail();
    if (first) name.SheetIndex = FItems[ixti].FirstSheet;
    first = false;
    name.Area.push_back(rect);
    p += size;
    left -= size;
  }
  FLocal->Names.push_back(std::move(name));
}

}  // namespace velmora::xls
