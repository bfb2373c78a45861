/*
 * Upper-cases UTF-8 text and compares two texts by their upper-cased forms. Text with no byte of
 * 0x80 or more is shifted byte by byte; any other text goes through UTF-16 to the platform's case
 * mapping.
 */
#include "core/TextCase.h"

#include "core/Platform.h"
#include "core/TextUtils.h"

namespace velmora {

std::string Utf8UpperCase(std::string_view text) {
  bool ascii = true;
  for (unsigned char c : text)
    if (c >= 0x80) {
      ascii = false;
      break;
    }
  const auto asciiUpper = [text] {
    std::string out(text);
    for (char& c : out)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return out;
  };
  if (ascii) return asciiUpper();
  // Without the system's Unicode mapping only the ASCII letters change.
  std::u16string units = Utf8ToUtf16(text);
  // When the platform answers false, the ASCII shift is applied to the original bytes instead.
  if (!platform::UpperCaseUnits(units)) return asciiUpper();
  return Utf16ToUtf8(units);
}

bool SameTextIgnoringCase(std::string_view a, std::string_view b) {
  return Utf8UpperCase(a) == Utf8UpperCase(b);
}

}  // namespace velmora
