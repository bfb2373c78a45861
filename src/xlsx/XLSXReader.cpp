#include "xlsx/XLSXReader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/TextUtils.h"
#include "workbook/model/ReaderSettings.h"
#include "workbook/model/XLSHyperlink.h"

namespace velmora::xlsx {

using namespace velmora::xls;

namespace {

constexpr int kMaxRows = 65536;
constexpr int kMaxCols = 256;
// Characters a cell's text may have.
constexpr size_t kLongestCellText = 65535;
// Days from 1899-12-30 to 1904-01-01: a 1904 serial plus this is the model's day count.
constexpr double k1904Offset = 1462;

bool EndsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

bool IsTrue(const char* v) {
  return v && (std::strcmp(v, "1") == 0 || std::strcmp(v, "true") == 0);
}

bool ParseUnsigned(std::string_view s, uint64_t& out) {
  // Plain digits, as nearly every index and style is written, need no trimming.
  if (!s.empty() && s.size() <= 9) {
    uint64_t v = 0;
    size_t i = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9')
      v = v * 10 + static_cast<unsigned>(s[i++] - '0');
    if (i == s.size()) {
      out = v;
      return true;
    }
  }
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= 32) s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= 32) s.remove_suffix(1);
  if (s.empty()) return false;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// Powers of ten exact as doubles.
constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                              1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                              1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// A decimal of up to 15 digits and up to 22 of them after the point ("-1234.25"), as writers
// mostly put numbers: its digits are an integer below 2^53 and the power of ten is exact, both as
// doubles, so one division rounds the quotient to the nearest double, which is what from_chars
// answers. False (nothing said) for any other form.
bool ParseShortDecimal(std::string_view s, double& out) {
  size_t i = 0;
  const bool negative = !s.empty() && s[0] == '-';
  if (negative) ++i;
  uint64_t m = 0;
  int digits = 0, decimals = 0;
  bool point = false;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c >= '0' && c <= '9') {
      if (++digits > 15) return false;
      m = m * 10 + static_cast<unsigned>(c - '0');
      decimals += point;
    } else if (c == '.' && !point && digits > 0) {
      point = true;
    } else {
      return false;
    }
  }
  if (digits == 0 || (point && decimals == 0)) return false;
  const double v = static_cast<double>(m) / kPowers[decimals];
  out = negative ? -v : v;
  return true;
}

bool ParseDouble(std::string_view s, double& out) {
  if (ParseShortDecimal(s, out)) return true;
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= 32) s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= 32) s.remove_suffix(1);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(out);
}

// "AB12" -> column 27, row 11 (0-based). Columns past XFD and rows past 1,048,576 are refused;
// a reference without a row (a whole column) or without a column is not a cell reference.
bool ParseCellRef(std::string_view ref, int& row, int& col) {
  size_t i = 0;
  int c = 0;
  while (i < ref.size() && i < 4) {
    char ch = ref[i];
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
    if (ch < 'A' || ch > 'Z') break;
    c = c * 26 + (ch - 'A' + 1);
    ++i;
  }
  if (i == 0 || c > 16384) return false;
  if (i < ref.size() && ref[i] == '$') ++i;
  const size_t digits = i;
  int r = 0;
  while (i < ref.size() && ref[i] >= '0' && ref[i] <= '9' && i - digits < 8)
    r = r * 10 + (ref[i++] - '0');
  if (i == digits || i != ref.size() || r < 1 || r > 1048576) return false;
  row = r - 1;
  col = c - 1;
  return true;
}

std::string_view StripDollars(std::string_view ref, std::string& buf) {
  if (ref.find('$') == std::string_view::npos) return ref;
  buf.clear();
  for (char ch : ref)
    if (ch != '$') buf += ch;
  return buf;
}

// "A1:C3" or "B2" -> a rectangle; false when it does not read.
bool ParseRangeRef(std::string_view ref, TRect& rect) {
  std::string buf1, buf2;
  const size_t colon = ref.find(':');
  int r1, c1, r2, c2;
  if (!ParseCellRef(StripDollars(ref.substr(0, colon), buf1), r1, c1)) return false;
  if (colon == std::string_view::npos) {
    r2 = r1;
    c2 = c1;
  } else if (!ParseCellRef(StripDollars(ref.substr(colon + 1), buf2), r2, c2)) {
    return false;
  }
  rect = TRect{std::min(r1, r2), std::max(r1, r2), std::min(c1, c2), std::max(c1, c2)};
  return true;
}

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

// The text of a string item: UTF-16 with the "_xHHHH_" escapes of SpreadsheetML decoded (they
// carry characters XML can't, such as a carriage return; "_x005F_" is a literal underscore).
std::u16string DecodeText(std::string_view utf8) {
  std::u16string units = Utf8ToUtf16(utf8);
  if (utf8.find("_x") == std::string_view::npos) return units;
  std::u16string out;
  out.reserve(units.size());
  for (size_t i = 0; i < units.size(); ++i) {
    if (units[i] == u'_' && i + 6 < units.size() && units[i + 1] == u'x' && units[i + 6] == u'_') {
      int v = 0;
      bool ok = true;
      for (size_t k = 2; k < 6 && ok; ++k) {
        const int d = HexDigit(units[i + k]);
        ok = d >= 0;
        v = v * 16 + d;
      }
      if (ok) {
        out += static_cast<char16_t>(v);
        i += 6;
        continue;
      }
    }
    out += units[i];
  }
  return out;
}

// A text as the .xls reader would hold it: 8-bit when every character has the same byte in the
// reader's code page (ASCII, and Latin-1 letters under Windows-1252, as .xls writers store
// "compressed" strings), else UTF-16. The kind shows in the import's conversion error. A text
// holding U+0000 ("_x0000_") is UTF-16 too: an 8-bit text is shown only up to its first zero
// byte, and this one must be shown whole.
TSharedText* NewText(std::string_view utf8, bool ascii = false) {
  // ASCII without an escape, most texts, is its own 8-bit form.
  if (!ascii) {
    ascii = true;
    for (char c : utf8)
      if (static_cast<unsigned char>(c) - 1u >= 0x7Fu) {
        ascii = false;
        break;
      }
  }
  if (ascii && utf8.find("_x") == std::string_view::npos) return TSharedText::NewBytes(utf8);
  const std::u16string units = DecodeText(utf8);
  const bool latin = ReaderCodePage() == 1252;
  bool narrow = true;
  for (char16_t u : units)
    if (u == 0 || u >= 0x100 || (u >= 0x80 && (!latin || u < 0xA0))) {
      narrow = false;
      break;
    }
  if (!narrow) return TSharedText::NewWide(units);
  std::string bytes(units.size(), '\0');
  for (size_t i = 0; i < units.size(); ++i) bytes[i] = static_cast<char>(units[i]);
  return TSharedText::NewBytes(bytes);
}

TCellValue TextValue(TSharedText* text) {
  return TCellValue::FromShared(text->IsWide() ? TVarType::varOleStr : TVarType::varString, text);
}

// Days from the civil date (proleptic Gregorian) to 1899-12-30.
int64_t DaysFromCivil(int y, int m, int d) {
  const int yy = m <= 2 ? y - 1 : y;
  const int era = yy / 400;
  const int yoe = yy - era * 400;
  const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return int64_t{era} * 146097 + doe - 719468 + 25569;  // 719,468 days to 1970-01-01
}

int DaysInMonth(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return m == 2 && leap ? 29 : kDays[m - 1];
}

