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
  std::vector<TDatosEnvio> envios;
  std::vector<std::pair<std::string, int32_t>> codigos;
  bool answer = true;
  bool raise = false;
  std::string message = "violation of PRIMARY or UNIQUE KEY";

  bool RegistrarEnvio(const TDatosEnvio& envio, std::string& mensaje) override {
    envios.push_back(envio);
    if (raise) throw std::runtime_error("lock conflict on no wait transaction");
    if (!answer) mensaje = message;
    return answer;
  }
  bool ActualizarCodigoRespuesta(const std::string& id, int32_t codigo) override {
    codigos.emplace_back(id, codigo);
    if (raise) throw std::runtime_error("connection lost");
    return answer;
  }
};

class LogEnvioTest : public ::testing::Test {
 protected:
  void SetUp() override { workbook = dir.Write("anexo.xls", workbookBytes); }

  std::unique_ptr<TLogEnvio> Exchange() {
    auto log = std::make_unique<TLogEnvio>(TAPIEndpoint{server.Url(), server.CAFile()}, registro,
                                           [this](const std::string& l) { lines.push_back(l); });
    log->Token = "tok";
    log->URLMethod = "/anexo_6";
    log->JSONObject =
        R"({"PERIODO":"2024-05-01","TIPO":"original","VERSION":0,"LOTE":[{"A":"ñ"}]})";
    log->Periodo = 45413;
    log->Tipo = "original";
    log->Version = 0;
    log->Archivo = workbook;
    return log;
  }

  std::string Host() const { return "Conectando localhost"; }

  TestHttpsServer server;
  FakeRegistro registro;
  std::vector<std::string> lines;
  velmora::testing::TempFolder dir{"velmora-logenvio"};
  std::string workbook;
  const std::string workbookBytes = std::string("\xD0\xCF\x11\xE0\0\x01 bytes", 13);
};

TEST_F(LogEnvioTest, SendPostsTheMessageAndRecordsTheAcceptedAnnex) {
  server.Answer(200, R"({"success":true,"data":{"operation_id":"op-77","rows":1250}})");
  auto log = Exchange();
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
  ASSERT_EQ(registro.envios.size(), 1u);
  const TDatosEnvio& e = registro.envios[0];
  EXPECT_EQ(e.OperationId, "op-77");
  EXPECT_EQ(e.Rows, 1250);
  EXPECT_EQ(e.Periodo, 45413);
  EXPECT_EQ(e.Tipo, "original");
  EXPECT_EQ(e.Version, 0);
  EXPECT_EQ(e.URLMethod, "/anexo_6");
  EXPECT_EQ(e.Archivo, workbook);
  EXPECT_EQ(e.ArchivoBytes, workbookBytes);
  EXPECT_TRUE(log->Registrado());
  EXPECT_EQ(log->OperationId(), "op-77");
}

TEST_F(LogEnvioTest, EveryAnswerBranch) {
  struct Case {
    int status;
    const char* body;
    bool accepted;
    std::vector<std::string> tail;  // lines after the two header lines
  };
  const std::string err = "Hubo un error al procesar el anexo con mensaje: ";
  const Case cases[] = {
      {200,
       R"({"success":true})",
       true,
       {"Envío exitoso. Código de identificación recibido ", "Guardado exitoso..."}},
      {400,
       R"({"success":false,"data":{"error":{"message":"JSON mal formado","code":400}}})",
       false,
       {err + "JSON mal formado", "Requerimiento erroneo"}},
      {401,
       R"({"data":{"error":{"message":"token vencido","code":401}}})",
       false,
       {err + "token vencido", "No autenticado"}},
      {422,
       R"({"data":{"error":{"message":"v","code":422,"required_fields_errors":{"row":2,"field":"CUIT"}}}})",
       false,
       {err + "v", "Campo/s requerido ausente CUIT"}},
      {422,
       R"({"data":{"error":{"message":"v","code":422,"type_fields_errors":{"row":2,"field":"MONTO"}}}})",
       false,
       {err + "v", "Campo/s con tipo erroneo MONTO"}},
      {422,
       R"({"data":{"error":{"message":"v","code":422,"required_fields_errors":{"field":"A"},"type_fields_errors":{"field":"B"}}}})",
       false,
       {err + "v", "Campo/s requerido ausente A", "Campo/s con tipo erroneo B"}},
      {422, R"({"data":{"error":{"message":"v","code":422}}})", false, {err + "v"}},
      {403, R"({"data":{"error":{"message":"prohibido","code":403}}})", false, {err + "prohibido"}},
      {500, R"({"data":{"error":{"message":"caído","code":500}}})", false, {err + "caído"}},
      // The code inside the answer decides, not the HTTP status.
      {200,
       R"({"success":false,"data":{"error":{"message":"x","code":401}}})",
       false,
       {err + "x", "No autenticado"}},
      // A redirect is an answer like any other; its body is read.
      {302,
       R"({"success":false,"data":{"error":{"message":"movido","code":302}}})",
       false,
       {err + "movido"}},
  };
  for (const auto& c : cases) {
    lines.clear();
    registro.envios.clear();
    server.Answer(c.status, c.body);
    if (c.status == 302) server.AddHeader("Location", "https://127.0.0.1:1/x");
    auto log = Exchange();
    EXPECT_EQ(log->EjecutarEnvio(), c.accepted) << c.body;
    std::vector<std::string> expected{Host(), "/anexo_6"};
    expected.insert(expected.end(), c.tail.begin(), c.tail.end());
    EXPECT_EQ(lines, expected) << c.body;
    EXPECT_EQ(registro.envios.size(), c.accepted ? 1u : 0u) << c.body;
  }
}

