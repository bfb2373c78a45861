// Builds Excel 97-2003 workbooks in memory for the tests and benchmarks, so that a fixture shows
// one fault at a time without a spreadsheet program. Three levels:
//  - record pieces: little-endian bytes (PutU16 ..., and the value forms U16, Cat ... for writing
//    a record inline), BIFF8 records (BiffWriter), the shared-string table cut into CONTINUE
//    records the way Excel cuts it (WriteSst), drawing, link-table and name records;
//  - the container: a version-3 compound file holding named streams (BuildCompoundFile), with
//    DIFAT sectors once the FAT outgrows the header;
//  - TestWorkbook: whole workbooks of text, number and boolean cells with number formats and
//    shared strings, as the import tests and benchmarks need them.
// Nothing here is used by the program itself.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace velmora::testing {

using Bytes = std::vector<uint8_t>;

// ---- bytes ----

inline void PutU8(Bytes& b, uint8_t v) { b.push_back(v); }
inline void PutU16(Bytes& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void PutU32(Bytes& b, uint32_t v) {
  PutU16(b, static_cast<uint16_t>(v));
  PutU16(b, static_cast<uint16_t>(v >> 16));
}
inline void PutF64(Bytes& b, double v) {
  uint8_t raw[8];
  std::memcpy(raw, &v, 8);
  b.insert(b.end(), raw, raw + 8);
}
inline void PutBytes(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }
inline void PutUtf16(Bytes& b, const std::u16string& s) {
  for (const char16_t c : s) PutU16(b, static_cast<uint16_t>(c));
}

// The same as values, for records written inline: Cat({U16(row), U16(col), Latin("abc")}).
inline Bytes U8(uint8_t v) { return Bytes{v}; }
inline Bytes U16(uint16_t v) {
  Bytes b;
  PutU16(b, v);
  return b;
}
inline Bytes U32(uint32_t v) {
  Bytes b;
  PutU32(b, v);
  return b;
}
inline Bytes F64(double v) {
  Bytes b;
  PutF64(b, v);
  return b;
}
inline Bytes Latin(const std::string& s) { return Bytes(s.begin(), s.end()); }
inline Bytes Wide(const std::u16string& s) {
  Bytes b;
  PutUtf16(b, s);
  return b;
}
inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) PutBytes(out, p);
  return out;
}
// A 16-bit character count, a flag byte of 0 and the 8-bit characters.
inline Bytes UString(const std::string& s) {
  return Cat({U16(static_cast<uint16_t>(s.size())), U8(0), Latin(s)});
}

