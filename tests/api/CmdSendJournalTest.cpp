// The send command and its journal end to end: a send whose fate is unknown stays listed by
// "history --unconfirmed" until "settle", rectification numbers are reserved, every failure line
// is on the error output, the record survives a closed output pipe, and --timeout bounds the wait.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "history/uConexionHistorial.h"
#include "history/uAPIAnexosEntidades.h"
#include "history/uEnviosEnCurso.h"
#include "history/uHistorialEnvios.h"
#include "settings/Settings.h"
#include "settings/TIniFile.h"
#include "support/CommandRunner.h"
#include "support/Files.h"
#include "support/TestHttpsServer.h"

namespace velmora::app {
namespace {

using velmora::testing::Lines;
using velmora::testing::ReadFile;
using velmora::testing::TestHttpsServer;

// The fixture workbook every send here uploads. The unconfirmed listing is expected to end with
// its SHA-256, and history-file must give back exactly its bytes.
const std::string kWorkbook = std::string(VELMORA_FIXTURES) + "/xls/anexo_6-libreoffice.xls";

// Each test starts from a fresh history database made by init-db and from stored credentials, so
// later sends sign in without a password. The local HTTPS server stands in for the annex API, and
// each test sets its answers before running the command.
class CmdSendJournalTest : public velmora::testing::CommandFixture {
 protected:
  void SetUp() override {
    // The settings file must exist before init-db and login run, since both read it. It points the
    // database at the test directory and the API at the local server, with that server's CA file
    // so its certificate is accepted.
    std::ofstream(ini) << "[BD]\nDataBase=" << (dir / "Data" / "H.FDB").string()
                       << "\n[APIAnexos]\nURL=" << server.Url() << "\nCAFile=" << server.CAFile()
                       << "\n";
    // Every sign-in gets this token. Tests that intercept requests let the login path fall
    // through, so this answer still applies to them.
    server.AnswerFor("/api/v1.1/login?", 200, R"({"success":{"token":"tok-9"}})");
    ASSERT_EQ(Run({"init-db"}), 0) << err.str();
    ASSERT_EQ(Run({"login", "--user", "ana@x.com", "--password-stdin", "--store-in-file"}, "x\n"),
              0)
        << err.str();
  }

  // Extra arguments go after the fixed ones, so a test adds only --rectification with a number or
  // "next".
  int Send(std::vector<std::string> extra = {}) {
    // The shared workbook has rows the review flags; what is tested here is what comes after it.
    std::vector<std::string> args{"send",    "--annex",  "anexo_6",    "--workbook",
                                  kWorkbook, "--period", "2024-05-01", "--accept-findings"};
    args.insert(args.end(), extra.begin(), extra.end());
    return Run(args);
  }

  // Splits at each tab and keeps empty fields: "a\t\tb" gives {"a", "", "b"}. A line with no tab
  // gives one field, and the last field is whatever follows the final tab.
  static std::vector<std::string> Campos(const std::string& linea) {
    std::vector<std::string> campos;
    size_t i = 0;
    for (size_t tab; (tab = linea.find('\t', i)) != std::string::npos; i = tab + 1)
      campos.push_back(linea.substr(i, tab - i));
    campos.push_back(linea.substr(i));
    return campos;
  }

  // The lines of "history --unconfirmed", split at the tabs.
  std::vector<std::vector<std::string>> SinConfirmar() {
    // EXPECT rather than ASSERT: gtest's fatal assertions work only in functions returning void,
    // and this one returns the rows.
    EXPECT_EQ(Run({"history", "--unconfirmed"}), 0) << err.str();
    std::vector<std::vector<std::string>> filas;
    for (const auto& l : Lines(out.str())) filas.push_back(Campos(l));
    return filas;
  }

  std::vector<std::string> Registrados() {
    // Exit code 1 is allowed because history finds no send in the range on an empty database. The
    // first output line is dropped as the header, so an empty result means nothing was recorded.
    EXPECT_LE(Run({"history", "--from", "2024-05-01", "--to", "2024-05-01"}), 1) << err.str();
    auto filas = Lines(out.str());
    if (!filas.empty()) filas.erase(filas.begin());
    return filas;
  }

