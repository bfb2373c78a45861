// The history on a database of 1,000 recorded sends with 200 KB workbooks each (12 periods):
// listing one period, counting for the rectification proposal, and recording one more send.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>

#include "history/uAPIAnexosEntidades.h"
#include "history/uBaseDatosHistorial.h"
#include "history/uConexionHistorial.h"
#include "history/uEnviosEnCurso.h"
#include "history/uHistorialEnvios.h"

namespace {

using namespace velmora;

// Fixture that creates a history database in a fresh temporary folder, connects to it and records
// 1,000 sends before any benchmark runs.
struct Historial {
  std::string folder;
  Historial() {
    std::string tmpl =
        (std::filesystem::temp_directory_path() / "velmora-histbench-XXXXXX").string();
    folder = mkdtemp(tmpl.data());
    settings::TConfiguracionBD c;
    c.DataBase = folder + "/H.FDB";
    c.User_Name = "sysdba";
    // The database must exist and the connection must be configured before the first
    // RegistrarEnvio.
    history::CrearBaseDatosHistorial(c);
    history::ConfigurarConexionBD(c);
    history::TRegistroEnviosBD registro;
    const std::string libro(200 * 1024, 'w');
    for (int i = 0; i < 1000; ++i) {
      api::TDatosEnvio e;
      // i % 12 spreads the sends over the 12 months of 2024, 84 each for January to April and 83
      // for the rest. i % 3 makes two of every three sends rectificativas with version 1 or 2, and
      // originals get version 0.
      e.Periodo = EncodeDate(2024, 1 + i % 12, 1);
      e.Tipo = i % 3 ? "rectificativa" : "original";
      e.Version = i % 3;
      e.URLMethod = i % 2 ? "/anexo_b" : "/anexo_c";
      e.OperationId = "op-" + std::to_string(i);
      e.Rows = 100 + i;
      e.ArchivoBytes = libro;
      registro.RegistrarEnvio(e);
    }
  }
  // Releases the connection before deleting the folder that holds the database file.
  ~Historial() {
    history::LiberarConexionBD();
    std::filesystem::remove_all(folder);
  }
};

// Built on the first call, so setup falls outside every timed loop. It is destroyed at exit.
Historial& H() {
  static Historial h;
  return h;
}

void BM_ListarUnPeriodo(benchmark::State& state) {
  H();
  size_t filas = 0;
  for (auto _ : state)
    filas = history::CargarEnviosRealizados(EncodeDate(2024, 5, 1), EncodeDate(2024, 5, 1)).size();
  state.counters["filas"] = static_cast<double>(filas);
}
BENCHMARK(BM_ListarUnPeriodo)->Unit(benchmark::kMillisecond);

void BM_ContarRectificativas(benchmark::State& state) {
  H();
  for (auto _ : state)
    benchmark::DoNotOptimize(
        history::ObtenerProximaVersion(EncodeDate(2024, 5, 1), "/anexo_b", "rectificativa"));
}
BENCHMARK(BM_ContarRectificativas)->Unit(benchmark::kMillisecond);

void BM_RegistrarEnvio(benchmark::State& state) {
  H();
  history::TRegistroEnviosBD registro;
  api::TDatosEnvio e;
  e.Periodo = EncodeDate(2025, 1, 1);
  e.Tipo = "original";
  e.URLMethod = "/anexo_6";
  e.OperationId = "bench";
  e.ArchivoBytes = std::string(200 * 1024, 'b');
  // Each pass adds one more 200 KB send with the same data, so the table grows while this
  // benchmark runs.
  for (auto _ : state) registro.RegistrarEnvio(e);
}
BENCHMARK(BM_RegistrarEnvio)->Unit(benchmark::kMillisecond);

}  // namespace
