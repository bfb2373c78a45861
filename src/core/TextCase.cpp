#include "core/TextCase.h"

#include <locale.h>
#include <wctype.h>

#include "core/TextUtils.h"

namespace velmora {

namespace {

// The character classes of C.UTF-8 (full Unicode case mapping in glibc), made once; when that
// locale is missing the mapping falls back to ASCII letters.
locale_t CaseLocale() {
  static const locale_t loc = [] {
    locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return l;
  }();
  return loc;
}

}  // namespace

std::string Utf8UpperCase(std::string_view text) {
  bool ascii = true;
  for (unsigned char c : text)
    if (c >= 0x80) {
      ascii = false;
      break;
    }
  if (ascii || CaseLocale() == static_cast<locale_t>(nullptr)) {
    std::string out(text);
    for (char& c : out)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return out;
  }
  std::u16string units = Utf8ToUtf16(text);
  for (char16_t& u : units) {
    if (u >= 0xD800 && u <= 0xDFFF) continue;
    const wint_t up = towupper_l(static_cast<wint_t>(u), CaseLocale());
    if (up <= 0xFFFF && (up < 0xD800 || up > 0xDFFF)) u = static_cast<char16_t>(up);
  }
  return Utf16ToUtf8(units);
}

bool SameTextIgnoringCase(std::string_view a, std::string_view b) {
  return Utf8UpperCase(a) == Utf8UpperCase(b);
}

}  // namespace velmora