  // The history database opened in this process for a moment, between commands.
  template <class F>
  void EnLaBase(F&& f) {
    // Opens the same database the commands use, read from the same settings file, and releases the
    // shared connection once the callback returns.
    history::ConfigurarConexionBD(settings::LeerConfiguracionBD(settings::TIniFile(ini)));
    f();
    history::LiberarConexionBD();
  }
  // Every later insert into the named table fails with the message "escritura imposible". A
  // trigger raises the user exception before the insert, so tests can spot that text on the error
  // output and know the failure came from here.
  void HacerFallar(const std::string& tabla) {
    EnLaBase([&] {
      auto* c = history::ConexionCompartida()->SQLConnection();
      c->ExecSQLScalar("CREATE EXCEPTION \"FalloPrueba\" 'escritura imposible'");
      c->ExecSQLScalar("CREATE TRIGGER \"TR_FalloPrueba\" FOR \"" + tabla +
                       "\" BEFORE INSERT AS BEGIN EXCEPTION \"FalloPrueba\"; END");
    });
  }

  // The service accepts every submission under a new operation id.
  void AceptarTodo() {
    // Requests other than annex posts return false and get the server's set answers, so login
    // still receives its token. Each accepted post gets "op-1", "op-2", and so on from the atomic
    // counter, which the handler increments.
    server.Intercept([this](const httplib::Request& req, httplib::Response& res) {
      if (req.target.rfind("/api/v1.1/anexo", 0) != 0) return false;
      res.set_content(R"({"success":true,"data":{"operation_id":"op-)" +
                          std::to_string(++operaciones) + R"(","rows":1}})",
                      "application/json");
      return true;
    });
  }
  std::atomic<int> operaciones{0};

  // The submissions the service received.
  size_t Posts() {
    // Only targets starting with the annex path count, so the sign-in each send makes is left out.
    size_t n = 0;
    for (const auto& r : server.Requests()) n += r.target.rfind("/api/v1.1/anexo", 0) == 0;
    return n;
  }

  TestHttpsServer server;
};

TEST_F(CmdSendJournalTest, ASuccessWithoutAnOperationIdStaysUnconfirmedUntilSettled) {
  server.Answer(200, R"({"success":true,"data":{"rows":1}})");
  // A success with no operation id gives exit code 2. Standard output gets only the two header
  // lines and the error output one line. Nothing is recorded, yet the journal keeps one entry.
  EXPECT_EQ(Send(), 2);
  EXPECT_EQ(Lines(out.str()), (std::vector<std::string>{"Conectando localhost", "/anexo_6"}));
  ASSERT_EQ(Lines(err.str()).size(), 1u) << err.str();
  EXPECT_NE(err.str().find("incompleta"), std::string::npos) << err.str();
  EXPECT_NE(err.str().find("pudo haber recibido"), std::string::npos) << err.str();
  EXPECT_TRUE(Registrados().empty());
  auto filas = SinConfirmar();
  ASSERT_EQ(filas.size(), 1u);
  const auto& f = filas[0];
  ASSERT_EQ(f.size(), 6u);
  // The first field is the start stamp, 23 characters long like the stamp given to settle below.
  // The rest are the annex, the period, the kind, the version and the workbook's SHA-256 in hex.
  EXPECT_EQ(f[0].size(), 23u);
  EXPECT_EQ(f[1], "anexo_6");
  EXPECT_EQ(f[2], "2024-05-01");
  EXPECT_EQ(f[3], "original");
  EXPECT_EQ(f[4], "0");
  EXPECT_EQ(f[5], history::SHA256Hex(ReadFile(kWorkbook)));
  const std::string iniciado = f[0];

  // Sending the same annex and period again warns first, and goes on.
  server.Answer(200, R"({"success":true,"data":{"operation_id":"op-2","rows":3}})");
  // Repeating the annex and period warns on the first error line, naming the earlier start, and
  // still sends. This send is recorded, so the earlier entry is the only one still listed.
  EXPECT_EQ(Send(), 0) << err.str();
  ASSERT_GE(Lines(err.str()).size(), 1u);
  EXPECT_EQ(Lines(err.str())[0].rfind("El envío de Anexo 6 del período 05/2024 iniciado el ", 0),
            0u)
      << err.str();
  EXPECT_NE(err.str().find("no llegó a confirmarse"), std::string::npos) << err.str();
  EXPECT_EQ(SinConfirmar().size(), 1u);

  // Settled with the id the user found: recorded as any accepted send, workbook included.
  EXPECT_EQ(Run({"settle", "2000-01-01T00:00:00.000", "--operation-id", "op-1"}), 1);
  // A stamp no entry has gives exit code 1. Giving no --operation-id, or giving it together with
  // --discard, gives exit code 2 and leaves the entry in place.
  EXPECT_NE(err.str().find("No hay un envío sin confirmar"), std::string::npos) << err.str();
  EXPECT_EQ(Run({"settle", iniciado}), 2);
  EXPECT_EQ(Run({"settle", iniciado, "--operation-id", "op-1", "--discard"}), 2);
  ASSERT_EQ(Run({"settle", iniciado, "--operation-id", "op-1"}), 0) << err.str();
  EXPECT_TRUE(SinConfirmar().empty());
  const auto registrados = Registrados();
  // The settled entry becomes a recorded original, version 0, with op-1 and a row count of 0. The
  // op-2 send recorded earlier makes the second line.
  ASSERT_EQ(registrados.size(), 2u);
  EXPECT_NE(registrados[0].find("\toriginal\t0\tanexo_6\top-1\t0\t"), std::string::npos)
      << registrados[0];
  const std::string copia = (dir / "copia.xls").string();
  // Record 2 is the one settle wrote after op-2's record. Its stored workbook must match the
  // fixture byte for byte.
  ASSERT_EQ(Run({"history-file", "2", "--output", copia}), 0) << err.str();
  EXPECT_EQ(ReadFile(copia), ReadFile(kWorkbook));
}

