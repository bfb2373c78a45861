// The history says what happened, from the outside, against a stand-in for the service that
// knows which operation ids it issued: an answer cut off after the service accepted leaves the
// send unconfirmed; settle asks the service and refuses an id it never issued or one the history
// already holds; a settled send keeps its start time, the rows of its message and the status the
// check gave; a gateway's answer is never a refusal; SIGTERM during the answer still records the
// send; status --pending --timeout bounds each query; a receipt without a usable font is refused.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fcntl.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "history/uConexionHistorial.h"
#include "history/uEnviosEnCurso.h"
#include "history/uHistorialEnvios.h"
#include "settings/Settings.h"
#include "settings/TIniFile.h"
#include "support/CommandRunner.h"
#include "support/Files.h"
#include "support/TestHttpsServer.h"

extern char** environ;

namespace velmora::app {
namespace {

using velmora::testing::Lines;
using velmora::testing::TestHttpsServer;

const std::string kWorkbook = std::string(VELMORA_FIXTURES) + "/xls/anexo_6-libreoffice.xls";

// The real executable with `args`, `env` added to its environment; `alEmpezar` runs once it is
// started, with its pid. Answers the exit code (128 + signal when a signal ended it).
int Ejecutar(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
             const std::function<void(pid_t)>& alEmpezar = {}, const std::string& errores = "") {
  std::vector<std::string> todo{VELMORA_CLI_EXECUTABLE};
  todo.insert(todo.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : todo) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> entorno(env);
  for (char** e = environ; *e; ++e) entorno.emplace_back(*e);
  std::vector<char*> envp;
  for (auto& e : entorno) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t acciones;
  posix_spawn_file_actions_init(&acciones);
  // A password on the standard input, for a command signed in with --password-stdin.
  const std::string clave =
      std::filesystem::temp_directory_path() / ("velmora-clave-" + std::to_string(getpid()));
  std::ofstream(clave) << "x\n";
  posix_spawn_file_actions_addopen(&acciones, 0, clave.c_str(), O_RDONLY, 0);
  if (!errores.empty())
    posix_spawn_file_actions_addopen(&acciones, 2, errores.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &acciones, nullptr, argv.data(), envp.data()) != 0) return -1;
  posix_spawn_file_actions_destroy(&acciones);
  if (alEmpezar) alEmpezar(pid);
  int estado = 0;
  waitpid(pid, &estado, 0);
  std::filesystem::remove(clave);
  if (WIFSIGNALED(estado)) return 128 + WTERMSIG(estado);
  return WEXITSTATUS(estado);
}

// The PDF's text in reading order, every run of blanks and line breaks made one space: a value
// wrapped over two lines reads as written.
std::string TextoPDF(const std::string& pdf) {
  const std::string texto = velmora::testing::PdfText(pdf, false);
  std::string unido;
  for (char c : texto) {
    const bool blanco = c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f';
    if (!blanco)
      unido.push_back(c);
    else if (!unido.empty() && unido.back() != ' ')
      unido.push_back(' ');
  }
  return unido;
}

class CmdRegistroVerazTest : public velmora::testing::CommandFixture {
 protected:
  void SetUp() override {
    std::ofstream(ini) << "[BD]\nDataBase=" << (dir / "Data" / "H.FDB").string()
                       << "\n[APIAnexos]\nURL=" << server.Url() << "\nCAFile=" << server.CAFile()
                       << "\n";
    server.Intercept(
        [this](const httplib::Request& req, httplib::Response& res) { return Servicio(req, res); });
    ASSERT_EQ(Run({"init-db"}), 0) << err.str();
    ASSERT_EQ(Run({"login", "--user", "ana@x.com", "--password-stdin", "--store-in-file"}, "x\n"),
              0)
        << err.str();
  }

  // What the service does with the next submission.
  enum class Modo { Aceptar, Cortar, Gateway504, Vacio502, Demorar4s };