TEST_F(LogEnvioTest, UnreadableAnswersAreRaisedAfterTheHeaderLines) {
  struct Case {
    const char* body;
    const char* message;  // nullptr: any message
  };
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
    } catch (const EWSRespuestaInvalida& e) {
      if (c.message) {
        EXPECT_STREQ(e.what(), c.message);
      }
    }
    EXPECT_EQ(lines, (std::vector<std::string>{Host(), "/anexo_6"}));
  }
  EXPECT_TRUE(registro.envios.empty());
}

TEST_F(LogEnvioTest, AnUnreadableWorkbookStopsTheSendBeforeThePost) {
  auto log = Exchange();
  log->Archivo = (dir / "missing.xls").string();
  try {
    log->EjecutarEnvio();
    ADD_FAILURE() << "sent without a workbook";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("missing.xls"), std::string::npos) << e.what();
  }
  log->Archivo = dir.Path().string();  // a folder is no workbook either
  EXPECT_THROW(log->EjecutarEnvio(), std::runtime_error);
  EXPECT_TRUE(server.Requests().empty());
  EXPECT_TRUE(lines.empty());
}

TEST_F(LogEnvioTest, AnAcceptedSendThatCannotBeRecordedSaysSo) {
  server.Answer(200, R"({"success":true,"data":{"operation_id":"op-9","rows":3}})");
  registro.answer = false;
  auto log = Exchange();
  EXPECT_TRUE(log->EjecutarEnvio());
  EXPECT_FALSE(log->Registrado());
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[3],
            "El envío fue aceptado pero no se pudo guardar en el historial. Código de "
            "identificación op-9. Error: violation of PRIMARY or UNIQUE KEY");

  lines.clear();
  registro.answer = true;
  registro.raise = true;
  auto again = Exchange();
  EXPECT_TRUE(again->EjecutarEnvio());
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_NE(lines[3].find("op-9. Error: lock conflict"), std::string::npos) << lines[3];

  // Firebird's messages span lines; the operation id must stay on the one line that says so.
  lines.clear();
  registro.raise = false;
  registro.answer = false;
  registro.message = "lock conflict\r\n-concurrent update\n-At block";
  auto third = Exchange();
  EXPECT_TRUE(third->EjecutarEnvio());
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[3],
            "El envío fue aceptado pero no se pudo guardar en el historial. Código de "
            "identificación op-9. Error: lock conflict  -concurrent update -At block");
}

TEST_F(LogEnvioTest, TheGivenWorkbookBytesAreStoredNotTheFileAsItIsNow) {
  server.Answer(200, R"({"success":true,"data":{"operation_id":"op-1","rows":1}})");
  auto log = Exchange();
  log->ArchivoBytes = std::string("imported\0bytes", 14);
  std::ofstream(workbook, std::ios::binary | std::ios::trunc) << "changed since";
  EXPECT_TRUE(log->EjecutarEnvio());
  ASSERT_EQ(registro.envios.size(), 1u);
  EXPECT_EQ(registro.envios[0].ArchivoBytes, std::string("imported\0bytes", 14));
  EXPECT_EQ(registro.envios[0].Archivo, workbook);
}