// UTF-8 as UTF-16 (no checks: the tests write valid text).
inline std::u16string ToUtf16(const std::string& s) {
  std::u16string out;
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    char32_t cp = b;
    int len = 1;
    if (b >= 0xF0) {
      cp = b & 0x07;
      len = 4;
    } else if (b >= 0xE0) {
      cp = b & 0x0F;
      len = 3;
    } else if (b >= 0xC0) {
      cp = b & 0x1F;
      len = 2;
    }
    for (int k = 1; k < len && i + k < s.size(); ++k) cp = (cp << 6) | (s[i + k] & 0x3F);
    i += len;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

inline bool FitsIn8Bits(const std::u16string& s) {
  return std::none_of(s.begin(), s.end(), [](char16_t c) { return c > 0xFF; });
}

// ---- BIFF8 records ----

enum : uint16_t {
  kFORMULA = 0x0006,
  kEOF = 0x000A,
  kPASSWORD = 0x0013,
  kEXTERNSHEET = 0x0017,
  kNAME = 0x0018,
  kNOTE = 0x001C,
  kEXTERNNAME = 0x0023,
  kFILEPASS = 0x002F,
  kFONT = 0x0031,
  kCONTINUE = 0x003C,
  kCODEPAGE = 0x0042,
  kOBJ = 0x005D,
  kBOUNDSHEET = 0x0085,
  kMULRK = 0x00BD,
  kMULBLANK = 0x00BE,
  kXF = 0x00E0,
  kMERGECELLS = 0x00E5,
  kMSODRAWINGGROUP = 0x00EB,
  kMSODRAWING = 0x00EC,
  kSST = 0x00FC,
  kLABELSST = 0x00FD,
  kSUPBOOK = 0x01AE,
  kTXO = 0x01B6,
  kHLINK = 0x01B8,
  kDV = 0x01BE,
  kBLANK = 0x0201,
  kNUMBER = 0x0203,
  kLABEL = 0x0204,
  kBOOLERR = 0x0205,
  kSTRING = 0x0207,
  kROW = 0x0208,
  kRK = 0x027E,
  kFORMAT = 0x041E,
  kSHRFMLA = 0x04BC,
  kBOF = 0x0809,
};

// Substream types of a BOF record.
enum : uint16_t { kGlobals = 0x0005, kWorksheet = 0x0010, kChart = 0x0020 };

class BiffWriter {
 public:
  void Record(uint16_t type, const Bytes& data) {
    PutU16(FOut, type);
    PutU16(FOut, static_cast<uint16_t>(data.size()));
    PutBytes(FOut, data);
  }
  void Raw(const Bytes& bytes) { PutBytes(FOut, bytes); }
  // A BIFF8 BOF (version 0x0600) of the substream type; Excel 5 files write version 0x0500.
  void Bof(uint16_t type, uint16_t version = 0x0600) {
    Bytes d;
    PutU16(d, version);
    PutU16(d, type);
    PutU16(d, 0x0DBB);
    PutU16(d, 0x07CC);
    PutU32(d, 0);
    PutU32(d, 0x06);
    Record(kBOF, d);
  }
  void Eof() { Record(kEOF, {}); }
  // The stream position of the sheet's BOF is left 0 (the reader does not use it); answers
  // where that field is, for PatchU32.
  size_t BoundSheet(const std::string& name, uint8_t visibility = 0, uint8_t type = 0) {
    const size_t at = FOut.size() + 4;
    Bytes d;
    PutU32(d, 0);
    PutU8(d, visibility);
    PutU8(d, type);
    PutU8(d, static_cast<uint8_t>(name.size()));
    PutU8(d, 0);
    d.insert(d.end(), name.begin(), name.end());
    Record(kBOUNDSHEET, d);
    return at;
  }
  // 8-bit format string.
  void Format(uint16_t ifmt, const std::string& text) {
    Bytes d;
    PutU16(d, ifmt);
    PutU16(d, static_cast<uint16_t>(text.size()));
    PutU8(d, 0);
    d.insert(d.end(), text.begin(), text.end());
    Record(kFORMAT, d);
  }
  // 16-bit format string.
  void Format(uint16_t ifmt, const std::u16string& text) {
    Bytes d;
    PutU16(d, ifmt);
    PutU16(d, static_cast<uint16_t>(text.size()));
    PutU8(d, 1);
    PutUtf16(d, text);
    Record(kFORMAT, d);
  }
  // An XF with a font, a format and otherwise the plain cell format; a style XF has no parent.
  void Xf(uint16_t ifmt, uint16_t font = 0, bool style = false) {
    Bytes d;
    PutU16(d, font);
    PutU16(d, ifmt);
    PutU16(d, style ? 0xFFF5 : 0x0001);
    PutU8(d, 0x20);  // general, bottom
    PutU8(d, 0);
    PutU8(d, 0);
    PutU8(d, 0);
    PutU32(d, 0);
    PutU32(d, 0);
    PutU16(d, 0x20C0);
    Record(kXF, d);
  }
  void Number(uint16_t row, uint16_t col, uint16_t xf, double v) {
    Record(kNUMBER, Cat({U16(row), U16(col), U16(xf), F64(v)}));
  }
  void LabelSst(uint16_t row, uint16_t col, uint16_t xf, uint32_t index) {
    Record(kLABELSST, Cat({U16(row), U16(col), U16(xf), U32(index)}));
  }
  // A LABEL cell: 8-bit characters when every one fits, else 16-bit.
  void Label(uint16_t row, uint16_t col, uint16_t xf, const std::u16string& text) {
    const bool narrow = FitsIn8Bits(text);
    Bytes d = Cat(
        {U16(row), U16(col), U16(xf), U16(static_cast<uint16_t>(text.size())), U8(narrow ? 0 : 1)});
    for (const char16_t c : text) {
      if (narrow)
        PutU8(d, static_cast<uint8_t>(c));
      else
        PutU16(d, static_cast<uint16_t>(c));
    }
    Record(kLABEL, d);
  }
  void BoolErr(uint16_t row, uint16_t col, uint16_t xf, uint8_t value, bool error) {
    Record(kBOOLERR, Cat({U16(row), U16(col), U16(xf), U8(value), U8(error ? 1 : 0)}));
  }
  void PatchU32(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) FOut.at(at + i) = static_cast<uint8_t>(v >> (8 * i));
  }
  size_t Size() const { return FOut.size(); }
  const Bytes& Data() const { return FOut; }

 private:
  Bytes FOut;
};