// The value of an ISO 8601 date-time as the model counts days: "2024-03-15", "2024-03-15T10:30",
// "2024-03-15T10:30:00.5" (an optional "Z" after the time), or a time alone ("10:30:00", with or
// without its "T"), which is day 0 plus the time. Only digits where digits go, and only a day
// that the calendar has: false for anything else.
bool ParseIsoDate(std::string_view s, double& out) {
  auto digits = [&](size_t pos, size_t len, int& v) {
    if (pos + len > s.size()) return false;
    v = 0;
    for (size_t i = pos; i < pos + len; ++i) {
      if (s[i] < '0' || s[i] > '9') return false;
      v = v * 10 + (s[i] - '0');
    }
    return true;
  };
  int64_t days = 0;
  size_t at = 0;
  const bool timeOnly = s.size() >= 3 && (s[0] == 'T' || s[2] == ':');
  if (!timeOnly) {
    int y, m, d;
    if (!digits(0, 4, y) || s.size() < 10 || s[4] != '-' || !digits(5, 2, m) || s[7] != '-' ||
        !digits(8, 2, d))
      return false;
    if (y < 1 || m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m)) return false;
    days = DaysFromCivil(y, m, d);
    at = 10;
    if (at == s.size()) {
      out = static_cast<double>(days);
      return true;
    }
  }
  if (s[at] == 'T') ++at;
  int hh, mm, ss = 0;
  double fraction = 0;
  if (!digits(at, 2, hh) || at + 2 >= s.size() || s[at + 2] != ':' || !digits(at + 3, 2, mm))
    return false;
  at += 5;
  if (at < s.size() && s[at] == ':') {
    if (!digits(at + 1, 2, ss)) return false;
    at += 3;
    if (at < s.size() && s[at] == '.') {
      const size_t first = ++at;
      double scale = 0.1;
      for (; at < s.size() && s[at] >= '0' && s[at] <= '9'; ++at, scale /= 10)
        fraction += (s[at] - '0') * scale;
      if (at == first) return false;
    }
  }
  if (at < s.size() && s[at] == 'Z' && !timeOnly) ++at;
  if (at != s.size() || hh > 23 || mm > 59 || ss > 59) return false;
  out = static_cast<double>(days) + (hh * 3600 + mm * 60 + ss + fraction) / 86400.0;
  return true;
}

struct Relationship {
  std::string Type, Target;
  bool External = false;
};
using Relationships = std::unordered_map<std::string, Relationship>;

class RelsHandler : public XmlPartHandler {
 public:
  explicit RelsHandler(Relationships& rels)
      : XmlPartHandler(XmlNs::PackageRelationships), rels_(rels) {}
  void Start(std::string_view name, const XmlAttributes& a) override {
    if (name != "Relationship") return;
    const char* id = a.Get("Id");
    const char* type = a.Get("Type");
    const char* target = a.Get("Target");
    if (!id || !type || !target) return;
    const char* mode = a.Get("TargetMode");
    rels_.emplace(id, Relationship{type, target, mode && std::strcmp(mode, "External") == 0});
  }
  void End(std::string_view, std::string&) override {}

 private:
  Relationships& rels_;
};

struct SheetEntry {
  std::string Name, RelId;
  bool Hidden = false;
};

class WorkbookHandler : public XmlPartHandler {
 public:
  void Start(std::string_view name, const XmlAttributes& a) override {
    if (name == "workbookPr") {
      Date1904 = IsTrue(a.Get("date1904"));
    } else if (name == "sheet") {
      const char* n = a.Get("name");
      const char* id = a.Get(XmlNs::Relationships, "id");
      const char* state = a.Get("state");
      Sheets.push_back(
          SheetEntry{n ? n : "", id ? id : "", state && std::strcmp(state, "hidden") == 0});
    }
  }
  void End(std::string_view, std::string&) override {}
  bool Date1904 = false;
  std::vector<SheetEntry> Sheets;
};

// The styles part: custom number formats into the model's format table, and the cellXfs entries
// with what decides whether a blank cell is plain. Sections are the children of the root only:
// a differential format (dxf, for conditional formats and tables) holds a numFmt, a fill and a
// border of its own, which change no cell format.
class StylesHandler : public XmlPartHandler {
 public:
  explicit StylesHandler(TWorkbook& wb) : workbook_(wb) {}
  void Start(std::string_view name, const XmlAttributes& a) override {
    ++depth_;
    if (depth_ == 2) {
      section_ = std::string(name);
    } else if (name == "numFmt" && section_ == "numFmts" && depth_ == 3) {
      uint64_t id;
      const char* code = a.Get("formatCode");
      if (code && a.Get("numFmtId") && ParseUnsigned(a.Get("numFmtId"), id) && id <= 0xFFFF)
        workbook_.FormatStrings().AddFormatAndIfmt(code, static_cast<uint16_t>(id));
    } else if (name == "fill" && section_ == "fills" && depth_ == 3) {
      Fills.push_back(kPatternNone);
    } else if (name == "patternFill" && section_ == "fills" && !Fills.empty()) {
      const char* t = a.Get("patternType");
      Fills.back() = !t || std::strcmp(t, "none") == 0 ? kPatternNone
                     : std::strcmp(t, "solid") == 0    ? kPatternSolid
                                                       : TXLPattern{2};
    } else if (name == "gradientFill" && section_ == "fills" && !Fills.empty()) {
      Fills.back() = TXLPattern{2};
    } else if (name == "border" && section_ == "borders" && depth_ == 3) {
      Borders.push_back({});
    } else if (section_ == "borders" && !Borders.empty() &&
               (name == "left" || name == "right" || name == "top" || name == "bottom" ||
                name == "start" || name == "end")) {
      const char* style = a.Get("style");
      const TXLBorderStyle v = style && std::strcmp(style, "none") != 0 ? 1 : 0;
      const int side = name == "left" || name == "start"  ? 0
                       : name == "right" || name == "end" ? 1
                       : name == "top"                    ? 2
                                                          : 3;
      Borders.back()[side] = v;
    } else if (name == "xf" && section_ == "cellXfs" && depth_ == 3) {
      XfSpec x;
      uint64_t v;
      if (a.Get("numFmtId") && ParseUnsigned(a.Get("numFmtId"), v) && v <= 0xFFFF)
        x.NumFmt = static_cast<int>(v);
      if (a.Get("fillId") && ParseUnsigned(a.Get("fillId"), v) && v < 1u << 20)
        x.Fill = static_cast<int>(v);
      if (a.Get("borderId") && ParseUnsigned(a.Get("borderId"), v) && v < 1u << 20)
        x.Border = static_cast<int>(v);
      Xfs.push_back(x);
      inCellXf_ = true;
    } else if (inCellXf_ && name == "alignment") {
      uint64_t v;
      Xfs.back().Wrap = IsTrue(a.Get("wrapText"));
      if (a.Get("indent") && ParseUnsigned(a.Get("indent"), v))
        Xfs.back().Indent = static_cast<uint8_t>(std::min<uint64_t>(v, 15));
    } else if (inCellXf_ && name == "protection") {
      const char* locked = a.Get("locked");
      if (locked) Xfs.back().Locked = IsTrue(locked);
    }
  }
  void End(std::string_view name, std::string&) override {
    if (name == "xf") inCellXf_ = false;
    if (depth_ == 2) section_.clear();
    --depth_;
  }

  struct XfSpec {
    int NumFmt = 0, Fill = 0, Border = 0;
    bool Wrap = false, Locked = true;
    uint8_t Indent = 0;
  };
  std::vector<TXLPattern> Fills;
  std::vector<std::array<TXLBorderStyle, 4>> Borders;
  std::vector<XfSpec> Xfs;

 private:
  TWorkbook& workbook_;
  std::string section_;  // the root's child the handler is in
  int depth_ = 0;
  bool inCellXf_ = false;
};

// The shared-string table as the cells use it: an index per item into the distinct texts, a short
// text held once however often it comes, so that a small file of millions of empty items stays
// small; and no more items than the limits allow (as many as a sheet has cells).
class SharedStringTable {
 public:
  explicit SharedStringTable(size_t maxItems) : maxItems_(maxItems) {}
  SharedStringTable(const SharedStringTable&) = delete;
  SharedStringTable& operator=(const SharedStringTable&) = delete;
  ~SharedStringTable() {
    for (const Distinct& d : texts_) d.Text->Release();
  }
  size_t Size() const { return size_; }
  TSharedText* At(size_t i) const { return texts_[items_[i >> kChunkBits][i & kChunkMask]].Text; }
  // Item i (below Size) when a cell can hold it as it is, with the kind of value it makes; else
  // null.
  TSharedText* FitsCell(size_t i, TVarType& kind) const {
    const Distinct& d = texts_[items_[i >> kChunkBits][i & kChunkMask]];
    kind = d.Kind;
    return d.Fits ? d.Text : nullptr;
  }
  // `ascii` when the text is known to be ASCII, which spares looking at it again.
  void Add(std::string_view utf8, const std::string& part, bool ascii = false) {
    if (size_ >= maxItems_)
      throw EXLSXError::TooBig(part, "tiene más textos compartidos de los que caben en una hoja");
    if (utf8.size() > kShortText) {
      Push(NewDistinct(utf8, ascii));
      return;
    }
    const auto known = short_.find(utf8);
    if (known != short_.end()) {
      Push(known->second);
      return;
    }
    const uint32_t index = NewDistinct(utf8, ascii);
    short_.emplace(std::string(utf8), index);
    Push(index);
  }