TEST_F(CmdSendJournalTest, ADiscardedSendLeavesNothing) {
  // An HTML body from a gateway is no refusal, so the send stays unconfirmed. Settle with
  // --discard prints one line with the stamp, empties the journal and records nothing.
  server.Answer(200, "<html>502 Bad Gateway</html>");
  EXPECT_EQ(Send(), 2);
  EXPECT_NE(err.str().find("queda sin confirmar"), std::string::npos) << err.str();
  const auto filas = SinConfirmar();
  ASSERT_EQ(filas.size(), 1u);
  ASSERT_EQ(Run({"settle", filas[0][0], "--discard"}), 0) << err.str();
  EXPECT_EQ(out.str(), "Envío descartado: " + filas[0][0] + "\n");
  EXPECT_TRUE(SinConfirmar().empty());
  EXPECT_TRUE(Registrados().empty());
}

TEST_F(CmdSendJournalTest, RectificationNumbersAreReservedNotCounted) {
  AceptarTodo();
  ASSERT_EQ(Send(), 0) << err.str();
  // A typed 3 first; "next" then takes 4, never 2 and then 3 again.
  ASSERT_EQ(Send({"--rectification", "3"}), 0) << err.str();
  ASSERT_EQ(Send({"--rectification", "next"}), 0) << err.str();
  ASSERT_EQ(Send({"--rectification", "next"}), 0) << err.str();
  const auto registrados = Registrados();
  ASSERT_EQ(registrados.size(), 4u);
  std::vector<std::string> versiones;
  // The fourth field of a recorded line is the version. Trace: the original takes 0, the typed
  // send 3, and each "next" one above the highest taken, giving 4 and then 5.
  for (const auto& r : registrados) versiones.push_back(Campos(r).at(3));
  EXPECT_EQ(versiones, (std::vector<std::string>{"0", "3", "4", "5"}));

  // A typed number already recorded is refused with one line, before anything is sent.
  const size_t antes = Posts();
  EXPECT_EQ(Send({"--rectification", "4"}), 2);
  EXPECT_EQ(Lines(err.str()).size(), 1u) << err.str();
  EXPECT_NE(err.str().find("la rectificativa 4"), std::string::npos) << err.str();
  EXPECT_EQ(Posts(), antes);
  // A number in flight (a send of unknown fate) is taken as well.
  server.Intercept([](const httplib::Request& req, httplib::Response& res) {
    if (req.target.rfind("/api/v1.1/anexo", 0) != 0) return false;
    res.set_content("{", "application/json");
    return true;
  });
  EXPECT_EQ(Send({"--rectification", "next"}), 2);
  EXPECT_EQ(SinConfirmar().at(0).at(4), "6");
  EXPECT_EQ(Send({"--rectification", "6"}), 2);
  EXPECT_NE(err.str().find("la rectificativa 6"), std::string::npos) << err.str();
  EXPECT_EQ(Posts(), antes + 1);
}

TEST_F(CmdSendJournalTest, ASecondOriginalOrARectificationWithoutOneWarnsAndGoesOn) {
  AceptarTodo();
  ASSERT_EQ(Send({"--rectification", "next"}), 0) << err.str();
  EXPECT_EQ(Lines(err.str()),
            std::vector<std::string>{"No hay un envío original de Anexo 6 del período 05/2024; se "
                                     "envía la rectificativa igualmente."});
  // The first original after a rectification warns of nothing. A second original warns once and is
  // sent anyway, so three sends are recorded.
  ASSERT_EQ(Send(), 0) << err.str();
  EXPECT_EQ(err.str(), "");
  ASSERT_EQ(Send(), 0) << err.str();
  EXPECT_EQ(
      Lines(err.str()),
      std::vector<std::string>{
          "Ya hay un envío original de Anexo 6 del período 05/2024; se envía otro original."});
  EXPECT_EQ(Registrados().size(), 3u);
}

