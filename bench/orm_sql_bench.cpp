// The persistence framework's per-statement work: writing the SQL text of the history queries
// (a range select with ordering, the insert of a send with its workbook, an update by key) and
// the text conversions of field values.
#include <benchmark/benchmark.h>

#include "orm/uFBGeneratorManager.h"

namespace velmora::orm {
namespace {

// Nine fields of table APIEnvio in a fixed order that the benchmarks index by: 0 is the key, 1
// Periodo, 2 Tipo, 6 CantFilasEnviadas and 8 the Archivo blob.
std::unique_ptr<TORMColeccionCampos> FilaDeEnvio() {
  auto l = std::make_unique<TORMColeccionCampos>();
  // Only the key column passes "APIEnvio" as the third argument and true to the two flags after
  // the four zeros. Every other column sets the fourth flag after them instead.
  auto columna = [&](const char* nombre, TORMTipoDato tipo, bool clave) {
    l->Agregar(std::make_unique<TORMCampo>("APIEnvio", nombre, clave ? "APIEnvio" : "", "", "", 0,
                                           0, 0, 0, clave, clave, false, !clave, tipo, faNinguna,
                                           TValor(), false));
  };
  columna("APIEnvioID", tdInteger, true);
  columna("Periodo", tdDate, false);
  columna("Tipo", tdString, false);
  columna("Version", tdInteger, false);
  columna("Anexo", tdString, false);
  columna("IdOperacion", tdString, false);
  columna("CantFilasEnviadas", tdInteger, false);
  columna("FechaEnvio", tdDateTime, false);
  columna("Archivo", tdBlobBinary, false);
  return l;
}

void BM_SelectRangoOrdenado(benchmark::State& state) {
  auto campos = FilaDeEnvio();
  TFBGeneratorManager gm;
  for (auto _ : state) {
    // The statement and its conditions are rebuilt on each pass, so their construction is timed
    // along with the SQL text.
    TSelectStatement s(campos.get());
    // Together the two comparisons select Periodo from 45000 to 45300 inclusive.
    s.Condicion().Agregar(std::make_unique<TCondicionComparacion>((*campos)[1], tcMayorIgual,
                                                                  TValor::FromDateTime(45000)));
    s.Condicion().Agregar(std::make_unique<TCondicionComparacion>((*campos)[1], tcMenorIgual,
                                                                  TValor::FromDateTime(45300)));
    // Ordered by Periodo, then by Tipo.
    s.Orden().Agregar((*campos)[1], toAscendente);
    s.Orden().Agregar((*campos)[2], toAscendente);
    benchmark::DoNotOptimize(gm.GetSQLString(s));
  }
}
BENCHMARK(BM_SelectRangoOrdenado);

// Insert of one send with a workbook of state.range(0) bytes (copied once into the parameter).
void BM_InsertConArchivo(benchmark::State& state) {
  auto campos = FilaDeEnvio();
  // Fields 1 to 7 get the text "7". Field 8 gets range(0) bytes of 0x5A, so the three runs insert
  // 0 bytes, 1 MiB and 16 MiB.
  for (int i = 1; i < 8; ++i) (*campos)[i]->SetAsString("7");
  (*campos)[8]->AsStream().LoadFromBytes(TBytes(static_cast<size_t>(state.range(0)), 0x5A));
  TFBGeneratorManager gm;
  for (auto _ : state) {
    TInsertStatement ins(campos.get());
    benchmark::DoNotOptimize(gm.GetSQLString(ins));
  }
  // Bytes per second counts only the workbook size.
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_InsertConArchivo)->Arg(0)->Arg(1 << 20)->Arg(16 << 20);

void BM_UpdatePorClave(benchmark::State& state) {
  auto campos = FilaDeEnvio();
  (*campos)[0]->SetAsInteger(7);
  // The changed marks are cleared after the key is set, so inside the loop only field 6 is set
  // again.
  campos->SetFueronCambiados(false);
  TFBGeneratorManager gm;
  for (auto _ : state) {
    (*campos)[6]->SetAsInteger(static_cast<int32_t>(state.iterations()));
    TUpdateStatement upd(campos.get());
    // WHERE on the key equal to 7, the value stored above.
    upd.Condicion().Agregar(
        std::make_unique<TCondicionComparacion>((*campos)[0], tcIgual, TValor(7)));
    benchmark::DoNotOptimize(gm.GetSQLString(upd));
  }
}
BENCHMARK(BM_UpdatePorClave);

void BM_TextoDeValores(benchmark::State& state) {
  FormatSettings fs = FormatSettings::Invariant();
  fs.DecimalSeparator = ",";
  // Day/month/year short date, used by both the formatting and the parsing below.
  fs.ShortDateFormat = "dd/mm/yyyy";
  const TValor fecha = TValor::FromDateTime(45123.5), numero = TValor(1234.5678);
  for (auto _ : state) {
    // Each value is formatted with the comma settings and parsed back with the same settings,
    // timing both directions.
    const std::string f = fecha.AsString(fs), n = numero.AsString(fs);
    benchmark::DoNotOptimize(TValor(f).AsDateTime(fs));
    benchmark::DoNotOptimize(TValor(n).AsDouble(fs));
  }
}
BENCHMARK(BM_TextoDeValores);

}  // namespace
}  // namespace velmora::orm
