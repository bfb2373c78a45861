/*
 * Keeps the reader's code page and list separator in file-local globals behind plain accessors. It
 * also converts 8-bit text to UTF-8, trying cheaper paths before opening iconv.
 */
#include "workbook/model/ReaderSettings.h"

#include <iconv.h>

#include <cerrno>

#include "core/TextUtils.h"

namespace velmora::xls {

// ---- reader-wide settings ----

namespace {
int gCodePage = 1252;
char gListSeparator = ',';
}  // namespace

int ReaderCodePage() { return gCodePage; }
void SetReaderCodePage(int codePage) { gCodePage = codePage; }
char ReaderListSeparator() { return gListSeparator; }
void SetReaderListSeparator(char separator) { gListSeparator = separator; }

std::string CodePageToUtf8(std::string_view bytes, int codePage) {
  // Code page 0 is treated like 1252.
  if (codePage == 1252 || codePage == 0) return Cp1252ToUtf8(bytes);
  bool ascii = true;
  for (const char c : bytes)
    if (static_cast<unsigned char>(c) >= 0x80) ascii = false;
  // Text without any byte at or above 0x80 is returned as is, without opening iconv.
  if (ascii) return std::string(bytes);
  if (codePage == 65001) return Utf16ToUtf8(Utf8ToUtf16(bytes));
  const std::string name = "CP" + std::to_string(codePage);
  iconv_t cd = iconv_open("UTF-8", name.c_str());
  // A code page iconv does not know falls back to 1252.
  if (cd == reinterpret_cast<iconv_t>(-1)) return Cp1252ToUtf8(bytes);
  std::string out;
  std::string in(bytes);
  char* inPtr = in.data();
  size_t inLeft = in.size();
  char buffer[1024];
  while (inLeft > 0) {
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    const size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    out.append(buffer, sizeof buffer - outLeft);
    // E2BIG only means the 1024-byte buffer filled; it was appended above, and the loop goes round
    // with an empty buffer.
    if (r == static_cast<size_t>(-1) && errno != E2BIG) {
      // A byte the code page does not map: show the replacement character and go on.
      out += "\xEF\xBF\xBD";
      ++inPtr;
      --inLeft;
    }
  }
  iconv_close(cd);
  return out;
}

}  // namespace velmora::xls
