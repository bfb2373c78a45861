// A seeded fault-injection run of the real program against a stand-in service: rounds of one to
// three "send" commands at once for one annex and period (mostly "--rectification next"), with a
// "status" query now and then, while the service answers with refusals, 503s, answers without an
// operation id, unreadable answers, answers past the time-out and answers cut short, the history
// database fails at the moment of recording, and clients are killed at random moments. Then it
// reconciles what the service accepted with the history: nothing falsified, nothing recorded twice,
// no rectification number accepted twice, and every accepted send recorded or unconfirmed.
//
// Short under CTest; longer by hand:
//   VELMORA_SOAK_SENDS=500 VELMORA_SOAK_SEED=7 build/tests/api/send_soak_test
// (and with VELMORA_TEST_HISTORY_ON_SERVER=1 plus scripts/firebird-server.sh's variables, on a
// Firebird server). The figures are printed at the end.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "history/uConexionHistorial.h"
#include "history/HistoryTestDatabase.h"
#include "history/uEnviosEnCurso.h"
#include "history/uHistorialEnvios.h"
#include "support/CommandRunner.h"
#include "support/Files.h"
#include "support/TempFolder.h"
#include "support/TestHttpsServer.h"

// The children receive this environment through execve, so settings such as a Firebird server's
// variables reach them.
extern char** environ;

namespace velmora::app {
namespace {

using velmora::testing::TestHttpsServer;

const std::string kWorkbook = std::string(VELMORA_FIXTURES) + "/xls/anexo_6-libreoffice.xls";
// A "tarde" answer waits kTiempo seconds plus 1.5 s, so it always arrives after the client's
// time-out.
constexpr int kTiempo = 2;  // --timeout of every command, seconds

// An unset or empty variable gives siFalta. Non-numeric text gives 0, because of atoi.
int EnvInt(const char* name, int siFalta) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : siFalta;
}

// What the stand-in service did with one submission.
struct Recibido {
  std::string op;  // the operation id it issued ("" when it took nothing)
  // The TIPO value from the body, compared with "rectificativa" during reconciliation.
  std::string tipo;
  // The VERSION number the body carried.
  int version = 0;
  // A random value from 1 to 900, so a recorded row count shows whether it came from the answer or
  // from the message.
  int filas = 0;         // the rows the service says it counted
  int filasMensaje = 0;  // the rows the message carried
  // The name of the fault chosen for this submission, such as "ok" or "cortada".
  std::string falla;
};

// Searches the raw text instead of parsing it. It finds the first "clave": at any depth and skips
// spaces. It then returns a quoted string up to the next quote, or else a run of digits and minus
// signs. For example, {"VERSION": 3} gives "3", and a missing key gives "".
std::string Valor(const std::string& json, const std::string& clave) {
  const std::string k = "\"" + clave + "\":";
  size_t i = json.find(k);
  if (i == std::string::npos) return {};
  i += k.size();
  while (i < json.size() && json[i] == ' ') ++i;
  if (json[i] == '"') return json.substr(i + 1, json.find('"', i + 1) - i - 1);
  size_t j = i;
  while (j < json.size() && (std::isdigit(static_cast<unsigned char>(json[j])) || json[j] == '-'))
    ++j;
  return json.substr(i, j - i);
}

class Servicio {
 public:
  Servicio(TestHttpsServer& server, unsigned semilla,
           std::function<void(const std::string&)> romper)
      : rng_(semilla), romper_(std::move(romper)) {
    // Each handler fills res and returns true.
    server.Intercept([this](const httplib::Request& req, httplib::Response& res) {
      if (req.target.rfind("/api/v1.1/login", 0) == 0) {
        res.set_content(R"({"success":{"token":"tok"}})", "application/json");
        return true;
      }
      if (req.target.rfind("/api/v1.1/anexo", 0) == 0) return Envio(req, res);
      return Estado(req, res);
    });
  }

  // Copies are taken under the lock, so the caller can read them while requests still arrive.
  std::vector<Recibido> Recibidos() {
    std::lock_guard<std::mutex> l(m_);
    return recibidos_;
  }
  std::map<std::string, int> Fallas() {
    std::lock_guard<std::mutex> l(m_);
    return fallas_;
  }
  // From now on status queries answer every id it issued, and only those.
  void Regularizar() { regularizando_ = true; }
  // Lists the issued ids in issue order, skipping submissions that got no id (refusals and 503s).
  std::vector<std::string> Emitidos() {
    std::lock_guard<std::mutex> l(m_);
    std::vector<std::string> ops;
    for (const auto& r : recibidos_)
      if (!r.op.empty()) ops.push_back(r.op);
    return ops;
  }