// The SST record and its CONTINUE records, split as Excel splits them: a record holds at most
// 8224 data bytes; a string header never splits; characters that do not fit go on in the next
// CONTINUE behind a new flag byte. `total` is the count of cells that use the table (the
// number of strings when 0).
inline void WriteSst(BiffWriter& w, const std::vector<std::u16string>& strings,
                     size_t maxData = 8224, uint32_t total = 0) {
  std::vector<Bytes> records(1);
  PutU32(records[0], total ? total : static_cast<uint32_t>(strings.size()));
  PutU32(records[0], static_cast<uint32_t>(strings.size()));
  auto room = [&]() { return maxData - records.back().size(); };
  for (const auto& s : strings) {
    const bool wide = !FitsIn8Bits(s);
    if (room() < 3 + (wide ? 2u : 1u)) records.emplace_back();
    PutU16(records.back(), static_cast<uint16_t>(s.size()));
    PutU8(records.back(), wide ? 1 : 0);
    size_t i = 0;
    while (i < s.size()) {
      const size_t fit = room() / (wide ? 2 : 1);
      if (fit == 0) {
        records.emplace_back();
        PutU8(records.back(), wide ? 1 : 0);
        continue;
      }
      const size_t n = std::min(fit, s.size() - i);
      for (size_t k = 0; k < n; ++k) {
        if (wide)
          PutU16(records.back(), static_cast<uint16_t>(s[i + k]));
        else
          PutU8(records.back(), static_cast<uint8_t>(s[i + k]));
      }
      i += n;
    }
  }
  for (size_t r = 0; r < records.size(); ++r) w.Record(r == 0 ? kSST : kCONTINUE, records[r]);
}

// A record's data cut the way Excel cuts a record over 8224 bytes: the record itself, then
// CONTINUE records of at most `piece` bytes.
inline void WriteContinued(BiffWriter& w, uint16_t type, const Bytes& data, size_t piece = 8224) {
  for (size_t at = 0; at == 0 || at < data.size(); at += piece) {
    const size_t end = std::min(data.size(), at + piece);
    w.Record(at == 0 ? type : uint16_t{kCONTINUE},
             Bytes(data.begin() + static_cast<std::ptrdiff_t>(at),
                   data.begin() + static_cast<std::ptrdiff_t>(end)));
  }
}

// ---- link table and names ----