  bool Servicio(const httplib::Request& req, httplib::Response& res) {
    if (req.target.rfind("/api/v1.1/login", 0) == 0) {
      res.set_content(R"({"success":{"token":"tok-9"}})", "application/json");
      return true;
    }
    const std::string estado = "/api/v1.1/operation/status/";
    if (req.target.rfind(estado, 0) == 0) {
      std::this_thread::sleep_for(demoraEstado);
      const std::string id = req.target.substr(estado.size());
      std::lock_guard<std::mutex> l(m);
      if (!emitidos.count(id)) {
        res.status = 404;
        res.set_content(R"({"success":false,"data":{"error":{"message":"No existe","code":404}}})",
                        "application/json");
      } else {
        res.set_content(R"({"status":{"code":3,"description":"Finalizando con pendientes"},)"
                        R"("data":{"error":""}})",
                        "application/json");
      }
      return true;
    }
    std::string id;
    Modo m_ = modo;
    if (m_ == Modo::Gateway504) {
      res.status = 504;
      res.set_content(R"({"message":"Gateway Timeout"})", "application/json");
      return true;
    }
    if (m_ == Modo::Vacio502) {
      res.status = 502;
      res.set_content("{}", "application/json");
      return true;
    }
    {
      std::lock_guard<std::mutex> l(m);
      id = "OP-" + std::to_string(emitidos.size() + 1);
      emitidos.insert(id);
    }
    posts++;
    filasRecibidas = static_cast<int>(nlohmann::json::parse(req.body)["LOTE"].size());
    // The service counts 7 rows whatever it received: a record made from its answer says 7.
    const std::string exito =
        R"({"success":true,"data":{"operation_id":")" + id + R"(","rows":7}})";
    if (m_ == Modo::Cortar) {
      const std::string parte = exito.substr(0, exito.size() / 2);
      res.set_content_provider(exito.size(), "application/json",
                               [parte](size_t, size_t, httplib::DataSink& sink) {
                                 sink.write(parte.data(), parte.size());
                                 return false;
                               });
      return true;
    }
    if (m_ == Modo::Demorar4s) std::this_thread::sleep_for(std::chrono::seconds(4));
    res.set_content(exito, "application/json");
    return true;
  }

  int Send(std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"send",    "--annex",  "anexo_6",    "--workbook",
                                  kWorkbook, "--period", "2024-05-01", "--accept-findings"};
    args.insert(args.end(), extra.begin(), extra.end());
    return Run(args);
  }

  std::vector<history::TEnvioEnCurso> SinConfirmar() {
    std::vector<history::TEnvioEnCurso> e;
    EnLaBase([&] { e = history::EnviosSinConfirmar(); });
    return e;
  }

  template <class F>
  void EnLaBase(F&& f) {
    history::ConfigurarConexionBD(settings::LeerConfiguracionBD(settings::TIniFile(ini)));
    f();
    history::LiberarConexionBD();
  }

  TestHttpsServer server;
  std::mutex m;
  std::set<std::string> emitidos;
  std::atomic<Modo> modo{Modo::Aceptar};
  std::atomic<int> posts{0};
  std::atomic<int> filasRecibidas{0};  // LOTE's rows in the last submission
  std::chrono::milliseconds demoraEstado{0};
};