 private:
  static constexpr size_t kShortText = 15;  // held in a string without an allocation of its own
  // Items are kept in chunks of a fixed size: they grow without moving (no copy doubles the peak)
  // and an item is found with a shift and a mask, as every shared-text cell does.
  static constexpr size_t kChunkBits = 14, kChunkMask = (size_t{1} << kChunkBits) - 1;
  void Push(uint32_t index) {
    if ((size_ & kChunkMask) == 0)
      items_.push_back(std::make_unique_for_overwrite<uint32_t[]>(kChunkMask + 1));
    items_.back()[size_ & kChunkMask] = index;
    ++size_;
  }
  uint32_t NewDistinct(std::string_view utf8, bool ascii) {
    TSharedText* t = NewText(utf8, ascii);
    const TCellValue probe = TextValue(t);
    t->AddRef();
    texts_.push_back(Distinct{t, probe.Kind(), probe.TextLength() <= kLongestCellText});
    return static_cast<uint32_t>(texts_.size() - 1);
  }
  // A text as every cell that shows it takes it: asked once, not at each cell.
  struct Distinct {
    TSharedText* Text;
    TVarType Kind;
    bool Fits;
  };
  size_t maxItems_;
  std::vector<std::unique_ptr<uint32_t[]>> items_;
  size_t size_ = 0;
  std::vector<Distinct> texts_;
  // Looked up by the text as it comes, without making a string of it first.
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
  };
  std::unordered_map<std::string, uint32_t, Hash, std::equal_to<>> short_;
};

// The shared-string part: each <si> is one text, its runs joined, phonetic runs left out.
class SharedStringsHandler : public XmlPartHandler {
 public:
  SharedStringsHandler(SharedStringTable& table, const std::string& part, size_t maxText)
      : table_(table), part_(part), maxText_(maxText) {}
  void Start(std::string_view name, const XmlAttributes&) override {
    if (name == "si") {
      text_.clear();
      inItem_ = true;
    } else if (name == "rPh") {
      ++phonetic_;
    } else if (name == "t" && inItem_ && phonetic_ == 0) {
      CollectText();
    }
  }
  // <si><t>..</t></si> (or <t xml:space="preserve">) with text that needs no decoding, as nearly
  // every item is written: the items one after another, in one step.
  size_t Shortcut(const char* p, const char* end, uint64_t& events) override {
    if (inItem_ || phonetic_ != 0) return 0;
    const char* q = p;
    uint64_t taken = 0;
    while (const size_t n = TakeItem(q, end)) {
      q += n;
      taken += 4;
    }
    events = taken;
    return static_cast<size_t>(q - p);
  }
  void End(std::string_view name, std::string& text) override {
    if (name == "t" && inItem_ && phonetic_ == 0) {
      if (text_.size() + text.size() > maxText_)
        throw EXLSXError::TooBig(part_, "tiene un texto demasiado largo");
      text_ += text;
    } else if (name == "rPh") {
      --phonetic_;
    } else if (name == "si" && inItem_) {
      table_.Add(text_, part_);
      inItem_ = false;
    }
  }

 private:
  // One plain item at p, added to the table: the bytes it took, or 0.
  size_t TakeItem(const char* p, const char* end) {
    constexpr std::string_view kOpen = "<si><t", kClose = "</t></si>",
                               kPreserve = " xml:space=\"preserve\"";
    if (static_cast<size_t>(end - p) < kOpen.size() + 1 ||
        std::memcmp(p, kOpen.data(), kOpen.size()) != 0)
      return 0;
    const char* q = p + kOpen.size();
    if (static_cast<size_t>(end - q) > kPreserve.size() &&
        std::memcmp(q, kPreserve.data(), kPreserve.size()) == 0)
      q += kPreserve.size();
    if (*q != '>') return 0;
    const char* text = ++q;
    bool ascii = true;
    for (;;) {
      q = PlainTextEnd(q, end);
      if (q == end || static_cast<unsigned char>(*q) < 0x80) break;
      const size_t n = XmlCharLength(q, end);
      if (n == 0) return 0;
      q += n;
      ascii = false;
    }
    if (static_cast<size_t>(end - q) < kClose.size() ||
        std::memcmp(q, kClose.data(), kClose.size()) != 0 ||
        static_cast<size_t>(q - text) > maxText_)
      return 0;
    table_.Add(std::string_view(text, static_cast<size_t>(q - text)), part_, ascii);
    return static_cast<size_t>(q + kClose.size() - p);
  }
  SharedStringTable& table_;
  const std::string& part_;
  size_t maxText_;
  std::string text_;
  bool inItem_ = false;
  int phonetic_ = 0;
};

struct PendingLink {
  std::string Ref, RelId, Location;
};

class XlsxReader;

// One worksheet part: the cells of sheetData, merged ranges and hyperlinks.
class SheetHandler : public XmlPartHandler {
 public:
  SheetHandler(XlsxReader& reader, TSheet& sheet) : reader_(reader), sheet_(sheet) {}
  void Start(std::string_view name, const XmlAttributes& a) override;
  void End(std::string_view name, std::string& text) override;
  size_t Shortcut(const char* p, const char* end, uint64_t& events) override;
  std::vector<PendingLink> Links;

 private:
  enum class CellType : uint8_t { Number, Shared, Str, Inline, Bool, Error, Date };
  // The attributes of a cell; an absent one is a view without data. Row and Col, when not
  // negative, are the reference already read.
  struct CellStart {
    std::string_view Ref, Style, Type;
    int Row = -1, Col = -1, StyleIndex = -1;
  };
  size_t TakeCell(const char* p, const char* end, uint64_t& events);
  size_t RowShortcut(const char* p, const char* end, uint64_t& events);
  size_t SpannedRow(const char* p, const char* end);
  const char* TakePlainCells(const char* q, const char* end, uint64_t& taken);
  void BeginCell(const CellStart& start);
  void FinishCell(std::string_view value);
  void StoreCell(TCellValue value);
  std::string CellRef() const;

  XlsxReader& reader_;
  TSheet& sheet_;
  int row_ = -1;     // current row
  int nextCol_ = 0;  // column of a cell without a reference
  bool inCell_ = false;
  int cellRow_ = 0, cellCol_ = 0, cellXF_ = -1;
  CellType type_ = CellType::Number;
  bool hasValue_ = false, hasFormula_ = false, inInline_ = false;
  int phonetic_ = 0;
  std::string value_, inline_;
  // The value of a cell read in one step, when it is up to 15 digits with or without a point and
  // decimals: its digits as an integer and how many of them are decimals.
  bool quick_ = false;
  uint64_t quickDigits_ = 0;
  int quickDecimals_ = 0;
  // The row digits of the last reference read, with its closing quote, as the first bytes of a
  // word; the cells of a row repeat them.
  uint64_t rowKey_ = 0, rowKeyMask_ = 0;
  int rowKeyRow_ = 0, rowKeyLength_ = 0;
  // Whether the open row was opened here, in one step: then its end may be taken in one step too,
  // as it closes no namespace scope.
  bool rowOpenedHere_ = false;
};

class XlsxReader {
 public:
  XlsxReader(TXLSFile& file, XlsxPackage& package, const XlsxLimits& limits)
      : file_(file),
        workbook_(file.Workbook()),
        package_(package),
        limits_(limits),
        strings_(limits.MaxSharedStrings) {}

  void Read();

 private:
  friend class SheetHandler;
  std::string FindOfficeDocument();
  Relationships ReadRelationships(const std::string& part);
  void ReadStyles(const std::string& part);
  void ReadSheet(const std::string& part, TSheet& sheet);
  void ApplyXF(TCell* cell, int xf);
  // Whether the number format of XF xf shows dates; asked once per XF.
  bool IsDateXF(int xf) {
    const size_t i = static_cast<size_t>(xf);
    if (i < xfIsDate_.size() && xfIsDate_[i] >= 0) return xfIsDate_[i] > 0;
    return ClassifyXF(xf);
  }
  bool ClassifyXF(int xf);
  // The model's day count of a serial of the workbook's date system.
  double DaysOfSerial(double serial) const;
  void Progress(size_t bytes);