// SUPBOOK of this workbook (two sheets) and of an add-in.
inline Bytes SelfSupbook() { return Cat({U16(2), U16(0x0401)}); }
inline Bytes AddInSupbook() { return Cat({U16(1), U16(0x3A01)}); }
// EXTERNSHEET entries: document, first sheet, last sheet.
inline Bytes ExternSheet(std::initializer_list<std::array<uint16_t, 3>> entries) {
  Bytes b = U16(static_cast<uint16_t>(entries.size()));
  for (const auto& e : entries) b = Cat({b, U16(e[0]), U16(e[1]), U16(e[2])});
  return b;
}
// EXTERNNAME of an add-in function: no sheet, the 8-bit name.
inline Bytes ExternName(const std::string& name) {
  return Cat({U16(0), U16(0), U16(0), U8(static_cast<uint8_t>(name.size())), U8(0), Latin(name),
              U16(2), Bytes{0x1C, 0x17}});
}
inline Bytes Area3d(uint16_t ixti, uint16_t r1, uint16_t r2, uint16_t c1, uint16_t c2) {
  return Cat({U8(0x3B), U16(ixti), U16(r1), U16(r2), U16(c1), U16(c2)});
}
inline Bytes Ref3d(uint16_t ixti, uint16_t r, uint16_t c) {
  return Cat({U8(0x3A), U16(ixti), U16(r), U16(c)});
}
// A NAME record: options, the name (8-bit) or a built-in code, and the formula.
inline Bytes Name(uint16_t options, const Bytes& nameChars, const Bytes& formula) {
  return Cat({U16(options), U8(0), U8(static_cast<uint8_t>(nameChars.size())),
              U16(static_cast<uint16_t>(formula.size())), U16(0), U16(0), U32(0), U8(0), nameChars,
              formula});
}

// ---- drawings ([MS-ODRAW] records inside MSODRAWING, with OBJ, TXO and NOTE) ----

// One OfficeArt record; `length` other than the data size makes a damaged one.
inline Bytes Odraw(uint16_t ver, uint16_t instance, uint16_t type, const Bytes& data,
                   uint32_t length = 0xFFFFFFFF) {
  return Cat({U16(static_cast<uint16_t>(ver | instance << 4)), U16(type),
              U32(length == 0xFFFFFFFF ? static_cast<uint32_t>(data.size()) : length), data});
}
inline Bytes Container(uint16_t type, const Bytes& inside) { return Odraw(0xF, 0, type, inside); }
inline Bytes Anchor(uint16_t c1, uint16_t dx1, uint16_t r1, uint16_t dy1, uint16_t c2, uint16_t dx2,
                    uint16_t r2, uint16_t dy2) {
  return Odraw(
      0, 0, 0xF010,
      Cat({U16(2), U16(c1), U16(dx1), U16(r1), U16(dy1), U16(c2), U16(dx2), U16(r2), U16(dy2)}));
}
// A shape container: the shape record of that shape type, then `more`.
inline Bytes Shape(uint16_t shapeType, const Bytes& more) {
  return Container(0xF004, Cat({Odraw(2, shapeType, 0xF00A, Cat({U32(1025), U32(0xA00)})), more}));
}
// Shape options naming picture number `picture` of the store.
inline Bytes PictureProps(uint32_t picture) {
  return Odraw(3, 1, 0xF00B, Cat({U16(0x4104), U32(picture)}));
}
// An OBJ record: the common-object part (type, id), then the end part.
inline Bytes Obj(uint16_t type, uint16_t id) {
  return Cat({U16(0x15), U16(0x12), U16(type), U16(id), Bytes(14, 0), U32(0)});
}
inline Bytes Note(uint16_t row, uint16_t col, uint16_t id, const std::string& author) {
  return Cat({U16(row), U16(col), U16(0), U16(id), UString(author), U8(0)});
}
inline Bytes Txo(uint16_t length) {
  return Cat({U16(0x12), U16(0), Bytes(6, 0), U16(length), U16(16), U32(0)});
}
// The picture store: a PNG picture with these bytes, then one entry without data.
inline Bytes DrawingGroup(const Bytes& png) {
  const Bytes blip = Odraw(0, 0x6E0, 0xF01E, Cat({Bytes(16, 0xAB), U8(0xFF), png}));
  const Bytes bse1 =
      Odraw(2, 6, 0xF007,
            Cat({U8(6), U8(6), Bytes(16, 0xAB), U16(0), U32(static_cast<uint32_t>(blip.size())),
                 U32(1), U32(0), U8(0), U8(0), U8(0), U8(0), blip}));
  const Bytes bse2 = Odraw(
      2, 6, 0xF007, Cat({U8(6), U8(6), Bytes(16, 0), U16(0), U32(0), U32(0), U32(0), Bytes(4, 0)}));
  return Container(0xF000,
                   Cat({Odraw(0, 0, 0xF006, Bytes(16, 0)), Container(0xF001, Cat({bse1, bse2}))}));
}

