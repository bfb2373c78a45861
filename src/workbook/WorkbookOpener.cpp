#include "workbook/WorkbookOpener.h"

#include <cstdio>
#include <cstring>
#include <istream>
#include <memory>
#include <streambuf>

#include "cfb/CFile.h"
#include "workbook/model/XLSErrors.h"
#include "xlsx/XLSXReader.h"

namespace velmora::workbook {

namespace {

// Bytes seen as a seekable input stream without a copy: the .xls reader takes a stream and asks
// for its size first.
class BytesBuffer : public std::streambuf {
 public:
  explicit BytesBuffer(std::string_view bytes) {
    char* begin = const_cast<char*>(bytes.data());  // only ever read
    setg(begin, begin, begin + bytes.size());
  }

 protected:
  pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode) override {
    const off_type base = dir == std::ios_base::beg   ? 0
                          : dir == std::ios_base::cur ? gptr() - eback()
                                                      : egptr() - eback();
    return seekpos(pos_type(base + off), std::ios_base::in);
  }
  pos_type seekpos(pos_type pos, std::ios_base::openmode) override {
    const off_type p = pos;
    if (p < 0 || p > egptr() - eback()) return pos_type(off_type(-1));
    setg(eback(), eback() + p, egptr());
    return pos;
  }
};

// A compound file without a "Workbook" stream that holds "EncryptedPackage" is an encrypted
// Office Open XML document ([MS-OFFCRYPTO]).
bool HoldsEncryptedPackage(const xls::TCFile& cfile) {
  return cfile.Root().FindItem("EncryptedPackage") != nullptr;
}

bool IsEncryptedPackage(const std::string& fileName) {
  try {
    return HoldsEncryptedPackage(xls::TCFile(xls::TCFileCreateMode::cfCreateFromFile, fileName));
  } catch (const std::exception&) {
    return false;
  }
}

bool IsEncryptedPackage(std::string_view bytes) {
  try {
    BytesBuffer buffer(bytes);
    std::istream in(&buffer);
    return HoldsEncryptedPackage(*xls::TCFile::CreateFromStream(in));
  } catch (const std::exception&) {
    return false;
  }
}

// The .xls path, an encrypted .xlsx told apart from the reader's "stream not found".
template <typename Open, typename Encrypted>
void OpenXls(Open&& open, Encrypted&& encrypted) {
  try {
    open();
  } catch (const xls::EXLSError& e) {
    if (e.ErrorCode == xls::EXLS_STREAMNOTFOUND && encrypted()) throw xlsx::EXLSXError::Encrypted();
    throw;
  }
}

}  // namespace

WorkbookFormat DetectWorkbookFormat(const void* data, size_t size) {
  // A local file header, or the end record of an empty archive.
  if (size >= 4 &&
      (std::memcmp(data, "PK\x03\x04", 4) == 0 || std::memcmp(data, "PK\x05\x06", 4) == 0))
    return WorkbookFormat::Xlsx;
  return WorkbookFormat::Xls;
}

WorkbookFormat DetectWorkbookFormat(const std::string& fileName) {
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(fileName.c_str(), "rb"), &std::fclose);
  if (!f) return WorkbookFormat::Xls;
  unsigned char head[4];
  const size_t n = std::fread(head, 1, sizeof head, f.get());
  return DetectWorkbookFormat(head, n);
}

void OpenWorkbook(xls::TXLSFile& file, const std::string& fileName) {
  if (DetectWorkbookFormat(fileName) == WorkbookFormat::Xlsx) {
    xlsx::ReadXLSXFile(file, fileName);
    return;
  }
  OpenXls([&] { file.OpenFile(fileName); }, [&] { return IsEncryptedPackage(fileName); });
}

void OpenWorkbookBytes(xls::TXLSFile& file, std::string_view bytes) {
  if (DetectWorkbookFormat(bytes.data(), bytes.size()) == WorkbookFormat::Xlsx) {
    xlsx::ReadXLSXBuffer(file, bytes.data(), bytes.size());
    return;
  }
  OpenXls(
      [&] {
        BytesBuffer buffer(bytes);
        std::istream in(&buffer);
        file.OpenStream(&in);
      },
      [&] { return IsEncryptedPackage(bytes); });
}

}  // namespace velmora::workbook