 private:
  // A weighted draw, called with m_ held because rng_ is shared. x falls in [0, total) and walks
  // the weights. For example, Envio's weights sum to 87, and x = 45 passes "ok" (40) and leaves 5,
  // which is below 8, so the result is "rechazo".
  std::string Elegir(const std::vector<std::pair<const char*, int>>& pesos) {
    int total = 0;
    for (const auto& p : pesos) total += p.second;
    int x = static_cast<int>(rng_() % static_cast<unsigned>(total));
    for (const auto& p : pesos) {
      if (x < p.second) return p.first;
      x -= p.second;
    }
    return pesos.front().first;
  }

  // Under the lock it draws the fault, reads the kind and number, and counts the LOTE entries. It
  // issues a fresh id unless the answer is a refusal or a 503, and records the submission before
  // answering. So answers the client never reads (sin-id, ilegible, tarde, cortada, base) still
  // appear as accepted in Recibidos.
  bool Envio(const httplib::Request& req, httplib::Response& res) {
    Recibido r;
    std::string op;
    {
      std::lock_guard<std::mutex> l(m_);
      r.falla = Elegir({{"ok", 40},
                        {"rechazo", 8},
                        {"503", 8},
                        {"sin-id", 6},
                        {"ilegible", 6},
                        {"tarde", 5},
                        {"cortada", 6},
                        {"base", 8}});
      ++fallas_[r.falla];
      r.tipo = Valor(req.body, "TIPO");
      r.version = std::atoi(Valor(req.body, "VERSION").c_str());
      r.filas = 1 + static_cast<int>(rng_() % 900);
      // filasMensaje is the size of the body's LOTE array, which settle must reproduce.
      r.filasMensaje = static_cast<int>(nlohmann::json::parse(req.body)["LOTE"].size());
      if (r.falla != "rechazo" && r.falla != "503") {
        op = "op-" + std::to_string(++ultimo_);
        r.op = op;
      }
      recibidos_.push_back(r);
    }
    // One success body, shared by ok, tarde, cortada and base.
    const std::string exito = R"({"success":true,"data":{"operation_id":")" + op + R"(","rows":)" +
                              std::to_string(r.filas) + "}}";
    if (r.falla == "ok") {
      res.set_content(exito, "application/json");
    } else if (r.falla == "rechazo") {
      res.status = 422;
      res.set_content(
          R"({"success":false,"data":{"error":{"message":"CUIT","code":422,"required_fields_errors":{"field":"CUIT"}}}})",
          "application/json");
    } else if (r.falla == "503") {
      res.status = 503;
      res.set_content(
          R"({"success":false,"data":{"error":{"message":"no disponible","code":503}}})",
          "application/json");
    } else if (r.falla == "sin-id") {
      res.set_content(R"({"success":true,"data":{"rows":)" + std::to_string(r.filas) + "}}",
                      "application/json");
    } else if (r.falla == "ilegible") {
      res.status = 200;
      res.set_content("<html>gateway</html>", "text/html");
    } else if (r.falla == "tarde") {
      // The lock is already released here, so other requests are served during the delay.
      std::this_thread::sleep_for(std::chrono::milliseconds(kTiempo * 1000 + 1500));
      res.set_content(exito, "application/json");
    } else if (r.falla == "cortada") {
      // The answer, id included, starts and the connection closes before its end.
      const std::string parte = exito.substr(0, exito.size() / 2 + 8);
      // The announced length is the full answer's. The provider writes only half of it plus 8
      // characters and returns false, so the client sees a body shorter than promised.
      res.set_content_provider(exito.size(), "application/json",
                               [parte](size_t, size_t, httplib::DataSink& sink) {
                                 sink.write(parte.data(), parte.size());
                                 return false;
                               });
    } else {  // "base": the history fails when the client records this answer
      // Inserts the id into SoakFallo before answering. The trigger then refuses the history row
      // that carries this id when the client records it.
      romper_(op);
      res.set_content(exito, "application/json");
    }
    return true;
  }

