// The one-step reading of a worksheet's commonest shapes: runs of cells as Excel writes them, a
// cell whose attributes come in any order and quoting, a row's start tag, and a row's end with the
// next row's start. The scanner offers them through SheetHandler::Shortcut (what a shortcut may
// take, and how its events are counted, is XmlPartHandler::Shortcut's, PlainXml.h).
//
// The contract, stated here once: whatever a shortcut takes, it leaves the sheet, the model and
// the handler's state exactly as the general path (SheetHandler::Start, End and FinishCell,
// XLSXSheet.cpp) leaves them after the same elements; and the general path reads what expat reads
// (the same cells, values, formats and rows, the same failures). A shortcut that is not sure of a
// shape takes nothing of it (answers 0, or stops before it) and the general path reads it: it
// never guesses. A change to either path keeps the three agreeing; the tests XLSXReaderShapes
// (tests/xlsx, every shape read both ways and through expat alone) and the fuzz target
// xlsx_shapes_fuzz hold them to it. Shared-string items are read in one step beside their handler
// (XLSXSharedStrings.cpp), under the same contract.
#include <bit>
#include <cstring>

#include "xlsx/XLSXNumbers.h"
#include "xlsx/XLSXReading.h"

namespace velmora::xlsx::detail {

using namespace velmora::xls;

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
// Always inline into Shortcut, its one caller: a call there costs at every run of cells.
[[gnu::always_inline]] inline const char* SheetHandler::TakePlainCells(const char* q,
                                                                       const char* end,
                                                                       uint64_t& taken) {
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
// Always inline into Shortcut, its one caller: a call there costs at every cell.
[[gnu::always_inline]] inline size_t SheetHandler::TakeCell(const char* p, const char* end,
                                                            uint64_t& events) {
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
// Always inline into RowShortcut, its one caller: a call there costs at every row.
[[gnu::always_inline]] inline size_t SheetHandler::SpannedRow(const char* p, const char* end) {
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

}  // namespace velmora::xlsx::detail
