// Builds small Excel 97-2003 workbooks in memory for the tests and the load benchmark: BIFF8
// records (BiffWriter), a shared-string table cut into CONTINUE records the way Excel cuts it
// (SstBuilder), and a version-3 compound file holding the streams (BuildCompoundFile). Only what
// the reader's tests need; nothing here is used by the program itself.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace velmora::xls::testing {

using Bytes = std::vector<uint8_t>;

inline void PutU8(Bytes& b, uint8_t v) { b.push_back(v); }
// Writes little-endian, low byte first, so PutU16(b, 0x0809) appends 09 then 08; PutU32 does the
// same with two halves, low half first.
inline void PutU16(Bytes& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void PutU32(Bytes& b, uint32_t v) {
  PutU16(b, static_cast<uint16_t>(v));
  PutU16(b, static_cast<uint16_t>(v >> 16));
}
// memcpy copies the double's bytes in the host's order, which matches BIFF's little-endian 8-byte
// doubles only on a little-endian host.
inline void PutF64(Bytes& b, double v) {
  uint8_t raw[8];
  std::memcpy(raw, &v, 8);
  b.insert(b.end(), raw, raw + 8);
}
inline void PutBytes(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }
inline void PutUtf16(Bytes& b, const std::u16string& s) {
  for (const char16_t c : s) PutU16(b, static_cast<uint16_t>(c));
}

// Record types used by the tests.
enum : uint16_t {
  kFORMULA = 0x0006, kEOF = 0x000A, kPASSWORD = 0x0013, kFILEPASS = 0x002F, kFONT = 0x0031,
  kCONTINUE = 0x003C, kBOUNDSHEET = 0x0085, kMULRK = 0x00BD, kMULBLANK = 0x00BE, kXF = 0x00E0,
  kMERGECELLS = 0x00E5, kSST = 0x00FC, kLABELSST = 0x00FD, kBLANK = 0x0201, kNUMBER = 0x0203,
  kLABEL = 0x0204, kBOOLERR = 0x0205, kSTRING = 0x0207, kROW = 0x0208, kRK = 0x027E,
  kFORMAT = 0x041E, kBOF = 0x0809,
};

class BiffWriter {
 public:
  // Each record is a 4-byte header (type, then data length) followed by the data; records are
  // appended to FOut in call order.
  void Record(uint16_t type, const Bytes& data) {
    PutU16(FOut, type);
    PutU16(FOut, static_cast<uint16_t>(data.size()));
    PutBytes(FOut, data);
  }
  // Appends bytes with no header, so the caller must supply any record header itself.
  void Raw(const Bytes& bytes) { PutBytes(FOut, bytes); }
  void Bof(uint16_t type) {  // 0x0005 globals, 0x0010 worksheet, 0x0020 chart
    // The BOF data is 16 bytes: four 16-bit fields (the second one is the caller's type), then two
    // 32-bit fields.
    Bytes d;
    PutU16(d, 0x0600);
    PutU16(d, type);
    PutU16(d, 0x0DBB);
    PutU16(d, 0x07CC);
    PutU32(d, 0);
    PutU32(d, 0x06);
    Record(kBOF, d);
  }
  void Eof() { Record(kEOF, {}); }
  void BoundSheet(const std::string& name, uint8_t visibility = 0, uint8_t type = 0) {
    Bytes d;
    // The leading 32-bit field is left 0; the name follows as a length byte, a flag byte of 0
    // meaning 8-bit characters, then the string's raw bytes.
    PutU32(d, 0);
    PutU8(d, visibility);
    PutU8(d, type);
    PutU8(d, static_cast<uint8_t>(name.size()));
    PutU8(d, 0);
    d.insert(d.end(), name.begin(), name.end());
    Record(kBOUNDSHEET, d);
  }
  void Format(uint16_t ifmt, const std::string& text) {
    Bytes d;
    PutU16(d, ifmt);
    // Format text is stored as a 16-bit length, a flag byte of 0 (8-bit characters), then the raw
    // bytes.
    PutU16(d, static_cast<uint16_t>(text.size()));
    PutU8(d, 0);
    d.insert(d.end(), text.begin(), text.end());
    Record(kFORMAT, d);
  }
  // An XF with a font, a format and otherwise the plain cell format.
  void Xf(uint16_t ifmt, uint16_t font = 0, bool style = false) {
    // The XF data comes to 20 bytes: three 16-bit fields, four single bytes, two 32-bit fields and
    // a final 16-bit field.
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
    // NUMBER data is 14 bytes: row, column and XF index, then the 8-byte double.
    Bytes d;
    PutU16(d, row);
    PutU16(d, col);
    PutU16(d, xf);
    PutF64(d, v);
    Record(kNUMBER, d);
  }
  void LabelSst(uint16_t row, uint16_t col, uint16_t xf, uint32_t index) {
    // The 32-bit index refers to a string's position in the order given to WriteSst.
    Bytes d;
    PutU16(d, row);
    PutU16(d, col);
    PutU16(d, xf);
    PutU32(d, index);
    Record(kLABELSST, d);
  }
  const Bytes& Data() const { return FOut; }

 private:
  // Holds the whole BIFF stream built so far; Data returns a reference that stays valid only while
  // the writer lives.
  Bytes FOut;
};

// A string for the shared-string table: 8-bit when every character is below 256.
struct SstString {
  std::u16string text;
};

// The SST record and its CONTINUE records, split as Excel splits them: a record holds at most
// 8224 data bytes; a string header never splits; characters that do not fit go on in the next
// CONTINUE behind a new flag byte.
inline void WriteSst(BiffWriter& w, const std::vector<std::u16string>& strings, size_t maxData = 8224) {
  // records[0] becomes the SST body and every later entry becomes a CONTINUE body.
  std::vector<Bytes> records(1);
  // Both the total and the unique counts are the vector's size, so duplicate strings count as
  // distinct.
  PutU32(records[0], static_cast<uint32_t>(strings.size()));
  PutU32(records[0], static_cast<uint32_t>(strings.size()));
  // Bytes still free in the current record; maxData must exceed the 8 count bytes, or the
  // subtraction wraps.
  auto room = [&]() { return maxData - records.back().size(); };
  for (const auto& s : strings) {
    const bool wide = std::any_of(s.begin(), s.end(), [](char16_t c) { return c > 0xFF; });
    // The 3-byte header (16-bit length plus flag) must fit along with one character, so a header
    // never ends a record. With 3 bytes left and an 8-bit string, 3 < 4 starts a new record; an
    // empty string also needs that room.
    if (room() < 3 + (wide ? 2u : 1u)) records.emplace_back();
    PutU16(records.back(), static_cast<uint16_t>(s.size()));
    PutU8(records.back(), wide ? 1 : 0);
    size_t i = 0;
    while (i < s.size()) {
      // Whole characters that fit: with 5 bytes left a wide string fits 2 characters, leaving one
      // byte unused.
      const size_t fit = room() / (wide ? 2 : 1);
      // No room for even one character: the next CONTINUE opens with the string's flag byte again,
      // and the loop then retries.
      if (fit == 0) {
        records.emplace_back();
        PutU8(records.back(), wide ? 1 : 0);
        continue;
      }
      const size_t n = std::min(fit, s.size() - i);
      for (size_t k = 0; k < n; ++k) {
        if (wide) PutU16(records.back(), static_cast<uint16_t>(s[i + k]));
        else PutU8(records.back(), static_cast<uint8_t>(s[i + k]));
      }
      i += n;
    }
  }
  for (size_t r = 0; r < records.size(); ++r) w.Record(r == 0 ? kSST : kCONTINUE, records[r]);
}

struct CfbStream {
  std::string name;
  Bytes data;
};

// A version-3 compound file (512-byte sectors) whose root holds the given streams. Each stream
// is padded with zeros to 4096 bytes so that it lives in regular sectors (no mini stream).
inline Bytes BuildCompoundFile(std::vector<CfbStream> streams) {
  constexpr uint32_t kSector = 512;
  constexpr uint32_t kPerSector = kSector / 4;
  // Streams under the 4096-byte mini-stream cutoff written at 0x38 would belong in the mini
  // stream, so they are padded; the directory then records the padded size.
  for (auto& s : streams)
    if (s.data.size() < 4096) s.data.resize(4096, 0);
  uint32_t dataSectors = 0;
  for (const auto& s : streams) dataSectors += static_cast<uint32_t>((s.data.size() + kSector - 1) / kSector);
  // A directory sector holds four 128-byte entries, including one for the root: 2 streams need 3
  // entries, which fit in 1 sector.
  const uint32_t dirSectors = static_cast<uint32_t>((streams.size() + 1 + 3) / 4);
  uint32_t fatSectors = 1, difatSectors = 0;
  // Repeats until the counts settle, since FAT and DIFAT sectors need FAT entries themselves. The
  // header lists 109 FAT sectors and each DIFAT sector 127 more. With 20 sectors in all, one FAT
  // sector covers 128, so the loop stops at once.
  for (;;) {
    const uint32_t total = fatSectors + difatSectors + dirSectors + dataSectors;
    const uint32_t needFat = (total + kPerSector - 1) / kPerSector;
    const uint32_t needDifat = needFat > 109 ? (needFat - 109 + kPerSector - 2) / (kPerSector - 1) : 0;
    if (needFat == fatSectors && needDifat == difatSectors) break;
    fatSectors = needFat;
    difatSectors = needDifat;
  }
  const uint32_t total = fatSectors + difatSectors + dirSectors + dataSectors;
  // The layout is FAT sectors first, then DIFAT, directory and the streams in order; unused FAT
  // entries keep 0xFFFFFFFF (free).
  std::vector<uint32_t> fat(static_cast<size_t>(fatSectors) * kPerSector, 0xFFFFFFFF);
  uint32_t next = 0;
  // Standard compound-file markers: 0xFFFFFFFD marks a FAT sector, 0xFFFFFFFC a DIFAT sector, and
  // 0xFFFFFFFE ends a chain.
  for (uint32_t i = 0; i < fatSectors; ++i) fat[next++] = 0xFFFFFFFD;
  const uint32_t firstDifat = next;
  for (uint32_t i = 0; i < difatSectors; ++i) fat[next++] = 0xFFFFFFFC;
  const uint32_t firstDir = next;
  for (uint32_t i = 0; i < dirSectors; ++i, ++next) fat[next] = i + 1 < dirSectors ? next + 1 : 0xFFFFFFFE;
  std::vector<uint32_t> starts;
  for (const auto& s : streams) {
    const uint32_t n = static_cast<uint32_t>((s.data.size() + kSector - 1) / kSector);
    starts.push_back(next);
    for (uint32_t i = 0; i < n; ++i, ++next) fat[next] = i + 1 < n ? next + 1 : 0xFFFFFFFE;
  }

  // The 512-byte header comes first, so at() shifts each sector number by one sector.
  Bytes out(static_cast<size_t>(total + 1) * kSector, 0);
  auto at = [&](uint32_t sector) { return out.data() + static_cast<size_t>(sector + 1) * kSector; };
  auto put32 = [](uint8_t* p, uint32_t v) { for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i)); };
  auto put16 = [](uint8_t* p, uint16_t v) { p[0] = static_cast<uint8_t>(v); p[1] = static_cast<uint8_t>(v >> 8); };
  const uint8_t sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::memcpy(out.data(), sig, 8);
  // These are the minor version, major version 3, the 0xFFFE byte-order mark, a sector shift of 9
  // (512 bytes) and a mini-sector shift of 6 (64 bytes).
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
  // FAT sectors start at sector 0, so each FAT sector's number equals its index in the header
  // list.
  for (uint32_t i = 0; i < 109; ++i) put32(out.data() + 0x4C + 4 * i, i < fatSectors ? i : 0xFFFFFFFF);
  for (uint32_t d = 0; d < difatSectors; ++d) {
    uint8_t* p = at(firstDifat + d);
    for (uint32_t k = 0; k < kPerSector - 1; ++k) {
      // Each DIFAT sector carries the next 127 FAT sector numbers, then a link to the following
      // DIFAT sector. FAT sector 109 is entry 0 of DIFAT sector 0.
      const uint32_t f = 109 + d * (kPerSector - 1) + k;
      put32(p + 4 * k, f < fatSectors ? f : 0xFFFFFFFF);
    }
    put32(p + 4 * (kPerSector - 1), d + 1 < difatSectors ? firstDifat + d + 1 : 0xFFFFFFFE);
  }
  for (uint32_t i = 0; i < fatSectors; ++i)
    for (uint32_t k = 0; k < kPerSector; ++k) put32(at(i) + 4 * k, fat[static_cast<size_t>(i) * kPerSector + k]);

  // Directory sectors are consecutive, so entry id lies in sector id / 4 at offset (id % 4) * 128.
  auto dirEntry = [&](uint32_t id) { return at(firstDir + id / 4) + (id % 4) * 128; };
  auto writeName = [&](uint8_t* e, const std::string& name) {
    // Each byte is widened to one UTF-16 unit and at most 31 are kept. The length field counts
    // bytes including the terminator, which stays zero from the buffer: "Workbook" gives (8 + 1) *
    // 2 = 18.
    for (size_t i = 0; i < name.size() && i < 31; ++i) put16(e + 2 * i, static_cast<uint8_t>(name[i]));
    put16(e + 0x40, static_cast<uint16_t>((std::min<size_t>(name.size(), 31) + 1) * 2));
  };
  for (uint32_t id = 0; id < dirSectors * 4; ++id) {
    uint8_t* e = dirEntry(id);
    // Every entry, used or not, starts with no left sibling, right sibling or child.
    put32(e + 0x44, 0xFFFFFFFF);
    put32(e + 0x48, 0xFFFFFFFF);
    put32(e + 0x4C, 0xFFFFFFFF);
  }
  uint8_t* root = dirEntry(0);
  writeName(root, "Root Entry");
  root[0x42] = 5;
  root[0x43] = 1;
  // The root's child is entry 1; its start sector is end-of-chain because nothing uses the mini
  // stream.
  put32(root + 0x4C, streams.empty() ? 0xFFFFFFFF : 1);
  put32(root + 0x74, 0xFFFFFFFE);
  for (size_t i = 0; i < streams.size(); ++i) {
    uint8_t* e = dirEntry(static_cast<uint32_t>(i + 1));
    writeName(e, streams[i].name);
    e[0x42] = 2;
    e[0x43] = 1;
    // The streams are linked as a chain of right siblings from entry 1 to the last entry.
    put32(e + 0x48, i + 1 < streams.size() ? static_cast<uint32_t>(i + 2) : 0xFFFFFFFF);
    put32(e + 0x74, starts[i]);
    put32(e + 0x78, static_cast<uint32_t>(streams[i].data.size()));
    std::memcpy(at(starts[i]), streams[i].data.data(), streams[i].data.size());
  }
  return out;
}

// A workbook file with one "Workbook" stream.
inline Bytes BuildWorkbookFile(const BiffWriter& w) { return BuildCompoundFile({{"Workbook", w.Data()}}); }

}  // namespace velmora::xls::testing