TEST_F(CmdRegistroVerazTest, EveryRecordIsTrue) {
  // 1. The service accepts and the answer is cut off: unconfirmed, exit 2.
  modo = Modo::Cortar;
  EXPECT_EQ(Send(), 2) << err.str();
  auto pendientes = SinConfirmar();
  ASSERT_EQ(pendientes.size(), 1u);
  const history::TEnvioEnCurso primero = pendientes[0];
  EXPECT_GT(primero.Filas, 0);

  // 2. An id the service never issued is refused with one line; the entry stays.
  EXPECT_EQ(Run({"settle", primero.Iniciado, "--operation-id", "OP-999"}), 1);
  EXPECT_EQ(Lines(err.str()).size(), 1u) << err.str();
  EXPECT_NE(err.str().find("no conoce el código de operación OP-999"), std::string::npos)
      << err.str();
  EXPECT_EQ(SinConfirmar().size(), 1u);

  // 3. The issued id records the send at its start time, with its message's rows and the status
  // the service gave.
  ASSERT_EQ(Run({"settle", primero.Iniciado, "--operation-id", "OP-1"}), 0) << err.str();
  EXPECT_NE(out.str().find("Estado (3): Finalizando con pendientes"), std::string::npos)
      << out.str();
  EXPECT_TRUE(SinConfirmar().empty());
  EnLaBase([&] {
    const auto filas =
        history::CargarEnviosRealizados(EncodeDate(2024, 5, 1), EncodeDate(2024, 5, 1));
    ASSERT_EQ(filas.size(), 1u);
    const DateParts d = DecodeDate(filas[0].Momento);
    const TimeParts t = DecodeTime(filas[0].Momento);
    char momento[32];
    std::snprintf(momento, sizeof momento, "%04d-%02d-%02dT%02d:%02d:%02d", d.year, d.month, d.day,
                  t.hour, t.minute, t.second);
    EXPECT_EQ(momento, primero.Iniciado.substr(0, 19));
    EXPECT_EQ(filas[0].FilasEnviadas, primero.Filas);
    EXPECT_EQ(filas[0].CodigoEstado, 3);
    const auto auditoria = history::CargarAuditoria(filas[0].APIEnvioID);
    ASSERT_TRUE(auditoria.has_value());
    EXPECT_EQ(auditoria->ArchivoNombre, "anexo_6-libreoffice.xls");
    EXPECT_EQ(auditoria->UsuarioServicio, "ana@x.com");
    EXPECT_EQ(auditoria->Regularizacion, history::kRegularizacionVerificada);
    EXPECT_TRUE(auditoria->RegularizadoEl.has_value());
  });
  EXPECT_EQ(primero.Filas, filasRecibidas.load());
  // Its receipt says who sent what, and that it was settled by hand with a checked id.
  const std::string pdf = (dir / "regularizado.pdf").string();
  ASSERT_EQ(Run({"receipt", "1", "--output", pdf}), 0) << err.str();
  const std::string texto = TextoPDF(pdf);
  for (const char* esperado : {"registrado a mano el", "código verificado con el servicio",
                               "anexo_6-libreoffice.xls", "ana@x.com", "Regularizado por"})
    EXPECT_NE(texto.find(esperado), std::string::npos) << esperado << "\n" << texto;
  EXPECT_EQ(texto.find("aceptado por el servicio"), std::string::npos) << texto;

  // 4. The same id on another unconfirmed entry is refused, naming the recorded send.
  modo = Modo::Cortar;
  EXPECT_EQ(Send(), 2);
  pendientes = SinConfirmar();
  ASSERT_EQ(pendientes.size(), 1u);
  EXPECT_EQ(Run({"settle", pendientes[0].Iniciado, "--operation-id", "OP-1"}), 1);
  EXPECT_EQ(Lines(err.str()),
            std::vector<std::string>{"El código de operación OP-1 ya está registrado en el envío 1 "
                                     "(Anexo 6, período 05/2024); el envío sin confirmar se "
                                     "conserva"});
  EXPECT_EQ(SinConfirmar().size(), 1u);
  // Without checking it is recorded anyway, says so, and the record keeps how.
  ASSERT_EQ(Run({"settle", pendientes[0].Iniciado, "--operation-id", "OP-2", "--without-checking"}),
            0)
      << err.str();
  EXPECT_NE(err.str().find("sin verificarlo"), std::string::npos) << err.str();
  EnLaBase([] {
    const auto a = history::CargarAuditoria(2);
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->Regularizacion, history::kRegularizacionSinVerificar);
  });

  // 5. A gateway's answers are not refusals: unconfirmed, exit 2, the HTTP status in the line.
  for (const auto& [m_, http] :
       {std::pair{Modo::Gateway504, "HTTP 504"}, std::pair{Modo::Vacio502, "HTTP 502"}}) {
    modo = m_;
    const size_t antes = SinConfirmar().size();
    EXPECT_EQ(Send(), 2) << http;
    // The warnings before the send (another original, an unconfirmed one), then one line.
    EXPECT_NE(Lines(err.str()).back().find(http), std::string::npos) << err.str();
    EXPECT_EQ(err.str().find("Hubo un error al procesar"), std::string::npos) << err.str();
    EXPECT_EQ(SinConfirmar().size(), antes + 1) << http;
  }

  // 6. SIGTERM while the answer is delayed 4 s: the send is recorded, exit 143.
  modo = Modo::Demorar4s;
  const int antesPosts = posts;
  const int codigo = Ejecutar(
      {"--settings", ini, "send", "--annex", "anexo_6", "--workbook", kWorkbook, "--period",
       "2024-05-01", "--accept-findings", "--user", "ana@x.com", "--password-stdin"},
      {},
      [&](pid_t pid) {
        for (int i = 0; i < 400 && posts == antesPosts; ++i)
          std::this_thread::sleep_for(std::chrono::milliseconds(25));
        kill(pid, SIGTERM);
      },
      (dir / "sigterm.err").string());
  const std::string errores = velmora::testing::ReadFile((dir / "sigterm.err").string());
  EXPECT_EQ(codigo, 143) << errores;
  ASSERT_FALSE(Lines(errores).empty());
  EXPECT_EQ(Lines(errores).back(), "Interrumpido: el envío quedó registrado") << errores;
  EnLaBase([&] {
    const auto filas =
        history::CargarEnviosRealizados(EncodeDate(2024, 5, 1), EncodeDate(2024, 5, 1));
    ASSERT_EQ(filas.size(), 3u);
    const std::string op = "OP-" + std::to_string(posts.load());
    EXPECT_TRUE(std::any_of(filas.begin(), filas.end(), [&](const auto& f) {
      return f.IdentificacionEnvio == op;
    })) << op;
  });
}