// ---- the container ----

struct CfbStream {
  std::string name;
  Bytes data;
};

// A version-3 compound file (512-byte sectors) whose root holds the given streams. Each stream
// is padded with zeros to 4096 bytes so that it lives in regular sectors (no mini stream); the
// zeros after the last record end the record sequence.
inline Bytes BuildCompoundFile(std::vector<CfbStream> streams) {
  constexpr uint32_t kSector = 512;
  constexpr uint32_t kPerSector = kSector / 4;
  for (auto& s : streams)
    if (s.data.size() < 4096) s.data.resize(4096, 0);
  uint32_t dataSectors = 0;
  for (const auto& s : streams)
    dataSectors += static_cast<uint32_t>((s.data.size() + kSector - 1) / kSector);
  const uint32_t dirSectors = static_cast<uint32_t>((streams.size() + 1 + 3) / 4);
  uint32_t fatSectors = 1, difatSectors = 0;
  for (;;) {
    const uint32_t total = fatSectors + difatSectors + dirSectors + dataSectors;
    const uint32_t needFat = (total + kPerSector - 1) / kPerSector;
    const uint32_t needDifat =
        needFat > 109 ? (needFat - 109 + kPerSector - 2) / (kPerSector - 1) : 0;
    if (needFat == fatSectors && needDifat == difatSectors) break;
    fatSectors = needFat;
    difatSectors = needDifat;
  }
  const uint32_t total = fatSectors + difatSectors + dirSectors + dataSectors;
  std::vector<uint32_t> fat(static_cast<size_t>(fatSectors) * kPerSector, 0xFFFFFFFF);
  uint32_t next = 0;
  for (uint32_t i = 0; i < fatSectors; ++i) fat[next++] = 0xFFFFFFFD;
  const uint32_t firstDifat = next;
  for (uint32_t i = 0; i < difatSectors; ++i) fat[next++] = 0xFFFFFFFC;
  const uint32_t firstDir = next;
  for (uint32_t i = 0; i < dirSectors; ++i, ++next)
    fat[next] = i + 1 < dirSectors ? next + 1 : 0xFFFFFFFE;
  std::vector<uint32_t> starts;
  for (const auto& s : streams) {
    const uint32_t n = static_cast<uint32_t>((s.data.size() + kSector - 1) / kSector);
    starts.push_back(next);
    for (uint32_t i = 0; i < n; ++i, ++next) fat[next] = i + 1 < n ? next + 1 : 0xFFFFFFFE;
  }

  Bytes out(static_cast<size_t>(total + 1) * kSector, 0);
  auto at = [&](uint32_t sector) { return out.data() + static_cast<size_t>(sector + 1) * kSector; };
  auto put32 = [](uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
  };
  auto put16 = [](uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
  };
  const uint8_t sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::memcpy(out.data(), sig, 8);
  put16(out.data() + 0x18, 0x3E);
  put16(out.data() + 0x1A, 3);
  put16(out.data() + 0x1C, 0xFFFE);
  put16(out.data() + 0x1E, 9);
  put16(out.data() + 0x20, 6);
  put32(out.data() + 0x2C, fatSectors);
  put32(out.data() + 0x30, firstDir);
  put32(out.data() + 0x38, 4096);
  put32(out.data() + 0x3C, 0xFFFFFFFE);
  put32(out.data() + 0x44, difatSectors ? firstDifat : 0xFFFFFFFE);
  put32(out.data() + 0x48, difatSectors);
  for (uint32_t i = 0; i < 109; ++i)
    put32(out.data() + 0x4C + 4 * i, i < fatSectors ? i : 0xFFFFFFFF);
  for (uint32_t d = 0; d < difatSectors; ++d) {
    uint8_t* p = at(firstDifat + d);
    for (uint32_t k = 0; k < kPerSector - 1; ++k) {
      const uint32_t f = 109 + d * (kPerSector - 1) + k;
      put32(p + 4 * k, f < fatSectors ? f : 0xFFFFFFFF);
    }
    put32(p + 4 * (kPerSector - 1), d + 1 < difatSectors ? firstDifat + d + 1 : 0xFFFFFFFE);
  }
  for (uint32_t i = 0; i < fatSectors; ++i)
    for (uint32_t k = 0; k < kPerSector; ++k)
      put32(at(i) + 4 * k, fat[static_cast<size_t>(i) * kPerSector + k]);

  auto dirEntry = [&](uint32_t id) { return at(firstDir + id / 4) + (id % 4) * 128; };
  auto writeName = [&](uint8_t* e, const std::string& name) {
    for (size_t i = 0; i < name.size() && i < 31; ++i)
      put16(e + 2 * i, static_cast<uint8_t>(name[i]));
    put16(e + 0x40, static_cast<uint16_t>((std::min<size_t>(name.size(), 31) + 1) * 2));
  };
  for (uint32_t id = 0; id < dirSectors * 4; ++id) {
    uint8_t* e = dirEntry(id);
    put32(e + 0x44, 0xFFFFFFFF);
    put32(e + 0x48, 0xFFFFFFFF);
    put32(e + 0x4C, 0xFFFFFFFF);
  }
  uint8_t* root = dirEntry(0);
  writeName(root, "Root Entry");
  root[0x42] = 5;
  root[0x43] = 1;
  put32(root + 0x4C, streams.empty() ? 0xFFFFFFFF : 1);
  put32(root + 0x74, 0xFFFFFFFE);
  for (size_t i = 0; i < streams.size(); ++i) {
    uint8_t* e = dirEntry(static_cast<uint32_t>(i + 1));
    writeName(e, streams[i].name);
    e[0x42] = 2;
    e[0x43] = 1;
    put32(e + 0x48, i + 1 < streams.size() ? static_cast<uint32_t>(i + 2) : 0xFFFFFFFF);
    put32(e + 0x74, starts[i]);
    put32(e + 0x78, static_cast<uint32_t>(streams[i].data.size()));
    std::memcpy(at(starts[i]), streams[i].data.data(), streams[i].data.size());
  }
  return out;
}

