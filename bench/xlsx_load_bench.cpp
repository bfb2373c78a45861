// Loading the 65,535 x 25 workbook as .xlsx (ReadXLSXFile, as the import opens it; and with every
// part through expat alone) beside the .xls load of the same data (TXLSFile::OpenFile), and rows
// in steps to show all stay linear.
// The peak memory of one load is measured apart: run with --benchmark_filter=...65535 under
// /usr/bin/time -v.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "xls/XLSReader.h"
#include "xls_workbook_generator.h"
#include "xlsx/XLSXReader.h"
#include "xlsx_workbook_generator.h"

namespace {

std::string TempFile(const void* data, size_t size, const char* suffix) {
  std::string path = std::string("/tmp/velmora-load-XXXXXX") + suffix;
  const int fd = mkstemps(path.data(), static_cast<int>(std::char_traits<char>::length(suffix)));
  if (fd < 0) return {};
  const ssize_t n = write(fd, data, size);
  close(fd);
  return n == static_cast<ssize_t>(size) ? path : std::string();
}

int Strings(int rows) { return static_cast<int>(int64_t{rows} * 140000 / 65535) + 1; }

// Arg 1: whether parts in the plain form take the fast scanner (as the program reads) or every
// part goes through expat alone (as the reader did before the scanner).
void BM_LoadXlsx(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  const std::string bytes = velmora::xlsx::bench::GenerateLoadXlsx(rows, Strings(rows));
  const std::string path = TempFile(bytes.data(), bytes.size(), ".xlsx");
  if (path.empty()) return state.SkipWithError("no temporary file");
  velmora::xlsx::XlsxLimits limits;
  limits.PlainScanner = state.range(1) != 0;
  for (auto _ : state) {
    velmora::xls::TXLSFile file;
    velmora::xlsx::ReadXLSXFile(file, path, limits);
    benchmark::DoNotOptimize(file.Workbook().Sheets().GetSheet(0)->Cells().Count());
  }
  std::remove(path.c_str());
  state.SetItemsProcessed(state.iterations() * rows * 25);
  state.counters["file_MB"] = static_cast<double>(bytes.size()) / 1e6;
}
BENCHMARK(BM_LoadXlsx)
    ->ArgNames({"rows", "plain"})
    ->ArgsProduct({{16384, 32768, 65535}, {1, 0}})
    ->Unit(benchmark::kMillisecond);

void BM_LoadXls(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  const auto bytes = velmora::xls::bench::GenerateLoadWorkbook(rows, Strings(rows));
  const std::string path = TempFile(bytes.data(), bytes.size(), ".xls");
  if (path.empty()) return state.SkipWithError("no temporary file");
  for (auto _ : state) {
    velmora::xls::TXLSFile file;
    file.OpenFile(path);
    benchmark::DoNotOptimize(file.Workbook().Sheets().GetSheet(0)->Cells().Count());
  }
  std::remove(path.c_str());
  state.SetItemsProcessed(state.iterations() * rows * 25);
  state.counters["file_MB"] = static_cast<double>(bytes.size()) / 1e6;
}
BENCHMARK(BM_LoadXls)->Arg(16384)->Arg(32768)->Arg(65535)->Unit(benchmark::kMillisecond);

}  // namespace
