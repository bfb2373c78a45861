// A small Excel 97-2003 workbook writer for import tests and benchmarks: one compound file with
// a "Workbook" stream of BIFF8 records (globals with FORMAT, XF and SST records, then one
// substream per sheet holding LABEL, LABELSST, NUMBER and BOOLERR cells). It writes exactly what a test asks for, so
// a fixture shows one fault at a time (a header gap, an empty first cell, a text in a number
// column) without a spreadsheet program. Large workbooks get their FAT through DIFAT sectors.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace velmora::testing {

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

  // UTF-8 text, written as 16-bit characters (or 8-bit ones when every character fits).
  void Text(int row, int col, const std::string& utf8, uint16_t xf = 0, int sheet = 0) {
    std::u16string units = ToUtf16(utf8);
    bool narrow = true;
    for (char16_t u : units)
      if (u > 0xFF) narrow = false;
    std::vector<uint8_t> d;
    Cell(d, row, col, xf);
    Word(d, static_cast<uint16_t>(units.size()));
    d.push_back(narrow ? 0 : 1);
    for (char16_t u : units) {
      d.push_back(static_cast<uint8_t>(u));
      if (!narrow) d.push_back(static_cast<uint8_t>(u >> 8));
    }
    Record(sheets_.at(static_cast<size_t>(sheet)), 0x0204, d);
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
    std::vector<uint8_t> d;
    Cell(d, row, col, xf);
    DWord(d, it->second);
    Record(sheets_.at(static_cast<size_t>(sheet)), 0x00FD, d);
  }
  void Number(int row, int col, double value, uint16_t xf = 0, int sheet = 0) {
    std::vector<uint8_t> d;
    Cell(d, row, col, xf);
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    for (int i = 0; i < 8; ++i) d.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    Record(sheets_.at(static_cast<size_t>(sheet)), 0x0203, d);
  }
  void Bool(int row, int col, bool value, uint16_t xf = 0, int sheet = 0) {
    std::vector<uint8_t> d;
    Cell(d, row, col, xf);
    d.push_back(value ? 1 : 0);
    d.push_back(0);
    Record(sheets_.at(static_cast<size_t>(sheet)), 0x0205, d);
  }

  // The compound file.
  std::vector<uint8_t> Bytes() const { return CompoundFile(WorkbookStream()); }
  void Save(const std::string& path) const {
    const std::vector<uint8_t> bytes = Bytes();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
  }

 private:
  static void Word(std::vector<uint8_t>& d, uint16_t w) {
    d.push_back(static_cast<uint8_t>(w));
    d.push_back(static_cast<uint8_t>(w >> 8));
  }
  static void DWord(std::vector<uint8_t>& d, uint32_t w) {
    for (int i = 0; i < 4; ++i) d.push_back(static_cast<uint8_t>(w >> (8 * i)));
  }
  static void Cell(std::vector<uint8_t>& d, int row, int col, uint16_t xf) {
    Word(d, static_cast<uint16_t>(row));
    Word(d, static_cast<uint16_t>(col));
    Word(d, xf);
  }
  static void Record(std::vector<uint8_t>& out, uint16_t type, const std::vector<uint8_t>& d) {
    Word(out, type);
    Word(out, static_cast<uint16_t>(d.size()));
    out.insert(out.end(), d.begin(), d.end());
  }
  static void Bof(std::vector<uint8_t>& out, uint16_t kind) {
    std::vector<uint8_t> d;
    Word(d, 0x0600);
    Word(d, kind);
    Word(d, 0x0DBB);
    Word(d, 0x07CC);
    DWord(d, 0);
    DWord(d, 6);
    Record(out, 0x0809, d);
  }
  static void Eof(std::vector<uint8_t>& out) { Record(out, 0x000A, {}); }
  static void Xf(std::vector<uint8_t>& out, uint16_t ifmt, bool style) {
    std::vector<uint8_t> d;
    Word(d, 0);                        // font
    Word(d, ifmt);
    Word(d, style ? 0xFFF5 : 0x0001);  // locked; a style XF has no parent
    d.push_back(0x20);                 // bottom aligned
    d.push_back(0);
    d.push_back(0);
    d.push_back(0);
    DWord(d, 0);
    DWord(d, 0);
    Word(d, 0x20C0);
    Record(out, 0x00E0, d);
  }
  static std::u16string ToUtf16(const std::string& s) {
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

  std::vector<uint8_t> WorkbookStream() const {
    std::vector<uint8_t> globals;
    Bof(globals, 0x0005);
    Record(globals, 0x0042, {0xB0, 0x04});  // code page 1200
    for (size_t i = 0; i < formats_.size(); ++i) {
      std::vector<uint8_t> d;
      Word(d, static_cast<uint16_t>(164 + i));
      const std::u16string units = ToUtf16(formats_[i]);
      Word(d, static_cast<uint16_t>(units.size()));
      d.push_back(1);
      for (char16_t u : units) Word(d, u);
      Record(globals, 0x041E, d);
    }
    Xf(globals, 0, true);
    for (uint16_t ifmt : xfIfmt_) Xf(globals, ifmt, false);
    // BOUNDSHEET records carry the offset of their sheet's BOF: lay them out, then fill in.
    std::vector<size_t> offsetAt;
    for (size_t s = 0; s < sheets_.size(); ++s) {
      std::vector<uint8_t> d;
      DWord(d, 0);
      Word(d, 0);
      const std::string name = "Hoja" + std::to_string(s + 1);
      d.push_back(static_cast<uint8_t>(name.size()));
      d.push_back(0);
      d.insert(d.end(), name.begin(), name.end());
      offsetAt.push_back(globals.size() + 4);
      Record(globals, 0x0085, d);
    }
    if (!sst_.empty()) Sst(globals);
    Eof(globals);
    std::vector<uint8_t> stream = globals;
    for (size_t s = 0; s < sheets_.size(); ++s) {
      const uint32_t at = static_cast<uint32_t>(stream.size());
      for (int i = 0; i < 4; ++i) stream[offsetAt[s] + i] = static_cast<uint8_t>(at >> (8 * i));
      Bof(stream, 0x0010);
      stream.insert(stream.end(), sheets_[s].begin(), sheets_[s].end());
      Eof(stream);
    }
    // Streams below 4096 bytes would belong in the mini stream; zeros after the last record end
    // the record sequence.
    if (stream.size() < 4096) stream.resize(4096, 0);
    return stream;
  }

  // The SST record and its CONTINUE records; a string that does not fit starts the next record
  // (strings are never split).
  void Sst(std::vector<uint8_t>& out) const {
    constexpr size_t kMaxData = 8224;
    std::vector<uint8_t> d;
    DWord(d, sstTotal_);
    DWord(d, static_cast<uint32_t>(sst_.size()));
    bool first = true;
    for (const std::u16string& units : sst_) {
      bool narrow = true;
      for (char16_t u : units)
        if (u > 0xFF) narrow = false;
      std::vector<uint8_t> one;
      Word(one, static_cast<uint16_t>(units.size()));
      one.push_back(narrow ? 0 : 1);
      for (char16_t u : units) {
        one.push_back(static_cast<uint8_t>(u));
        if (!narrow) one.push_back(static_cast<uint8_t>(u >> 8));
      }
      if (d.size() + one.size() > kMaxData) {
        Record(out, first ? 0x00FC : 0x003C, d);
        first = false;
        d.clear();
      }
      d.insert(d.end(), one.begin(), one.end());
    }
    Record(out, first ? 0x00FC : 0x003C, d);
  }

  static std::vector<uint8_t> CompoundFile(const std::vector<uint8_t>& stream) {
    constexpr uint32_t kSector = 512, kPerFat = 128, kFree = 0xFFFFFFFF, kEnd = 0xFFFFFFFE,
                       kFatSect = 0xFFFFFFFD, kDifSect = 0xFFFFFFFC;
    const uint32_t data = static_cast<uint32_t>((stream.size() + kSector - 1) / kSector);
    uint32_t fat = 1, difat = 0;
    for (;;) {
      const uint32_t d = fat > 109 ? (fat - 109 + 126) / 127 : 0;
      const uint32_t total = data + fat + d + 1;
      const uint32_t f = (total + kPerFat - 1) / kPerFat;
      if (f == fat && d == difat) break;
      fat = f;
      difat = d;
    }
    const uint32_t fatStart = data, difatStart = data + fat, dirSector = data + fat + difat;
    const uint32_t total = dirSector + 1;
    std::vector<uint8_t> out(kSector * (static_cast<size_t>(total) + 1), 0);
    auto put32 = [&](size_t at, uint32_t v) {
      for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    auto put16 = [&](size_t at, uint16_t v) {
      out[at] = static_cast<uint8_t>(v);
      out[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    auto sector = [&](uint32_t s) { return static_cast<size_t>(kSector) * (s + 1); };
    static const uint8_t kSig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::memcpy(out.data(), kSig, 8);
    put16(0x18, 0x003E);
    put16(0x1A, 0x0003);
    put16(0x1C, 0xFFFE);
    put16(0x1E, 9);
    put16(0x20, 6);
    put32(0x2C, fat);
    put32(0x30, dirSector);
    put32(0x38, 4096);
    put32(0x3C, kEnd);
    put32(0x40, 0);
    put32(0x44, difat ? difatStart : kEnd);
    put32(0x48, difat);
    for (uint32_t i = 0; i < 109; ++i) put32(0x4C + 4 * i, i < fat ? fatStart + i : kFree);
    for (uint32_t k = 0; k < difat; ++k) {
      const size_t base = sector(difatStart + k);
      for (uint32_t i = 0; i < 127; ++i) {
        const uint32_t f = 109 + k * 127 + i;
        put32(base + 4 * i, f < fat ? fatStart + f : kFree);
      }
      put32(base + 4 * 127, k + 1 < difat ? difatStart + k + 1 : kEnd);
    }
    auto setFat = [&](uint32_t s, uint32_t v) { put32(sector(fatStart + s / kPerFat) + 4 * (s % kPerFat), v); };
    for (uint32_t s = 0; s < fat * kPerFat; ++s) setFat(s, kFree);
    for (uint32_t s = 0; s < data; ++s) setFat(s, s + 1 < data ? s + 1 : kEnd);
    for (uint32_t s = 0; s < fat; ++s) setFat(fatStart + s, kFatSect);
    for (uint32_t s = 0; s < difat; ++s) setFat(difatStart + s, kDifSect);
    setFat(dirSector, kEnd);
    std::memcpy(out.data() + sector(0), stream.data(), stream.size());
    auto entry = [&](int index, const char* name, uint8_t type, uint32_t child, uint32_t start,
                     uint32_t size) {
      const size_t base = sector(dirSector) + 128 * static_cast<size_t>(index);
      size_t n = 0;
      for (; name[n]; ++n) put16(base + 2 * n, static_cast<uint8_t>(name[n]));
      put16(base + 64, static_cast<uint16_t>(type ? 2 * (n + 1) : 0));
      out[base + 66] = type;
      out[base + 67] = 1;  // black
      put32(base + 68, kFree);
      put32(base + 72, kFree);
      put32(base + 76, child);
      put32(base + 116, start);
      put32(base + 120, size);
    };
    entry(0, "Root Entry", 5, 1, kEnd, 0);
    entry(1, "Workbook", 2, kFree, 0, static_cast<uint32_t>(stream.size()));
    entry(2, "", 0, kFree, 0, 0);
    entry(3, "", 0, kFree, 0, 0);
    return out;
  }

  std::vector<std::vector<uint8_t>> sheets_;
  std::vector<std::u16string> sst_;
  std::map<std::string, uint32_t> sstIndex_;
  uint32_t sstTotal_ = 0;
  std::vector<std::string> formats_;
  std::vector<uint16_t> xfIfmt_;
};

}  // namespace velmora::testing
