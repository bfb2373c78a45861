// The headless send and status commands end to end: a real embedded history database made by
// init-db, a local HTTPS server as the annex API, a fixture annex workbook, stored credentials.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/CommandRunner.h"
#include "support/Files.h"
#include "support/ReviewWorkbooks.h"
#include "support/TestHttpsServer.h"

namespace velmora::app {
namespace {

using velmora::testing::Lines;
using velmora::testing::ReadFile;
using velmora::testing::TestHttpsServer;

// Its rows stop at an empty first cell with more rows below: the review finds an error, so these
// sends go out with --accept-findings.
const std::string kWorkbook = std::string(VELMORA_FIXTURES) + "/xls/anexo_6-libreoffice.xls";
const std::string kSep(51, '-');

class CmdSendStatusTest : public velmora::testing::CommandFixture {
 protected:
  void SetUp() override {
    std::ofstream(ini) << "[BD]\nDataBase=" << (dir / "Data" / "H.FDB").string()
                       << "\n[APIAnexos]\nURL=" << server.Url() << "\nCAFile=" << server.CAFile()
                       << "\n";
    server.AnswerFor("/api/v1.1/login?", 200, R"({"success":{"token":"tok-9"}})");
  }

  TestHttpsServer server;
};

TEST_F(CmdSendStatusTest, LoginSendHistoryAndStatus) {
  ASSERT_EQ(Run({"init-db"}), 0) << err.str();
  ASSERT_EQ(
      Run({"login", "--user", "ana@x.com", "--password-stdin", "--store-in-file"}, "ñ&=+ %\n"), 0)
      << err.str();

  ASSERT_EQ(
      Run({"message", "--annex", "anexo_6", "--workbook", kWorkbook, "--period", "2024-05-17"}), 0)
      << err.str();
  const std::string message = out.str().substr(0, out.str().size() - 1);

  // Send: the stored credentials sign in, the message goes out, the send is recorded.
  server.AnswerFor("/api/v1.1/anexo_6", 200,
                   R"({"success":true,"data":{"operation_id":"op-1","rows":12}})");
  ASSERT_EQ(Run({"send", "--annex", "anexo_6", "--workbook", kWorkbook, "--period", "2024-05-17",
                 "--accept-findings"}),
            0)
      << err.str();
  EXPECT_EQ(Lines(out.str()),
            (std::vector<std::string>{"Conectando localhost", "/anexo_6",
                                      "Envío exitoso. Código de identificación recibido op-1",
                                      "Guardado exitoso..."}));
  auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 3u);  // login --save, login of send, the post
  EXPECT_EQ(reqs[1].target, "/api/v1.1/login?email=ana%40x.com&password=%F1%26%3D%2B%20%25");
  EXPECT_EQ(reqs[2].method, "POST");
  EXPECT_EQ(reqs[2].target, "/api/v1.1/anexo_6");
  EXPECT_EQ(reqs[2].Header("Authorization"), "Bearer tok-9");
  EXPECT_EQ(reqs[2].body, message);

  ASSERT_EQ(Run({"history", "--from", "2024-05-01", "--to", "2024-05-01"}), 0) << err.str();
  auto rows = Lines(out.str());
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_NE(rows[1].find("\toriginal\t0\tanexo_6\top-1\t12\t"), std::string::npos) << rows[1];
  EXPECT_EQ(rows[1].substr(rows[1].rfind('\t') + 1), "Pendiente");
  const std::string copy = (dir / "copia.xls").string();
  ASSERT_EQ(Run({"history-file", "1", "--output", copy}), 0) << err.str();
  EXPECT_EQ(ReadFile(copy), ReadFile(kWorkbook));

  // Status: the lines of consult mode, the code stored in the packed row count.
  server.AnswerFor("/api/v1.1/operation/status/", 200,
                   R"({"status":{"code":2,"description":"Proceso finalizado"},
                       "data":{"error":"[\"Fila 3: CUIT\",\"Fila 4: fecha\"]"}})");
  ASSERT_EQ(Run({"status", "op-1"}), 0) << err.str();
  EXPECT_EQ(Lines(out.str()), (std::vector<std::string>{"Conectando localhost", "", kSep,
                                                        "Estado (2): Proceso finalizado", kSep,
                                                        "Fila 3: CUIT", "Fila 4: fecha"}));
  EXPECT_EQ(server.Requests().back().target, "/api/v1.1/operation/status/op-1");
  ASSERT_EQ(Run({"history", "--from", "2024-05-01", "--to", "2024-05-01"}), 0);
  rows = Lines(out.str());
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_NE(rows[1].find("\top-1\t12\t"), std::string::npos) << rows[1];  // rows part kept
  EXPECT_EQ(rows[1].substr(rows[1].rfind('\t') + 1), "Proceso finalizado");

  // An operation no send holds: shown, but nothing to store (said on the error output).
  EXPECT_EQ(Run({"status", "op-unknown"}), 1);
  EXPECT_EQ(Lines(out.str()).size(), 7u);
  EXPECT_EQ(Lines(err.str()),
            std::vector<std::string>{"El código de respuesta no se pudo actualizar..."});

