// The stored password in a real Secret Service: this program runs under
// tests/support/con_llavero.sh, inside a session bus of its own with GNOME Keyring unlocked.
// The keyring is looked at from outside with libsecret's own secret-tool.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/commands/ApiSession.h"
#include "settings/TIniFile.h"
#include "settings/uCredencialesGuardadas.h"
#include "settings/uLlavero.h"
#include "support/CommandRunner.h"
#include "support/Files.h"
#include "support/TestHttpsServer.h"

namespace velmora::app {
namespace {

using velmora::testing::ReadFile;
using velmora::testing::TestHttpsServer;

const std::string kWorkbook = std::string(VELMORA_FIXTURES) + "/xls/anexo_6-libreoffice.xls";

// What a shell command writes on its standard output.
std::string Salida(const std::string& cmd) {
  std::string texto;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return texto;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) texto.append(buf, n);
  ::pclose(p);
  return texto;
}

// secret-tool's view: the password stored for that account ("" when none), and how many items
// of the program's schema hold that url.
std::string ClaveSegunSecretTool(const std::string& url, const std::string& email) {
  std::string clave = Salida("secret-tool lookup url '" + url + "' email '" + email + "'");
  if (!clave.empty() && clave.back() == '\n') clave.pop_back();
  return clave;
}
int ItemsSegunSecretTool(const std::string& url) {
  const std::string texto = Salida("secret-tool search --all url '" + url + "' 2>&1");
  int n = 0;
  for (size_t at = texto.find("attribute.url = "); at != std::string::npos;
       at = texto.find("attribute.url = ", at + 1))
    ++n;
  return n;
}

class CmdLoginKeyringTest : public velmora::testing::CommandFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(settings::LlaveroDisponible(settings::TModoLlavero::SinPreguntar))
        << "run through tests/support/con_llavero.sh";
    std::ofstream(ini) << "[BD]\nDataBase=" << (dir / "Data" / "H.FDB").string()
                       << "\n[APIAnexos]\nURL=" << server.Url() << "\nCAFile=" << server.CAFile()
                       << "\n";
    server.AnswerFor("/api/v1.1/login?", 200, R"({"success":{"token":"tok-1"}})");
  }
  void TearDown() override { Run({"login", "--forget"}); }

  std::string LoginTarget(const std::string& email, const std::string& encodedPassword) {
    return "/api/v1.1/login?email=" + email + "&password=" + encodedPassword;
  }

  TestHttpsServer server;
  const std::string url = server.Url();
};

TEST_F(CmdLoginKeyringTest, SaveKeepsThePasswordInTheKeyringAndChangesAndForgetsIt) {
  const std::string clave = "Ñandú=1&2 %";
  ASSERT_EQ(Run({"login", "--user", "ana@x.com", "--password-stdin", "--save"}, clave + "\n"), 0)
      << err.str();
  EXPECT_EQ(out.str(),
            "Conexión exitosa\nClave guardada en el llavero del escritorio; el "
            "usuario, en " +
                ini + "\n");
  // The file names the account and where its password is, and holds no trace of the password.
  const settings::TIniFile guardado(ini);
  EXPECT_FALSE(guardado.ValueExists("APIAnexos", "StringConexion"));
  EXPECT_EQ(guardado.ReadString("APIAnexos", "Usuario"), "ana@x.com");
  EXPECT_EQ(guardado.ReadString("APIAnexos", "ClaveGuardadaEn"), "llavero");
  EXPECT_EQ(ReadFile(ini).find("Ñandú"), std::string::npos);
  EXPECT_EQ(ClaveSegunSecretTool(url, "ana@x.com"), clave);
  EXPECT_EQ(ItemsSegunSecretTool(url), 1);

  // Signing in without a password takes it from the keyring.
  ASSERT_EQ(Run({"login"}), 0) << err.str();
  EXPECT_EQ(server.Requests().back().target, LoginTarget("ana%40x.com", "%D1and%FA%3D1%262%20%25"));

  // A new password replaces the item; a new account replaces the old account's item.
  ASSERT_EQ(Run({"login", "--user", "ana@x.com", "--password-stdin", "--save"}, "otra\n"), 0);
  EXPECT_EQ(ClaveSegunSecretTool(url, "ana@x.com"), "otra");
  EXPECT_EQ(ItemsSegunSecretTool(url), 1);
  ASSERT_EQ(Run({"login", "--user", "eva@x.com", "--password-stdin", "--save"}, "de eva\n"), 0);
  EXPECT_EQ(ClaveSegunSecretTool(url, "ana@x.com"), "");
  EXPECT_EQ(ClaveSegunSecretTool(url, "eva@x.com"), "de eva");
  EXPECT_EQ(ItemsSegunSecretTool(url), 1);
  EXPECT_EQ(settings::TIniFile(ini).ReadString("APIAnexos", "Usuario"), "eva@x.com");

  // Forgetting deletes the item and the file's account.
  ASSERT_EQ(Run({"login", "--forget"}), 0) << err.str();
  EXPECT_EQ(ItemsSegunSecretTool(url), 0);
  EXPECT_FALSE(settings::TIniFile(ini).ValueExists("APIAnexos", "Usuario"));
  EXPECT_EQ(Run({"login"}), 2);
  EXPECT_NE(err.str().find("no hay credenciales guardadas"), std::string::npos) << err.str();
}

