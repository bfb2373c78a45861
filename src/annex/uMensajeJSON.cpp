#include "annex/uMensajeJSON.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include "annex/Converters.h"
#include "core/FloatText.h"
#include "core/Platform.h"

namespace velmora::annex {

namespace {

// The bytes a text value cannot copy as they are: control characters, double quotes,
// backslashes and the lead byte of a no-break space.
constexpr auto kSpecialBytes = [] {
  std::array<bool, 256> special{};
  for (int c = 0; c < 0x20; ++c) special[c] = true;
  special['"'] = special['\\'] = special[0xC2] = true;
  return special;
}();

// Writes one text cell's value at p, without the surrounding quotes: trimmed, double quotes as
// apostrophes, no-break spaces as spaces, line breaks removed, backslashes and other control
// characters escaped. p has room for six characters per byte of the cell; answers the end.
char* WriteTextValue(char* p, std::string_view cell) {
  size_t b = 0, e = cell.size();
  while (b < e && static_cast<unsigned char>(cell[b]) <= 32) ++b;
  while (e > b && static_cast<unsigned char>(cell[e - 1]) <= 32) --e;
  static const char kHex[] = "0123456789ABCDEF";
  for (size_t i = b; i < e; ++i) {
    const auto c = static_cast<unsigned char>(cell[i]);
    if (!kSpecialBytes[c]) {
      *p++ = static_cast<char>(c);
      continue;
    }
    switch (c) {
      case '"': *p++ = '\''; break;
      case '\\':
        *p++ = '\\';
        *p++ = '\\';
        break;
      case 0xC2:
        if (i + 1 < e && static_cast<unsigned char>(cell[i + 1]) == 0xA0) {
          *p++ = ' ';
          ++i;
        } else {
          *p++ = static_cast<char>(c);
        }
        break;
      case '\r':
      case '\n': break;
      case '\b':
        *p++ = '\\';
        *p++ = 'b';
        break;
      case '\t':
        *p++ = '\\';
        *p++ = 't';
        break;
      case '\f':
        *p++ = '\\';
        *p++ = 'f';
        break;
      default:
        std::memcpy(p, "\\u00", 4);
        p[4] = kHex[c >> 4];
        p[5] = kHex[c & 15];
        p += 6;
    }
  }
  return p;
}

// Keys are short: one that fits a fixed block is copied as the whole block, a few moves instead
// of a call. The text a key is kept in is padded to at least that block, and the room asked for
// a key is never less than it.
constexpr size_t kKeyBlock = 32;
struct Key {
  explicit Key(std::string text) : size(text.size()), padded(std::move(text)) {
    if (padded.size() < kKeyBlock) padded.resize(kKeyBlock, ' ');
  }
  char* WriteAt(char* p) const {
    if (size <= kKeyBlock)
      std::memcpy(p, padded.data(), kKeyBlock);
    else
      std::memcpy(p, padded.data(), size);
    return p + size;
  }
  size_t size;
  std::string padded;
};

// The message is written through a raw pointer straight into its own text, which is lengthened
// a step ahead of the writing and cut to length at the end, so the many small pieces of each cell
// cost no capacity check of their own and no byte is copied twice. Steps of a megabyte keep the
// zeros the lengthening writes close to what is written next: the reserved room beyond the end
// is never touched. The owner calls Finish when done.
class MessageWriter {
 public:
  // Writes over out from its start.
  explicit MessageWriter(std::string& out) : out_(out) { out_.clear(); }
  MessageWriter(const MessageWriter&) = delete;
  MessageWriter& operator=(const MessageWriter&) = delete;

  // Where to write at most n characters; Wrote then says where they end.
  char* Room(size_t n) {
    if (n > out_.size() - used_) out_.resize(used_ + std::max(n, kStep));
    return out_.data() + used_;
  }
  void Wrote(const char* end) { used_ = static_cast<size_t>(end - out_.data()); }
  void Put(std::string_view text) {
    char* p = Room(text.size());
    std::memcpy(p, text.data(), text.size());
    Wrote(p + text.size());
  }
  void Finish() { out_.resize(used_); }

