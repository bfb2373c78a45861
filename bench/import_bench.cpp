// Importing a full Anexo A workbook (65,535 rows of 25 columns, about 27 MB) into the sheet
// table, and import plus the submission message, as the "message" command does. Run with
// --benchmark_counters_tabular=true. The whole-process figure comes from
// bench_import_make_workbook and `velmora-anexos message` under /usr/bin/time.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "annex/ImportarExcel.h"
#include "annex/uMensajeJSON.h"
#include "import_workbook.h"
#include "workbook/model/XLSCellText.h"
#include "xls/XLSReader.h"

namespace {

using namespace velmora;

// The workbook is written once per row count and removed at exit.
const std::string& WorkbookPath(int rows) {
  // Holds the file currently on disk and its row count. The value -1 means no file has been
  // written yet.
  static std::string path;
  static int made = -1;
  if (made != rows) {
    // Switching row counts removes the old file before writing the new one, so at most one exists
    // at a time.
    if (!path.empty()) std::remove(path.c_str());
    // The process id and row count in the name keep parallel runs apart.
    path = (std::filesystem::temp_directory_path() /
            ("velmora-bench-anexo-a-" + std::to_string(::getpid()) + "-" + std::to_string(rows) +
             ".xls"))
               .string();
    bench::MakeAnexoAWorkbook(rows).Save(path);
    made = rows;
    // Constructed only on the first write. At exit its destructor removes whichever path was
    // written last.
    static struct Cleanup {
      ~Cleanup() { std::remove(path.c_str()); }
    } cleanup;
  }
  return path;
}

// Invariant settings with a decimal comma and a thousands dot, so 1234.56 is written as 1.234,56.
FormatSettings Comma() {
  FormatSettings fs = FormatSettings::Invariant();
  fs.DecimalSeparator = ",";
  fs.ThousandSeparator = ".";
  return fs;
}

void BM_OpenWorkbook(benchmark::State& state) {
  const std::string& path = WorkbookPath(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    xls::TXLSFile file;
    file.OpenFile(path);
    benchmark::DoNotOptimize(file.Workbook().Sheets().Count());
  }
  state.counters["MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
}

void BM_RenderAllCells(benchmark::State& state) {
  const std::string& path = WorkbookPath(static_cast<int>(state.range(0)));
  xls::TXLSFile file;
  file.OpenFile(path);
  // The file is opened once outside the loop, so only rendering is timed, header cells included.
  const xls::TCells& cells = file.Workbook().Sheets().GetSheet(0)->Cells();
  const FormatSettings fs = Comma();
  for (auto _ : state) {
    xls::TCellTextRenderer r(fs);
    size_t bytes = 0;
    // Summing the lengths keeps each rendered string in use.
    for (int i = 0; i < cells.Count(); ++i) bytes += r.Render(*cells.GetItem(i)).size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["cells"] = cells.Count();
}

void BM_ImportarExcel(benchmark::State& state) {
  const std::string& path = WorkbookPath(static_cast<int>(state.range(0)));
  const annex::AnnexEntry& a = *annex::FindAnnexByPath("anexo_a");
  const FormatSettings fs = Comma();
  for (auto _ : state) {
    // A fresh table on each pass, so rows never accumulate across iterations.
    annex::SheetTable t;
    annex::ImportarExcel(a, path, fs, t);
    benchmark::DoNotOptimize(t.RowCount());
  }
}

void BM_ImportAndMessage(benchmark::State& state) {
  const std::string& path = WorkbookPath(static_cast<int>(state.range(0)));
  const annex::AnnexEntry& a = *annex::FindAnnexByPath("anexo_a");
  const FormatSettings fs = Comma();
  size_t bytes = 0;
  for (auto _ : state) {
    annex::SheetTable t;
    annex::ImportarExcel(a, path, fs, t);
    // Period May 2024, type original, version 0.
    const std::string msg = annex::ArmarMensajeJSON(EncodeDate(2024, 5, 1), "original", 0, t, fs);
    bytes = msg.size();
    benchmark::DoNotOptimize(msg.data());
  }
  // Size of the last message built.
  state.counters["message_MB"] = static_cast<double>(bytes) / 1e6;
}

BENCHMARK(BM_OpenWorkbook)->Arg(65535)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderAllCells)->Arg(65535)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportarExcel)->Arg(65535)->Unit(benchmark::kMillisecond);
// Registered after the 65535-row benchmarks. The 16384 run makes WorkbookPath write a new file,
// and the 65535 run after it writes the large one again, both before their timed loops.
BENCHMARK(BM_ImportAndMessage)->Arg(16384)->Arg(65535)->Unit(benchmark::kMillisecond);

}  // namespace
