// Bringing the pending statuses up to date: which statuses are asked for again, the summary line,
// and a run that stops on a refused token or when cancelled, leaving unasked sends as they were.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "history/HistoryTestDatabase.h"
#include "history/uActualizarPendientes.h"
#include "history/uEnviosEnCurso.h"
#include "history/uObservacionesServicio.h"
#include "support/TestHttpsServer.h"

namespace velmora::history {
namespace {

using testing::HistoryTestDatabase;
using velmora::testing::TestHttpsServer;

// Codes 0, 1 and 3 are non-final. Codes 2, 4, 5 and the out-of-range -1 are not. The filter must
// keep the non-final sends in their input order.
TEST(PendingStatuses, OnlyPendingProcessingAndFinishingWithPendingAreAskedAgain) {
  const struct {
    int32_t codigo;
    bool noFinal;
  } casos[] = {{0, true}, {1, true}, {2, false}, {3, true}, {4, false}, {5, false}, {-1, false}};
  std::vector<TFilaEnvio> envios;
  for (const auto& c : casos) {
    EXPECT_EQ(EsEstadoNoFinal(c.codigo), c.noFinal) << c.codigo;
    TFilaEnvio f;
    // The key is the case's 1-based position, so the expected keys {1, 2, 4} map back to the codes
    // 0, 1 and 3.
    f.APIEnvioID = static_cast<int32_t>(envios.size()) + 1;
    f.CodigoEstado = c.codigo;
    envios.push_back(f);
  }
  std::vector<int32_t> ids;
  for (const auto& f : FiltrarNoFinales(envios)) ids.push_back(f.APIEnvioID);
  EXPECT_EQ(ids, (std::vector<int32_t>{1, 2, 4}));
}

// Resumir counts each outcome and TextoResumen formats the counts. The "pendientes" part appears
// only in the case that has non-final answers. The finalizados, errores and sin respuesta parts
// appear even when zero.
TEST(PendingStatuses, TheSummaryCountsEachOutcome) {
  // Builds one query result from whether the server answered and the status code it carries.
  const auto consulta = [](bool respondida, int32_t codigo) {
    TConsultaPendiente c;
    c.Respondida = respondida;
    c.CodigoEstado = codigo;
    return c;
  };
  const struct {
    std::vector<TConsultaPendiente> consultas;
    std::string texto;
  } casos[] = {
      {{}, "0 consultados: 0 finalizados, 0 con errores, 0 sin respuesta"},
      {{consulta(true, 2), consulta(true, 2), consulta(true, 4), consulta(false, 0)},
       "4 consultados: 2 finalizados, 1 con errores, 1 sin respuesta"},
      // A send still processing, or one whose failed query keeps a final code, is counted by
      // what happened to the query.
      {{consulta(true, 1), consulta(true, 3), consulta(false, 2)},
       "3 consultados: 0 finalizados, 0 con errores, 2 pendientes, 1 sin respuesta"},
  };
  for (const auto& c : casos) EXPECT_EQ(TextoResumen(Resumir(c.consultas)), c.texto);
}

// Three sends in the same period with versions 0, 1 and 2, so the list and the Estados vector
// follow the order op-a, op-b, op-c. Op-a alone is moved to status code 1 and given one
// observation line, so the tests can check that a failed or cancelled query keeps both.
class PendingRun : public ::testing::Test {
 protected:
  void SetUp() override {
    int32_t version = 0;
    for (const char* id : {"op-a", "op-b", "op-c"}) {
      api::TDatosEnvio e;
      e.Version = version++;  // the list's order: by version within the period
      e.Periodo = EncodeDate(2024, 5, 1);
      e.Tipo = "original";
      e.URLMethod = "/anexo_6";
      e.OperationId = id;
      e.Rows = 7;
      e.ArchivoBytes = "libro";
      ASSERT_NO_THROW(registro.RegistrarEnvio(e));
    }
    // What an earlier answer left for op-a: a failed query must not erase it.
    ASSERT_TRUE(registro.ActualizarCodigoRespuesta("op-a", 1));
    registro.GuardarObservaciones("op-a", 1, {"Fila 1: en revisión"});
  }