  // The next rectification of that period is number 1; a refusal records nothing.
  server.AnswerFor("/api/v1.1/anexo_d", 200,
                   R"({"success":false,"data":{"error":{"message":"falta","code":422,
                       "required_fields_errors":{"field":"CUIT"}}}})");
  EXPECT_EQ(Run({"send", "--annex", "anexo_6", "--workbook", kWorkbook, "--period", "2024-05-01",
                 "--rectification", "next", "--accept-findings"}),
            0)
      << err.str();
  ASSERT_EQ(Run({"history", "--from", "2024-05-01", "--to", "2024-05-01"}), 0);
  rows = Lines(out.str());
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_NE(out.str().find("\trectificativa\t1\tanexo_6\t"), std::string::npos) << out.str();
  EXPECT_EQ(
      Run({"send", "--annex", "anexo_d", "--workbook",
           std::string(VELMORA_FIXTURES) + "/xls/anexo_d-xlwt.xls", "--period", "2024-05-01"}),
      1)
      << err.str();
  EXPECT_EQ(Lines(err.str()).back(), "Campo/s requerido ausente CUIT");
  ASSERT_EQ(Run({"history", "--from", "2024-05-01", "--to", "2024-05-01"}), 0);
  EXPECT_EQ(Lines(out.str()).size(), 3u);
  // Recorded or refused, nothing is left in flight.
  ASSERT_EQ(Run({"history", "--unconfirmed"}), 0) << err.str();
  EXPECT_EQ(out.str(), "");
}

TEST_F(CmdSendStatusTest, NothingIsSentWithoutADatabaseOrAWorkbook) {
  // A database that cannot be opened or made: the annex is not sent.
  const std::string good = ReadFile(ini);
  std::ofstream(dir / "blocker") << "x";
  std::ofstream(ini) << "[BD]\nDataBase=" << (dir / "blocker" / "H.FDB").string()
                     << "\n[APIAnexos]\nURL=" << server.Url() << "\n";
  EXPECT_EQ(Run({"send", "--annex", "anexo_6", "--workbook", kWorkbook, "--user", "a",
                 "--password-stdin"},
                "x\n"),
            2);
  EXPECT_EQ(Run({"status", "op-1", "--user", "a", "--password-stdin"}, "x\n"), 2);
  std::ofstream(ini) << good;
  ASSERT_EQ(Run({"init-db"}), 0) << err.str();
  EXPECT_EQ(Run({"send", "--annex", "anexo_6", "--workbook", (dir / "none.xls").string(), "--user",
                 "a", "--password-stdin"},
                "x\n"),
            2);
  EXPECT_EQ(Run({"send", "--annex", "anexo_99", "--workbook", kWorkbook}), 2);
  EXPECT_EQ(Run({"status"}), 2);
  EXPECT_EQ(Run({"status", "op", "--password", "x"}), 2);
  EXPECT_TRUE(server.Requests().empty());
}

// The review runs before signing in: a workbook whose CUIT header is mistyped sends nothing (the
// message would carry "CUIT":0 in every row) until the user accepts the findings.
TEST_F(CmdSendStatusTest, ReviewErrorsStopTheSendBeforeSignInUnlessAccepted) {
  ASSERT_EQ(Run({"init-db"}), 0) << err.str();
  const std::string cult = (dir / "cult.xls").string();
  velmora::testing::Anexo6Workbook("CUlT").Save(cult);
  server.AnswerFor("/api/v1.1/anexo_6", 200,
                   R"({"success":true,"data":{"operation_id":"op-7","rows":3}})");
  const std::vector<std::string> send = {"send",       "--annex",         "anexo_6", "--workbook",
                                         cult,         "--user",          "a@x.com", "--period",
                                         "2024-05-01", "--password-stdin"};

  EXPECT_EQ(Run(send, "x\n"), 1);
  EXPECT_TRUE(server.Requests().empty());
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(Lines(err.str()),
            std::vector<std::string>{
                "No se envía: la revisión del libro da 1 error, 0 avisos; CUIT: El encabezado "
                "\"CUlT\" (columna C) no coincide con ninguna columna del anexo; ¿quiso decir "
                "CUIT? CUIT se enviará como 0 en las 3 filas (check los lista todos; "
                "--accept-findings envía igual)"});
  EXPECT_EQ(Run({"history", "--from", "2024-05-01", "--to", "2024-05-01"}), 1);  // none recorded

  auto accepted = send;
  accepted.push_back("--accept-findings");
  ASSERT_EQ(Run(accepted, "x\n"), 0) << err.str();
  const auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[1].target, "/api/v1.1/anexo_6");
  EXPECT_NE(reqs[1].body.find("\"CUIT\":0,"), std::string::npos) << reqs[1].body;
  ASSERT_EQ(Run({"history", "--from", "2024-05-01", "--to", "2024-05-01"}), 0);
  EXPECT_EQ(Lines(out.str()).size(), 2u);
}

TEST_F(CmdSendStatusTest, AServiceThatNeverAnswersEndsAtTheTimeOut) {
  ASSERT_EQ(Run({"init-db"}), 0) << err.str();
  server.HoldRequests();
  // login, send and status each give up with one error line instead of waiting for ever.
  const std::vector<std::vector<std::string>> comandos = {
      {"login", "--user", "a", "--password-stdin", "--timeout", "1"},
      {"send", "--annex", "anexo_6", "--workbook", kWorkbook, "--user", "a", "--password-stdin",
       "--timeout", "1", "--accept-findings"},
      {"status", "op-1", "--user", "a", "--password-stdin", "--timeout", "1"},
  };
  for (const auto& args : comandos) {
    EXPECT_EQ(Run(args, "x\n"), 2) << args[0];
    EXPECT_NE(err.str().find("no respondió a tiempo"), std::string::npos) << err.str();
    EXPECT_EQ(Lines(err.str()).size(), 1u) << err.str();
  }
  EXPECT_EQ(Run({"login", "--user", "a", "--password-stdin", "--timeout", "0"}, "x\n"), 2);
  EXPECT_NE(err.str().find("--timeout"), std::string::npos) << err.str();
  server.Release();
}

}  // namespace
}  // namespace velmora::app