 private:
  static constexpr size_t kStep = size_t{1} << 20;
  std::string& out_;
  size_t used_ = 0;
};

// Asks for huge pages on a large buffer that is about to be written once from start to end:
// on virtual machines the page faults of 4 KiB pages cost more than the writing itself.
void AdviseHugePages(char* data, size_t size) {
  constexpr size_t kHuge = platform::kLargePageSize;
  if (size < 4 * kHuge) return;
  const auto begin = (reinterpret_cast<uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
  const auto end = (reinterpret_cast<uintptr_t>(data) + size) & ~(kHuge - 1);
  if (end > begin) platform::AdviseLargePages(reinterpret_cast<void*>(begin), end - begin);
}

void AppendFormatearNumero(std::string& out, double value, const FormatSettings& fs) {
  const size_t start = out.size();
  AppendFloatGeneral(out, value, 15, fs.DecimalSeparator);
  for (size_t i = start; i < out.size(); ++i)
    if (out[i] == ',') out[i] = '.';
}

}  // namespace

std::string FormatearFecha(TDateTime value) {
  const DateParts d = DecodeDate(value);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.4d-%.2d-%.2d", d.year, d.month, d.day);
  return buf;
}

std::string FormatearNumero(double value, const FormatSettings& fs) {
  std::string s;
  AppendFormatearNumero(s, value, fs);
  return s;
}

std::string ArmarMensajeJSON(TDateTime periodo, const std::string& tipoEnvio, int32_t version,
                             const SheetTable& table, const FormatSettings& fs) {
  const size_t rows = table.RowCount();
  const size_t cols = table.ColumnCount();
  // Each column's cells, its kind, and what comes before each of its values: the separator, the
  // key and, for text and dates, the opening quote.
  struct ColumnOut {
    ColumnKind kind;
    Key lead;
    std::span<const std::string> texts;
    std::span<const double> numbers;
  };
  std::vector<ColumnOut> columns;
  columns.reserve(cols);
  for (size_t c = 0; c < cols; ++c) {
    const SheetColumn& column = table.Column(c);
    std::string lead = (c > 0 ? ",\"" : "\"") + column.caption + "\":";
    if (column.kind != ColumnKind::Number) lead += '"';
    columns.push_back(
        {column.kind, Key(std::move(lead)), table.TextColumn(c), table.NumberColumn(c)});
  }
  // Numbers take the locale's separator, and every comma then becomes a full stop; the digits,
  // signs and exponents around it hold none.
  std::string separator = fs.DecimalSeparator;
  for (char& ch : separator)
    if (ch == ',') ch = '.';

  // One allocation of about the final size: growing a message of tens of megabytes by doubling
  // costs more in copies and page faults than building it.
  size_t estimate = 96 + rows * 4;
  for (const ColumnOut& column : columns) {
    estimate += rows * (column.lead.size + 1);
    switch (column.kind) {
      case ColumnKind::Date: estimate += rows * 11; break;
      case ColumnKind::Number: estimate += rows * 20; break;
      case ColumnKind::Text:
        for (const std::string& text : column.texts) estimate += text.size();
        break;
    }
  }
  std::string out;
  out.reserve(estimate + estimate / 16);
  AdviseHugePages(out.data(), out.capacity());
  {
    MessageWriter w(out);
    w.Put("{\"PERIODO\":\"");
    w.Put(FormatearFecha(periodo));
    w.Put("\",\"TIPO\": \"");
    w.Put(tipoEnvio);
    w.Put("\",\"VERSION\": ");
    w.Put(std::to_string(version));
    w.Put(",\"LOTE\": [");
    const size_t numberRoom = kFloatGeneralRoom + separator.size();
    for (size_t r = 0; r < rows; ++r) {
      w.Put(r > 0 ? "},{" : "{");
      for (const ColumnOut& column : columns) {
        switch (column.kind) {
          case ColumnKind::Date: {
            const double v = column.numbers[r];
            const std::string date = v > 0 ? FormatearFecha(v) : std::string();
            char* p = column.lead.WriteAt(w.Room(kKeyBlock + column.lead.size + date.size() + 1));
            std::memcpy(p, date.data(), date.size());
            p += date.size();
            *p++ = '"';
            w.Wrote(p);
            break;
          }
          case ColumnKind::Number: {
            char* p = column.lead.WriteAt(w.Room(kKeyBlock + column.lead.size + numberRoom));
            w.Wrote(WriteFloatGeneral(p, column.numbers[r], 15, separator));
            break;
          }
          case ColumnKind::Text: {
            const std::string& text = column.texts[r];
            char* p =
                column.lead.WriteAt(w.Room(kKeyBlock + column.lead.size + 6 * text.size() + 1));
            p = WriteTextValue(p, text);
            *p++ = '"';
            w.Wrote(p);
            break;
          }
        }
      }
    }
    w.Put(rows > 0 ? "}]}" : "]}");
    w.Finish();
  }
  // No-break spaces and line breaks were dealt with value by value; the captions, dates and
  // numbers around them cannot hold any.
  return out;
}

std::string MensajeJSONComoTexto(const std::string& mensaje) {
  return platform::Utf8ToLocaleCharset(TConverters::JsonReformat(mensaje, true) + "\r\n");
}

}  // namespace velmora::annex