TEST_F(CmdSendJournalTest, AnAcceptedSendTheDatabaseCannotRecordIsSaidOnStderrAndKept) {
  server.Answer(200, R"({"success":true,"data":{"operation_id":"op-77","rows":1}})");
  // The failing insert comes after the service accepted the annex. The success line still reaches
  // standard output, one error line carries the id and the database message, and the journal entry
  // keeps op-77 for settle.
  HacerFallar("APIEnvioArchivo");
  EXPECT_EQ(Send(), 2);
  EXPECT_EQ(Lines(out.str()),
            (std::vector<std::string>{"Conectando localhost", "/anexo_6",
                                      "Envío exitoso. Código de identificación recibido op-77"}));
  ASSERT_EQ(Lines(err.str()).size(), 1u) << err.str();
  EXPECT_EQ(err.str().rfind("El envío fue aceptado pero no se pudo guardar en el historial. "
                            "Código de identificación op-77. Error: ",
                            0),
            0u)
      << err.str();
  EXPECT_NE(err.str().find("escritura imposible"), std::string::npos) << err.str();
  EXPECT_TRUE(Registrados().empty());
  EXPECT_EQ(SinConfirmar().size(), 1u);
  EnLaBase([] { EXPECT_EQ(history::EnviosSinConfirmar().at(0).OperationId, "op-77"); });
}

TEST_F(CmdSendJournalTest, AJournalThatCannotBeWrittenStopsTheSendBeforeItLeaves) {
  server.Answer(200, R"({"success":true,"data":{"operation_id":"op-1","rows":1}})");
  // When the journal table cannot take the entry, the send stops before any post leaves.
  HacerFallar("APIEnvioEnCurso");
  EXPECT_EQ(Send(), 2);
  EXPECT_NE(err.str().find("escritura imposible"), std::string::npos) << err.str();
  EXPECT_EQ(Posts(), 0u);
  EXPECT_TRUE(Registrados().empty());
}

TEST_F(CmdSendJournalTest, TheTimeOutBoundsTheWholeWaitAndTheSendStaysUnconfirmed) {
  std::atomic<bool> fin{false};
  // Login falls through. Every other request is held for up to 200 × 50 ms = 10 s unless fin is
  // set, far past the 2-second --timeout.
  server.Intercept([&fin](const httplib::Request& req, httplib::Response& res) {
    if (req.target.rfind("/api/v1.1/login", 0) == 0) return false;
    // Answers long after the command's time-out.
    for (int i = 0; i < 200 && !fin; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    res.set_content(R"({"success":true,"data":{"operation_id":"op-late","rows":1}})",
                    "application/json");
    return true;
  });
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"send", "--annex", "anexo_6", "--workbook", kWorkbook, "--period",
                                 "2024-05-01", "--timeout", "2", "--accept-findings"},
        std::vector<std::string>{"status", "op-1", "--timeout", "2"}}) {
    const auto inicio = std::chrono::steady_clock::now();
    EXPECT_EQ(Run(args), 2) << args[0];
    // Two seconds and a little more, where the old limits let it wait about nine.
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(6)) << args[0];
    EXPECT_EQ(Lines(err.str()).size(), 1u) << err.str();
    EXPECT_NE(err.str().find("no respondió a tiempo"), std::string::npos) << err.str();
  }
  // Setting fin lets held handlers return at once. Only the send, not status, left a journal
  // entry, hence one listed line.
  fin = true;
  Run({"history", "--unconfirmed"});
  EXPECT_EQ(Lines(out.str()).size(), 1u);
}

TEST_F(CmdSendJournalTest, AClosedOutputPipeDoesNotCostTheRecord) {
  server.Answer(200, R"({"success":true,"data":{"operation_id":"op-pipe","rows":1}})");
  // The reader of the output is gone before the first line: every write fails with EPIPE.
  const std::string cmd =
      "echo x | '" + std::string(VELMORA_CLI_EXECUTABLE) + "' --settings '" + ini +
      "' send --annex anexo_6 --workbook '" + kWorkbook +
      "' --period 2024-05-01 --accept-findings --user a --password-stdin 2>/dev/null | true";
  std::system(cmd.c_str());
  const auto registrados = Registrados();
  ASSERT_EQ(registrados.size(), 1u);
  EXPECT_NE(registrados[0].find("\top-pipe\t"), std::string::npos) << registrados[0];
  EXPECT_TRUE(SinConfirmar().empty());
}

}  // namespace
}  // namespace velmora::app
