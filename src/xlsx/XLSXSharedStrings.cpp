#include "xlsx/XLSXSharedStrings.h"

#include <cstring>

#include "core/TextUtils.h"
#include "workbook/model/ReaderSettings.h"
#include "xlsx/XLSXReading.h"

namespace velmora::xlsx::detail {

using namespace velmora::xls;

namespace {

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

}  // namespace

TSharedText* NewText(std::string_view utf8, bool ascii) {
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

void XlsxReader::ReadSharedStrings(const std::string& part) {
  SharedStringsHandler strings(strings_, part, limits_.MaxText);
  package_.Parse(part, strings, [this](size_t n) { Progress(n); });
}

}  // namespace velmora::xlsx::detail
