// The commands for after a send, end to end on a database made by init-db: "status --pending"
// against a local HTTPS server with mixed answers, "receipt" read back with pdftotext, "verify",
// and the one-line errors of their bad input.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "history/uAPIAnexosEntidades.h"
#include "history/uConexionHistorial.h"
#include "history/uEnviosEnCurso.h"
#include "history/uHistorialEnvios.h"
#include "history/uObservacionesServicio.h"
#include "support/CommandRunner.h"
#include "support/Files.h"
#include "support/TestHttpsServer.h"

namespace velmora::history {
namespace {

using velmora::testing::Lines;
using velmora::testing::ReadFile;
using velmora::testing::TestHttpsServer;

// Builds a status answer body: the code, a fixed description and `errores` as the text of
// data.error. `errores` goes in unescaped, so callers pass already-escaped JSON. For example,
// R"([\"Fila 3: CUIT\"])" arrives as a string that itself holds a JSON array.
std::string Estado(int codigo, const std::string& errores = "") {
  return R"({"status":{"code":)" + std::to_string(codigo) +
         R"(,"description":"x"},"data":{"error":")" + errores + R"("}})";
}

// Each test gets a fresh history made by init-db in the fixture's folder, plus a local HTTPS
// server. `dir`, `ini`, `Run`, `out` and `err` come from CommandFixture.
class AfterSendCommands : public velmora::testing::CommandFixture {
 protected:
  void SetUp() override {
    config.DataBase = (dir / "Data" / "H.FDB").string();
    config.User_Name = "sysdba";
    config.Password = "quillfern";
    // The ini names the database and the HTTPS server with its CA file. It is written before
    // init-db runs.
    std::ofstream(ini) << "[BD]\nDataBase=" << config.DataBase
                       << "\n[APIAnexos]\nURL=" << server.Url() << "\nCAFile=" << server.CAFile()
                       << "\n";
    // Every run that queries status signs in through this canned token answer. Later request
    // counts include it.
    server.AnswerFor("/api/v1.1/login?", 200, R"({"success":{"token":"tok-7"}})");
    // A failing init-db stops the test here, before any send is registered.
    ASSERT_EQ(Run({"init-db"}), 0) << err.str();
  }

  // Records sends in the history as an accepted send and its status queries leave them.
  struct Envio {
    std::string opId;
    int32_t codigo;  // the status recorded so far
    TDateTime periodo = EncodeDate(2024, 5, 1);
    std::string bytes = "libro";
  };
  // Registers the sends in order with versions 0, 1, 2…, so their history ids run 1, 2, 3… as the
  // outputs below expect. The connection is released afterwards so the commands open their own. An
  // ASSERT here returns only from this helper.
  void Registrar(const std::vector<Envio>& envios) {
    ConfigurarConexionBD(config);
    TRegistroEnviosBD registro;
    int32_t version = 0;
    for (const auto& e : envios) {
      api::TDatosEnvio d;
      d.Periodo = e.periodo;
      d.Tipo = "original";
      d.Version = version++;
      d.URLMethod = "/anexo_6";
      d.OperationId = e.opId;
      d.Rows = 1250;
      d.ArchivoBytes = e.bytes;
      ASSERT_NO_THROW(registro.RegistrarEnvio(d));
      // Skipped for codigo 0, which leaves the send with no status.
      if (e.codigo) {
        ASSERT_TRUE(registro.ActualizarCodigoRespuesta(e.opId, e.codigo));
      }
    }
    LiberarConexionBD();
  }

  // The status request targets from index `desde` on, without sign-ins. `rfind(x, 0) == 0` is a
  // starts-with test.
  std::vector<std::string> StatusTargets(size_t desde) {
    std::vector<std::string> t;
    const auto reqs = server.Requests();
    for (size_t i = desde; i < reqs.size(); ++i)
      if (reqs[i].target.rfind("/api/v1.1/login", 0) != 0) t.push_back(reqs[i].target);
    return t;
  }

