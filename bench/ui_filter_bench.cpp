// The upper grid with a full Anexo A workbook (65,535 rows x 25 columns) imported: one filter
// pass from the input line (a contains-mask on a text column, two masks of which one on a
// formatted number column, a mask that matches nothing), clearing the filter, a sort by a number
// column and by a text column, and the column fitting. Each runs through the real model and a
// grid widget on the offscreen platform, as the Enter key in the input line does.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <memory>

#include "annex/ImportarExcel.h"
#include "app/ui/uGrillaDatos.h"
#include "app/ui/uModeloHojaCalculo.h"
#include "import_workbook.h"

namespace {

using velmora::app::TModeloHojaCalculo;
using velmora::app::TNxGrilla;

struct Grilla {
  TModeloHojaCalculo modelo{velmora::FormatSettings::FromLocale("es_AR.UTF-8")};
  TNxGrilla vista;
  Grilla() {
    const std::string ruta = "/tmp/velmora-ui-bench-anexo_a.xls";
    velmora::bench::MakeAnexoAWorkbook(65535).Save(ruta);
    const auto& anexo = *velmora::annex::FindAnnexByPath("anexo_a");
    modelo.Cambiar([&](velmora::annex::SheetTable& t) {
      t.SetColumns(velmora::annex::ColumnSpecsFor(anexo));
      velmora::annex::ImportarExcel(anexo, ruta, modelo.Formato(), t);
    });
    std::remove(ruta.c_str());
    vista.setModel(&modelo);
    vista.resize(1000, 700);
    vista.show();
  }
};

Grilla& La() {
  static Grilla g;
  return g;
}

void Filtrar(benchmark::State& state, std::vector<std::string> entradas) {
  Grilla& g = La();
  for (auto _ : state) {
    g.modelo.Filtrar(entradas);
    QApplication::processEvents();
  }
  state.counters["filas_visibles"] = g.modelo.rowCount();
  state.counters["filas"] = static_cast<double>(g.modelo.Tabla().RowCount());
  g.modelo.Filtrar({});
}

void BM_FiltroTextoContiene(benchmark::State& s) { Filtrar(s, {"*1234*"}); }
void BM_FiltroDosMascarasTextoYNumero(benchmark::State& s) {
  // Column 2 (ASOCIACIONES) is a text column, column 9 (IMPORTE) a "#,0.00" number column
  // shown in es_AR: amounts of a thousand or more.
  std::vector<std::string> e(25);
  e[2] = "s?rv*";
  e[9] = "*.*,??";
  Filtrar(s, e);
}
void BM_FiltroSinCoincidencias(benchmark::State& s) { Filtrar(s, {"zzz"}); }
void BM_FiltroVacio(benchmark::State& s) { Filtrar(s, {}); }

void BM_OrdenarNumero(benchmark::State& state) {
  Grilla& g = La();
  bool asc = true;
  for (auto _ : state) {
    g.modelo.sort(9, asc ? Qt::AscendingOrder : Qt::DescendingOrder);
    asc = !asc;
  }
}

void BM_OrdenarTexto(benchmark::State& state) {
  Grilla& g = La();
  bool asc = true;
  for (auto _ : state) {
    g.modelo.sort(3, asc ? Qt::AscendingOrder : Qt::DescendingOrder);
    asc = !asc;
  }
}

void BM_AjustarColumnas(benchmark::State& state) {
  Grilla& g = La();
  for (auto _ : state) g.vista.AjustarColumnas();
}

BENCHMARK(BM_FiltroTextoContiene)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FiltroDosMascarasTextoYNumero)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FiltroSinCoincidencias)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FiltroVacio)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OrdenarNumero)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OrdenarTexto)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AjustarColumnas)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