  // Before the settle phase it answers at random, whatever id is asked. After it, only the issued
  // ids get code 2 and anything else gets 404.
  bool Estado(const httplib::Request& req, httplib::Response& res) {
    if (regularizando_) {
      // The settle phase: the service answers what it knows, and only that.
      const std::string op = req.target.substr(req.target.rfind('/') + 1);
      std::lock_guard<std::mutex> l(m_);
      for (const auto& r : recibidos_) {
        if (r.op == op) {
          res.set_content(R"({"status":{"code":2,"description":"Proceso finalizado"}})",
                          "application/json");
          return true;
        }
      }
      res.status = 404;
      res.set_content(R"({"success":false,"data":{"error":{"message":"no existe","code":404}}})",
                      "application/json");
      return true;
    }
    std::string falla;
    int codigo = 0;
    {
      std::lock_guard<std::mutex> l(m_);
      falla = Elegir(
          {{"estado-ok", 6}, {"estado-503", 2}, {"estado-ilegible", 1}, {"estado-tarde", 1}});
      ++fallas_[falla];
      // A random status code from 1 to 4.
      codigo = 1 + static_cast<int>(rng_() % 4);
    }
    if (falla == "estado-ok") {
      res.set_content(R"({"status":{"code":)" + std::to_string(codigo) +
                          R"(,"description":"d"},"data":{"error":""}})",
                      "application/json");
    } else if (falla == "estado-503") {
      res.status = 503;
      res.set_content(R"({"data":{"error":"no disponible"}})", "application/json");
    } else if (falla == "estado-ilegible") {
      res.set_content("<html>", "text/html");
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(kTiempo * 1000 + 1500));
      res.set_content(R"({"status":{"code":2,"description":"d"}})", "application/json");
    }
    return true;
  }

  // Atomic, because Estado reads it without taking m_.
  std::atomic<bool> regularizando_{false};
  std::mutex m_;
  std::mt19937 rng_;
  std::function<void(const std::string&)> romper_;
  // Counts issued ids, so each one ("op-1", "op-2", ...) is unique.
  int ultimo_ = 0;
  std::vector<Recibido> recibidos_;
  std::map<std::string, int> fallas_;
};

