// The workbooks written for people: the template of the widest annex (Anexo A, 25 columns) and
// a history export of 10,000 sends with observations and 50 unconfirmed ones, each written to a
// file in a temporary folder as the command writes it.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "annex/uAnexosJSONObjects.h"
#include "core/DateTime.h"
#include "export/ExportacionHistorial.h"
#include "export/PlantillaAnexo.h"

namespace {

using namespace velmora;

// Makes the temporary folder once, on the first call, through a static initialised by a lambda.
// mkdtemp replaces the XXXXXX in place, and every later call returns the same path.
std::string Carpeta() {
  static std::string carpeta = [] {
    std::string t = "/tmp/velmora-bench-export-XXXXXX";
    return std::string(::mkdtemp(t.data()));
  }();
  return carpeta;
}

void BM_TemplateAnexoA(benchmark::State& state) {
  const annex::AnnexEntry& a = *annex::FindAnnexByPath("anexo_a");
  const std::string ruta = Carpeta() + "/plantilla.xlsx";
  // Every pass overwrites the same file, which is removed only after the loop.
  for (auto _ : state) exportacion::EscribirPlantilla(a, ruta);
  ::unlink(ruta.c_str());
}
BENCHMARK(BM_TemplateAnexoA)->Unit(benchmark::kMillisecond);

// Builds the history data. For example, i = 0 is a rectificativa of January 2020 with version 0, i
// = 3 a rectificativa of April 2023 with version 3, and i = 1 an original with version 0. Every
// fourth send gets two observation lines keyed by its APIEnvioID, so 10,000 sends give 2,500
// observations.
exportacion::TDatosExportacion Historial(int envios) {
  exportacion::TDatosExportacion d;
  d.Desde = EncodeDate(2020, 1, 1);
  d.Hasta = EncodeDate(2024, 12, 1);
  for (int i = 0; i < envios; ++i) {
    history::TFilaEnvio f;
    f.APIEnvioID = i + 1;
    f.Periodo = EncodeDate(2020 + i % 5, 1 + i % 12, 1);
    f.Tipo = i % 3 ? "original" : "rectificativa";
    f.Version = i % 3 ? 0 : i % 7;
    f.AnexoEnviado = "anexo_" + std::to_string(i % 17);
    f.IdentificacionEnvio = "OP-" + std::to_string(100000 + i);
    f.FilasEnviadas = i % 5000;
    f.Momento = f.Periodo + 35.4375;
    f.Resultado = "Proceso finalizado";
    d.Envios.push_back(f);
    if (i % 4 == 0)
      d.Observaciones[f.APIEnvioID] = {
          f.APIEnvioID, f.Momento + 1.25, 3, {"Fila 2: CUIT inválido", "Fila 9: IMPORTE vacío"}};
  }
  for (int i = 0; i < 50; ++i) {
    history::TEnvioEnCurso e;
    // i % 9 keeps the day a single digit from 1 to 9, so the fixed "0" gives days 01 to 09.
    e.Iniciado = "2024-06-0" + std::to_string(1 + i % 9) + "T10:31:05.123";
    e.Periodo = EncodeDate(2024, 5, 1);
    e.AnexoEnviado = "anexo_d";
    e.Tipo = "original";
    // 64 characters, the length of a SHA-256 hex digest.
    e.SHA256 = std::string(64, 'a');
    d.SinConfirmar.push_back(e);
  }
  return d;
}

void BM_HistoryExport(benchmark::State& state) {
  const auto datos = Historial(static_cast<int>(state.range(0)));
  const std::string ruta = Carpeta() + "/historial.xlsx";
  for (auto _ : state) exportacion::EscribirHistorialXlsx(datos, ruta);
  ::unlink(ruta.c_str());
  // Counts sends written per iteration.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_HistoryExport)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
