// The reader-wide settings that every workbook file object shares (code page, list separator),
// and 8-bit text of a code page as UTF-8, which both the model's display texts and the .xls
// reader's records need. Single-threaded.
#pragma once

#include <string>
#include <string_view>

namespace velmora::xls {

// Reader-wide settings, shared by every open workbook (the last setting wins).
int ReaderCodePage();  // 1252 unless set otherwise
void SetReaderCodePage(int codePage);
char ReaderListSeparator();
void SetReaderListSeparator(char separator);

// 8-bit text in the given Windows code page as UTF-8 (1252 and 65001 built in, others through
// iconv; bytes that do not convert come out as U+FFFD).
std::string CodePageToUtf8(std::string_view bytes, int codePage);

}  // namespace velmora::xls