// One command of the real program, its output in files; killed at `matarEn` when set.
class Cliente {
 public:
  // argv is built before fork, so the child only rearranges descriptors and execs. Standard input
  // comes from the password file, output goes to salida, and errors go to salida plus ".err". Exit
  // 127 means execve failed.
  Cliente(const std::vector<std::string>& args, const std::string& salida,
          const std::string& entrada)
      : salida_(salida), clave_(entrada) {
    std::vector<std::string> argv{VELMORA_CLI_EXECUTABLE};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> a;
    for (auto& s : argv) a.push_back(s.data());
    a.push_back(nullptr);
    const std::string err = salida + ".err";
    pid_ = fork();
    if (pid_ == 0) {
      const int in = open(clave_.c_str(), O_RDONLY);
      const int out = open(salida.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int er = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(in, 0);
      dup2(out, 1);
      dup2(er, 2);
      // Closes every descriptor from 3 to 1023, so the child keeps none of the test's sockets or
      // database handles.
      for (int fd = 3; fd < 1024; ++fd) close(fd);
      execve(a[0], a.data(), environ);
      _exit(127);
    }
  }
  // The exit code, or -1 when it was killed.
  int Esperar(std::chrono::steady_clock::time_point matarEn, bool matar) {
    for (;;) {
      int status = 0;
      // Polls every 5 ms with WNOHANG. A death by signal counts as -1, like a kill.
      const pid_t r = waitpid(pid_, &status, WNOHANG);
      if (r == pid_) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      if (matar && std::chrono::steady_clock::now() >= matarEn) {
        kill(pid_, SIGKILL);
        // Reaps the killed child so no zombie is left behind.
        waitpid(pid_, &status, 0);
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  std::string Salida() const { return velmora::testing::ReadFile(salida_); }
  std::string Errores() const { return velmora::testing::ReadFile(salida_ + ".err"); }

 private:
  std::string salida_;
  // Path of the file given to the child as standard input, which holds the password.
  std::string clave_;  // its standard input
  pid_t pid_ = -1;
};

// Rounds run until envios sends have been launched. The service's record is then reconciled with
// the history, and each unconfirmed entry is settled and checked again. Problems go into fallos
// and are reported only at the end, so every run prints its figures.
TEST(SendSoak, NothingLostNothingDoubledNoNumberTwice) {
  const int envios = EnvInt("VELMORA_SOAK_SENDS", 24);
  const unsigned semilla = static_cast<unsigned>(EnvInt("VELMORA_SOAK_SEED", 22));
  history::testing::HistoryTestDatabase db;
  velmora::testing::TempFolder dir("velmora-soak");
  const std::string ini = (dir / "velmora.ini").string();
  TestHttpsServer server;
  {
    // The before-insert trigger on APIEnvio raises an exception when the new row's id is listed in
    // SoakFallo. This is how the "base" fault makes recording fail for that send only.
    auto* c = history::ConexionCompartida()->SQLConnection();
    c->ExecSQLScalar("CREATE TABLE \"SoakFallo\" (\"Op\" VARCHAR(30))");
    c->ExecSQLScalar("CREATE EXCEPTION \"SoakFallo\" 'fallo inyectado de la base'");
    c->ExecSQLScalar(
        "CREATE TRIGGER \"TR_SoakFallo\" FOR \"APIEnvio\" BEFORE INSERT AS BEGIN IF (EXISTS "
        "(SELECT 1 FROM \"SoakFallo\" WHERE \"Op\" = NEW.\"IdentificacionEnvioRealizado\")) "
        "THEN EXCEPTION \"SoakFallo\"; END");
  }
  // Serializes the fault inserts, which the service makes on the shared connection.
  std::mutex base;
  Servicio servicio(server, semilla, [&base](const std::string& op) {
    std::lock_guard<std::mutex> l(base);
    orm::TParams p;
    p.CreateParam(orm::TFieldType::ftString, "OP", orm::TParamType::ptInput)
        .SetValue(orm::TValor::FromString(op));
    history::ConexionCompartida()->SQLConnection()->ExecSQLScalar(
        "INSERT INTO \"SoakFallo\" (\"Op\") VALUES (:OP)", &p);
  });
  std::ofstream(ini) << "[BD]\nDataBase=" << db.Config().DataBase
                     << "\nUser_Name=" << db.Config().User_Name
                     << "\nPassword=" << db.Config().Password
                     << "\n[APIAnexos]\nURL=" << server.Url() << "\nCAFile=" << server.CAFile()
                     << "\n";
  // The children sign in with a password on their standard input, as a script would.
  std::ofstream(dir / "clave") << "x\n";
  const std::vector<std::string> sesion{"--user", "a@x.com", "--password-stdin"};

  // A second generator, apart from the service's but derived from the same seed, so a seed replays
  // the same choices. Timing can still differ from run to run.
  std::mt19937 rng(semilla * 7919u + 1u);
  std::map<std::string, int> salidas;  // figures: exit codes by command
  int lanzados = 0, matados = 0, consultas = 0, n = 0;
  std::vector<std::string> fallos;
  while (lanzados < envios) {
    // Each round starts one to three clients at once.
    const int juntos = 1 + static_cast<int>(rng() % 3);
    struct EnCurso {
      std::unique_ptr<Cliente> cliente;
      bool envio;
      bool matar;
      std::chrono::steady_clock::time_point matarEn;
    };
    std::vector<EnCurso> ronda;
    const auto ahora = std::chrono::steady_clock::now();
    for (int i = 0; i < juntos && lanzados < envios; ++i, ++lanzados) {
      std::vector<std::string> args{"--settings",
                                    ini,
                                    "send",
                                    "--annex",
                                    "anexo_6",
                                    "--workbook",
                                    kWorkbook,
                                    "--period",
                                    "2024-05-01",
                                    "--timeout",
                                    std::to_string(kTiempo),
                                    "--accept-findings"};
      // Four sends in five ask for the next rectification number, and the rest send without
      // --rectification.
      if (rng() % 5 != 0) {
        args.push_back("--rectification");
        args.push_back("next");
      }
      args.insert(args.end(), sesion.begin(), sesion.end());
      // One client in eight is killed at a random moment within 1.5 s of the round's start.
      const bool matar = rng() % 8 == 0;
      ronda.push_back({std::make_unique<Cliente>(args, (dir / ("c" + std::to_string(n++))).string(),
                                                 (dir / "clave").string()),
                       true, matar, ahora + std::chrono::milliseconds(rng() % 1500)});
    }
    // Status queries ask only for ids already issued, in one round in three once any exist.
    const auto ops = servicio.Emitidos();
    if (!ops.empty() && rng() % 3 == 0) {
      ++consultas;
      const std::string op = ops[rng() % ops.size()];
      std::vector<std::string> args{"--settings", ini,         "status",
                                    op,           "--timeout", std::to_string(kTiempo)};
      args.insert(args.end(), sesion.begin(), sesion.end());
      ronda.push_back({std::make_unique<Cliente>(args, (dir / ("c" + std::to_string(n++))).string(),
                                                 (dir / "clave").string()),
                       false, rng() % 8 == 0, ahora + std::chrono::milliseconds(rng() % 1500)});
    }
    for (auto& c : ronda) {
      // Clients are waited on in order. A later client whose kill time has already passed is
      // killed at once.
      const int code = c.cliente->Esperar(c.matarEn, c.matar);
      const std::string clave = std::string(c.envio ? "send " : "status ") +
                                (code < 0 ? "matado" : "exit " + std::to_string(code));
      ++salidas[clave];
      if (code < 0) ++matados;
      // A command that ran to its end said what happened: 0 and its id recorded.
      if (code == 0 && c.envio) {
        const std::string salida = c.cliente->Salida();
        const auto pos = salida.find("recibido ");
        if (pos == std::string::npos || salida.find("Guardado exitoso") == std::string::npos)
          fallos.push_back("exit 0 without its lines: " + salida);
      }
      // An exit code above 2 is a failure, and exit 2 must come with a message on standard error.
      if (code > 2 || (code == 2 && c.cliente->Errores().empty()))
        fallos.push_back("exit " + std::to_string(code) + ": " + c.cliente->Errores());
    }
  }

  // Reconciliation.
  const auto recibidos = servicio.Recibidos();
  // The history rows for the one period used by every send.
  const auto registrados =
      history::CargarEnviosRealizados(EncodeDate(2024, 5, 1), EncodeDate(2024, 5, 1));
  const auto sinConfirmar = history::EnviosSinConfirmar();
  std::map<std::string, Recibido> porOp;
  std::set<std::pair<std::string, int>> aceptados;  // kind and number the service accepted
  // porOp maps each issued id to its submission. aceptados catches a rectification number that was
  // issued an id twice.
  for (const auto& r : recibidos) {
    if (r.op.empty()) continue;
    porOp[r.op] = r;
    if (r.tipo == "rectificativa" && !aceptados.insert({r.tipo, r.version}).second)
      fallos.push_back("rectification " + std::to_string(r.version) + " accepted twice");
  }
  std::set<std::string> opsRegistradas;
  std::set<int> versionesRegistradas;
  // Every recorded row must carry an issued id, with the same kind, number and service-counted
  // rows. No id and no rectification number may be recorded twice.
  for (const auto& f : registrados) {
    if (f.IdentificacionEnvio.empty() || !porOp.count(f.IdentificacionEnvio)) {
      fallos.push_back("recorded send the service never accepted: '" + f.IdentificacionEnvio + "'");
      continue;
    }
    const Recibido& r = porOp[f.IdentificacionEnvio];
    if (r.tipo != f.Tipo || r.version != f.Version || r.filas != f.FilasEnviadas)
      fallos.push_back("recorded send differs from what was accepted: " + f.IdentificacionEnvio);
    if (!opsRegistradas.insert(f.IdentificacionEnvio).second)
      fallos.push_back("recorded twice: " + f.IdentificacionEnvio);
    if (f.Tipo == "rectificativa" && !versionesRegistradas.insert(f.Version).second)
      fallos.push_back("rectification number recorded twice: " + std::to_string(f.Version));
  }
  // Every accepted send not recorded is in the journal (matched by kind and number).
  std::map<std::pair<std::string, int>, int> faltan, enDiario;
  // Accepted sends with no row are counted by kind and number, and so are journal entries. A
  // shortfall counts as lost: two accepted unrecorded rectifications numbered 3 against one entry
  // give perdidos 1.
  for (const auto& [op, r] : porOp)
    if (!opsRegistradas.count(op)) ++faltan[{r.tipo, r.version}];
  for (const auto& e : sinConfirmar) ++enDiario[{e.Tipo, e.Version}];
  int perdidos = 0;
  for (const auto& [clave, cuantos] : faltan)
    if (enDiario[clave] < cuantos) perdidos += cuantos - enDiario[clave];
  if (perdidos > 0) fallos.push_back(std::to_string(perdidos) + " accepted sends lost");

  // Every entry settled with the id the service issued for it (the kept one, or one of that
  // kind and number nobody recorded), checked with the service; an entry the service never
  // received is discarded. Afterwards every row is true: time, rows, workbook and status.
  servicio.Regularizar();
  // Without the injected faults, settling can record its rows.
  history::ConexionCompartida()->SQLConnection()->ExecSQLScalar("DELETE FROM \"SoakFallo\"");
  // Ids already claimed, so an entry without an id takes one that no other entry or row holds.
  std::set<std::string> usadas(opsRegistradas);
  for (const auto& e : sinConfirmar)
    if (!e.OperationId.empty()) usadas.insert(e.OperationId);   // kept: that entry's own
  std::map<std::string, history::TEnvioEnCurso> regularizadas;  // by op
  int descartadas = 0;
  // Each entry uses its own id, or else the first unclaimed issued id of the same kind and number
  // in porOp's key order. With neither, it is discarded.
  for (const auto& e : sinConfirmar) {
    std::string op = e.OperationId;
    if (op.empty()) {
      for (const auto& [o, r] : porOp) {
        if (!usadas.count(o) && r.tipo == e.Tipo && r.version == e.Version) {
          op = o;
          break;
        }
      }
    }
    std::vector<std::string> args{"--settings", ini, "settle", e.Iniciado};
    if (op.empty()) {
      args.push_back("--discard");
    } else {
      usadas.insert(op);
      args.insert(args.end(), {"--operation-id", op});
      args.insert(args.end(), sesion.begin(), sesion.end());
    }
    Cliente c(args, (dir / ("c" + std::to_string(n++))).string(), (dir / "clave").string());
    // A default time point with matar false waits until the child ends.
    const int code = c.Esperar({}, false);
    if (code != 0) {
      fallos.push_back("settle " + e.Iniciado + " " + op + ": exit " + std::to_string(code) + ": " +
                       c.Errores());
    } else if (op.empty()) {
      ++descartadas;
    } else {
      regularizadas[op] = e;
    }
  }
  // Each settled row must show the entry's start time to the second and the message's row count
  // (not the service's). Its status must be 2, the stored workbook's hash must match the entry's,
  // and the kind and number must agree.
  for (const auto& f :
       history::CargarEnviosRealizados(EncodeDate(2024, 5, 1), EncodeDate(2024, 5, 1))) {
    const auto e = regularizadas.find(f.IdentificacionEnvio);
    if (e == regularizadas.end()) continue;
    const DateParts d = DecodeDate(f.Momento);
    const TimeParts t = DecodeTime(f.Momento);
    char momento[32];
    std::snprintf(momento, sizeof momento, "%04d-%02d-%02dT%02d:%02d:%02d", d.year, d.month, d.day,
                  t.hour, t.minute, t.second);
    const auto libro = history::ObtenerArchivoEnviado(f.APIEnvioID);
    const std::string bytes = libro ? std::string(libro->begin(), libro->end()) : std::string();
    if (momento != e->second.Iniciado.substr(0, 19) ||
        f.FilasEnviadas != porOp[f.IdentificacionEnvio].filasMensaje || f.CodigoEstado != 2 ||
        history::SHA256Hex(bytes) != e->second.SHA256 || f.Tipo != e->second.Tipo ||
        f.Version != e->second.Version)
      fallos.push_back("settled send not true: " + f.IdentificacionEnvio + " " + momento + " " +
                       std::to_string(f.FilasEnviadas) + " " + std::to_string(f.CodigoEstado));
    // Erased, so whatever is left afterwards is a settled entry with no row.
    regularizadas.erase(e);
  }
  for (const auto& [op, e] : regularizadas) fallos.push_back("settled send not found: " + op);
  // Settling must empty the journal.
  const size_t quedan = history::EnviosSinConfirmar().size();
  if (quedan != 0) fallos.push_back(std::to_string(quedan) + " entries left after settling");

  // The figures are printed whether or not the run failed.
  std::cout << "soak: seed " << semilla << ", " << lanzados << " sends, " << consultas
            << " status queries, " << matados << " clients killed, on "
            << (history::testing::OnServer() ? "a Firebird server" : "the embedded engine")
            << "\nfaults:";
  for (const auto& [k, v] : servicio.Fallas()) std::cout << " " << k << "=" << v;
  std::cout << "\noutcomes:";
  for (const auto& [k, v] : salidas) std::cout << " [" << k << "]=" << v;
  std::cout << "\nservice accepted " << porOp.size() << ", recorded " << registrados.size()
            << ", unconfirmed " << sinConfirmar.size() << ", lost " << perdidos
            << "\nsettled with the issued id "
            << sinConfirmar.size() - static_cast<size_t>(descartadas)
            << ", discarded (never received) " << descartadas << "\n";
  // Each collected problem is reported as its own failure.
  for (const auto& f : fallos) ADD_FAILURE() << f;
}

}  // namespace
}  // namespace velmora::app
