/*
 * Tests the login command against a local HTTPS test server. SetUp writes a settings file that
 * points at the server and its CA file. Each test then drives the command through the fixture's
 * Run, passing arguments and standard input. It checks the exit code, the output and error text,
 * the requests the server received, and the settings file left behind. Across these tests, 0 is
 * success, 1 is a refusal or a missing token from the service, and 2 is a usage error, a missing
 * keyring or nothing stored.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <sys/stat.h>

#include "app/commands/ApiSession.h"
#include "settings/TIniFile.h"
#include "settings/uCredencialesGuardadas.h"
#include "support/CommandRunner.h"
#include "support/Files.h"
#include "support/TestHttpsServer.h"

namespace velmora::app {
namespace {

using velmora::testing::TestHttpsServer;

class CmdLoginTest : public velmora::testing::CommandFixture {
 protected:
  void SetUp() override {
    // Rewritten before every test, so each one starts with only the URL and CAFile. Tests needing
    // other contents overwrite it again.
    std::ofstream(ini) << "[APIAnexos]\nURL=" << server.Url() << "\nCAFile=" << server.CAFile()
                       << "\n";
  }

  // Records every request it gets and replies with whatever Answer queued last.
  TestHttpsServer server;
};

// These tests run with the session bus pointing nowhere: no keyring answers (the keyring's own
// tests are in CmdLoginKeyringTest.cpp).
TEST_F(CmdLoginTest, WithoutAKeyringSaveRefusesBeforeAskingAndNamesBothChoices) {
  // A reply is queued, yet the checks below expect no request at all, so the refusal must come
  // before any network call.
  server.Answer(200, R"({"success":{"token":"secret-token"}})");
  const std::string antes = velmora::testing::ReadFile(ini);
  EXPECT_EQ(Run({"login", "--user", "ana@x.com", "--password-stdin", "--save"}, "x\n"), 2);
  EXPECT_EQ(out.str(), "");
  const auto lineas = velmora::testing::Lines(err.str());
  ASSERT_EQ(lineas.size(), 1u) << err.str();
  EXPECT_EQ(lineas[0].rfind("No hay un llavero del escritorio (Secret Service) disponible", 0), 0u)
      << lineas[0];
  EXPECT_NE(lineas[0].find("--password-stdin en cada ejecución"), std::string::npos);
  EXPECT_NE(lineas[0].find("--store-in-file"), std::string::npos);
  EXPECT_TRUE(server.Requests().empty());
  // The settings file must be byte-for-byte unchanged by the refused save.
  EXPECT_EQ(velmora::testing::ReadFile(ini), antes);
}

TEST_F(CmdLoginTest, StoreInFileWritesTheBlobSaysItOnlyHidesAndSignsInFromIt) {
  server.Answer(200, R"({"success":{"token":"secret-token"}})");
  // This password exercises encoding. The expected target shows &, =, +, space and %
  // percent-encoded, and ñ sent as the single byte F1.
  ASSERT_EQ(Run({"login", "--user", "ana@x.com", "--password-stdin", "--save", "--store-in-file"},
                "ñ&=+ %\n"),
            0)
      << err.str();
  EXPECT_EQ(out.str(), "Conexión exitosa\nCredenciales guardadas en " + ini + "\n" +
                           settings::kAvisoClaveEnArchivo + "\n");
  EXPECT_EQ(out.str().find("secret-token"), std::string::npos);
  const settings::TIniFile guardado(ini);
  EXPECT_EQ(guardado.ReadString("APIAnexos", "StringConexion"),
            settings::BlobCredenciales(ClaveCredenciales(), "ana@x.com", "ñ&=+ %"));
  // A file-stored blob writes no location marker, unlike the keyring path tested at 106.
  EXPECT_FALSE(guardado.ValueExists("APIAnexos", settings::kClaveGuardadaEn));
  struct stat st {};
  ASSERT_EQ(::stat(ini.c_str(), &st), 0);
  // Only the owner's read and write bits may be set, because the file now holds a password blob.
  EXPECT_EQ(st.st_mode & 07777, 0600u);

  // With no arguments the command signs in from the stored blob, so both requests carry the same
  // credentials.
  ASSERT_EQ(Run({"login"}), 0) << err.str();
  const auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 2u);
  for (const auto& r : reqs)
    EXPECT_EQ(r.target, "/api/v1.1/login?email=ana%40x.com&password=%F1%26%3D%2B%20%25");

  // --store-in-file alone means the same; the command then forgets it all.
  ASSERT_EQ(Run({"login", "--user", "eva@x.com", "--password-stdin", "--store-in-file"}, "y\n"), 0)
      << err.str();
  EXPECT_NE(settings::TIniFile(ini).ReadString("APIAnexos", "StringConexion"), "");
  ASSERT_EQ(Run({"login", "--forget"}), 0) << err.str();
  EXPECT_EQ(out.str(), "Credenciales olvidadas\n");
  EXPECT_FALSE(settings::TIniFile(ini).ValueExists("APIAnexos", "StringConexion"));
  EXPECT_EQ(settings::TIniFile(ini).ReadString("APIAnexos", "URL"), server.Url());
  // After --forget nothing is stored, so a bare login is a usage-level failure.
  EXPECT_EQ(Run({"login"}), 2);
}

TEST_F(CmdLoginTest, AnOldSettingsFileWithABlobStillSignsInAndKeepsItsBlob) {
  // As the program wrote it before the keyring: the blob, no marker, mode 0644.
  const std::string blob = settings::BlobCredenciales(ClaveCredenciales(), "ana@x.com", "vieja");
  // Rebuilt with a blob but no marker and left group- and world-readable by the chmod below.
  std::ofstream(ini) << "[APIAnexos]\nURL=" << server.Url() << "\nCAFile=" << server.CAFile()
                     << "\nStringConexion=" << blob << "\n";
  ::chmod(ini.c_str(), 0644);
  server.Answer(200, R"({"success":{"token":"t"}})");
  ASSERT_EQ(Run({"login"}), 0) << err.str();
  EXPECT_EQ(server.Requests().at(0).target, "/api/v1.1/login?email=ana%40x.com&password=vieja");
  // The command never moves it; it says once at start that others may read the file.
  EXPECT_EQ(settings::TIniFile(ini).ReadString("APIAnexos", "StringConexion"), blob);
  // The warning appears because of mode 0644. After chmod 600 the next login prints nothing to the
  // error stream.
  EXPECT_EQ(err.str(),
            "Aviso: otras cuentas de este equipo pueden leer el archivo de "
            "configuración " +
                ini +
                ", que guarda una clave; déjelo solo para usted "
                "con: chmod 600 " +
                ini + "\n");
  ::chmod(ini.c_str(), 0600);
  ASSERT_EQ(Run({"login"}), 0) << err.str();
  EXPECT_EQ(err.str(), "");
}

TEST_F(CmdLoginTest, AKeyringMarkerWithoutAKeyringSaysWhyAndFallsBackToNothing) {
  // The marker claims the keyring holds the password, but no keyring answers here.
  std::ofstream(ini) << "[APIAnexos]\nURL=" << server.Url() << "\nUsuario=ana@x.com\n"
                     << settings::kClaveGuardadaEn << "=" << settings::kGuardadaEnLlavero << "\n";
  EXPECT_EQ(Run({"login"}), 2);
  EXPECT_EQ(err.str().rfind("No hay un llavero del escritorio (Secret Service) disponible", 0), 0u)
      << err.str();
  EXPECT_NE(err.str().find("use --user EMAIL --password-stdin"), std::string::npos);
  // Forgetting clears the file and says the keyring's item could not be deleted.
  EXPECT_EQ(Run({"login", "--forget"}), 2);
  EXPECT_FALSE(settings::TIniFile(ini).ValueExists("APIAnexos", "Usuario"));
  EXPECT_TRUE(server.Requests().empty());
}

TEST_F(CmdLoginTest, RefusalsAndUsageErrors) {
  server.Answer(401, "{}");
  // The trailing CR is stripped along with LF, as the target below shows password=x.
  EXPECT_EQ(Run({"login", "--user", "a", "--password-stdin"}, "x\r\n"), 1);
  // The sentence first, then the status line as the service sent it.
  EXPECT_EQ(out.str(), "Usuario o clave incorrectos. HTTP/1.1 401 Unauthorized\n");
  EXPECT_EQ(server.Requests().at(0).target, "/api/v1.1/login?email=a&password=x");

  server.Answer(200, "{}");
  // A 200 reply with no token is still a failure, exit 1.
  EXPECT_EQ(Run({"login", "--user", "a", "--password-stdin"}, "x\n"), 1);  // no token
  EXPECT_EQ(out.str(), "El servicio no devolvió un token\n");

  // Every case exits 2, including a password given on the command line in either form.
  const std::vector<std::vector<std::string>> bad = {
      {"login", "--user", "a", "--password", "x"},
      {"login", "--user", "a", "--password=x"},
      {"login", "--user", "a"},
      {"login", "--password-stdin"},
      {"login", "extra"},
      {"login", "--forget", "--save"},
      {"login", "--forget", "--user", "a", "--password-stdin"},
  };
  for (const auto& args : bad) EXPECT_EQ(Run(args, "x\n"), 2) << args.back();
  EXPECT_EQ(Run({"login", "--user", "a", "--password-stdin"}, ""), 2);  // nothing on stdin
  EXPECT_EQ(Run({"login"}), 2);                                         // nothing stored
  EXPECT_NE(err.str().find("no hay credenciales guardadas"), std::string::npos) << err.str();
  // Only the requests from 120 and 126 arrive, because no usage error reaches the server.
  EXPECT_EQ(server.Requests().size(), 2u);
}

}  // namespace
}  // namespace velmora::app
