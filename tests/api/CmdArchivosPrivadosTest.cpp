// What the program leaves on disk: every file it makes is its owner's alone whatever the umask,
// and the service's password is found in none of them, nor in what a send prints.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "settings/TIniFile.h"
#include "support/CommandRunner.h"
#include "support/Files.h"
#include "support/TestHttpsServer.h"

namespace velmora::app {
namespace {

using velmora::testing::ReadFile;
using velmora::testing::TestHttpsServer;

const std::string kWorkbook = std::string(VELMORA_FIXTURES) + "/xls/anexo_6-libreoffice.xls";

// Letters that stay as they are when percent-encoded: the password in any form holds them.
const std::string kMarcaClave = "Zqx7Wv";

int Modo(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

class ArchivosPrivados : public velmora::testing::CommandFixture {
 protected:
  void SetUp() override {
    EscribirConfiguracion(server.Url());
    server.AnswerFor("/api/v1.1/login?", 200, R"({"success":{"token":"tok-9"}})");
    server.AnswerFor("/api/v1.1/anexo_6", 200,
                     R"({"success":true,"data":{"operation_id":"op-1","rows":12}})");
  }
  void TearDown() override { ::umask(umaskPrevia); }

  void EscribirConfiguracion(const std::string& url) {
    std::ofstream(ini, std::ios::trunc)
        << "[BD]\nDataBase=" << database << "\nSQLLog=" << sqlLog << "\n[APIAnexos]\nURL=" << url
        << "\nCAFile=" << server.CAFile() << "\n";
  }

  int Enviar(const std::string& clave) {
    return Run({"send", "--annex", "anexo_6", "--workbook", kWorkbook, "--period", "2024-05-17",
                "--accept-findings", "--user", "ana@x.com", "--password-stdin"},
               clave + "\n");
  }

  // Nothing the test does may inherit a umask that hides a fault.
  const mode_t umaskPrevia = ::umask(0);
  TestHttpsServer server;
  const std::string database = (dir / "Datos" / "H.FDB").string();
  const std::string sqlLog = (dir / "sql.log").string();
};

TEST_F(ArchivosPrivados, EveryFileKindIsMadeForItsOwnerOnlyUnderUmaskZero) {
  ASSERT_EQ(Run({"init-db"}), 0) << err.str();
  ASSERT_EQ(Run({"login", "--user", "ana@x.com", "--password-stdin", "--store-in-file"}, "x\n"), 0)
      << err.str();
  ASSERT_EQ(Enviar("x"), 0) << err.str();
  const std::string carpetaConfiguracion = (dir / "config-nueva").string();
  settings::TIniFile((dir / "config-nueva" / "velmora.ini").string()).UpdateFile();

  // The files the commands write on request; rows for new kinds go here.
  const struct {
    const char* kind;
    std::vector<std::string> args;  // "OUT" stands for the file's path
    std::string file;
  } escritos[] = {
      {"downloaded workbook", {"history-file", "1", "--output", "OUT"}, "libro.xls"},
      {"receipt", {"receipt", "1", "--output", "OUT"}, "constancia.pdf"},
      {"message text",
       {"message", "--annex", "anexo_6", "--workbook", kWorkbook, "--output", "OUT"},
       "mensaje.json"},
  };
  std::vector<std::pair<std::string, int>> esperados = {
      {ini, 0600},                                              // settings, rewritten by login
      {(dir / "config-nueva" / "velmora.ini").string(), 0600},  // settings, new
      {carpetaConfiguracion, 0700},
      {database, 0600},  // the embedded history, the journal of sends in flight included
      {(dir / "Datos").string(), 0700},
      {sqlLog, 0600},
  };
  for (const auto& e : escritos) {
    std::vector<std::string> args = e.args;
    const std::string path = (dir / e.file).string();
    for (auto& a : args)
      if (a == "OUT") a = path;
    ASSERT_EQ(Run(args), 0) << e.kind << ": " << err.str();
    esperados.emplace_back(path, 0600);
  }
  for (const auto& [path, modo] : esperados) EXPECT_EQ(Modo(path), modo) << path;
}

TEST_F(ArchivosPrivados, ThePasswordIsNowhereAfterASendNorInItsErrors) {
  const std::string clave = kMarcaClave + "-ñ&=";
  ASSERT_EQ(Run({"init-db"}), 0) << err.str();
  ASSERT_EQ(Enviar(clave), 0) << err.str();
  ASSERT_EQ(server.Requests().size(), 2u);
  ASSERT_NE(server.Requests()[0].target.find(kMarcaClave), std::string::npos);  // it was sent
  std::string lineas = out.str(), errores = err.str();

  // A sign-in that cannot reach the service, and one the service refuses.
  EscribirConfiguracion("https://127.0.0.1:1");
  EXPECT_EQ(Enviar(clave), 2);
  lineas += out.str();
  errores += err.str();
  EscribirConfiguracion(server.Url());
  server.Intercept([](const httplib::Request& req, httplib::Response& res) {
    if (req.target.rfind("/api/v1.1/login?", 0) != 0) return false;
    res.status = 401;
    res.set_content("{}", "application/json");
    return true;
  });
  EXPECT_EQ(Enviar(clave), 1);
  lineas += out.str();
  errores += err.str();

  const struct {
    const char* where;
    std::string text;
  } lugares[] = {
      {"the log window's lines", lineas},
      {"the error lines", errores},
      {"the SQL log", ReadFile(sqlLog)},
      {"the history database and its journal", ReadFile(database)},
      {"the settings file", ReadFile(ini)},
  };
  ASSERT_FALSE(ReadFile(sqlLog).empty());
  for (const auto& l : lugares)
    EXPECT_EQ(l.text.find(kMarcaClave), std::string::npos) << l.where << ":\n" << l.text;
}

}  // namespace
}  // namespace velmora::app