// A workbook file with one "Workbook" stream.
inline Bytes BuildWorkbookFile(const BiffWriter& w) {
  return BuildCompoundFile({{"Workbook", w.Data()}});
}

inline void SaveBytes(const Bytes& bytes, const std::string& path) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

// ---- whole workbooks ----

// Sheets "Hoja1", "Hoja2" ... of text, number and boolean cells. The globals hold a CODEPAGE
// record, the FORMAT records of AddFormat, a style XF and one cell XF per format, the sheet
// list (with the real stream positions of the sheets) and the shared strings.
class TestWorkbook {
 public:
  // sheets: how many sheets the workbook has (0 gives a workbook without sheets).
  explicit TestWorkbook(int sheets = 1) : sheets_(static_cast<size_t>(sheets)) {}

  // A cell format with that number format string; answers the XF index to give cells.
  uint16_t AddFormat(const std::string& format) {
    const uint16_t ifmt = static_cast<uint16_t>(164 + formats_.size());
    formats_.push_back(format);
    xfIfmt_.push_back(ifmt);
    return static_cast<uint16_t>(xfIfmt_.size());  // XF 0 is the style XF
  }
  // A cell format with a built-in number format (14 is the short date).
  uint16_t AddBuiltinFormat(uint16_t ifmt) {
    xfIfmt_.push_back(ifmt);
    return static_cast<uint16_t>(xfIfmt_.size());
  }