  TXLSFile& file_;
  TWorkbook& workbook_;
  XlsxPackage& package_;
  XlsxLimits limits_;
  bool date1904_ = false;
  SharedStringTable strings_;
  std::vector<bool> plainXF_;     // by model XF index
  std::vector<int8_t> xfIsDate_;  // by model XF index: 1 or 0, -1 until asked
  int xfCount_ = 0;               // XFs in the model's table, which reading cells does not change
  int64_t hyperlinkCells_ = 0;
  uint64_t progressTotal_ = 1, progressDone_ = 0;
};

std::string XlsxReader::FindOfficeDocument() {
  if (package_.Has("_rels/.rels")) {
    const Relationships rels = ReadRelationships("_rels/.rels");
    for (const auto& [id, rel] : rels)
      if (EndsWith(rel.Type, "/officeDocument") && !rel.External)
        return ResolvePartName("", rel.Target);
  }
  return "xl/workbook.xml";
}

Relationships XlsxReader::ReadRelationships(const std::string& part) {
  Relationships rels;
  RelsHandler handler(rels);
  package_.Parse(part, handler);
  return rels;
}

void XlsxReader::ReadStyles(const std::string& part) {
  StylesHandler styles(workbook_);
  // Styles named but not in the package are the default styles, as Excel takes them.
  if (!part.empty() && package_.Has(part)) package_.Parse(part, styles);
  // A workbook without styles (or without cellXfs) formats every cell with the default.
  if (styles.Xfs.empty()) styles.Xfs.push_back({});
  TVirtualXFTable& table = workbook_.XFTable();
  table.ClearAll();
  table.Add(TXFData{});  // XF 0: the default, which no cellXfs entry displaces
  plainXF_.assign(1, true);
  for (const StylesHandler::XfSpec& x : styles.Xfs) {
    TXFData xf;
    const int position = workbook_.FormatStrings().GetIndexByIfmt(static_cast<uint16_t>(x.NumFmt));
    xf.FormatIndex = static_cast<uint16_t>(position < 0 ? 0 : position);
    if (x.Fill >= 0 && static_cast<size_t>(x.Fill) < styles.Fills.size())
      xf.FillPattern = styles.Fills[static_cast<size_t>(x.Fill)];
    if (x.Border >= 0 && static_cast<size_t>(x.Border) < styles.Borders.size()) {
      const auto& b = styles.Borders[static_cast<size_t>(x.Border)];
      xf.LeftBorderStyle = b[0];
      xf.RightBorderStyle = b[1];
      xf.TopBorderStyle = b[2];
      xf.BottomBorderStyle = b[3];
    }
    xf.Wrap = x.Wrap;
    xf.Indent = x.Indent;
    xf.Locked = x.Locked;
    table.Add(xf);
    plainXF_.push_back(xf.IsPlain());
  }
  xfCount_ = table.Count();
}

void XlsxReader::Progress(size_t bytes) {
  progressDone_ += bytes;
  if (file_.OnProgress)
    file_.OnProgress(
        std::min(1.0, static_cast<double>(progressDone_) / static_cast<double>(progressTotal_)));
}

void XlsxReader::Read() {
  file_.Clear();
  const std::string workbookPart = FindOfficeDocument();
  WorkbookHandler workbook;
  package_.Parse(workbookPart, workbook);
  date1904_ = workbook.Date1904;
  const std::string relsPart = RelationshipsPartOf(workbookPart);
  Relationships rels;
  if (package_.Has(relsPart)) rels = ReadRelationships(relsPart);

  std::string stylesPart, stringsPart;
  for (const auto& [id, rel] : rels) {
    if (rel.External) continue;
    if (EndsWith(rel.Type, "/styles")) stylesPart = ResolvePartName(workbookPart, rel.Target);
    if (EndsWith(rel.Type, "/sharedStrings"))
      stringsPart = ResolvePartName(workbookPart, rel.Target);
  }
  workbook_.SetProcessingState(TXLSProcessingState::psReading);
  ReadStyles(stylesPart);

  // Which sheets are worksheets, and how many bytes the progress covers.
  std::vector<std::string> sheetParts;
  progressTotal_ = 1;
  for (const SheetEntry& s : workbook.Sheets) {
    // A sheet whose relationship is missing, or names no part of the package, is an empty sheet,
    // as Excel shows it.
    const auto rel = rels.find(s.RelId);
    std::string sheetPart;
    if (rel != rels.end() && !rel->second.External && EndsWith(rel->second.Type, "/worksheet")) {
      sheetPart = ResolvePartName(workbookPart, rel->second.Target);
      if (!package_.Has(sheetPart)) sheetPart.clear();
    }
    if (!sheetPart.empty()) progressTotal_ += package_.ClaimedSize(sheetPart);
    sheetParts.push_back(std::move(sheetPart));
  }
  if (!stringsPart.empty()) progressTotal_ += package_.ClaimedSize(stringsPart);

  if (!stringsPart.empty()) {
    SharedStringsHandler strings(strings_, stringsPart, limits_.MaxText);
    package_.Parse(stringsPart, strings, [this](size_t n) { Progress(n); });
  }
  for (size_t i = 0; i < workbook.Sheets.size(); ++i) {
    TSheet* sheet = workbook_.Sheets().Add(workbook.Sheets[i].Name);
    if (workbook.Sheets[i].Hidden) sheet->Visible = false;
    if (!sheetParts[i].empty()) ReadSheet(sheetParts[i], *sheet);
  }
  workbook_.SetProcessingState(TXLSProcessingState::psDataFromFile);
  workbook_.XFTable().UpdateDefaultIndex();
  if (file_.OnProgress) file_.OnProgress(1.0);
}

void XlsxReader::ReadSheet(const std::string& part, TSheet& sheet) {
  SheetHandler handler(*this, sheet);
  package_.Parse(part, handler, [this](size_t n) { Progress(n); });
  if (handler.Links.empty()) return;
  const std::string relsPart = RelationshipsPartOf(part);
  Relationships rels;
  if (package_.Has(relsPart)) rels = ReadRelationships(relsPart);
  for (const PendingLink& link : handler.Links) {
    std::string text;
    TCellHyperlinkType kind = TCellHyperlinkType::hltURL;
    const auto rel = link.RelId.empty() ? rels.end() : rels.find(link.RelId);
    if (rel != rels.end()) {
      text = rel->second.Target;
      if (text.rfind("file:", 0) == 0) kind = TCellHyperlinkType::hltFile;
    } else {
      text = link.Location;
      kind = TCellHyperlinkType::hltCurrentWorkbook;
    }
    TRect r;
    if (text.empty() || !ParseRangeRef(link.Ref, r) || r.FirstRow >= kMaxRows ||
        r.FirstCol >= kMaxCols)
      continue;
    r.LastRow = std::min(r.LastRow, kMaxRows - 1);
    r.LastCol = std::min(r.LastCol, kMaxCols - 1);
    hyperlinkCells_ += int64_t{r.LastRow - r.FirstRow + 1} * (r.LastCol - r.FirstCol + 1);
    if (hyperlinkCells_ > kMaxHyperlinkCells)
      throw EXLSXError::TooBig(part, "enlaza demasiadas celdas");
    for (int row = r.FirstRow; row <= r.LastRow; ++row)
      for (int col = r.FirstCol; col <= r.LastCol; ++col) {
        TCell* cell = sheet.Cells().GetCell(row, col);
        cell->SetHyperlink(text);
        cell->SetHyperlinkType(kind);
      }
  }
}

bool XlsxReader::ClassifyXF(int xf) {
  const size_t i = static_cast<size_t>(xf);
  if (i >= xfIsDate_.size()) xfIsDate_.resize(i + 1, -1);
  if (xfIsDate_[i] < 0)
    xfIsDate_[i] = workbook_.FormatStrings().ClassifyFormat(
                       workbook_.XFTable().GetXF(xf).FormatIndex) == TFormatValueKind::fvkDate;
  return xfIsDate_[i] > 0;
}

