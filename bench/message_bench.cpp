// Building the submission message for a full sheet (65,535 rows of Anexo A's 25 columns) and its
// indented rendering; run with --benchmark_counters_tabular=true to compare row counts.
#include <benchmark/benchmark.h>

#include "annex/Converters.h"
#include "annex/uAnexosJSONObjects.h"
#include "annex/uMensajeJSON.h"

namespace {

using namespace velmora;
using namespace velmora::annex;

// Values shaped like a real Anexo A: short codes and names, CUITs, amounts with cents.
SheetTable MakeAnexoA(size_t rows) {
  // The last text holds double quotes, so the message has to escape them.
  static const char* const kTexts[] = {"EMPRESA DEL LITORAL S.A.",
                                       "SERVICIOS",
                                       "MICRO",
                                       "PESOS",
                                       "BANCO DE LA NACION ARGENTINA",
                                       "FRANCES",
                                       "MENSUAL",
                                       "NO",
                                       "GC1",
                                       "Comercial \"A\""};
  SheetTable t;
  t.SetColumns(ColumnSpecsFor(*FindAnnexByPath("anexo_a")));
  // Rows are added up front, and the cells are then filled in place.
  t.AddRows(rows);
  for (size_t r = 0; r < rows; ++r) {
    for (size_t c = 0; c < t.ColumnCount(); ++c) {
      const SheetColumn& col = t.Column(c);
      if (col.kind == ColumnKind::Text) {
        // Column 0 gets a distinct order number for each row, 100000 + r.
        if (c == 0)
          t.SetText(r, c, std::to_string(100000 + r));
        else
          t.SetText(r, c, std::string(kTexts[(r + c) % 10]));
      } else if (col.mask.empty()) {
        t.SetNumber(r, c, 20304050607.0 + static_cast<double>(r));  // a CUIT
      } else {
        t.SetNumber(r, c, static_cast<double>(r % 5000) * 1234.56 + 0.25);
      }
    }
  }
  return t;
}

void BM_ArmarMensajeJSON(benchmark::State& state) {
  const SheetTable t = MakeAnexoA(static_cast<size_t>(state.range(0)));
  FormatSettings fs = FormatSettings::Invariant();
  // Sets a decimal comma; the thousands separator stays the invariant one.
  fs.DecimalSeparator.assign(1, ',');
  // Size of the last message, reported in MB.
  size_t bytes = 0;
  for (auto _ : state) {
    const std::string msg = ArmarMensajeJSON(EncodeDate(2024, 5, 1), "original", 0, t, fs);
    bytes = msg.size();
    benchmark::DoNotOptimize(msg.data());
  }
  state.counters["rows"] = static_cast<double>(state.range(0));
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_ArmarMensajeJSON)->Arg(16384)->Arg(32768)->Arg(65535)->Unit(benchmark::kMillisecond);

void BM_JsonReformatIndented(benchmark::State& state) {
  const SheetTable t = MakeAnexoA(static_cast<size_t>(state.range(0)));
  // Built once with invariant settings, so only the reformat is timed.
  const std::string msg =
      ArmarMensajeJSON(EncodeDate(2024, 5, 1), "original", 0, t, FormatSettings::Invariant());
  for (auto _ : state) {
    // true asks for the indented form.
    const std::string out = TConverters::JsonReformat(msg, true);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_JsonReformatIndented)->Arg(65535)->Unit(benchmark::kMillisecond);

}  // namespace
