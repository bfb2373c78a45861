#include "annex/uMensajeJSON.h"

#include <cstdint>
#include <cstdio>

#include "annex/Converters.h"
#include "core/FloatText.h"
#include "core/Platform.h"

namespace velmora::annex {

namespace {

// Appends one text cell's value, without the surrounding quotes: trimmed, double quotes as
// apostrophes, no-break spaces as spaces, line breaks removed, backslashes and other control
// characters escaped. Runs of ordinary characters are copied in one piece.
void AppendTextValue(std::string& out, const std::string& cell) {
  size_t b = 0, e = cell.size();
  while (b < e && static_cast<unsigned char>(cell[b]) <= 32) ++b;
  while (e > b && static_cast<unsigned char>(cell[e - 1]) <= 32) --e;
  static const char kHex[] = "0123456789ABCDEF";
  const char* p = cell.data();
  size_t run = b;
  for (size_t i = b; i < e; ++i) {
    const auto c = static_cast<unsigned char>(p[i]);
    const bool special = c < 0x20 || c == '"' || c == '\\' ||
                         (c == 0xC2 && i + 1 < e && static_cast<unsigned char>(p[i + 1]) == 0xA0);
    if (!special) continue;
    out.append(p + run, i - run);
    run = i + 1;
    switch (c) {
      case '"': out += '\''; break;
      case '\\': out += "\\\\"; break;
      case 0xC2:
        out += ' ';
        ++i;
        run = i + 1;
        break;
      case '\r':
      case '\n': break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\f': out += "\\f"; break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
  }
  out.append(p + run, e - run);
}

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
  // One allocation of about the final size: growing a message of tens of megabytes by doubling
  // costs more in copies and page faults than building it.
  size_t estimate = 96 + rows * 4;
  for (size_t c = 0; c < cols; ++c) {
    estimate += rows * (table.Column(c).caption.size() + 4);
    switch (table.Column(c).kind) {
      case ColumnKind::Date: estimate += rows * 12; break;
      case ColumnKind::Number: estimate += rows * 20; break;
      case ColumnKind::Text:
        for (size_t r = 0; r < rows; ++r) estimate += table.Text(r, c).size() + 2;
        break;
    }
  }
  std::string out;
  out.reserve(estimate + estimate / 16);
  AdviseHugePages(out.data(), out.capacity());
  out += "{\"PERIODO\":\"";
  out += FormatearFecha(periodo);
  out += "\",\"TIPO\": \"";
  out += tipoEnvio;
  out += "\",\"VERSION\": ";
  out += std::to_string(version);
  out += ",\"LOTE\": [";

  // Each field's key is fixed per column; build "\"CAPTION\":" once.
  std::vector<std::string> keys(cols);
  for (size_t c = 0; c < cols; ++c) keys[c] = "\"" + table.Column(c).caption + "\":";

  for (size_t r = 0; r < rows; ++r) {
    if (r > 0) out += "},";
    out += '{';
    for (size_t c = 0; c < cols; ++c) {
      if (c > 0) out += ',';
      out += keys[c];
      switch (table.Column(c).kind) {
        case ColumnKind::Date: {
          const double v = table.Number(r, c);
          out += '"';
          if (v > 0) out += FormatearFecha(v);
          out += '"';
          break;
        }
        case ColumnKind::Number: AppendFormatearNumero(out, table.Number(r, c), fs); break;
        case ColumnKind::Text:
          out += '"';
          AppendTextValue(out, table.Text(r, c));
          out += '"';
          break;
      }
    }
  }
  out += rows > 0 ? "}]}" : "]}";
  // No-break spaces and line breaks were dealt with value by value; the captions, dates and
  // numbers around them cannot hold any.
  return out;
}

std::string MensajeJSONComoTexto(const std::string& mensaje) {
  return platform::Utf8ToLocaleCharset(TConverters::JsonReformat(mensaje, true) + "\r\n");
}

}  // namespace velmora::annex