void XlsxReader::ApplyXF(TCell* cell, int xf) {
  if (xf < 0 || xf >= workbook_.XFTable().Count()) return;
  cell->SetXFTableIndex(xf);
  const TCellValue& v = cell->Value();
  if (!IsDateXF(xf) || !v.IsNumeric() || v.Kind() == TVarType::varDate) return;
  cell->SetValue(TCellValue::FromDate(DaysOfSerial(v.AsDouble())));
}

double XlsxReader::DaysOfSerial(double d) const {
  if (date1904_) {
    d += k1904Offset;
  } else {
    // Serial 1 is 1900-01-01 (day 2 here); the stored numbering has a 29 February 1900, so
    // serials above 60 are one day ahead of a real calendar and keep their number (as for .xls).
    d = d + 2 - 1;
    if (d > 61) d -= 1;
  }
  return d;
}

std::string SheetHandler::CellRef() const {
  std::string col;
  for (int c = cellCol_ + 1; c > 0; c = (c - 1) / 26)
    col.insert(col.begin(), static_cast<char>('A' + (c - 1) % 26));
  return col + std::to_string(cellRow_ + 1);
}

void SheetHandler::BeginCell(const CellStart& start) {
  inCell_ = true;
  hasValue_ = hasFormula_ = inInline_ = false;
  phonetic_ = 0;
  value_.clear();
  inline_.clear();
  if (row_ < 0) row_ = 0;
  const std::string_view r = start.Ref, style = start.Style, type = start.Type;
  if (start.Row >= 0) {
    cellRow_ = start.Row;
    cellCol_ = start.Col;
  } else if (r.data()) {
    if (!ParseCellRef(r, cellRow_, cellCol_))
      throw EXLSXError::BadCell(sheet_.Name, std::string(r), "tiene una referencia inválida");
  } else {
    cellRow_ = row_;
    cellCol_ = nextCol_;
  }
  nextCol_ = cellCol_ + 1;
  // cellXfs entry i is XF i + 1; a missing or unknown style is entry 0.
  cellXF_ = 1;
  if (start.StyleIndex >= 0) {
    if (start.StyleIndex < reader_.workbook_.XFTable().Count() - 1) cellXF_ = start.StyleIndex + 1;
  } else if (style.data()) {
    uint64_t v;
    if (ParseUnsigned(style, v) &&
        v < static_cast<uint64_t>(reader_.workbook_.XFTable().Count() - 1))
      cellXF_ = static_cast<int>(v) + 1;
  }
  type_ = CellType::Number;
  if (type.data()) {
    if (type == "s")
      type_ = CellType::Shared;
    else if (type == "str")
      type_ = CellType::Str;
    else if (type == "inlineStr")
      type_ = CellType::Inline;
    else if (type == "b")
      type_ = CellType::Bool;
    else if (type == "e")
      type_ = CellType::Error;
    else if (type == "d")
      type_ = CellType::Date;
  }
}

// The decimal digits that open the eight bytes at p (0 to 8 of them) and their value. Only on a
// little-endian machine, where the first byte is the lowest of the word. Always inline: a call
// costs nearly what the reading does.
[[gnu::always_inline]] inline int LeadingDigits(const char* p, uint64_t& value) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  constexpr uint64_t kHigh = 0xF0F0F0F0F0F0F0F0ull, kZeros = 0x3030303030303030ull;
  // A byte is a digit when its high half is 3 and adding 6 keeps it so. A carry out of a byte
  // past 0xF9 only reaches bytes after it, which are past the first non-digit anyway.
  const uint64_t other = ((w & kHigh) ^ kZeros) | (((w + 0x0606060606060606ull) & kHigh) ^ kZeros);
  const int n = other ? std::countr_zero(other) / 8 : 8;
  if (n == 0) {
    value = 0;
    return 0;
  }
  // The digits move to the top of the word; the bytes below them are leading zeros.
  uint64_t x = (w - kZeros) << (8 * (8 - n));
  x = (x * 10 + (x >> 8)) & 0x00FF00FF00FF00FFull;
  x = (x * 100 + (x >> 16)) & 0x0000FFFF0000FFFFull;
  x = (x * 10000 + (x >> 32)) & 0xFFFFFFFFull;
  value = x;
  return n;
}

// Bytes of a cell in its common shape: white space in the tag, printable ASCII that stands for
// itself in a quoted value, and in the text of <v>.
struct CellBytes {
  bool Space[256] = {}, Value[256] = {}, Text[256] = {}, NameStart[256] = {}, Name[256] = {};
  constexpr CellBytes() {
    Space[static_cast<int>(' ')] = Space[static_cast<int>('\t')] = true;
    Space[static_cast<int>('\n')] = Space[static_cast<int>('\r')] = true;
    for (int c = 0x20; c < 0x7F; ++c) {
      Value[c] = c != '<' && c != '&' && c != '"' && c != '\'';
      Text[c] = c != ' ' && c != '<' && c != '&' && c != '>' && c != ']';
      NameStart[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
      Name[c] = NameStart[c] || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':';
    }
  }
};
constexpr CellBytes kCellBytes;

// The bytes of a short ASCII text as the low bytes of a word, as a little-endian load reads them.
constexpr uint64_t Word(std::string_view text) {
  uint64_t w = 0;
  for (size_t i = text.size(); i-- > 0;) w = w << 8 | static_cast<unsigned char>(text[i]);
  return w;
}
inline uint64_t Load64(const char* p) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}
inline uint32_t Load32(const char* p) {
  uint32_t w;
  std::memcpy(&w, p, 4);
  return w;
}

// Every byte a plain cell may read lies within this many of its '<'.
constexpr ptrdiff_t kPlainCellReach = 64;

