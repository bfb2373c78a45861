#include "xlsx/WorkbookOpener.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "xls/CFile.h"
#include "xlsx/XLSXReader.h"

namespace velmora::xlsx {

namespace {

// A compound file without a "Workbook" stream that holds "EncryptedPackage" is an encrypted
// Office Open XML document ([MS-OFFCRYPTO]).
bool IsEncryptedPackage(const std::string& fileName) {
  try {
    xls::TCFile cfile(xls::TCFileCreateMode::cfCreateFromFile, fileName);
    return cfile.Root().FindItem("EncryptedPackage") != nullptr;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

TWorkbookFormat DetectWorkbookFormat(const void* data, size_t size) {
  // A local file header, or the end record of an empty archive.
  if (size >= 4 &&
      (std::memcmp(data, "PK\x03\x04", 4) == 0 || std::memcmp(data, "PK\x05\x06", 4) == 0))
    return TWorkbookFormat::Xlsx;
  return TWorkbookFormat::Xls;
}

TWorkbookFormat DetectWorkbookFormat(const std::string& fileName) {
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(fileName.c_str(), "rb"), &std::fclose);
  if (!f) return TWorkbookFormat::Xls;
  unsigned char head[4];
  const size_t n = std::fread(head, 1, sizeof head, f.get());
  return DetectWorkbookFormat(head, n);
}

void OpenWorkbook(xls::TXLSFile& file, const std::string& fileName) {
  if (DetectWorkbookFormat(fileName) == TWorkbookFormat::Xlsx) {
    ReadXLSXFile(file, fileName);
    return;
  }
  try {
    file.OpenFile(fileName);
  } catch (const xls::EXLSError& e) {
    if (e.ErrorCode == xls::EXLS_STREAMNOTFOUND && IsEncryptedPackage(fileName))
      throw EXLSXError::Encrypted();
    throw;
  }
}

}  // namespace velmora::xlsx