TEST_F(CmdLoginKeyringTest, SendSignsInWithThePasswordFromTheKeyring) {
  ASSERT_EQ(Run({"init-db"}), 0) << err.str();
  ASSERT_EQ(Run({"login", "--user", "ana@x.com", "--password-stdin", "--save"}, "k3y\n"), 0)
      << err.str();
  server.AnswerFor("/api/v1.1/anexo_6", 200,
                   R"({"success":true,"data":{"operation_id":"op-1","rows":12}})");
  ASSERT_EQ(Run({"send", "--annex", "anexo_6", "--workbook", kWorkbook, "--period", "2024-05-17",
                 "--accept-findings"}),
            0)
      << err.str();
  const auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 3u);
  EXPECT_EQ(reqs[1].target, LoginTarget("ana%40x.com", "k3y"));
  EXPECT_EQ(reqs[2].target, "/api/v1.1/anexo_6");
}

TEST_F(CmdLoginKeyringTest, AnOldBlobIsReadAndNotMovedAndTheKeyringComesFirst) {
  std::ofstream(ini, std::ios::app)
      << "StringConexion=" << settings::BlobCredenciales(ClaveCredenciales(), "ana@x.com", "vieja")
      << "\n";
  ASSERT_EQ(Run({"login"}), 0) << err.str();
  EXPECT_EQ(server.Requests().back().target, LoginTarget("ana%40x.com", "vieja"));
  EXPECT_NE(settings::TIniFile(ini).ReadString("APIAnexos", "StringConexion"), "");
  EXPECT_EQ(ItemsSegunSecretTool(url), 0);

  // A file holding both (edited by hand): the keyring's account signs in.
  settings::GuardarClaveEnLlavero(url, "eva@x.com", "nueva", settings::TModoLlavero::SinPreguntar);
  settings::TIniFile ambos(ini);
  ambos.WriteString("APIAnexos", "Usuario", "eva@x.com");
  ambos.WriteString("APIAnexos", "ClaveGuardadaEn", "llavero");
  ambos.UpdateFile();
  ASSERT_EQ(Run({"login"}), 0) << err.str();
  EXPECT_EQ(server.Requests().back().target, LoginTarget("eva%40x.com", "nueva"));

  // Choosing the file afterwards removes the keyring's item and the marker.
  ASSERT_EQ(Run({"login", "--user", "eva@x.com", "--password-stdin", "--store-in-file"}, "f\n"), 0)
      << err.str();
  EXPECT_EQ(ItemsSegunSecretTool(url), 0);
  EXPECT_FALSE(settings::TIniFile(ini).ValueExists("APIAnexos", "ClaveGuardadaEn"));
}

// Last of its kind: it locks the keyring, then unlocks it again as con_llavero.sh did.
TEST_F(CmdLoginKeyringTest, ALockedKeyringIsNoKeyringForACommandAndNothingWaitsForAPrompt) {
  ASSERT_EQ(Run({"login", "--user", "ana@x.com", "--password-stdin", "--save"}, "k\n"), 0)
      << err.str();
  ASSERT_EQ(std::system("gdbus call --session --dest org.freedesktop.secrets --object-path "
                        "/org/freedesktop/secrets --method org.freedesktop.Secret.Service.Lock "
                        "\"['/org/freedesktop/secrets/aliases/default']\" >/dev/null"),
            0);
  ASSERT_FALSE(settings::LlaveroDisponible(settings::TModoLlavero::SinPreguntar));

  EXPECT_EQ(Run({"login", "--user", "ana@x.com", "--password-stdin", "--save"}, "k2\n"), 2);
  EXPECT_NE(err.str().find("el llavero del escritorio está bloqueado. Use --password-stdin"),
            std::string::npos)
      << err.str();
  EXPECT_EQ(Run({"login"}), 2);
  EXPECT_NE(err.str().find("bloqueado"), std::string::npos) << err.str();
  EXPECT_EQ(server.Requests().size(), 1u);  // only the first login's

  ASSERT_EQ(std::system("printf %s prueba | gnome-keyring-daemon --replace --unlock "
                        "--components=secrets >/dev/null 2>&1"),
            0);
  for (int i = 0; i < 50 && !settings::LlaveroDisponible(settings::TModoLlavero::SinPreguntar); ++i)
    ::usleep(100000);
  ASSERT_EQ(Run({"login"}), 0) << err.str();
  EXPECT_EQ(server.Requests().back().target, LoginTarget("ana%40x.com", "k"));
}

TEST(Llavero, ItemsAreKeptApartByUrlAndEmail) {
  using settings::TModoLlavero;
  const auto modo = TModoLlavero::SinPreguntar;
  const std::string a = "https://uno.example", b = "https://dos.example";
  settings::GuardarClaveEnLlavero(a, "x@y", "clave-a", modo);
  settings::GuardarClaveEnLlavero(b, "x@y", "clave-b", modo);
  EXPECT_EQ(settings::LeerClaveDelLlavero(a, "x@y", modo), "clave-a");
  EXPECT_EQ(settings::LeerClaveDelLlavero(b, "x@y", modo), "clave-b");
  EXPECT_EQ(settings::LeerClaveDelLlavero(a, "otro@y", modo), std::nullopt);
  EXPECT_TRUE(settings::BorrarClaveDelLlavero(a, "x@y", modo));
  EXPECT_FALSE(settings::BorrarClaveDelLlavero(a, "x@y", modo));
  EXPECT_EQ(settings::LeerClaveDelLlavero(b, "x@y", modo), "clave-b");
  EXPECT_TRUE(settings::BorrarClaveDelLlavero(b, "x@y", modo));
}

}  // namespace
}  // namespace velmora::app
