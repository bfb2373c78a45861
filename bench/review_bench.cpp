// What the review of the imported rows adds to an import of a full Anexo A workbook (65,535 rows
// of 25 columns): the import with and without the survey of the workbook, and the review itself
// over the imported table. The workbook's CUITs are consecutive numbers, so most of them fail the
// check digit: three CUIT columns give close to 180,000 findings, the review's worst case. Run
// with --benchmark_counters_tabular=true.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "annex/ImportReview.h"
#include "annex/ImportarExcel.h"
#include "import_workbook.h"

namespace {

using namespace velmora;

const std::string& WorkbookPath() {
  static const std::string path = [] {
    const std::string p = (std::filesystem::temp_directory_path() /
                           ("velmora-bench-review-" + std::to_string(::getpid()) + ".xls"))
                              .string();
    bench::MakeAnexoAWorkbook(65535).Save(p);
    return p;
  }();
  static struct Cleanup {
    ~Cleanup() { std::remove(path.c_str()); }
  } cleanup;
  return path;
}

const annex::AnnexEntry& AnexoA() { return *annex::FindAnnexByPath("anexo_a"); }

void BM_ImportWithoutSurvey(benchmark::State& state) {
  const std::string& path = WorkbookPath();
  for (auto _ : state) {
    annex::SheetTable t;
    annex::ImportarExcel(AnexoA(), path, FormatSettings::Invariant(), t);
    benchmark::DoNotOptimize(t.RowCount());
  }
}

void BM_ImportWithSurvey(benchmark::State& state) {
  const std::string& path = WorkbookPath();
  for (auto _ : state) {
    annex::SheetTable t;
    annex::ImportSurvey survey;
    annex::ImportarExcel(AnexoA(), path, FormatSettings::Invariant(), t, {}, &survey);
    benchmark::DoNotOptimize(survey.dataRows);
  }
}

void BM_ReviewImport(benchmark::State& state) {
  annex::SheetTable t;
  annex::ImportSurvey survey;
  annex::ImportarExcel(AnexoA(), WorkbookPath(), FormatSettings::Invariant(), t, {}, &survey);
  size_t findings = 0;
  for (auto _ : state) {
    const auto out = annex::ReviewImport(AnexoA(), t, survey);
    findings = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["findings"] = static_cast<double>(findings);
}

BENCHMARK(BM_ImportWithoutSurvey)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportWithSurvey)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReviewImport)->Unit(benchmark::kMillisecond);

}  // namespace