// The shape Excel gives nearly every cell, <c r="B7" s="3" t="s"><v>12.5</v></c> (the style and
// the type optional and in this order, the type a shared text), holding a number of up to 14
// digits with or without a point and decimals, or the index of a shared text that fits a cell:
// such cells, one after another from q, read and stored without any general step, each counted
// in `taken`. Answers where the first cell of another shape (or too near the end) starts, which
// goes the general way; that cell may have changed the row key, nothing else.
const char* SheetHandler::TakePlainCells(const char* q, const char* end, uint64_t& taken) {
  if constexpr (std::endian::native != std::endian::little) return q;
  constexpr uint64_t kOpenMask = (uint64_t{1} << 48) - 1;
  static constexpr uint64_t kOpen = Word("<c r=\""), kStyle = Word(" s=\""), kType = Word(" t=\""),
                            kValue = Word("><v>"), kClose = Word("</v></c>");
  static constexpr uint64_t kScale[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};
  // The state the loop reads, in locals: the calls that store a cell would make it read them
  // again from memory at every cell.
  uint64_t key = rowKey_, keyMask = rowKeyMask_;
  int keyLength = rowKeyLength_, keyRow = rowKeyRow_;
  const int styles = reader_.xfCount_ - 1;
  const SharedStringTable& strings = reader_.strings_;
  const size_t stringCount = strings.Size();
  TCells& cells = sheet_.Cells();
  int lastCol = -1;
  while (end - q >= kPlainCellReach) {
    const char* e = q;
    if ((Load64(e) & kOpenMask) != kOpen) break;
    e += 6;
    unsigned d = static_cast<unsigned char>(*e) - 'A';
    if (d >= 26) break;
    int col = static_cast<int>(d);
    d = static_cast<unsigned char>(*++e) - 'A';
    if (d < 26) {
      col = (col + 1) * 26 + static_cast<int>(d);
      ++e;
      if (col >= kMaxCols) break;
    }
    int row;
    if (keyLength > 0 && (Load64(e) & keyMask) == key) {
      row = keyRow;
      e += keyLength + 1;
      if (e[-1] != '"') break;  // a key read from a value in single quotes
    } else {
      const char* digits = e;
      row = 0;
      while (e < digits + 7 && (d = static_cast<unsigned char>(*e) - '0') < 10) {
        row = row * 10 + static_cast<int>(d);
        ++e;
      }
      if (e == digits || *e != '"' || row < 1) break;
      // The key holds the digits and the quote: at most eight bytes.
      const auto length = static_cast<size_t>(e - digits);
      keyMask = ~uint64_t{0} >> (8 * (7 - length));
      key = Load64(digits) & keyMask;
      keyLength = static_cast<int>(length);
      keyRow = row;
      ++e;
    }
    if (row > kMaxRows) break;
    int xf = 1;
    if (Load32(e) == kStyle) {
      int style;
      if ((d = static_cast<unsigned char>(e[4]) - '0') < 10 && e[5] == '"') {
        style = static_cast<int>(d);  // one digit, as most styles are written
        e += 6;
      } else {
        e += 4;
        const char* digits = e;
        style = 0;
        while (e < digits + 6 && (d = static_cast<unsigned char>(*e) - '0') < 10) {
          style = style * 10 + static_cast<int>(d);
          ++e;
        }
        if (e == digits || *e != '"') break;
        ++e;
      }
      // cellXfs entry i is XF i + 1; an unknown one is entry 0.
      if (style < styles) xf = style + 1;
    }
    bool shared = false;
    if (Load32(e) == kType) {
      if (e[4] != 's' || e[5] != '"') break;
      shared = true;
      e += 6;
    }
    if (Load32(e) != kValue) break;
    e += 4;
    const bool negative = *e == '-';
    e += negative;
    uint64_t digits;
    const int n = LeadingDigits(e, digits);
    if (n == 0 || n == 8) break;
    e += n;
    int decimals = 0;
    if (*e == '.') {
      // Amounts mostly have one or two decimals: those are read without a word's work.
      const unsigned d1 = static_cast<unsigned char>(e[1]) - '0',
                     d2 = static_cast<unsigned char>(e[2]) - '0';
      if (d1 < 10 && d2 >= 10) {
        digits = digits * 10 + d1;
        decimals = 1;
        e += 2;
      } else if (d1 < 10 && static_cast<unsigned>(static_cast<unsigned char>(e[3]) - '0') >= 10) {
        digits = digits * 100 + d1 * 10 + d2;
        decimals = 2;
        e += 3;
      } else {
        uint64_t tail;
        const int k = LeadingDigits(e + 1, tail);
        if (k == 0 || k == 8) break;
        digits = digits * kScale[k] + tail;
        decimals = k;
        e += 1 + k;
      }
    }
    if (Load64(e) != kClose) break;
    const auto r = static_cast<uint16_t>(row - 1);
    const auto c = static_cast<uint8_t>(col);
    if (shared) {
      // A bad index, or a text too long for a cell, fails or goes the long way.
      TVarType kind;
      TSharedText* t;
      if (negative || decimals > 0 || digits >= stringCount ||
          !(t = strings.FitsCell(static_cast<size_t>(digits), kind)))
        break;
      t->AddRef();
      cells.PutKnownValue(r, c, TCellValue::FromShared(kind, t), static_cast<uint32_t>(xf));
    } else {
      double v = static_cast<double>(digits) / kPowers[decimals];
      if (negative) v = -v;
      if (reader_.IsDateXF(xf))
        cells.PutValue(r, c, TCellValue::FromDate(reader_.DaysOfSerial(v)), xf);
      else
        cells.PutKnownValue(r, c, TCellValue::FromDouble(v), static_cast<uint32_t>(xf));
    }
    lastCol = col;
    taken += 4;
    q = e + 8;
  }
  rowKey_ = key;
  rowKeyMask_ = keyMask;
  rowKeyLength_ = keyLength;
  rowKeyRow_ = keyRow;
  if (lastCol >= 0) {
    nextCol_ = lastCol + 1;
    if (row_ < 0) row_ = 0;  // as a cell's start does
  }
  return q;
}

// The cells of a row one after another, and the step from one row to the next, in one call: the
// scanner's dispatch would cost about as much as reading a cell. A row's start tag at p is taken
// alone, left open. Whole elements only besides: the cells, and the end of a row opened here with
// the start of the next (the open element stays a row, in the same namespace scope).
size_t SheetHandler::Shortcut(const char* p, const char* end, uint64_t& events) {
  if (inCell_ || end - p < 4) return 0;
  if (p[1] == 'r') {
    const size_t n = RowShortcut(p, end, events);
    if (n > 0 && events == 1) rowOpenedHere_ = true;
    return n;
  }
  const char* q = p;
  uint64_t taken = 0;
  for (;;) {
    q = TakePlainCells(q, end, taken);
    if (end - q >= kPlainCellReach) {
      if (q[1] == '/' && rowOpenedHere_ && std::memcmp(q, "</row><row", 10) == 0) {
        const int row = row_, nextCol = nextCol_;
        uint64_t rowEvents = 0;
        const size_t n = RowShortcut(q + 6, end, rowEvents);
        if (n > 0 && rowEvents == 1) {
          q += 6 + n;
          taken += 2;
          continue;
        }
        row_ = row;
        nextCol_ = nextCol;
        break;
      }
    }
    if (end - q < 4 || q[0] != '<' || q[1] != 'c') break;
    uint64_t cellEvents = 0;
    const size_t n = TakeCell(q, end, cellEvents);
    if (n == 0) break;
    q += n;
    taken += cellEvents;
  }
  events = taken;
  return static_cast<size_t>(q - p);
}

