#include "xls/XLSHyperlinkRecord.h"

#include <cstring>

#include "core/TextUtils.h"
#include "workbook/model/ReaderSettings.h"
#include "workbook/model/XLSErrors.h"

namespace velmora::xls {

namespace {

// Class ids of the two monikers a link of URL kind may hold.
constexpr uint8_t kURLMoniker[16] = {0xE0, 0xC9, 0xEA, 0x79, 0xF9, 0xBA, 0xCE, 0x11,
                                     0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B};
constexpr uint8_t kFileMoniker[16] = {0x03, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                      0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

enum : uint32_t {
  kHasMoniker = 0x01,
  kSiteGaveDisplayName = 0x04,
  kHasLocation = 0x08,
  kHasDisplayName = 0x10,
  kHasFrameName = 0x80,
  kMonikerSavedAsString = 0x100,
};

[[noreturn]] void Fail() { throw EXLSError(EXLS_INVALIDHLINK); }

void Need(const TEasyStream& d, uint64_t bytes) {
  if (d.ReadableSize() < bytes) Fail();
}

uint32_t Dword(TEasyStream& d) {
  uint32_t v = 0;
  if (!d.ReadDWord(v)) Fail();
  return v;
}

// UTF-16 units up to the first zero.
std::string Utf16Text(const uint8_t* p, size_t units) {
  std::u16string s;
  s.reserve(units);
  for (size_t i = 0; i < units; ++i) {
    const char16_t c = static_cast<char16_t>(p[2 * i] | p[2 * i + 1] << 8);
    if (c == 0) break;
    s.push_back(c);
  }
  return Utf16ToUtf8(s);
}

// A character count (terminating zero included) and that many UTF-16 units.
std::string HyperlinkString(TEasyStream& d) {
  const uint32_t count = Dword(d);
  Need(d, static_cast<uint64_t>(count) * 2);
  std::string text = Utf16Text(d.Data() + d.Position(), count);
  d.SkipBytes(static_cast<int64_t>(count) * 2);
  return text;
}

// URL moniker: a byte length, then the URL in UTF-16 up to its zero.
std::string UrlMoniker(TEasyStream& d) {
  const uint32_t length = Dword(d);
  Need(d, length);
  std::string text = Utf16Text(d.Data() + d.Position(), length / 2);
  d.SkipBytes(length);
  return text;
}

// File moniker: up-level count, the 8-bit path, a fixed block, and an optional UTF-16 path that
// is preferred unless the 8-bit one is longer.
std::string FileMoniker(TEasyStream& d) {
  Need(d, 2);
  d.SkipBytes(2);
  const uint32_t ansiLength = Dword(d);
  Need(d, ansiLength);
  std::string ansi(reinterpret_cast<const char*>(d.Data() + d.Position()), ansiLength);
  d.SkipBytes(ansiLength);
  if (const auto zero = ansi.find('\0'); zero != std::string::npos) ansi.resize(zero);
  ansi = CodePageToUtf8(ansi, ReaderCodePage());
  Need(d, 24);
  d.SkipBytes(24);
  const uint32_t unicodeSize = Dword(d);
  if (unicodeSize == 0) return ansi;
  // The size covers a 4-byte byte count and a 2-byte key before the path itself.
  Need(d, unicodeSize);
  const uint32_t pathBytes = Dword(d);
  if (static_cast<uint64_t>(pathBytes) + 6 > unicodeSize) Fail();
  d.SkipBytes(2);
  std::string wide = Utf16Text(d.Data() + d.Position(), pathBytes / 2);
  d.SkipBytes(pathBytes);
  return ansi.size() > wide.size() ? ansi : wide;
}

}  // namespace

THyperlinkData ParseHyperlink(TEasyStream& d) {
  if (d.Size() < 32) Fail();
  THyperlinkData link;
  d.SetPosition(0);
  uint16_t w = 0;
  d.ReadWord(w);
  link.Range.FirstRow = w;
  d.ReadWord(w);
  link.Range.LastRow = w;
  d.ReadWord(w);
  link.Range.FirstCol = w;
  d.ReadWord(w);
  link.Range.LastCol = w;
  d.SetPosition(28);
  const uint32_t flags = Dword(d);

  if ((flags & kHasDisplayName) && (flags & kSiteGaveDisplayName)) HyperlinkString(d);
  if (flags & kHasFrameName) HyperlinkString(d);

  if (flags & kMonikerSavedAsString) {
    link.Kind = TCellHyperlinkType::hltUNC;
    link.Text = HyperlinkString(d);
  } else if (flags & kHasMoniker) {
    uint8_t clsid[16];
    if (!d.ReadBytes(clsid, 16)) Fail();
    if (std::memcmp(clsid, kURLMoniker, 16) == 0) {
      link.Kind = TCellHyperlinkType::hltURL;
      link.Text = UrlMoniker(d);
    } else if (std::memcmp(clsid, kFileMoniker, 16) == 0) {
      link.Kind = TCellHyperlinkType::hltFile;
      link.Text = FileMoniker(d);
    } else {
      Fail();
    }
  } else {
    link.Kind = TCellHyperlinkType::hltCurrentWorkbook;
    if (flags & kHasLocation) link.Text = HyperlinkString(d);
  }
  return link;
}

void ReadHyperlink(TEasyStream& data, TSheet& sheet, int64_t& cellsUsed) {
  const THyperlinkData link = ParseHyperlink(data);
  if (link.Text.empty()) return;
  const int64_t rows = link.Range.LastRow - link.Range.FirstRow + 1;
  const int64_t cols = link.Range.LastCol - link.Range.FirstCol + 1;
  if (rows > 0 && cols > 0) {
    cellsUsed += rows * cols;
    if (cellsUsed > kMaxHyperlinkCells) Fail();
  }
  TCells& cells = sheet.Cells();
  for (int r = link.Range.FirstRow; r <= link.Range.LastRow; ++r)
    for (int c = link.Range.FirstCol; c <= link.Range.LastCol; ++c) {
      TCell* cell = cells.GetCell(r, c);
      cell->SetHyperlink(link.Text);
      cell->SetHyperlinkType(link.Kind);
    }
}

}  // namespace velmora::xls
