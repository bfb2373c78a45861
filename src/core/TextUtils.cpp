/*
 * Converts text between UTF-8, UTF-16 and Windows-1252, with small helpers to trim, compare and
 * replace. NextUtf8 is the only decoder. NextCodePoint wraps it so that a byte it rejects is read
 * as a Windows-1252 character. Utf8ToUtf16, Utf8Left and Utf8Length all step through
 * NextCodePoint, so they agree on where each character begins and never skip a byte. AppendUtf8 is
 * the single encoder, shared by Utf16ToUtf8 and Cp1252ToUtf8.
 */
#include "core/TextUtils.h"

namespace velmora {

namespace {

// Windows-1252 0x80..0x9F; undefined positions map to the C1 control of the same code.
const char16_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                  0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Only bytes 0x80..0x9F go through the table; every other byte is its own code point, so 0xE9
// gives U+00E9.
char32_t Cp1252Char(unsigned char b) { return b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : b; }

// A code point at i; a malformed sequence gives its first byte as Windows-1252.
char32_t NextCodePoint(std::string_view s, size_t& i) {
  char32_t cp = 0;
  // This relies on NextUtf8 leaving the raw first byte in cp whenever it answers false.
  return NextUtf8(s, i, cp) ? cp : Cp1252Char(static_cast<unsigned char>(cp));
}

}  // namespace

bool NextUtf8(std::string_view s, size_t& i, char32_t& cp) {
  // The byte at i is read unchecked, so the caller must keep i below s.size().
  const auto b0 = static_cast<unsigned char>(s[i]);
  cp = b0;
  if (b0 < 0x80) {
    ++i;
    return true;
  }
  int len = 0;
  char32_t v = 0;
  // The lead byte's high bits give the length: 110xxxxx means two bytes, 1110xxxx three, 11110xxx
  // four. Continuation bytes 0x80..0xBF and bytes 0xF8 and above leave len at 0 and are rejected.
  if ((b0 & 0xE0) == 0xC0) {
    len = 2;
    v = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3;
    v = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4;
    v = b0 & 0x07;
  }
  // Advancing before the checks makes every failing return consume exactly one byte. For example,
  // a lone E2 82 at the end of the text has len 3 > size 2, so the answer is false and i becomes
  // 1.
  ++i;  // a malformed sequence leaves after its first byte
  if (len == 0 || i - 1 + len > s.size()) return false;
  for (int k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i - 1 + k]);
    if ((b & 0xC0) != 0x80) return false;
    // Six payload bits are added per byte. For E2 82 AC: v starts at 0x2, becomes 0x82, then (0x82
    // << 6) | 0x2C = 0x20AC.
    v = (v << 6) | (b & 0x3F);
  }
  // Indexing by len rejects overlong forms. For example, C0 80 decodes to 0, which is below
  // kMin[2] = 0x80.
  static const char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (v < kMin[len] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return false;
  // i already stands one byte past the lead byte, so len - 1 more lands just after the sequence.
  i += len - 1;
  cp = v;
  return true;
}

// Only bytes of 32 or less are cut. These are all ASCII, so a multi-byte character is never split.
std::string_view TrimControlView(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && static_cast<unsigned char>(text[b]) <= 32) ++b;
  while (e > b && static_cast<unsigned char>(text[e - 1]) <= 32) --e;
  return text.substr(b, e - b);
}

std::string TrimControl(std::string_view text) { return std::string(TrimControlView(text)); }

// Only A..Z are folded. Every other byte, including each byte of a multi-byte character, must
// match exactly.
bool SameAsciiTextIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  // An empty pattern would match at the same position forever, so it leaves the text unchanged.
  if (from.empty()) return;
  size_t pos = 0;
  while ((pos = text.find(from, pos)) != std::string::npos) {
    text.replace(pos, from.size(), to);
    // Skipping past the inserted text keeps `to` from being searched again. Replacing "a" with
    // "aa" in "a" gives "aa" and stops.
    pos += to.size();
  }
}

void AppendUtf8(std::string& out, char32_t cp) {
  // Surrogate values and values above U+10FFFF have no UTF-8 form, so they are written as U+FFFD.
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = 0xFFFD;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    // For U+00E9: 0xE9 >> 6 = 3 gives C3, and 0xE9 & 0x3F = 0x29 gives A9.
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::u16string Utf8ToUtf16(std::string_view text) {
  // No character takes more units than it has bytes (a malformed byte stands for one unit), so
  // the units are written in place and the rest cut off at the end.
  std::u16string out(text.size(), u'\0');
  char16_t* o = out.data();
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    // ASCII bytes are copied directly, without calling the decoder.
    if (b < 0x80) {
      *o++ = b;
      ++i;
      continue;
    }
    const char32_t cp = NextCodePoint(text, i);
    // Code points above the BMP become a surrogate pair. U+1F600 leaves 0xF600; 0xF600 >> 10 =
    // 0x3D gives D83D, and 0xF600 & 0x3FF = 0x200 gives DE00.
    if (cp >= 0x10000) {
      *o++ = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      *o++ = static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      *o++ = static_cast<char16_t>(cp);
    }
  }
  // This cuts off the slots that multi-byte sequences did not use.
  out.resize(static_cast<size_t>(o - out.data()));
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  // One byte per unit is only a lower bound, so non-ASCII text may still grow the buffer.
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    // A high surrogate is joined only with an immediately following low surrogate. A lone
    // surrogate of either kind reaches AppendUtf8 and becomes U+FFFD.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    AppendUtf8(out, cp);
  }
  return out;
}

std::string Cp1252ToUtf8(std::string_view bytes) {
  // Most cell texts are plain ASCII, which is the same in both: copy the run before the first
  // byte that needs converting in one go.
  size_t ascii = 0;
  while (ascii < bytes.size() && static_cast<unsigned char>(bytes[ascii]) < 0x80) ++ascii;
  // Text that is all ASCII is returned as a plain copy, since the two encodings agree on it.
  if (ascii == bytes.size()) return std::string(bytes);
  std::string out;
  // A byte of 0x80 or more becomes at most three UTF-8 bytes, hence two extra per remaining byte.
  // For "caf\xE9", ascii is 3, 4 + 2 = 6 bytes are reserved, and the 5-byte "café" fits.
  out.reserve(bytes.size() + 2 * (bytes.size() - ascii));
  out.append(bytes.data(), ascii);
  for (const char c : bytes.substr(ascii)) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80)
      out.push_back(c);
    else
      AppendUtf8(out, Cp1252Char(b));
  }
  return out;
}

std::string Utf8Left(std::string_view text, size_t maxChars) {
  size_t i = 0, n = 0;
  // Each malformed byte counts as one character, as in Utf8Length, so Utf8Left(t, Utf8Length(t))
  // returns all of t.
  while (i < text.size() && n < maxChars) {
    NextCodePoint(text, i);
    ++n;
  }
  return std::string(text.substr(0, i));
}

size_t Utf8Length(std::string_view text) {
  size_t i = 0, n = 0;
  while (i < text.size()) {
    NextCodePoint(text, i);
    ++n;
  }
  return n;
}

}  // namespace velmora