// The shapes nearly every cell of a sheet has, <c r=".." s=".." t=".."><v>..</v></c> and
// <c r=".." s=".."/>, read in one step with their attributes in any order and quoting, and
// without a copy of the value. Anything else (other attributes, a prefix, a formula, inline
// text, references, characters past ASCII, white space inside) goes the general way.
size_t SheetHandler::TakeCell(const char* p, const char* end, uint64_t& events) {
  if (end - p < 4) return 0;
  auto at = [](const bool* table, char c) { return table[static_cast<unsigned char>(c)]; };
  CellStart start;
  const char* q = p + 2;
  for (;;) {
    char name, quote;
    const char* v;
    if (end - q >= 5 && q[0] == ' ' && q[2] == '=' && q[3] == '"') {
      // One space and double quotes, as writers mostly put them.
      name = q[1];
      quote = '"';
      v = q + 4;
    } else {
      const char* before = q;
      while (q < end && at(kCellBytes.Space, *q)) ++q;
      if (q == end) return 0;
      if (*q == '>' || *q == '/') break;
      if (q == before || end - q < 4 || q[1] != '=' || (q[2] != '"' && q[2] != '\'')) return 0;
      name = *q;
      quote = q[2];
      v = q + 3;
    }
    const char* e = v;
    if (name == 'r' && !start.Ref.data()) {
      // The usual reference, column letters then row digits, is read as it is scanned.
      int col = 0, row = 0;
      const char* letters = std::min(end, v + 3);
      unsigned d;
      while (e < letters && (d = static_cast<unsigned char>(*e) - 'A') < 26) {
        col = col * 26 + static_cast<int>(d) + 1;
        ++e;
      }
      const char* digits = e;
      uint64_t word;
      if (end - e >= 8 && rowKeyLength_ > 0 &&
          ((std::memcpy(&word, e, 8), word) & rowKeyMask_) == rowKey_) {
        row = rowKeyRow_;
        e += rowKeyLength_;
      } else {
        const char* last = std::min(end, e + 7);
        while (e < last && (d = static_cast<unsigned char>(*e) - '0') < 10) {
          row = row * 10 + static_cast<int>(d);
          ++e;
        }
        if (e < end && *e == quote && e > digits && row >= 1) {
          // The key holds the digits and the quote: at most eight bytes.
          const int length = static_cast<int>(e - digits);
          rowKey_ = 0;
          std::memcpy(&rowKey_, digits, static_cast<size_t>(length) + 1);
          unsigned char mask[8] = {};
          std::memset(mask, 0xFF, static_cast<size_t>(length) + 1);
          std::memcpy(&rowKeyMask_, mask, 8);
          rowKeyLength_ = length;
          rowKeyRow_ = row;
        }
      }
      if (e < end && *e == quote && e > digits && digits > v && col <= 16384 && row >= 1 &&
          row <= 1048576) {
        start.Row = row - 1;
        start.Col = col - 1;
      }
    } else if (name == 's' && !start.Style.data()) {
      // So is a style index of up to six digits.
      int style = 0;
      const char* last = std::min(end, v + 6);
      unsigned d;
      while (e < last && (d = static_cast<unsigned char>(*e) - '0') < 10) {
        style = style * 10 + static_cast<int>(d);
        ++e;
      }
      if (e < end && *e == quote && e > v) start.StyleIndex = style;
    }
    while (e < end && at(kCellBytes.Value, *e)) ++e;
    if (e == end || *e != quote) return 0;
    std::string_view* slot = name == 'r'   ? &start.Ref
                             : name == 's' ? &start.Style
                             : name == 't' ? &start.Type
                                           : nullptr;
    if (!slot || slot->data()) return 0;  // another attribute, or one twice
    *slot = std::string_view(v, static_cast<size_t>(e - v));
    q = e + 1;
  }
  std::string_view value;
  bool hasValue = false, quick = false;
  uint64_t quickDigits = 0;
  int quickDecimals = 0;
  if (*q == '/') {
    if (end - q < 2 || q[1] != '>') return 0;
    q += 2;
    events = 2;
  } else if (end - q >= 5 && std::memcmp(q, "></c>", 5) == 0) {
    q += 5;
    events = 2;
  } else {
    if (end - q < 4 || std::memcmp(q, "><v>", 4) != 0) return 0;
    const char* v = q + 4;
    const char* e = v;
    // Up to 15 digits, with or without a point and decimals, are read as they are scanned.
    uint64_t digits = 0;
    unsigned d;
    int decimals = 0;
    if (std::endian::native == std::endian::little && end - v >= 24) {
      // Both runs of digits of the common short decimal are read a word at a time.
      uint64_t head, tail;
      const int n = LeadingDigits(v, head);
      if (n < 8 && v[n] != '.') {
        digits = head;
        e = v + n;
      } else if (n > 0 && n < 8) {
        const int k = LeadingDigits(v + n + 1, tail);
        if (k > 0 && k < 8) {
          static constexpr uint64_t kScale[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};
          digits = head * kScale[k] + tail;
          decimals = k;
          e = v + n + 1 + k;
        }
      }
    }
    const char* last = std::min(end, v + 15);
    while (e < last && (d = static_cast<unsigned char>(*e) - '0') < 10) {
      digits = digits * 10 + d;
      ++e;
    }
    if (decimals == 0 && e < end && *e == '.' && e > v) {
      const char* point = e;
      last = std::min(end, v + 16);
      ++e;
      while (e < last && (d = static_cast<unsigned char>(*e) - '0') < 10) {
        digits = digits * 10 + d;
        ++e;
      }
      decimals = static_cast<int>(e - point - 1);
    }
    const char* number = e;
    while (e < end && at(kCellBytes.Text, *e)) ++e;
    if (end - e < 8 || std::memcmp(e, "</v></c>", 8) != 0) return 0;
    value = std::string_view(v, static_cast<size_t>(e - v));
    hasValue = true;
    quick = e == number && e > v && (decimals > 0 || *(e - 1) != '.');
    quickDigits = digits;
    quickDecimals = decimals;
    q = e + 8;
    events = 4;
  }
  if (start.Row >= 0 && (start.StyleIndex >= 0 || !start.Style.data()) &&
      (!start.Type.data() || start.Type.size() == 1)) {
    // The common shape sets only what finishing the cell reads.
    if (row_ < 0) row_ = 0;
    cellRow_ = start.Row;
    cellCol_ = start.Col;
    nextCol_ = cellCol_ + 1;
    cellXF_ =
        start.StyleIndex >= 0 && start.StyleIndex < reader_.xfCount_ - 1 ? start.StyleIndex + 1 : 1;
    type_ = CellType::Number;
    if (start.Type.data()) {
      switch (start.Type[0]) {
        case 's': type_ = CellType::Shared; break;
        case 'b': type_ = CellType::Bool; break;
        case 'e': type_ = CellType::Error; break;
        case 'd': type_ = CellType::Date; break;
        default: BeginCell(start);
      }
    }
    hasFormula_ = false;
  } else {
    BeginCell(start);
  }
  hasValue_ = hasValue;
  inCell_ = false;
  if (quick && cellRow_ < kMaxRows && cellCol_ < kMaxCols) {
    // A number or a shared text already read goes straight to the model.
    if (type_ == CellType::Number) {
      // StoreCell's way for a number, without asking the value what it is.
      const double d = static_cast<double>(quickDigits) / kPowers[quickDecimals];
      sheet_.Cells().PutValue(static_cast<uint16_t>(cellRow_), static_cast<uint8_t>(cellCol_),
                              reader_.IsDateXF(cellXF_)
                                  ? TCellValue::FromDate(reader_.DaysOfSerial(d))
                                  : TCellValue::FromDouble(d),
                              cellXF_);
      return static_cast<size_t>(q - p);
    }
    if (type_ == CellType::Shared && quickDecimals == 0 && quickDigits < reader_.strings_.Size()) {
      TSharedText* t = reader_.strings_.At(static_cast<size_t>(quickDigits));
      t->AddRef();
      StoreCell(TextValue(t));
      return static_cast<size_t>(q - p);
    }
  }
  quick_ = quick;
  quickDigits_ = quickDigits;
  quickDecimals_ = quickDecimals;
  FinishCell(value);
  quick_ = false;
  return static_cast<size_t>(q - p);
}

// Digits at p, up to `most` of them, then `after`: their value, and p moved past `after`; -1 else.
inline int64_t DigitsThen(const char*& p, const char* end, int most, char after) {
  const char* q = p;
  int64_t v = 0;
  unsigned d;
  while (q < end && q - p < most && (d = static_cast<unsigned char>(*q) - '0') < 10) {
    v = v * 10 + d;
    ++q;
  }
  if (q == p || q == end || *q != after) return -1;
  p = q + 1;
  return v;
}

// <row r="7" spans="1:25">, the start tag Excel writes for most rows, in a few comparisons: the
// bytes taken (the row left open), or 0.
size_t SheetHandler::SpannedRow(const char* p, const char* end) {
  constexpr std::string_view kRow = "<row r=\"", kSpans = " spans=\"";
  if (static_cast<size_t>(end - p) < kRow.size() || std::memcmp(p, kRow.data(), kRow.size()) != 0)
    return 0;
  const char* q = p + kRow.size();
  const int64_t r = DigitsThen(q, end, 7, '"');
  if (r < 1 || r > 1048576 || static_cast<size_t>(end - q) < kSpans.size() ||
      std::memcmp(q, kSpans.data(), kSpans.size()) != 0)
    return 0;
  q += kSpans.size();
  if (DigitsThen(q, end, 5, ':') < 0 || DigitsThen(q, end, 5, '"') < 0 || q == end || *q != '>')
    return 0;
  row_ = static_cast<int>(r - 1);
  nextCol_ = 0;
  return static_cast<size_t>(q + 1 - p);
}

// The start tag of a row, <row r=".." ...> (or a whole empty one), with any attributes in plain
// ASCII, read in one step; the row is left open. A namespace declaration, a reference, white
// space around '=', a character past ASCII or an attribute twice goes the general way.
[[gnu::noinline]] size_t SheetHandler::RowShortcut(const char* p, const char* end,
                                                   uint64_t& events) {
  if (end - p < 5 || p[2] != 'o' || p[3] != 'w') return 0;
  if (const size_t n = SpannedRow(p, end)) {
    events = 1;
    return n;
  }
  auto at = [](const bool* table, char c) { return table[static_cast<unsigned char>(c)]; };
  constexpr size_t kMostNames = 16;
  std::string_view names[kMostNames];
  size_t count = 0;
  std::string_view ref;
  const char* q = p + 4;
  for (;;) {
    const char* before = q;
    while (q < end && at(kCellBytes.Space, *q)) ++q;
    if (q == end) return 0;
    if (*q == '>' || *q == '/') break;
    if (q == before || count == kMostNames || !at(kCellBytes.NameStart, *q)) return 0;
    const char* n = q++;
    int colons = 0;
    while (q < end && at(kCellBytes.Name, *q)) colons += *q++ == ':';
    if (end - q < 2 || *q != '=' || (q[1] != '"' && q[1] != '\'') || colons > 1 || q[-1] == ':')
      return 0;
    const std::string_view name(n, static_cast<size_t>(q - n));
    if (name.starts_with("xmlns")) return 0;
    for (size_t i = 0; i < count; ++i)
      if (names[i] == name) return 0;
    names[count++] = name;
    const char quote = q[1];
    const char* v = q + 2;
    const char* e = v;
    while (e < end && at(kCellBytes.Value, *e)) ++e;
    if (e == end || *e != quote) return 0;
    if (name == "r") ref = std::string_view(v, static_cast<size_t>(e - v));
    q = e + 1;
  }
  if (*q == '/') {
    if (end - q < 2 || q[1] != '>') return 0;
    q += 2;
    events = 2;
  } else {
    ++q;
    events = 1;
  }
  uint64_t r;
  if (ref.data() && ParseUnsigned(ref, r) && r >= 1 && r <= 1048576)
    row_ = static_cast<int>(r - 1);
  else
    row_ = row_ + 1;
  nextCol_ = 0;
  return static_cast<size_t>(q - p);
}

