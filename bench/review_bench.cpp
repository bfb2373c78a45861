// What the review of the imported rows adds to an import of a full Anexo A workbook (65,535 rows
// of 25 columns): the import with and without the survey of the workbook, and the review itself
// over the imported table: once over the shared benchmark workbook, whose CUITs are consecutive
// numbers that mostly fail the check digit (three CUIT columns give close to 180,000 findings, the
// review's worst case), and once over the same workbook with valid CUITs (no findings, the usual
// case). Run with --benchmark_counters_tabular=true.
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

// A CUIT that passes every check, different for every row.
double ValidCuit(int row) {
  static const int kWeights[] = {5, 4, 3, 2, 7, 6, 5, 4, 3, 2};
  for (const long long prefix : {20LL, 27LL, 23LL}) {
    const long long base = prefix * 100000000LL + 30000000 + row;
    const std::string d = std::to_string(base);
    int sum = 0;
    for (size_t k = 0; k < 10; ++k) sum += (d[k] - '0') * kWeights[k];
    const int check = (11 - sum % 11) % 11;
    if (check != 10) return static_cast<double>(base * 10 + check);
  }
  return 0;
}

// The workbook, written once and removed at exit; `valid`: every CUIT cell holds a valid CUIT.
const std::string& WorkbookPath(bool valid) {
  static std::string paths[2];
  std::string& path = paths[valid ? 1 : 0];
  if (path.empty()) {
    path =
        (std::filesystem::temp_directory_path() /
         ("velmora-bench-review-" + std::to_string(::getpid()) + (valid ? "-valid" : "") + ".xls"))
            .string();
    velmora::testing::TestWorkbook wb = bench::MakeAnexoAWorkbook(65535);
    if (valid) {
      const annex::AnnexEntry& a = *annex::FindAnnexByPath("anexo_a");
      for (int c = 0; c < static_cast<int>(a.fields.size()); ++c)
        if (std::string(a.fields[static_cast<size_t>(c)].property).find("CUIT") !=
            std::string::npos)
          for (int r = 1; r <= 65535; ++r) wb.Number(r, c, ValidCuit(r));
    }
    wb.Save(path);
  }
  static struct Cleanup {
    ~Cleanup() {
      for (const auto& p : paths)
        if (!p.empty()) std::remove(p.c_str());
    }
  } cleanup;
  return path;
}

const annex::AnnexEntry& AnexoA() { return *annex::FindAnnexByPath("anexo_a"); }

void BM_ImportWithoutSurvey(benchmark::State& state) {
  const std::string& path = WorkbookPath(false);
  for (auto _ : state) {
    annex::SheetTable t;
    annex::ImportarExcel(AnexoA(), path, FormatSettings::Invariant(), t);
    benchmark::DoNotOptimize(t.RowCount());
  }
}

void BM_ImportWithSurvey(benchmark::State& state) {
  const std::string& path = WorkbookPath(false);
  for (auto _ : state) {
    annex::SheetTable t;
    annex::ImportSurvey survey;
    annex::ImportarExcel(AnexoA(), path, FormatSettings::Invariant(), t, {}, &survey);
    benchmark::DoNotOptimize(survey.dataRows);
  }
}

// state.range(0): 1 for the workbook of valid CUITs.
void BM_ReviewImport(benchmark::State& state) {
  annex::SheetTable t;
  annex::ImportSurvey survey;
  annex::ImportarExcel(AnexoA(), WorkbookPath(state.range(0) != 0), FormatSettings::Invariant(), t,
                       {}, &survey);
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
BENCHMARK(BM_ReviewImport)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