  settings::TConfiguracionBD config;
  TestHttpsServer server;
};

// Sends with codes 0, 1 and 3 are asked (op-a, op-b, op-d, op-f); those with 2 and 4 (op-c, op-e)
// are not.
TEST_F(AfterSendCommands, StatusPendingAsksOnlyNonFinalSendsAndKeepsWhatAFailedQueryHad) {
  Registrar({{"op-a", 0}, {"op-b", 1}, {"op-c", 2}, {"op-d", 3}, {"op-e", 4}, {"op-f", 0}});
  {
    ConfigurarConexionBD(config);
    // A stored observation for send 6. It must survive op-f's failed query.
    GuardarObservaciones({6, EncodeDate(2024, 6, 1), 0, {"Observación previa"}});
    LiberarConexionBD();
  }
  server.AnswerFor("/api/v1.1/operation/status/op-a", 200, Estado(2));
  server.AnswerFor("/api/v1.1/operation/status/op-b", 200,
                   Estado(4, R"([\"Fila 3: CUIT\",\"Fila 4: fecha\"])"));
  server.AnswerFor("/api/v1.1/operation/status/op-d", 200, Estado(1));
  // The fallback answer for any target without its own answer; only op-f reaches it.
  server.Answer(500, "<html>servicio caído</html>", "text/html");  // op-f

  const std::vector<std::string> rango{
      "--from", "2024-05-01", "--to", "2024-05-01", "--user", "ana@x.com", "--password-stdin"};
  std::vector<std::string> args{"status", "--pending"};
  args.insert(args.end(), rango.begin(), rango.end());
  // Exit 1 because one query had no answer, while the other sends are still reported.
  EXPECT_EQ(Run(args, "clave\n"), 1);
  // Columns are id, path, period, operation id and status text. op-f keeps "Pendiente" since its
  // query failed.
  EXPECT_EQ(Lines(out.str()), (std::vector<std::string>{
                                  "1\tanexo_6\t2024-05-01\top-a\tProceso finalizado",
                                  "2\tanexo_6\t2024-05-01\top-b\tProceso con errores",
                                  "4\tanexo_6\t2024-05-01\top-d\tProcesando",
                                  "6\tanexo_6\t2024-05-01\top-f\tPendiente",
                              }));
  ASSERT_EQ(Lines(err.str()).size(), 1u) << err.str();
  EXPECT_EQ(err.str().rfind("Envío 6 (op-f): sin respuesta: ", 0), 0u) << err.str();
  EXPECT_EQ(StatusTargets(0),
            (std::vector<std::string>{
                "/api/v1.1/operation/status/op-a", "/api/v1.1/operation/status/op-b",
                "/api/v1.1/operation/status/op-d", "/api/v1.1/operation/status/op-f"}));
  // Five requests: four status queries and a single sign-in.
  EXPECT_EQ(server.Requests().size(), 5u);  // one sign-in for the whole run
  {
    ConfigurarConexionBD(config);
    // op-b's error array becomes its observation lines with code 4. op-a's answer leaves empty
    // lines, and op-c, never asked, has no observation at all.
    EXPECT_EQ(ObtenerObservaciones(2)->Lineas,
              (std::vector<std::string>{"Fila 3: CUIT", "Fila 4: fecha"}));
    EXPECT_EQ(ObtenerObservaciones(2)->CodigoEstado, 4);
    EXPECT_TRUE(ObtenerObservaciones(1)->Lineas.empty());
    EXPECT_EQ(ObtenerObservaciones(6)->Lineas, std::vector<std::string>{"Observación previa"});
    EXPECT_FALSE(ObtenerObservaciones(3).has_value());
    LiberarConexionBD();
  }

  // A second run asks only what is still pending: op-d (still processing) and op-f.
  server.Answer(200, Estado(2));
  const size_t antes = server.Requests().size();
  EXPECT_EQ(Run(args, "clave\n"), 0) << err.str();
  EXPECT_EQ(Lines(out.str()), (std::vector<std::string>{
                                  "4\tanexo_6\t2024-05-01\top-d\tProcesando",
                                  "6\tanexo_6\t2024-05-01\top-f\tProceso finalizado",
                              }));
  EXPECT_EQ(StatusTargets(antes), (std::vector<std::string>{"/api/v1.1/operation/status/op-d",
                                                            "/api/v1.1/operation/status/op-f"}));

  // Once every send is final nothing is asked, not even a sign-in.
  {
    ConfigurarConexionBD(config);
    TRegistroEnviosBD registro;
    // With op-d final there is nothing pending, so the third run sends no request.
    ASSERT_TRUE(registro.ActualizarCodigoRespuesta("op-d", 2));
    LiberarConexionBD();
  }
  const size_t tras = server.Requests().size();
  EXPECT_EQ(Run(args, "clave\n"), 0) << err.str();
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(server.Requests().size(), tras);
}

// With no --from or --to, periods back to twelve months ago count and thirteen do not. For
// example, if today is March 2025, mesesAtras(13) gives February 2024: m = 3 - 13 = -10, +12 = 2,
// year 2024.
TEST_F(AfterSendCommands, StatusPendingDefaultsToTheLastTwelveMonthsOfPeriods) {
  const DateParts hoy = DecodeDate(AhoraLocal());
  const auto mesesAtras = [&](int n) {
    int y = hoy.year, m = hoy.month - n;
    while (m < 1) {
      m += 12;
      --y;
    }
    return EncodeDate(y, m, 1);
  };
  Registrar({{"op-actual", 0, mesesAtras(0)},
             {"op-12", 0, mesesAtras(12)},
             {"op-13", 0, mesesAtras(13)}});
  // One final answer for every target, so the exit code is 0.
  server.Answer(200, Estado(2));
  EXPECT_EQ(Run({"status", "--pending", "--user", "ana@x.com", "--password-stdin"}, "c\n"), 0)
      << err.str();
  // op-12 is asked before op-actual although it was registered after it, so the queries here go
  // oldest period first.
  EXPECT_EQ(StatusTargets(0), (std::vector<std::string>{"/api/v1.1/operation/status/op-12",
                                                        "/api/v1.1/operation/status/op-actual"}));
}

std::string TextoPDF(const std::string& pdf) { return velmora::testing::PdfText(pdf, true); }

// Reads the page count from pdfinfo's "Pages:" line; substr(6) drops the label and atoi skips the
// spaces. Returns -1 when nothing is read.
int Paginas(const std::string& pdf) {
  const std::string cmd = "pdfinfo '" + pdf + "' 2>/dev/null | grep '^Pages:'";
  FILE* p = ::popen(cmd.c_str(), "r");
  char buf[128] = {0};
  const size_t n = p ? std::fread(buf, 1, sizeof buf - 1, p) : 0;
  if (p) ::pclose(p);
  return n ? std::atoi(std::string(buf, n).substr(6).c_str()) : -1;
}

// "abc" is the standard SHA-256 test vector (FIPS 180-2).
const std::string kHashABC = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

TEST_F(AfterSendCommands, TheReceiptHoldsTheSendItsStatusObservationsAndTheWorkbooksHash) {
  // The stored workbook is "abc", so its hash must be kHashABC. Status 4 is rendered "Proceso con
  // errores".
  Registrar({{"op-recibo-1", 4, EncodeDate(2024, 5, 1), "abc"}});
  {
    ConfigurarConexionBD(config);
    std::vector<std::string> lineas;
    for (int i = 1; i <= 12; ++i) lineas.push_back("Fila " + std::to_string(i) + ": CUIT inválido");
    // The +0.5 day is noon, hence "03/06/2024 12:00:00". Of the twelve lines the receipt shows
    // ten, then "... y 2 más", so "Fila 11:" must be absent.
    GuardarObservaciones({1, EncodeDate(2024, 6, 3) + 0.5, 4, lineas});
    LiberarConexionBD();
  }
  const std::string pdf = (dir / "constancia.pdf").string();
  ASSERT_EQ(Run({"receipt", "1", "--output", pdf}), 0) << err.str();
  EXPECT_EQ(ReadFile(pdf).rfind("%PDF-", 0), 0u);
  EXPECT_EQ(Paginas(pdf), 1);
  const std::string texto = TextoPDF(pdf);
  for (const char* esperado :
       {"Constancia de envío", "op-recibo-1", "05/2024", "Proceso con errores",
        "03/06/2024 12:00:00", "Anexo 6 (/anexo_6)", "1.250", "Original", "12 en total",
        "Fila 1: CUIT inválido", "Fila 10: CUIT inválido", "... y 2 más", "3 bytes",
        kHashABC.c_str(), "versión"})
    EXPECT_NE(texto.find(esperado), std::string::npos) << esperado << "\n" << texto;
  EXPECT_EQ(texto.find("Fila 11:"), std::string::npos);

  // verify: the same bytes, and others.
  const std::string igual = (dir / "igual.xls").string();
  const std::string otro = (dir / "otro.xls").string();
  std::ofstream(igual) << "abc";
  std::ofstream(otro) << "abd";
  // Same bytes: exit 0, and the stored hash is printed.
  EXPECT_EQ(Run({"verify", "1", igual}), 0) << err.str();
  EXPECT_NE(out.str().find(kHashABC), std::string::npos) << out.str();
  // Different bytes: exit 1, printing the stored hash and a second one too.
  EXPECT_EQ(Run({"verify", "1", otro}), 1) << err.str();
  EXPECT_NE(out.str().find(kHashABC), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("a52d159f262b2c6ddb724a61840befc36eb30c88877a4030b65cbe86298449c9"),
            std::string::npos)
      << out.str();
}

TEST_F(AfterSendCommands, BadInputGetsOneClearLineAndLeavesTheOutputAsItWas) {
  Registrar({{"op-1", 0}});
  {
    // A send whose workbook row is missing (written by hand, as a damaged history might be).
    ConfigurarConexionBD(config);
    // Inserted by hand, this send gets id 2 (op-1 is 1) and has no workbook row, for the "no tiene
    // un libro guardado" cases.
    ConexionCompartida()->SQLConnection()->ExecSQLScalar(
        "INSERT INTO \"APIEnvio\" (\"APIEnvioID\", \"Periodo\", \"Tipo\", \"Version\", "
        "\"IdentificacionEnvioRealizado\", \"CantFilasEnviadas\") VALUES (GEN_ID(\"APIEnvio\", "
        "1), '2024-05-01', 'original', 0, 'op-sin-libro', 5)");
    LiberarConexionBD();
  }
  const std::string previo = dir.Write("previo.pdf", "lo que había");
  const std::string libro = dir.Write("libro.xls", "libro");
  // A path under a regular file, so its folder can never be made.
  const std::string noCarpeta = (dir / "libro.xls" / "c.pdf").string();
  // An empty `error` matches any start, since rfind("", 0) is 0. For those cases only the one-line
  // count is checked.
  const struct {
    std::vector<std::string> args;
    int codigo;
    std::string error;  // the start of the one line on stderr
  } casos[] = {
      {{"receipt", "99", "--output", previo}, 2, "No existe el envío 99 en el historial"},
      {{"receipt", "2", "--output", previo}, 2, "El envío 2 no tiene un libro guardado"},
      {{"receipt", "1", "--output", noCarpeta}, 2, ""},
      {{"receipt", "uno", "--output", previo}, 2, "APIENVIOID no es un número de envío: uno"},
      {{"receipt", "1"}, 2, ""},
      {{"verify", "99", libro}, 2, "No existe el envío 99 en el historial"},
      {{"verify", "2", libro}, 2, "El envío 2 no tiene un libro guardado"},
      {{"verify", "1", (dir / "no-existe.xls").string()}, 2, "No se pudo abrir el archivo"},
      {{"verify", "0", libro}, 2, "APIENVIOID no es un número de envío: 0"},
      {{"verify", "1"}, 2, "se esperan APIENVIOID y ARCHIVO"},
      {{"status", "--pending", "--from", "2024-13-01"}, 2, "fecha inválida en --from"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    EXPECT_EQ(Run(c.args), c.codigo);
    EXPECT_EQ(Lines(err.str()).size(), 1u) << err.str();
    EXPECT_EQ(err.str().rfind(c.error, 0), 0u) << err.str();
    // Checked after every case, including those aimed at previo.pdf itself.
    EXPECT_EQ(ReadFile(previo), "lo que había");
  }
  // The receipt refused for noCarpeta left nothing at that path.
  EXPECT_FALSE(std::filesystem::exists(noCarpeta));
  // Nothing but the two files the test wrote and the database: no temporary file left behind.
  size_t archivos = 0;
  // Only regular files directly in the folder are counted, so the database inside Data is not.
  for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
    archivos += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(archivos, 3u);  // velmora.ini, previo.pdf, libro.xls
}

}  // namespace
}  // namespace velmora::history