void SheetHandler::Start(std::string_view name, const XmlAttributes& a) {
  rowOpenedHere_ = false;
  if (inCell_) {
    if (name == "v" || name == "f") {
      if (name == "f")
        hasFormula_ = true;
      else
        CollectText();
    } else if (name == "is") {
      inInline_ = true;
    } else if (name == "rPh") {
      ++phonetic_;
    } else if (name == "t" && inInline_ && phonetic_ == 0) {
      CollectText();
    }
    return;
  }
  if (name == "c") {
    CellStart start;
    a.ForEach([&](std::string_view n, const char* v) {
      if (n.size() != 1) return;
      if (n[0] == 'r')
        start.Ref = v;
      else if (n[0] == 's')
        start.Style = v;
      else if (n[0] == 't')
        start.Type = v;
    });
    BeginCell(start);
  } else if (name == "row") {
    uint64_t r;
    const char* ra = a.Get("r");
    if (ra && ParseUnsigned(ra, r) && r >= 1 && r <= 1048576)
      row_ = static_cast<int>(r - 1);
    else
      row_ = row_ + 1;
    nextCol_ = 0;
  } else if (name == "mergeCell") {
    TRect rect;
    const char* ref = a.Get("ref");
    if (ref && ParseRangeRef(ref, rect) && rect.LastRow < kMaxRows && rect.LastCol < kMaxCols) {
      // Merged ranges don't overlap and span two cells or more: a grid holds no more than this.
      if (sheet_.Ranges().size() >= size_t{kMaxRows} * kMaxCols / 2)
        throw EXLSXError::TooBig("de la hoja \"" + sheet_.Name + "\"",
                                 "combina más rangos de los que caben en una hoja");
      sheet_.Ranges().push_back(TRange{"", true, {rect}});
    }
  } else if (name == "hyperlink") {
    const char* ref = a.Get("ref");
    const char* id = a.Get(XmlNs::Relationships, "id");
    const char* location = a.Get("location");
    if (ref) Links.push_back(PendingLink{ref, id ? id : "", location ? location : ""});
    if (Links.size() > 65536)
      throw EXLSXError::TooBig("de la hoja \"" + sheet_.Name + "\"", "tiene demasiados enlaces");
  }
}

void SheetHandler::End(std::string_view name, std::string& text) {
  rowOpenedHere_ = false;
  if (!inCell_) return;
  if (name == "v") {
    value_.swap(text);
    hasValue_ = true;
  } else if (name == "t" && inInline_ && phonetic_ == 0) {
    inline_ += text;
    hasValue_ = true;
    if (inline_.size() > reader_.limits_.MaxText)
      throw EXLSXError::TooBig("de la hoja \"" + sheet_.Name + "\"",
                               "tiene un texto demasiado largo");
  } else if (name == "rPh") {
    --phonetic_;
  } else if (name == "is") {
    inInline_ = false;
    hasValue_ = true;
  } else if (name == "c") {
    inCell_ = false;
    FinishCell(value_);
  }
}

void SheetHandler::FinishCell(std::string_view v) {
  // What the cell holds; a formula's empty or error result holds nothing.
  TCellValue value;
  bool holds = false;
  switch (type_) {
    case CellType::Number:
      if (hasValue_ && !v.empty()) {
        double d;
        if (quick_)
          d = static_cast<double>(quickDigits_) / kPowers[quickDecimals_];
        else if (!ParseDouble(v, d))
          throw EXLSXError::BadCell(sheet_.Name, CellRef(), "no tiene un número válido");
        value = TCellValue::FromDouble(d);
        holds = true;
      }
      break;
    case CellType::Shared:
      if (hasValue_) {
        uint64_t index;
        if (v.empty()) break;  // <v/>: Excel shows an empty cell
        if (quick_ && quickDecimals_ == 0)
          index = quickDigits_;
        else if (!ParseUnsigned(v, index))
          index = reader_.strings_.Size();
        if (index >= reader_.strings_.Size())
          throw EXLSXError::BadCell(sheet_.Name, CellRef(),
                                    "señala un texto compartido que no existe");
        TSharedText* t = reader_.strings_.At(static_cast<size_t>(index));
        t->AddRef();
        value = TextValue(t);
        holds = true;
      }
      break;
    case CellType::Str:
      if (hasValue_ && !v.empty()) {
        value = TextValue(NewText(v));
        holds = true;
      }
      break;
    case CellType::Inline:
      if (hasValue_) {
        value = TextValue(NewText(inline_));
        holds = true;
      }
      break;
    case CellType::Bool:
      if (hasValue_ && !v.empty()) {
        if (v != "0" && v != "1" && v != "true" && v != "false")
          throw EXLSXError::BadCell(sheet_.Name, CellRef(), "no tiene un valor lógico válido");
        value = TCellValue::FromBool(v == "1" || v == "true");
        holds = true;
      }
      break;
    case CellType::Error:
      // An error constant is no value; an .xls BOOLERR with an error sets nothing either.
      if (!hasFormula_) return;
      break;
    case CellType::Date:
      if (hasValue_ && !v.empty()) {
        double d;
        if (!ParseIsoDate(v, d))
          throw EXLSXError::BadCell(sheet_.Name, CellRef(), "no tiene una fecha válida");
        value = TCellValue::FromDate(d);
        holds = true;
      }
      break;
  }
  if (cellRow_ >= kMaxRows || cellCol_ >= kMaxCols) {
    if (holds) throw EXLSXError::OutOfGrid(sheet_.Name, CellRef());
    return;  // a formatted blank out there carries nothing
  }
  if (!holds && !hasFormula_) {
    // A blank cell is kept only when its format is not plain, as an .xls BLANK record.
    if (reader_.plainXF_[static_cast<size_t>(cellXF_)]) return;
    sheet_.Cells().GetCell(cellRow_, cellCol_)->SetXFTableIndex(cellXF_);
    return;
  }
  if (holds) {
    StoreCell(std::move(value));
    return;
  }
  // Like an .xls FORMULA record (whose XF is never 0), a formula cell is stored with its format
  // whatever its result: its XF index is 1 or more.
  reader_.ApplyXF(sheet_.Cells().GetCell(cellRow_, cellCol_), cellXF_);
}

void SheetHandler::StoreCell(TCellValue value) {
  // A value the model takes as it is goes in with its format in one step, without a search when
  // it comes after every stored cell. A date cell (whose value may change the format of a
  // General cell) and a text too long for a cell (which fails before the cell is stored) go the
  // step-by-step way.
  if (type_ != CellType::Date && (!value.IsText() || value.TextLength() <= kLongestCellText)) {
    // Of the kinds that come here only a number is numeric and not yet a date.
    if (type_ == CellType::Number && reader_.IsDateXF(cellXF_))
      value = TCellValue::FromDate(reader_.DaysOfSerial(value.AsDouble()));
    sheet_.Cells().PutValue(static_cast<uint16_t>(cellRow_), static_cast<uint8_t>(cellCol_),
                            std::move(value), cellXF_);
    return;
  }
  TCell* cell = sheet_.Cells().GetCell(cellRow_, cellCol_);
  cell->SetValue(value);
  reader_.ApplyXF(cell, cellXF_);
}

}  // namespace

void ReadXLSXFile(TXLSFile& file, const std::string& fileName, const XlsxLimits& limits) {
  const auto package = XlsxPackage::OpenFile(fileName, limits);
  XlsxReader(file, *package, limits).Read();
}

void ReadXLSXBuffer(TXLSFile& file, const void* data, size_t size, const XlsxLimits& limits) {
  const auto package = XlsxPackage::OpenBuffer(data, size, limits);
  XlsxReader(file, *package, limits).Read();
}

}  // namespace velmora::xlsx