TEST_F(LogEnvioTest, ARequestThatIsNeverAnsweredEndsAtTheStallLimit) {
  server.HoldRequests();
  auto log = Exchange();
  log->Limites = TLimitesEspera{5, 1};
  log->ArchivoBytes = "x";
  try {
    log->EjecutarEnvio();
    ADD_FAILURE() << "a request that was never answered ended without an error";
  } catch (const EAPITiempoAgotado& e) {
    EXPECT_NE(std::string(e.what()).find("no respondió a tiempo"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(registro.envios.empty());
  server.Release();
}

TEST_F(LogEnvioTest, ATokenWithALineBreakIsNotSent) {
  auto log = Exchange();
  log->Token = "tok\r\nX-Injected: 1";
  EXPECT_THROW(log->EjecutarEnvio(), EAPITransporte);
  EXPECT_TRUE(server.Requests().empty());
}

TEST_F(LogEnvioTest, EmptyTokenStillSendsTheBearerHeader) {
  server.Answer(200, R"({"success":true})");
  auto log = Exchange();
  log->Token.clear();
  EXPECT_TRUE(log->EjecutarEnvio());
  // The server's parser trims the trailing space of "Bearer ".
  EXPECT_EQ(server.Requests().at(0).Header("Authorization").rfind("Bearer", 0), 0u);
}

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

  EXPECT_EQ(lines,
            (std::vector<std::string>{Host(), "", kSep, "Estado (2): Proceso finalizado", kSep,
                                      "Fila 3: CUIT inválido", "Fila 9: MONTO vacío"}));
  EXPECT_EQ(registro.codigos, (std::vector<std::pair<std::string, int32_t>>{{"op-77", 2}}));
}

TEST_F(LogEnvioTest, ConsultEncodesTheOperationIdAsOnePathSegment) {
  server.Answer(200, R"({"status":{"code":1,"description":"Procesando"}})");
  auto log = ConsultExchange(server, registro, lines, "a/../b?c#d");
  log->MostrarEstadoEnvio();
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
  server.Answer(200, R"({"status":{"code":0,"description":""},"data":{"error":"uno"}})");
  auto log = ConsultExchange(server, registro, lines, "op");
  EXPECT_EQ(log->MostrarEstadoEnvio(), 0);
  EXPECT_EQ(lines,
            (std::vector<std::string>{Host(), "", kSep, "Estado (0): ", kSep,
                                      "El código de respuesta no se pudo actualizar...", "uno"}));
  EXPECT_EQ(registro.codigos.at(0).second, 0);

  lines.clear();
  registro.answer = true;
  registro.raise = true;  // a database failure reads like a missing row
  server.Answer(200, R"({"status":{"code":3,"description":"d"},"data":{"error":""}})");
  auto again = ConsultExchange(server, registro, lines, "op");
  again->MostrarEstadoEnvio();
  EXPECT_EQ(lines, (std::vector<std::string>{Host(), "", kSep, "Estado (3): d", kSep,
                                             "El código de respuesta no se pudo actualizar..."}));
}

TEST_F(LogEnvioTest, ConsultRefusesUnreadableAnswers) {
  server.Answer(200, "");
  auto log = ConsultExchange(server, registro, lines, "op");
  EXPECT_THROW(log->MostrarEstadoEnvio(), EWSRespuestaInvalida);
  server.Answer(200, R"({"status":{"code":"2"}})");
  EXPECT_THROW(log->MostrarEstadoEnvio(), EWSRespuestaInvalida);
  EXPECT_TRUE(registro.codigos.empty());
}

TEST_F(LogEnvioTest, LinesArriveWhileTheRequestWaitsAndCancelStopsIt) {
  server.HoldRequests();
  std::vector<std::string> seenBeforeAnswer;
  auto log = Exchange();
  std::thread canceller([&] {
    for (int i = 0; i < 1000 && !server.Held(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    seenBeforeAnswer = lines;  // the exchange thread is blocked in the request now
    log->Cancelar();
  });
  EXPECT_THROW(log->EjecutarEnvio(), EAPICancelado);
  canceller.join();
  EXPECT_EQ(seenBeforeAnswer, (std::vector<std::string>{Host(), "/anexo_6"}));
  EXPECT_TRUE(registro.envios.empty());
}

TEST_F(LogEnvioTest, ProcesarRespuestaAloneRecordsTheGivenBytes) {
  auto log = Exchange();
  EXPECT_TRUE(log->ProcesarRespuesta(R"({"success":true,"data":{"rows":5}})", "abc"));
  ASSERT_EQ(registro.envios.size(), 1u);
  EXPECT_EQ(registro.envios[0].ArchivoBytes, "abc");
  EXPECT_EQ(registro.envios[0].Rows, 5);
}

}  // namespace
}  // namespace velmora::api