  // UTF-8 text in a LABEL cell, 8-bit when every character fits.
  void Text(int row, int col, const std::string& utf8, uint16_t xf = 0, int sheet = 0) {
    Sheet(sheet).Label(static_cast<uint16_t>(row), static_cast<uint16_t>(col), xf, ToUtf16(utf8));
  }
  // UTF-8 text kept once in the shared-string table (as spreadsheet programs write it) and
  // referenced by a LABELSST cell.
  void SharedText(int row, int col, const std::string& utf8, uint16_t xf = 0, int sheet = 0) {
    auto it = sstIndex_.find(utf8);
    if (it == sstIndex_.end()) {
      it = sstIndex_.emplace(utf8, static_cast<uint32_t>(sst_.size())).first;
      sst_.push_back(ToUtf16(utf8));
    }
    ++sstTotal_;
    Sheet(sheet).LabelSst(static_cast<uint16_t>(row), static_cast<uint16_t>(col), xf, it->second);
  }
  void Number(int row, int col, double value, uint16_t xf = 0, int sheet = 0) {
    Sheet(sheet).Number(static_cast<uint16_t>(row), static_cast<uint16_t>(col), xf, value);
  }
  void Bool(int row, int col, bool value, uint16_t xf = 0, int sheet = 0) {
    Sheet(sheet).BoolErr(static_cast<uint16_t>(row), static_cast<uint16_t>(col), xf, value ? 1 : 0,
                         false);
  }

  // The workbook stream. (The class names the byte type in full: Bytes is also a member here.)
  std::vector<uint8_t> Stream() const {
    BiffWriter w;
    w.Bof(kGlobals);
    w.Record(kCODEPAGE, U16(1200));
    for (size_t i = 0; i < formats_.size(); ++i)
      w.Format(static_cast<uint16_t>(164 + i), ToUtf16(formats_[i]));
    w.Xf(0, 0, true);
    for (const uint16_t ifmt : xfIfmt_) w.Xf(ifmt);
    std::vector<size_t> positionAt;
    for (size_t s = 0; s < sheets_.size(); ++s)
      positionAt.push_back(w.BoundSheet("Hoja" + std::to_string(s + 1)));
    if (!sst_.empty()) WriteSst(w, sst_, 8224, sstTotal_);
    w.Eof();
    for (size_t s = 0; s < sheets_.size(); ++s) {
      w.PatchU32(positionAt[s], static_cast<uint32_t>(w.Size()));
      w.Bof(kWorksheet);
      w.Raw(sheets_[s].Data());
      w.Eof();
    }
    return w.Data();
  }
  // The compound file.
  std::vector<uint8_t> Bytes() const { return BuildCompoundFile({{"Workbook", Stream()}}); }
  void Save(const std::string& path) const { SaveBytes(Bytes(), path); }

 private:
  BiffWriter& Sheet(int sheet) { return sheets_.at(static_cast<size_t>(sheet)); }

  std::vector<BiffWriter> sheets_;
  std::vector<std::u16string> sst_;
  std::map<std::string, uint32_t> sstIndex_;
  uint32_t sstTotal_ = 0;
  std::vector<std::string> formats_;
  std::vector<uint16_t> xfIfmt_;
};

}  // namespace velmora::testing