TEST_F(CmdRegistroVerazTest, ASignalBeforeTheRequestLeavesStopsTheSendAndKeepsNoEntry) {
  std::atomic<bool> enSesion{false};
  server.Intercept([&](const httplib::Request& req, httplib::Response& res) {
    if (req.target.rfind("/api/v1.1/login", 0) == 0) {
      enSesion = true;
      std::this_thread::sleep_for(std::chrono::seconds(2));
      res.set_content(R"({"success":{"token":"tok-9"}})", "application/json");
      return true;
    }
    return Servicio(req, res);
  });
  const std::string errores = (dir / "antes.err").string();
  const int codigo = Ejecutar(
      {"--settings", ini, "send", "--annex", "anexo_6", "--workbook", kWorkbook, "--period",
       "2024-05-01", "--accept-findings", "--user", "ana@x.com", "--password-stdin"},
      {},
      [&](pid_t pid) {
        for (int i = 0; i < 400 && !enSesion; ++i)
          std::this_thread::sleep_for(std::chrono::milliseconds(25));
        kill(pid, SIGINT);
      },
      errores);
  EXPECT_EQ(codigo, 130);
  const auto lineas = Lines(velmora::testing::ReadFile(errores));
  ASSERT_FALSE(lineas.empty());
  EXPECT_EQ(lineas.back(), "Interrumpido: no se envió nada");
  EXPECT_EQ(posts.load(), 0);
  EXPECT_TRUE(SinConfirmar().empty());
}

TEST_F(CmdRegistroVerazTest, AServiceThatCannotBeAskedLeavesTheEntry) {
  modo = Modo::Cortar;
  EXPECT_EQ(Send(), 2);
  const auto pendientes = SinConfirmar();
  ASSERT_EQ(pendientes.size(), 1u);
  server.Intercept([](const httplib::Request& req, httplib::Response& res) {
    if (req.target.rfind("/api/v1.1/login", 0) == 0) {
      res.set_content(R"({"success":{"token":"tok-9"}})", "application/json");
      return true;
    }
    res.status = 503;
    res.set_content(R"({"message":"Service Unavailable"})", "application/json");
    return true;
  });
  EXPECT_EQ(Run({"settle", pendientes[0].Iniciado, "--operation-id", "OP-1"}), 2);
  EXPECT_EQ(Lines(err.str()).size(), 1u) << err.str();
  EXPECT_NE(err.str().find("HTTP 503"), std::string::npos) << err.str();
  EXPECT_EQ(SinConfirmar().size(), 1u);
}

TEST_F(CmdRegistroVerazTest, StatusPendingTimeOutBoundsEachQuery) {
  // 200 recorded sends still pending; each query takes 20 ms, 4 s in all, twice the time-out.
  EnLaBase([] {
    history::TRegistroEnviosBD registro;
    for (int i = 1; i <= 200; ++i) {
      api::TDatosEnvio e;
      e.Periodo = EncodeDate(2024, 5, 1);
      e.Tipo = "rectificativa";
      e.Version = i;
      e.URLMethod = "/anexo_6";
      e.ArchivoBytes = "x";
      e.OperationId = "OP-" + std::to_string(i);
      registro.RegistrarEnvio(e);
    }
  });
  {
    std::lock_guard<std::mutex> l(m);
    for (int i = 1; i <= 200; ++i) emitidos.insert("OP-" + std::to_string(i));
  }
  demoraEstado = std::chrono::milliseconds(20);
  EXPECT_EQ(
      Run({"status", "--pending", "--from", "2024-05-01", "--to", "2024-05-01", "--timeout", "2"}),
      0)
      << err.str();
  EXPECT_EQ(Lines(out.str()).size(), 200u);
  EXPECT_EQ(err.str(), "");
}

TEST_F(CmdRegistroVerazTest, AReceiptWithoutAUsableFontIsRefusedAndNoFileWritten) {
  ASSERT_EQ(Send(), 0) << err.str();
  const std::string conf = (dir / "sin-fuentes.conf").string();
  std::ofstream(conf) << "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n";
  const std::string pdf = (dir / "c.pdf").string();
  const std::string errores = (dir / "err.txt").string();
  EXPECT_EQ(Ejecutar({"--settings", ini, "receipt", "1", "--output", pdf},
                     {"FONTCONFIG_FILE=" + conf, "XDG_CACHE_HOME=" + (dir / "cache").string()}, {},
                     errores),
            2);
  EXPECT_FALSE(std::filesystem::exists(pdf));
  const auto lineas = Lines(velmora::testing::ReadFile(errores));
  ASSERT_EQ(lineas.size(), 1u);
  EXPECT_NE(lineas[0].find("no hay una fuente instalada"), std::string::npos) << lineas[0];
  // With the fonts of the system it is made, and says who sent what.
  ASSERT_EQ(Run({"receipt", "1", "--output", pdf}), 0) << err.str();
  EXPECT_TRUE(std::filesystem::exists(pdf));
}

}  // namespace
}  // namespace velmora::app