  // Reads only the fixture's period and keeps the non-final rows. Here that is all three sends, so
  // a run that completed would ask three times.
  std::vector<TFilaEnvio> Pendientes() {
    return FiltrarNoFinales(CargarEnviosRealizados(EncodeDate(2024, 5, 1), EncodeDate(2024, 5, 1)));
  }
  // Points the updater at the local test server and gives it that server's CA file for the TLS
  // check.
  api::TAPIEndpoint Endpoint() { return {server.Url(), server.CAFile()}; }
  std::vector<std::string> Estados() {
    std::vector<std::string> r;
    for (const auto& f : CargarEnviosRealizados(EncodeDate(2024, 5, 1), EncodeDate(2024, 5, 1)))
      r.push_back(f.Resultado);
    return r;
  }

  HistoryTestDatabase db;
  TRegistroEnviosBD registro;
  TestHttpsServer server;
};

TEST_F(PendingRun, ARefusedTokenStopsTheRunAtItsFirstAnswer) {
  // Every request gets a 401 with an "Unauthenticated" body.
  server.Answer(401, R"({"data":{"error":{"message":"Unauthenticated","code":401}}})");
  TActualizadorPendientes actualizador(Endpoint(), "tok-vencido", {}, registro);
  std::vector<size_t> avance;
  const auto consultas = ActualizarPendientes(
      actualizador, Pendientes(), [&](size_t hechos, size_t total, const TConsultaPendiente&) {
        // Packs each progress call as done*10 + total. Both values stay below 10 here, so 13 means
        // exactly one call, after 1 of 3 queries.
        avance.push_back(hechos * 10 + total);
      });
  ASSERT_EQ(consultas.size(), 1u);
  EXPECT_EQ(avance, std::vector<size_t>{13});
  EXPECT_TRUE(consultas[0].TokenInvalido);
  EXPECT_FALSE(consultas[0].Respondida);
  EXPECT_EQ(consultas[0].Resultado, "Procesando");  // the stored status, untouched
  EXPECT_FALSE(consultas[0].Error.empty());
  // Only one request reached the server, so the run stopped after the refused token. It did not go
  // on to op-b and op-c.
  EXPECT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0].Header("Authorization"), "Bearer tok-vencido");
  // No stored status was rewritten. Op-a keeps the code set in SetUp, and the two unasked sends
  // stay as they were.
  EXPECT_EQ(Estados(), (std::vector<std::string>{"Procesando", "Pendiente", "Pendiente"}));
  EXPECT_EQ(ObtenerObservaciones(1)->Lineas, std::vector<std::string>{"Fila 1: en revisión"});
}

TEST_F(PendingRun, CancellingStopsTheQueryUnderWayAndAsksNoMore) {
  // The server keeps the first request open without answering, so the query stays in progress
  // until it is cancelled.
  server.HoldRequests();
  TActualizadorPendientes actualizador(Endpoint(), "tok", {}, registro);
  const auto pendientes = Pendientes();
  std::vector<TConsultaPendiente> consultas;
  // The run goes on a worker thread so this thread can cancel it while it waits on the held
  // request.
  std::thread trabajo([&] { consultas = ActualizarPendientes(actualizador, pendientes); });
  // Polls every 5 ms, for at most 2000 tries (about 10 s), until the server reports a held
  // request.
  for (int i = 0; i < 2000 && !server.Held(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(server.Held());
  actualizador.Cancelar();
  // The worker is joined before the server releases the request. The result therefore reflects the
  // cancellation, not a late answer.
  trabajo.join();
  server.Release();

  // Only the interrupted query is returned. It is neither answered nor marked as a token failure,
  // so cancelling is told apart from a refused token.
  ASSERT_EQ(consultas.size(), 1u);
  EXPECT_FALSE(consultas[0].Respondida);
  EXPECT_FALSE(consultas[0].TokenInvalido);
  EXPECT_EQ(consultas[0].Resultado, "Procesando");
  EXPECT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(Estados(), (std::vector<std::string>{"Procesando", "Pendiente", "Pendiente"}));
  EXPECT_EQ(ObtenerObservaciones(1)->Lineas, std::vector<std::string>{"Fila 1: en revisión"});

  // Cancelled before it starts: nothing is asked.
  TActualizadorPendientes otro(Endpoint(), "tok", {}, registro);
  otro.Cancelar();
  // A pre-cancelled updater returns an empty list. The server's request count stays at the one
  // from the first run.
  EXPECT_TRUE(ActualizarPendientes(otro, pendientes).empty());
  EXPECT_EQ(server.Requests().size(), 1u);
}

}  // namespace
}  // namespace velmora::history
