// The memory a small hostile workbook can make the reader take, measured as the peak resident
// size of a child process that only loads it: ten million empty shared strings (a file of a few
// hundred kilobytes) once took 390 MB.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "workbook/model/XLSFile.h"
#include "xlsx/XLSXReader.h"
#include "XlsxTestWriter.h"

namespace velmora::xlsx {
namespace {

using namespace velmora::xlsx::testing;

// Loads the file in a child process; answers its peak resident size in KiB, and whether the load
// ended without an exception.
long PeakKiBOfLoading(const std::string& path, bool& loaded) {
  const pid_t pid = fork();
  if (pid == 0) {
    int code = 0;
    try {
      xls::TXLSFile file;
      ReadXLSXFile(file, path);
    } catch (...) {
      code = 1;
    }
    _exit(code);
  }
  int status = 0;
  struct rusage usage {};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return -1;
  loaded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return usage.ru_maxrss;
}

TEST(XLSXMemory, MillionsOfEmptySharedStringsStaySmall) {
  std::string path;
  {
    // A line break after some items, as a pseudo-random bit decides, keeps the part within the
    // ratio of inflated to compressed bytes that a part may have (a file of about 1 MB).
    std::string items;
    items.reserve(size_t{10'000'000} * 6);
    uint32_t bits = 12345;
    for (int i = 0; i < 10'000'000; ++i) {
      items += "<si/>";
      bits = bits * 1103515245u + 12345u;
      if (bits & 0x10000u) items += '\n';
    }
    Parts p = OneSheetWorkbook("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>9999999</v></c></row>");
    p["xl/sharedStrings.xml"] = SharedStringsXml(items);
    items = std::string();
    path = WriteTempFile(BuildPackage(p), ".xlsx");
  }
  bool loaded = false;
  const long peak = PeakKiBOfLoading(path, loaded);
  std::remove(path.c_str());
  EXPECT_TRUE(loaded);
  ASSERT_GT(peak, 0);
  EXPECT_LT(peak, 100 * 1024) << "peak resident KiB";
}

}  // namespace
}  // namespace velmora::xlsx
