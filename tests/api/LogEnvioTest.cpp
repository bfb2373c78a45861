/*
 * Tests TLogEnvio, the exchange that posts an annex message or asks for an operation's status
 * against a local HTTPS server, through a fake history that notes each call instead of writing a
 * database. Unless the caller already set Iniciado, a send journals itself through IniciarEnvio
 * before posting. A clear answer then ends in RegistrarEnvio for an accepted annex, or in
 * DescartarEnvio for a refusal, while an answer that is not a readable verdict throws
 * EEnvioSinConfirmar and leaves the entry. Output lines and failure lines go to separate
 * callbacks, so tests check which stream each message took. Consult mode issues a GET and stores
 * the returned code through ActualizarCodigoRespuesta.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "api/uLogEnvio.h"
#include "api/uWSRespuestas.h"
#include "support/TempFolder.h"
#include "support/TestHttpsServer.h"

namespace velmora::api {
namespace {

using velmora::testing::TestHttpsServer;

// Records what the exchange asks of the history, and answers as told.
class FakeRegistro : public IRegistroEnvios {
 public:
  // Copies of what each journal or record call received, so tests can compare fields afterwards.
  std::vector<TDatosEnvio> iniciados;
  std::vector<TDatosEnvio> envios;
  std::vector<std::string> descartados;
  std::vector<std::pair<std::string, std::string>> anotados;  // key, operation id
  std::vector<std::pair<std::string, int32_t>> codigos;
  // Returned by ActualizarCodigoRespuesta when raise is off; false makes the consult report that
  // nothing was updated.
  bool answer = true;        // ActualizarCodigoRespuesta finds the send
  bool raise = false;        // every write fails as a database would
  bool raiseInicio = false;  // the journal cannot take the send
  std::string message = "violation of PRIMARY or UNIQUE KEY";
  // Set by the fixture to its output lines, so RegistrarEnvio can note how many were already
  // written.
  const std::vector<std::string>* lines = nullptr;
  size_t linesAtRecord = 0;  // lines already written when the send was recorded

  // Stamps each entry with a fixed prefix plus 100 + count (…100, …101), so later calls can be
  // matched to it. With raiseInicio set it throws before stamping, as a journal write that failed.
  void IniciarEnvio(TDatosEnvio& envio) override {
    if (raiseInicio) throw std::runtime_error("I/O error during write");
    envio.Iniciado = "2026-12-14T10:31:05." + std::to_string(100 + iniciados.size());
    iniciados.push_back(envio);
  }
  // The call is noted before throwing, so a failed record still shows as attempted, with its line
  // count taken.
  void RegistrarEnvio(const TDatosEnvio& envio) override {
    envios.push_back(envio);
    if (lines) linesAtRecord = lines->size();
    if (raise) throw std::runtime_error(message);
  }
  void DescartarEnvio(const TDatosEnvio& envio) override {
    descartados.push_back(envio.Iniciado);
    if (raise) throw std::runtime_error(message);
  }
  // Keeps the key and id as a pair, to show the id reached the entry after the record failed.
  void AnotarOperacion(const TDatosEnvio& envio) override {
    anotados.emplace_back(envio.Iniciado, envio.OperationId);
  }
  // Notes the call before throwing or answering, so a failed update is still seen as tried.
  bool ActualizarCodigoRespuesta(const std::string& id, int32_t codigo) override {
    codigos.emplace_back(id, codigo);
    if (raise) throw std::runtime_error("connection lost");
    return answer;
  }
};

class LogEnvioTest : public ::testing::Test {
 protected:
  // Without this link linesAtRecord would stay 0 for every send.
  void SetUp() override { registro.lines = &lines; }

  // With `errores`, the failure lines go there instead of `lines`.
  std::unique_ptr<TLogEnvio> Exchange(std::vector<std::string>* errores = nullptr) {
    // With no errores the failure callback stays empty; otherwise each failure line is appended
    // there.
    TLogEnvio::TEscribirLinea error;
    if (errores) error = [errores](const std::string& l) { errores->push_back(l); };
    // The log holds the fake history by reference, and the callback captures this, so the fixture
    // must outlive every log it makes.
    auto log = std::make_unique<TLogEnvio>(
        TAPIEndpoint{server.Url(), server.CAFile()}, registro,
        [this](const std::string& l) { lines.push_back(l); }, error);
    log->Token = "tok";
    log->URLMethod = "/anexo_6";
    // A non-ASCII value in the message lets the body comparison show that UTF-8 passes through
    // unchanged.
    log->JSONObject =
        R"({"PERIODO":"2024-05-01","TIPO":"original","VERSION":0,"LOTE":[{"A":"ñ"}]})";
    log->Periodo = 45413;
    log->Tipo = "original";
    log->Version = 0;
    log->ArchivoBytes = workbookBytes;
    return log;
  }

  std::string Host() const { return "Conectando localhost"; }

  TestHttpsServer server;
  FakeRegistro registro;
  std::vector<std::string> lines;
  // The explicit length keeps the zero bytes that a C-string constructor would cut off.
  const std::string workbookBytes = std::string("\xD0\xCF\x11\xE0\0\x01 bytes", 13);
};

TEST_F(LogEnvioTest, SendPostsTheMessageAndRecordsTheAcceptedAnnex) {
  server.Answer(200, R"({"success":true,"data":{"operation_id":"op-77","rows":1250}})");
  auto log = Exchange();
  // An accepted annex returns true rather than throwing.
  EXPECT_TRUE(log->EjecutarEnvio());

  const auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].method, "POST");
  EXPECT_EQ(reqs[0].target, "/api/v1.1/anexo_6");
  EXPECT_EQ(reqs[0].Header("Authorization"), "Bearer tok");
  EXPECT_EQ(reqs[0].Header("Accept"), "application/json");
  EXPECT_EQ(reqs[0].Header("Content-Type"), "application/json; charset=UTF-8");
  EXPECT_EQ(reqs[0].body, log->JSONObject);  // UTF-8, no byte-order mark

  EXPECT_EQ(lines, (std::vector<std::string>{
                       Host(), "/anexo_6", "Envío exitoso. Código de identificación recibido op-77",
                       "Guardado exitoso..."}));
  // The record carries the service's id and row count along with the period, kind, version, method
  // and bytes set on the log.
  ASSERT_EQ(registro.envios.size(), 1u);
  const TDatosEnvio& e = registro.envios[0];
  EXPECT_EQ(e.OperationId, "op-77");
  EXPECT_EQ(e.Rows, 1250);
  EXPECT_EQ(e.Periodo, 45413);
  EXPECT_EQ(e.Tipo, "original");
  EXPECT_EQ(e.Version, 0);
  EXPECT_EQ(e.URLMethod, "/anexo_6");
  EXPECT_EQ(e.ArchivoBytes, workbookBytes);
  EXPECT_TRUE(log->Registrado());
  EXPECT_EQ(log->OperationId(), "op-77");
  // Journaled before the post, and the record names that journal entry.
  ASSERT_EQ(registro.iniciados.size(), 1u);
  EXPECT_EQ(registro.iniciados[0].ArchivoBytes, workbookBytes);
  EXPECT_EQ(e.Iniciado, registro.iniciados[0].Iniciado);
  EXPECT_EQ(log->Iniciado, e.Iniciado);
  EXPECT_TRUE(registro.descartados.empty());
  // Recorded before the success line: only the two header lines were out by then.
  EXPECT_EQ(registro.linesAtRecord, 2u);
}

TEST_F(LogEnvioTest, EveryAnswerBranch) {
  struct Case {
    int status;
    const char* body;
    bool accepted;
    std::vector<std::string> tail;  // lines after the two header lines
  };
  const std::string err = "Hubo un error al procesar el anexo con mensaje: ";
  // Each case pairs an HTTP status and body with the lines expected after the two header lines.
  const Case cases[] = {
      {400,
       R"({"success":false,"data":{"error":{"message":"JSON mal formado","code":400}}})",
       false,
       {err + "JSON mal formado", "Requerimiento erroneo"}},
      {401,
       R"({"success":false,"data":{"error":{"message":"token vencido","code":401}}})",
       false,
       {err + "token vencido", "No autenticado"}},
      {422,
       R"({"success":false,"data":{"error":{"message":"v","code":422,"required_fields_errors":{"row":2,"field":"CUIT"}}}})",
       false,
       {err + "v", "Campo/s requerido ausente CUIT"}},
      {422,
       R"({"success":false,"data":{"error":{"message":"v","code":422,"type_fields_errors":{"row":2,"field":"MONTO"}}}})",
       false,
       {err + "v", "Campo/s con tipo erroneo MONTO"}},
      {422,
       R"({"success":false,"data":{"error":{"message":"v","code":422,"required_fields_errors":{"field":"A"},"type_fields_errors":{"field":"B"}}}})",
       false,
       {err + "v", "Campo/s requerido ausente A", "Campo/s con tipo erroneo B"}},
      {422, R"({"success":false,"data":{"error":{"message":"v","code":422}}})", false, {err + "v"}},
      {403,
       R"({"success":false,"data":{"error":{"message":"prohibido","code":403}}})",
       false,
       {err + "prohibido"}},
      {500,
       R"({"success":false,"data":{"error":{"message":"caído","code":500}}})",
       false,
       {err + "caído"}},
      // The code inside the answer decides, not the HTTP status.
      {200,
       R"({"success":false,"data":{"error":{"message":"x","code":401}}})",
       false,
       {err + "x", "No autenticado"}},
  };
  for (const auto& c : cases) {
    // Everything is reset per case because one fixture serves them all; each Exchange journals
    // anew and gets a fresh stamp.
    lines.clear();
    registro.envios.clear();
    registro.descartados.clear();
    server.Answer(c.status, c.body);
    std::vector<std::string> errores;
    auto log = Exchange(&errores);
    // A refusal returns false rather than throwing.
    EXPECT_EQ(log->EjecutarEnvio(), c.accepted) << c.body;
    // The refusal's lines report a failure: they go to the error lines.
    EXPECT_EQ(lines, (std::vector<std::string>{Host(), "/anexo_6"})) << c.body;
    EXPECT_EQ(errores, c.tail) << c.body;
    EXPECT_EQ(registro.envios.size(), 0u) << c.body;
    // A clear refusal: the journal entry goes, there is nothing to settle.
    EXPECT_EQ(registro.descartados, std::vector<std::string>{log->Iniciado}) << c.body;
  }
}

// Only a readable object saying "success": false is the service's refusal: what a gateway or a
// proxy answered in its place says nothing about the annex, which the service may hold.
TEST_F(LogEnvioTest, AnAnswerThatIsNotARefusalLeavesTheSendUnconfirmed) {
  // The 302 case carries a refusal body yet is not taken as one, unlike the 500 case with
  // "success": false in the refusal table.
  const std::pair<int, const char*> cases[] = {
      {504, R"({"message":"Gateway Timeout"})"},
      {502, "{}"},
      {500, R"({"data":{"error":{"message":"caído","code":500}}})"},
      {401, R"({"error":"Unauthorized"})"},
      {200, "[]"},
      {503, "<html>Service Unavailable</html>"},
      {302, R"({"success":false,"data":{"error":{"message":"movido","code":302}}})"},
  };
  for (const auto& [status, body] : cases) {
    lines.clear();
    registro.envios.clear();
    registro.descartados.clear();
    server.Answer(status, body);
    std::vector<std::string> errores;
    auto log = Exchange(&errores);
    // try and catch rather than EXPECT_THROW, so the exception's message can be checked.
    try {
      log->EjecutarEnvio();
      ADD_FAILURE() << "taken for an answer about the annex: " << status << " " << body;
    } catch (const EEnvioSinConfirmar& e) {
      EXPECT_NE(std::string(e.what()).find("HTTP " + std::to_string(status)), std::string::npos)
          << e.what();
      EXPECT_NE(std::string(e.what()).find("pudo haber recibido"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(errores.empty()) << body;
    EXPECT_TRUE(registro.descartados.empty()) << body;
    EXPECT_TRUE(registro.envios.empty()) << body;
  }
}

TEST_F(LogEnvioTest, ASuccessWithoutAnOperationIdIsNotRecordedAndStaysUnconfirmed) {
  // Three shapes all count as lacking an id: no data, data without the field, and an empty id.
  for (const char* body : {R"({"success":true})", R"({"success":true,"data":{"rows":1}})",
                           R"({"success":true,"data":{"operation_id":"","rows":1}})"}) {
    lines.clear();
    registro.envios.clear();
    server.Answer(200, body);
    auto log = Exchange();
    try {
      log->EjecutarEnvio();
      ADD_FAILURE() << "taken for a good send: " << body;
    } catch (const EEnvioSinConfirmar& e) {
      EXPECT_NE(std::string(e.what()).find("incompleta"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("pudo haber recibido"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(registro.envios.empty()) << body;
    EXPECT_TRUE(registro.descartados.empty()) << body;
    EXPECT_FALSE(log->Registrado());
    EXPECT_EQ(lines, (std::vector<std::string>{Host(), "/anexo_6"})) << body;
  }
}

TEST_F(LogEnvioTest, UnreadableAnswersAreRaisedAfterTheHeaderLines) {
  struct Case {
    const char* body;
    const char* message;  // nullptr: any message
  };
  // Only the empty body has a fixed message. The rest, an array, a bare string, a non-boolean
  // success and HTML, may say anything.
  const Case cases[] = {{"", "Invalid body"},
                        {"[true]", nullptr},
                        {"\"ok\"", nullptr},
                        {R"({"success":"yes"})", nullptr},
                        {"<html>502</html>", nullptr}};
  for (const auto& c : cases) {
    lines.clear();
    server.Answer(200, c.body);
    auto log = Exchange();
    try {
      log->EjecutarEnvio();
      ADD_FAILURE() << "accepted: " << c.body;
    } catch (const EEnvioSinConfirmar& e) {
      // The service may have taken the annex before it answered badly: the entry stays.
      if (c.message) {
        EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
      }
      EXPECT_NE(std::string(e.what()).find("queda sin confirmar"), std::string::npos);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{Host(), "/anexo_6"}));
  }
  EXPECT_TRUE(registro.envios.empty());
  EXPECT_TRUE(registro.descartados.empty());
}

TEST_F(LogEnvioTest, ASendTheJournalCannotTakeIsNotSent) {
  registro.raiseInicio = true;
  auto log = Exchange();
  // The journal's exception passes out unchanged. Journaling comes before the header lines, so no
  // line is written and no request is made.
  EXPECT_THROW(log->EjecutarEnvio(), std::runtime_error);
  EXPECT_TRUE(server.Requests().empty());
  EXPECT_TRUE(lines.empty());
}

TEST_F(LogEnvioTest, ASendTheCallerJournaledIsNotJournaledAgain) {
  server.Answer(200, R"({"success":true,"data":{"operation_id":"op-5","rows":1}})");
  auto log = Exchange();
  // A stamp already set skips IniciarEnvio, and the record reuses that stamp and the version 4
  // given here.
  log->Iniciado = "2026-12-14T09:00:00.000";
  log->Version = 4;
  EXPECT_TRUE(log->EjecutarEnvio());
  EXPECT_TRUE(registro.iniciados.empty());
  ASSERT_EQ(registro.envios.size(), 1u);
  EXPECT_EQ(registro.envios[0].Iniciado, "2026-12-14T09:00:00.000");
  EXPECT_EQ(registro.envios[0].Version, 4);
}

TEST_F(LogEnvioTest, AnAcceptedSendThatCannotBeRecordedSaysSoOnTheErrorLines) {
  server.Answer(200, R"({"success":true,"data":{"operation_id":"op-9","rows":3}})");
  registro.raise = true;
  const std::string aviso =
      "El envío fue aceptado pero no se pudo guardar en el historial. Código de identificación "
      "op-9. Error: ";
  struct Caso {
    std::string mensaje;
    std::string enLaLinea;
  } casos[] = {
      {"violation of PRIMARY or UNIQUE KEY", "violation of PRIMARY or UNIQUE KEY"},
      // Firebird's messages span lines; the operation id must stay on the one line that says so.
      {"lock conflict\r\n-concurrent update\n-At block",
       "lock conflict  -concurrent update -At block"},
  };
  // Each line-break character becomes one space. "lock conflict\r\n-concurrent" gives "lock
  // conflict  -concurrent" with two spaces, so the error is one line.
  for (const auto& c : casos) {
    lines.clear();
    registro.anotados.clear();
    registro.message = c.mensaje;
    std::vector<std::string> errores;
    auto log = Exchange(&errores);
    // The send still returns true because the service accepted it; Registrado stays false because
    // the record failed.
    EXPECT_TRUE(log->EjecutarEnvio());
    EXPECT_FALSE(log->Registrado());
    EXPECT_EQ(lines,
              (std::vector<std::string>{Host(), "/anexo_6",
                                        "Envío exitoso. Código de identificación recibido op-9"}));
    EXPECT_EQ(errores,
              std::vector<std::string>{aviso + c.enLaLinea + ". Queda como envío sin confirmar."});
    // The entry stays, with the id the service gave kept in it.
    EXPECT_TRUE(registro.descartados.empty());
    EXPECT_EQ(registro.anotados,
              (std::vector<std::pair<std::string, std::string>>{{log->Iniciado, "op-9"}}));
  }
}

TEST_F(LogEnvioTest, TheGivenWorkbookBytesAreStoredAsGiven) {
  server.Answer(200, R"({"success":true,"data":{"operation_id":"op-1","rows":1}})");
  auto log = Exchange();
  // The explicit length of 14 keeps the zero byte between "imported" and "bytes".
  log->ArchivoBytes = std::string("imported\0bytes", 14);
  EXPECT_TRUE(log->EjecutarEnvio());
  ASSERT_EQ(registro.envios.size(), 1u);
  EXPECT_EQ(registro.envios[0].ArchivoBytes, std::string("imported\0bytes", 14));
}

TEST_F(LogEnvioTest, ARequestThatIsNeverAnsweredEndsAtTheStallLimit) {
  server.HoldRequests();
  auto log = Exchange();
  // The held request sends no data, so the one-second inactivity limit ends it. The request was
  // already out, so the fate is unknown.
  log->Limites.conexionSegundos = 5;
  log->Limites.inactividadSegundos = 1;
  log->ArchivoBytes = "x";
  try {
    log->EjecutarEnvio();
    ADD_FAILURE() << "a request that was never answered ended without an error";
  } catch (const EEnvioSinConfirmar& e) {
    // The request was out: the service may hold it, and the entry stays to say so.
    EXPECT_NE(std::string(e.what()).find("no respondió a tiempo"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("pudo haber recibido"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(registro.envios.empty());
  EXPECT_TRUE(registro.descartados.empty());
  server.Release();
}

TEST_F(LogEnvioTest, TheDeadlineBoundsTheWholeWaitWhateverTheStallLimit) {
  server.HoldRequests();
  auto log = Exchange();
  // The deadline is an absolute steady_clock time point, counted from before the request.
  log->Limites.plazo = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  const auto inicio = std::chrono::steady_clock::now();
  EXPECT_THROW(log->EjecutarEnvio(), EEnvioSinConfirmar);
  // The stall limit is 300 s: only the deadline can have ended it.
  EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(60));
  // A deadline already past sends nothing at all.
  auto otro = Exchange();
  // A deadline already past throws EAPITiempoAgotado before posting. The request count stays at
  // the one held earlier, and this entry is discarded.
  otro->Limites.plazo = std::chrono::steady_clock::now();
  EXPECT_THROW(otro->EjecutarEnvio(), EAPITiempoAgotado);
  EXPECT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(registro.descartados, std::vector<std::string>{otro->Iniciado});
  server.Release();
}

TEST_F(LogEnvioTest, ARequestThatNeverLeftLeavesNothingToSettle) {
  // Nothing is expected to listen on port 1 of the loopback address. No failure callback is given
  // here.
  auto log =
      std::make_unique<TLogEnvio>(TAPIEndpoint{"https://127.0.0.1:1", server.CAFile()}, registro,
                                  [this](const std::string& l) { lines.push_back(l); });
  log->URLMethod = "/anexo_6";
  log->ArchivoBytes = "x";
  try {
    log->EjecutarEnvio();
    ADD_FAILURE() << "sent to a closed port";
  } catch (const EEnvioSinConfirmar& e) {
    ADD_FAILURE() << "a refused connection taken for an unknown fate: " << e.what();
  } catch (const EAPITransporte& e) {
    EXPECT_FALSE(e.PedidoEnviado());
  }
  ASSERT_EQ(registro.iniciados.size(), 1u);
  EXPECT_EQ(registro.descartados, std::vector<std::string>{log->Iniciado});
}

TEST_F(LogEnvioTest, ATokenWithALineBreakIsNotSent) {
  auto log = Exchange();
  // A token containing CR LF is rejected before any request is made, and its journal entry is
  // discarded.
  log->Token = "tok\r\nX-Injected: 1";
  EXPECT_THROW(log->EjecutarEnvio(), EAPITransporte);
  EXPECT_TRUE(server.Requests().empty());
  EXPECT_EQ(registro.descartados, std::vector<std::string>{log->Iniciado});
}

TEST_F(LogEnvioTest, EmptyTokenStillSendsTheBearerHeader) {
  server.Answer(200, R"({"success":true,"data":{"operation_id":"op"}})");
  auto log = Exchange();
  log->Token.clear();
  EXPECT_TRUE(log->EjecutarEnvio());
  // The server's parser trims the trailing space of "Bearer ".
  EXPECT_EQ(server.Requests().at(0).Header("Authorization").rfind("Bearer", 0), 0u);
}

// Consult logs need no method, message or bytes. ModoConsulta turns Ejecutar into the status query
// for IDEnvio.
std::unique_ptr<TLogEnvio> ConsultExchange(TestHttpsServer& server, FakeRegistro& registro,
                                           std::vector<std::string>& lines, const std::string& id) {
  auto log = std::make_unique<TLogEnvio>(TAPIEndpoint{server.Url(), server.CAFile()}, registro,
                                         [&lines](const std::string& l) { lines.push_back(l); });
  log->ModoConsulta = true;
  log->Token = "tok";
  log->IDEnvio = id;
  return log;
}

const std::string kSep(kSeparadorEstado);

TEST_F(LogEnvioTest, ConsultAsksForTheStatusAndStoresTheCode) {
  // data.error is a string holding a list. Each element becomes one output line, and the quotes
  // around MONTO do not appear in it.
  server.Answer(200, R"({"status":{"code":2,"description":"Proceso finalizado"},
      "data":{"error":"[\"Fila 3: CUIT inválido\",\"Fila 9: \"MONTO\" vacío\"]"}})");
  auto log = ConsultExchange(server, registro, lines, "op-77");
  log->Ejecutar();
  const auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].method, "GET");
  EXPECT_EQ(reqs[0].target, "/api/v1.1/operation/status/op-77");
  EXPECT_EQ(reqs[0].Header("Authorization"), "Bearer tok");
  EXPECT_EQ(reqs[0].Header("Accept"), "application/json");
  EXPECT_FALSE(reqs[0].HasHeader("Content-Type"));
  EXPECT_EQ(reqs[0].body, "");

  // The layout: host line, an empty line, separator, "Estado (code): description", separator, then
  // the error lines.
  EXPECT_EQ(lines,
            (std::vector<std::string>{Host(), "", kSep, "Estado (2): Proceso finalizado", kSep,
                                      "Fila 3: CUIT inválido", "Fila 9: MONTO vacío"}));
  EXPECT_EQ(registro.codigos, (std::vector<std::pair<std::string, int32_t>>{{"op-77", 2}}));
}

TEST_F(LogEnvioTest, ConsultEncodesTheOperationIdAsOnePathSegment) {
  server.Answer(200, R"({"status":{"code":1,"description":"Procesando"}})");
  auto log = ConsultExchange(server, registro, lines, "a/../b?c#d");
  log->MostrarEstadoEnvio();
  // Slash, question mark and hash are percent-encoded and the dots are kept, so the id cannot
  // leave its path segment.
  EXPECT_EQ(server.Requests().at(0).target, "/api/v1.1/operation/status/a%2F..%2Fb%3Fc%23d");
  // The history is still updated under the id as stored.
  EXPECT_EQ(registro.codigos.at(0).first, "a/../b?c#d");
}

TEST_F(LogEnvioTest, ConsultWithoutStatusOrWithAFailedUpdate) {
  // A refused query (before sign-in, unknown id) carries no status: the stored one stays.
  for (const auto& [status, body] : std::vector<std::pair<int, std::string>>{
           {404, R"({"data":{"error":"uno"}})"},
           {401, R"({"message":"Unauthenticated.","data":{"error":"uno"}})"},
           {200, R"({"status":{"description":"sin código"},"data":{"error":"uno"}})"}}) {
    lines.clear();
    server.Answer(status, body);
    auto log = ConsultExchange(server, registro, lines, "op");
    // Every case returns 0. A missing status or code shows as code 0, a note takes the sixth line,
    // and no update is tried.
    EXPECT_EQ(log->MostrarEstadoEnvio(), 0);
    EXPECT_FALSE(log->Registrado());
    ASSERT_EQ(lines.size(), 7u) << body;
    EXPECT_EQ(lines[3].rfind("Estado (0): ", 0), 0u);
    EXPECT_EQ(lines[5], "La respuesta no informa un estado: el historial no se modificó");
    EXPECT_EQ(lines[6], "uno");
    EXPECT_TRUE(registro.codigos.empty()) << body;
  }

  lines.clear();
  registro.answer = false;
  // The update is tried but finds no send, so the notice takes the place of the error lines,
  // followed by "uno".
  server.Answer(200, R"({"status":{"code":0,"description":""},"data":{"error":"uno"}})");
  auto log = ConsultExchange(server, registro, lines, "op");
  EXPECT_EQ(log->MostrarEstadoEnvio(), 0);
  EXPECT_EQ(lines,
            (std::vector<std::string>{Host(), "", kSep, "Estado (0): ", kSep,
                                      "El código de respuesta no se pudo actualizar...", "uno"}));
  EXPECT_EQ(registro.codigos.at(0).second, 0);

  lines.clear();
  registro.answer = true;
  // The update throws, and its message is appended after the notice on the same line.
  registro.raise = true;  // a database failure: said with the database's message
  server.Answer(200, R"({"status":{"code":3,"description":"d"},"data":{"error":""}})");
  auto again = ConsultExchange(server, registro, lines, "op");
  again->MostrarEstadoEnvio();
  EXPECT_FALSE(again->Registrado());
  EXPECT_EQ(lines, (std::vector<std::string>{Host(), "", kSep, "Estado (3): d", kSep,
                                             "El código de respuesta no se pudo actualizar... "
                                             "connection lost"}));
}

TEST_F(LogEnvioTest, ConsultRefusesUnreadableAnswers) {
  server.Answer(200, "");
  auto log = ConsultExchange(server, registro, lines, "op");
  // Both an empty body and a code given as a string are refused before any update; the same log
  // serves both calls.
  EXPECT_THROW(log->MostrarEstadoEnvio(), EWSRespuestaInvalida);
  server.Answer(200, R"({"status":{"code":"2"}})");
  EXPECT_THROW(log->MostrarEstadoEnvio(), EWSRespuestaInvalida);
  EXPECT_TRUE(registro.codigos.empty());
}

TEST_F(LogEnvioTest, LinesArriveWhileTheRequestWaitsAndCancelStopsIt) {
  server.HoldRequests();
  std::vector<std::string> seenBeforeAnswer;
  auto log = Exchange();
  // The thread polls up to 1000 × 5 ms for the held request. It then copies the lines written so
  // far and cancels from outside the exchange thread.
  std::thread canceller([&] {
    for (int i = 0; i < 1000 && !server.Held(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    seenBeforeAnswer = lines;  // the exchange thread is blocked in the request now
    log->Cancelar();
  });
  // Cancelled once the request was out: its fate is unknown, not cancelled.
  EXPECT_THROW(log->EjecutarEnvio(), EEnvioSinConfirmar);
  canceller.join();
  EXPECT_EQ(seenBeforeAnswer, (std::vector<std::string>{Host(), "/anexo_6"}));
  EXPECT_TRUE(registro.envios.empty());
}

TEST_F(LogEnvioTest, ProcesarRespuestaAloneRecordsTheGivenBytes) {
  auto log = Exchange();
  // The body and bytes are passed directly with no HTTP call. The record takes these bytes, not
  // ArchivoBytes.
  EXPECT_TRUE(
      log->ProcesarRespuesta(R"({"success":true,"data":{"operation_id":"o","rows":5}})", "abc"));
  ASSERT_EQ(registro.envios.size(), 1u);
  EXPECT_EQ(registro.envios[0].ArchivoBytes, "abc");
  EXPECT_EQ(registro.envios[0].Rows, 5);
}

}  // namespace
}  // namespace velmora::api
