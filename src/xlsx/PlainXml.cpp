#include "xlsx/PlainXml.h"

#include <cstring>

#include "core/TextUtils.h"

namespace velmora::xlsx {

namespace {

// Past these the scanner leaves the part to expat, which has bounds of its own.
constexpr size_t kMaxPending = size_t{1} << 20;  // bytes of one unfinished tag
constexpr size_t kMaxText = size_t{1} << 20;     // bytes of one text between tags
constexpr size_t kMaxAttributes = 64;
constexpr ptrdiff_t kLongestDeclaration = 256;

// White space between markup (in tags, before and after the root): never passed on, so a carriage
// return is as good as any there (Excel ends its declarations with CR LF). In text and values it
// is not, as expat would turn it into a line feed or a space.
constexpr bool IsSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
constexpr bool IsNameStart(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// Bytes that need no second look: in a name; in text (printable ASCII but for '<', '&', ']' and
// '>'); in a quoted value (printable ASCII but for '<', '&' and the quotes).
struct ByteTables {
  bool Name[256] = {}, Text[256] = {}, Value[256] = {};
  constexpr ByteTables() {
    for (int c = 0x20; c < 0x7F; ++c) {
      Name[c] = IsNameStart(static_cast<unsigned char>(c)) || (c >= '0' && c <= '9') || c == '-' ||
                c == '.' || c == ':';
      Text[c] = c != '<' && c != '&' && c != ']' && c != '>';
      Value[c] = c != '<' && c != '&' && c != '"' && c != '\'';
    }
    Text[static_cast<int>('\t')] = Text[static_cast<int>('\n')] = true;
  }
};
constexpr ByteTables kBytes;

enum class Got { Done, More, Bad };

// An ASCII name at p: letters, digits, '_', '-', '.', and at most one ':' inside. `len` is set
// when Done; More when the bytes end before something that can't be part of it.
Got Name(const char* p, const char* end, size_t& len) {
  if (p == end) return Got::More;
  if (!IsNameStart(static_cast<unsigned char>(*p))) return Got::Bad;
  const char* q = p + 1;
  int colons = 0;
  while (q < end && kBytes.Name[static_cast<unsigned char>(*q)]) colons += *q++ == ':';
  if (q == end) return Got::More;
  if (colons > 1 || q[-1] == ':') return Got::Bad;
  len = static_cast<size_t>(q - p);
  return Got::Done;
}

// The length of the UTF-8 sequence at p when it is a character XML allows: well formed as the one
// decoder says, and neither U+FFFE nor U+FFFF. More when the bytes end inside it.
Got Utf8(const char* p, const char* end, size_t& len) {
  const auto c = static_cast<unsigned char>(*p);
  const size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
  if (static_cast<size_t>(end - p) < need) return Got::More;
  size_t pos = 0;
  char32_t cp;
  if (!NextUtf8(std::string_view(p, need), pos, cp) || cp == 0xFFFE || cp == 0xFFFF)
    return Got::Bad;
  len = pos;
  return Got::Done;
}

// The reference at p ('&'): one of the five predefined entities or a character reference to a
// character XML allows. `used` is its length in the input, cp the character it stands for.
Got Reference(const char* p, const char* end, char32_t& cp, size_t& used) {
  constexpr size_t kLongest = 12;  // "&#x0010FFFF;"
  const char* semi = p + 1;
  while (semi < end && *semi != ';' && static_cast<size_t>(semi - p) < kLongest) ++semi;
  if (semi == end) return static_cast<size_t>(semi - p) < kLongest ? Got::More : Got::Bad;
  if (*semi != ';') return Got::Bad;
  const std::string_view body(p + 1, static_cast<size_t>(semi - p - 1));
  used = static_cast<size_t>(semi - p) + 1;
  char c = 0;
  if (body == "lt")
    c = '<';
  else if (body == "gt")
    c = '>';
  else if (body == "amp")
    c = '&';
  else if (body == "quot")
    c = '"';
  else if (body == "apos")
    c = '\'';
  if (c) {
    cp = static_cast<char32_t>(c);
    return Got::Done;
  }
  if (body.size() < 2 || body[0] != '#') return Got::Bad;
  const bool hex = body[1] == 'x';
  const std::string_view digits = body.substr(hex ? 2 : 1);
  if (digits.empty() || digits.size() > 8) return Got::Bad;
  uint32_t v = 0;
  for (char d : digits) {
    int k;
    if (d >= '0' && d <= '9')
      k = d - '0';
    else if (hex && d >= 'a' && d <= 'f')
      k = d - 'a' + 10;
    else if (hex && d >= 'A' && d <= 'F')
      k = d - 'A' + 10;
    else
      return Got::Bad;
    v = v * (hex ? 16 : 10) + static_cast<uint32_t>(k);
    if (v > 0x10FFFF) return Got::Bad;
  }
  const bool allowed = v == 0x9 || v == 0xA || v == 0xD || (v >= 0x20 && v <= 0xD7FF) ||
                       (v >= 0xE000 && v <= 0xFFFD) || v >= 0x10000;
  if (!allowed) return Got::Bad;
  cp = v;
  return Got::Done;
}

// A quoted attribute value at p (the quote): no '<', no literal tab or line end (expat would
// turn them to spaces), known references only, characters XML allows. `len` counts the bytes
// between the quotes.
Got QuotedValue(const char* p, const char* end, size_t& len, bool& refs) {
  const char quote = *p;
  const char* q = p + 1;
  refs = false;
  for (;;) {
    while (q < end && kBytes.Value[static_cast<unsigned char>(*q)]) ++q;
    if (q == end || *q == quote) break;
    const auto c = static_cast<unsigned char>(*q);
    size_t n = 1;
    if (c == '&') {
      char32_t cp;
      const Got g = Reference(q, end, cp, n);
      if (g != Got::Done) return g;
      refs = true;
    } else if (c >= 0x80) {
      const Got g = Utf8(q, end, n);
      if (g != Got::Done) return g;
    } else if (c < 0x20 || c == '<') {
      return Got::Bad;
    }
    q += n;
  }
  if (q == end) return Got::More;
  len = static_cast<size_t>(q - p - 1);
  return Got::Done;
}

// Decodes the references of a value checked by QuotedValue in place; returns its new length.
size_t DecodeInPlace(char* p, size_t len) {
  size_t in = 0, out = 0;
  while (in < len) {
    if (p[in] == '&') {
      char32_t cp = 0;
      size_t used = 0;
      Reference(p + in, p + len, cp, used);
      std::string utf8;
      AppendUtf8(utf8, cp);
      std::memcpy(p + out, utf8.data(), utf8.size());
      out += utf8.size();
      in += used;
    } else {
      p[out++] = p[in++];
    }
  }
  return out;
}

const char* SkipSpaces(const char* p, const char* end) {
  while (p < end && IsSpace(static_cast<unsigned char>(*p))) ++p;
  return p;
}

bool Matches(const char* p, const char* end, std::string_view text) {
  return static_cast<size_t>(end - p) >= text.size() &&
         std::memcmp(p, text.data(), text.size()) == 0;
}

}  // namespace

const char* PlainTextEnd(const char* p, const char* end) {
  constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
  // Whether some byte of v is zero (exact as a whole, whatever the carries).
  auto hasZero = [](uint64_t v) { return (v - kOnes) & ~v & kHighs; };
  while (end - p >= 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    const uint64_t below = (w - kOnes * 0x20) & ~w & kHighs;  // a byte below 0x20
    const uint64_t above = ((w + kOnes) | w) & kHighs;        // a byte past 0x7E
    if (below | above | hasZero(w ^ (kOnes * '<')) | hasZero(w ^ (kOnes * '&')) |
        hasZero(w ^ (kOnes * '>')) | hasZero(w ^ (kOnes * ']')))
      break;
    p += 8;
  }
  while (p < end && kBytes.Text[static_cast<unsigned char>(*p)]) ++p;
  return p;
}

size_t XmlCharLength(const char* p, const char* end) {
  size_t len = 0;
  return Utf8(p, end, len) == Got::Done ? len : 0;
}

char* PlainXmlScanner::Space(size_t size) {
  if (pos_ > 0) {
    std::memmove(buf_.get(), buf_.get() + pos_, end_ - pos_);
    end_ -= pos_;
    pos_ = 0;
  }
  if (end_ + size > capacity_) {
    size_t capacity = capacity_ ? capacity_ : size;
    while (capacity < end_ + size) capacity *= 2;
    std::unique_ptr<char[]> grown(new char[capacity]);
    if (end_) std::memcpy(grown.get(), buf_.get(), end_);
    buf_ = std::move(grown);
    capacity_ = capacity;
  }
  return buf_.get() + end_;
}

bool PlainXmlScanner::Commit(size_t size) {
  end_ += size;
  return !gaveUp_ && Scan();
}

bool PlainXmlScanner::Finish() {
  if (!gaveUp_ && (stage_ != Stage::Epilog || pos_ != end_)) gaveUp_ = true;
  return !gaveUp_;
}

bool PlainXmlScanner::Scan() {
  while (pos_ < end_) {
    Step step;
    if (stage_ == Stage::Start) {
      step = Prolog();
    } else if (stage_ == Stage::Root) {
      step = buf_[pos_] == '<' ? Tag() : TextRun();
    } else {
      // Before and after the root: only white space and (before it) the root's tag.
      const char* p = SkipSpaces(buf_.get() + pos_, buf_.get() + end_);
      pos_ = static_cast<size_t>(p - buf_.get());
      if (pos_ == end_) return true;
      step = stage_ == Stage::Prolog && *p == '<' ? Tag() : Step::GiveUp;
    }
    if (step == Step::GiveUp) break;
    if (step == Step::More) {
      if (end_ - pos_ <= kMaxPending) return true;
      break;
    }
  }
  if (pos_ == end_) return true;
  gaveUp_ = true;
  return false;
}

// The byte-order mark and the XML declaration, when there: version 1.0, encoding UTF-8.
PlainXmlScanner::Step PlainXmlScanner::Prolog() {
  const char* p = buf_.get() + pos_;
  const char* const end = buf_.get() + end_;
  if (end - p < 6) return Step::More;
  if (Matches(p, end, "\xEF\xBB\xBF")) p += 3;
  if (end - p < 6) return Step::More;
  if (Matches(p, end, "<?xml") && IsSpace(static_cast<unsigned char>(p[5]))) {
    const char* close = nullptr;
    for (const char* q = p; q + 1 < end; ++q)
      if (q[0] == '?' && q[1] == '>') {
        close = q;
        break;
      }
    if (!close) return end - p > kLongestDeclaration ? Step::GiveUp : Step::More;
    // Pseudo-attributes in their order: version, then optional encoding and standalone.
    const char* q = p + 5;
    const std::string_view names[] = {"version", "encoding", "standalone"};
    size_t next = 0;
    for (;;) {
      const char* s = q;
      q = SkipSpaces(q, close);
      if (q == close) break;
      if (q == s) return Step::GiveUp;
      size_t which = next;
      while (which < 3 && !Matches(q, close, names[which])) ++which;
      if (which == 3 || (which > 0 && next == 0)) return Step::GiveUp;
      q = SkipSpaces(q + names[which].size(), close);
      if (q == close || *q != '=') return Step::GiveUp;
      q = SkipSpaces(q + 1, close);
      if (q == close || (*q != '"' && *q != '\'')) return Step::GiveUp;
      const char* valueEnd = static_cast<const char*>(std::memchr(q + 1, *q, close - q - 1));
      if (!valueEnd) return Step::GiveUp;
      std::string value(q + 1, valueEnd);
      if (which == 1)
        for (char& c : value)
          if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
      if ((which == 0 && value != "1.0") || (which == 1 && value != "UTF-8") ||
          (which == 2 && value != "yes" && value != "no"))
        return Step::GiveUp;
      q = valueEnd + 1;
      next = which + 1;
    }
    if (next == 0) return Step::GiveUp;
    p = close + 2;
  } else if (Matches(p, end, "<?")) {
    return Step::GiveUp;
  }
  pos_ = static_cast<size_t>(p - buf_.get());
  stage_ = Stage::Prolog;
  return Step::Done;
}

PlainXmlScanner::Step PlainXmlScanner::Tag() {
  if (end_ - pos_ < 2) return Step::More;
  const char c = buf_[pos_ + 1];
  if (c == '/') return stage_ == Stage::Root ? EndTag() : Step::GiveUp;
  if (c == '!' || c == '?') return Step::GiveUp;
  if (stage_ == Stage::Root && text_.empty()) {
    uint64_t events = 0;
    const size_t taken = events_.Shortcut(buf_.get() + pos_, buf_.get() + end_, events);
    if (taken > 0) {
      if (events & 1) return OpenedByShortcut(taken, events);
      pos_ += taken;
      elementEvents_ += events;
      brackets_ = 0;
      return Step::Done;
    }
  }
  return StartTag();
}

// Out of line, so that the whole elements taken in one step, far more common, pay nothing for it.
[[gnu::noinline]] PlainXmlScanner::Step PlainXmlScanner::OpenedByShortcut(size_t taken,
                                                                          uint64_t events) {
  const char* name = buf_.get() + pos_ + 1;
  size_t len = 0;
  Name(name, buf_.get() + end_, len);  // sound: the tag was taken whole
  if (depth_ == open_.size()) open_.emplace_back();
  open_[depth_].assign(name, len);
  ++depth_;
  pos_ += taken;
  elementEvents_ += events;
  brackets_ = 0;
  events_.Opened();
  return Step::Done;
}

void PlainXmlScanner::FlushText() {
  if (text_.empty()) return;
  events_.Text(text_.data(), text_.size());
  text_.clear();
}

PlainXmlScanner::Step PlainXmlScanner::TextRun() {
  const char* p = buf_.get() + pos_;
  const char* const end = buf_.get() + end_;
  Step step = Step::Done;
  while (p < end) {
    const char* q = PlainTextEnd(p, end);
    if (q > p) {
      text_.append(p, q);
      brackets_ = 0;
      p = q;
      continue;
    }
    const auto c = static_cast<unsigned char>(*p);
    if (c == '<') break;
    size_t n = 1;
    if (c == '&') {
      char32_t cp;
      const Got g = Reference(p, end, cp, n);
      if (g == Got::Bad) return Step::GiveUp;
      if (g == Got::More) {
        step = Step::More;
        break;
      }
      AppendUtf8(text_, cp);
      brackets_ = 0;
    } else if (c >= 0x80) {
      const Got g = Utf8(p, end, n);
      if (g == Got::Bad) return Step::GiveUp;
      if (g == Got::More) {
        step = Step::More;
        break;
      }
      text_.append(p, n);
      brackets_ = 0;
    } else if (c == ']') {
      text_ += ']';
      ++brackets_;
    } else if (c == '>') {
      if (brackets_ >= 2) return Step::GiveUp;  // "]]>" may not stand in text
      text_ += '>';
      brackets_ = 0;
    } else {
      return Step::GiveUp;  // a control character or a carriage return
    }
    p += n;
  }
  if (text_.size() > kMaxText) return Step::GiveUp;
  pos_ = static_cast<size_t>(p - buf_.get());
  return step;
}

PlainXmlScanner::Step PlainXmlScanner::EndTag() {
  char* const base = buf_.get();
  const char* const end = base + end_;
  const char* p = base + pos_ + 2;
  size_t len;
  const Got g = Name(p, end, len);
  if (g != Got::Done) return g == Got::More ? Step::More : Step::GiveUp;
  const char* q = SkipSpaces(p + len, end);
  if (q == end) return Step::More;
  if (*q != '>' || depth_ == 0) return Step::GiveUp;
  const std::string& open = open_[depth_ - 1];
  if (open.size() != len || std::memcmp(open.data(), p, len) != 0) return Step::GiveUp;
  pos_ = static_cast<size_t>(q + 1 - base);
  brackets_ = 0;
  FlushText();
  --depth_;
  ++elementEvents_;
  events_.End(open.c_str());
  if (depth_ == 0) stage_ = Stage::Epilog;
  return Step::Done;
}

PlainXmlScanner::Step PlainXmlScanner::StartTag() {
  char* const base = buf_.get();
  const char* const end = base + end_;
  const char* p = base + pos_ + 1;
  size_t nameLen;
  Got g = Name(p, end, nameLen);
  if (g != Got::Done) return g == Got::More ? Step::More : Step::GiveUp;
  const size_t name = static_cast<size_t>(p - base);
  p += nameLen;
  spans_.clear();
  bool empty = false;
  for (;;) {
    const char* s = p;
    p = SkipSpaces(p, end);
    if (p == end) return Step::More;
    if (*p == '>') {
      ++p;
      break;
    }
    if (*p == '/') {
      if (p + 1 == end) return Step::More;
      if (p[1] != '>') return Step::GiveUp;
      p += 2;
      empty = true;
      break;
    }
    if (p == s || spans_.size() == kMaxAttributes) return Step::GiveUp;
    Span span{static_cast<size_t>(p - base), 0, 0, 0, false};
    g = Name(p, end, span.NameLen);
    if (g != Got::Done) return g == Got::More ? Step::More : Step::GiveUp;
    p = SkipSpaces(p + span.NameLen, end);
    if (p == end) return Step::More;
    if (*p != '=') return Step::GiveUp;
    p = SkipSpaces(p + 1, end);
    if (p == end) return Step::More;
    if (*p != '"' && *p != '\'') return Step::GiveUp;
    g = QuotedValue(p, end, span.ValueLen, span.Refs);
    if (g != Got::Done) return g == Got::More ? Step::More : Step::GiveUp;
    span.Value = static_cast<size_t>(p + 1 - base);
    for (const Span& other : spans_)
      if (other.NameLen == span.NameLen &&
          std::memcmp(base + other.Name, base + span.Name, span.NameLen) == 0)
        return Step::GiveUp;  // an attribute twice
    spans_.push_back(span);
    p += span.ValueLen + 2;
  }

  // The tag is whole and sound: its names and values become C strings where they stand.
  base[name + nameLen] = '\0';
  atts_.clear();
  for (const Span& span : spans_) {
    base[span.Name + span.NameLen] = '\0';
    const size_t valueLen =
        span.Refs ? DecodeInPlace(base + span.Value, span.ValueLen) : span.ValueLen;
    base[span.Value + valueLen] = '\0';
    atts_.push_back(base + span.Name);
    atts_.push_back(base + span.Value);
  }
  atts_.push_back(nullptr);
  pos_ = static_cast<size_t>(p - base);
  stage_ = Stage::Root;
  brackets_ = 0;
  FlushText();
  if (depth_ == open_.size()) open_.emplace_back();
  open_[depth_].assign(base + name, nameLen);
  ++depth_;
  ++elementEvents_;
  events_.Start(base + name, atts_.data());
  if (empty) {
    --depth_;
    ++elementEvents_;
    events_.End(base + name);
    if (depth_ == 0) stage_ = Stage::Epilog;
  }
  return Step::Done;
}

}  // namespace velmora::xlsx
