// Speed of the API answer readers, listaErrores, the credential blob and the settings file.
#include <benchmark/benchmark.h>

#include <string>

#include "api/uAPIConnect.h"
#include "api/uWSRespuestas.h"
#include "settings/TIniFile.h"
#include "settings/uCredenciales.h"

using namespace velmora;

namespace {

// Builds a status answer whose data.error is a string holding an escaped JSON array of messages
// numbered from row 2. For 2 messages the array text is [\"Fila 2: ...\",\"Fila 3: ...\"], and
// rows carries the message count.
std::string StatusAnswer(int messages) {
  std::string error = "[";
  for (int i = 0; i < messages; ++i) {
    // The first message only opens a quote. Each later one closes the previous quote, adds the
    // comma and opens the next.
    if (i)
      error += "\\\",\\\"";
    else
      error += "\\\"";
    error += "Fila " + std::to_string(i + 2) + ": el CUIT 20-12345678-9 no es válido";
  }
  error += "\\\"]";
  return R"({"status":{"code":4,"description":"Proceso con errores"},"data":{"error":")" + error +
         R"("},"operation_id":"6f1c2a9b-0000-4a4a-8b8b-123456789abc","rows":)" +
         std::to_string(messages) + "}";
}

void BM_LeerTWSAnexoResponse(benchmark::State& state) {
  const std::string body =
      R"({"success":false,"data":{"error":{"message":"Error de validación","code":422,)"
      R"("required_fields_errors":{"row":12,"field":"CUIT"},"type_fields_errors":{"row":13,)"
      R"("field":"MONTO"}},"operation_id":"","rows":0}})";
  // DoNotOptimize keeps the parsed answer in use so the read is not dropped.
  for (auto _ : state) benchmark::DoNotOptimize(api::LeerTWSAnexoResponse(body));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(body.size()));
}
BENCHMARK(BM_LeerTWSAnexoResponse);

// A status answer with N error messages, read and split into lines.
void BM_StatusAnswerAndLines(benchmark::State& state) {
  // Built once before the loop, so only reading the answer and splitting it into lines are timed.
  const std::string body = StatusAnswer(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    const auto op = api::LeerTWSDataOperation(body);
    benchmark::DoNotOptimize(op.data.listaErrores());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(body.size()));
}
BENCHMARK(BM_StatusAnswerAndLines)->Arg(10)->Arg(1000)->Arg(65535);

void BM_EncodeQueryValue(benchmark::State& state) {
  // Mixes non-ASCII letters, a euro sign and the query-reserved &, =, +, space and %, each of
  // which the encoder has to handle.
  const std::string value = "contraseña&con=símbolos+ %y€";
  for (auto _ : state) benchmark::DoNotOptimize(api::EncodeQueryValue(value));
}
BENCHMARK(BM_EncodeQueryValue);

void BM_EncriptarDesencriptar(benchmark::State& state) {
  const std::string text = "Usuario=usuario.largo@entidad.com.ar\r\nClave=ñandú&=+ %€\r\n";
  for (auto _ : state) {
    // Each pass times a full round trip: the blob is encrypted and then decrypted with the same
    // key text.
    const std::string blob = settings::EncriptarTexto("velmora-anexos", text);
    benchmark::DoNotOptimize(settings::DesencriptarTexto("velmora-anexos", blob));
  }
}
BENCHMARK(BM_EncriptarDesencriptar);

void BM_IniParseAndWrite(benchmark::State& state) {
  // CRLF lines, as in the stored settings file. The range(0) filler sections sit between [BD] and
  // [APIAnexos], so the key written below lies in the last section.
  std::string file = "[BD]\r\nDataBase=/datos/APIANEXOS.FDB\r\n";
  for (int i = 0; i < state.range(0); ++i)
    file += "[S" + std::to_string(i) + "]\r\nClave=valor " + std::to_string(i) + "\r\n";
  file += "[APIAnexos]\r\nStringConexion=XazyH5gJSZcoV9pPbmfiJP8rBUKq8uC2\r\n";
  for (auto _ : state) {
    // Parsed again on each pass, so every write starts from the original text.
    auto ini = settings::TIniFile::FromBytes(file);
    ini.WriteString("APIAnexos", "StringConexion", "otro");
    benchmark::DoNotOptimize(ini.ToBytes());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(file.size()));
}
BENCHMARK(BM_IniParseAndWrite)->Arg(2)->Arg(1000);

}  // namespace
