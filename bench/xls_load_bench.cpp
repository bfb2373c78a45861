// Loading a generated workbook of N rows x 25 columns through TXLSFile::OpenStream and through
// TXLSFile::OpenFile as the commands do (the container copy, the record loop, the shared strings
// and the cell table), to show the cost per row and that it stays linear in rows.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "xls/XLSReader.h"
#include "xls_workbook_generator.h"

using namespace velmora::xls;

static void BM_LoadWorkbook(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  const auto bytes =
      bench::GenerateLoadWorkbook(rows, static_cast<int>(int64_t{rows} * 140000 / 65535) + 1);
  const std::string data(bytes.begin(), bytes.end());
  for (auto _ : state) {
    std::istringstream in(data);
    TXLSFile file;
    file.OpenStream(&in);
    benchmark::DoNotOptimize(file.Workbook().Sheets().GetSheet(0)->Cells().Count());
  }
  state.SetItemsProcessed(state.iterations() * rows * 25);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(data.size()));
  state.counters["rows"] = rows;
}
BENCHMARK(BM_LoadWorkbook)
    ->Arg(8192)
    ->Arg(16384)
    ->Arg(32768)
    ->Arg(65535)
    ->Unit(benchmark::kMillisecond);

static void BM_LoadWorkbookFile(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  const auto bytes =
      bench::GenerateLoadWorkbook(rows, static_cast<int>(int64_t{rows} * 140000 / 65535) + 1);
  char path[] = "/tmp/velmora-xls-load-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) {
    state.SkipWithError("no temporary file");
    return;
  }
  close(fd);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  for (auto _ : state) {
    TXLSFile file;
    file.OpenFile(path);
    benchmark::DoNotOptimize(file.Workbook().Sheets().GetSheet(0)->Cells().Count());
  }
  std::remove(path);
  state.SetItemsProcessed(state.iterations() * rows * 25);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
  state.counters["rows"] = rows;
}
BENCHMARK(BM_LoadWorkbookFile)
    ->Arg(8192)
    ->Arg(16384)
    ->Arg(32768)
    ->Arg(65535)
    ->Unit(benchmark::kMillisecond);

// Looking up every cell of a loaded 65,535 x 25 sheet by (row, column).
static void BM_CellLookup(benchmark::State& state) {
  const auto bytes = bench::GenerateLoadWorkbook(65535, 140000);
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  TXLSFile file;
  file.OpenStream(&in);
  TCells& cells = file.Workbook().Sheets().GetSheet(0)->Cells();
  for (auto _ : state) {
    double sum = 0;
    for (int r = 0; r < 65535; ++r)
      for (int c = 0; c < 25; ++c) sum += cells.GetCell(r, c)->Value().TextLength();
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * 65535 * 25);
}
BENCHMARK(BM_CellLookup)->Unit(benchmark::kMillisecond);
