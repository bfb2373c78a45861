#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "settings/TIniFile.h"
#include "support/CommandRunner.h"
#include "support/TestHttpsServer.h"

namespace velmora::app {
namespace {

using velmora::testing::TestHttpsServer;

class CmdLoginTest : public velmora::testing::CommandFixture {
 protected:
  void SetUp() override {
    std::ofstream(ini) << "[APIAnexos]\nURL=" << server.Url() << "\nCAFile=" << server.CAFile()
                       << "\n";
  }

  TestHttpsServer server;
};

TEST_F(CmdLoginTest, SignsInSavesAndSignsInAgainFromTheStoredCredentials) {
  server.Answer(200, R"({"success":{"token":"secret-token"}})");
  ASSERT_EQ(Run({"login", "--user", "ana@x.com", "--password-stdin", "--save"}, "ñ&=+ %\n"), 0)
      << err.str();
  EXPECT_EQ(out.str(), "Conexión exitosa\nCredenciales guardadas en " + ini + "\n");
  EXPECT_EQ(out.str().find("secret-token"), std::string::npos);
  EXPECT_NE(settings::TIniFile(ini).ReadString("APIAnexos", "StringConexion"), "");

  ASSERT_EQ(Run({"login"}), 0) << err.str();
  const auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 2u);
  for (const auto& r : reqs)
    EXPECT_EQ(r.target, "/api/v1.1/login?email=ana%40x.com&password=%F1%26%3D%2B%20%25");
}

TEST_F(CmdLoginTest, RefusalsAndUsageErrors) {
  server.Answer(401, "{}");
  EXPECT_EQ(Run({"login", "--user", "a", "--password-stdin"}, "x\r\n"), 1);
  // The sentence first, then the status line as the service sent it.
  EXPECT_EQ(out.str(), "Usuario o clave incorrectos. HTTP/1.1 401 Unauthorized\n");
  EXPECT_EQ(server.Requests().at(0).target, "/api/v1.1/login?email=a&password=x");

  server.Answer(200, "{}");
  EXPECT_EQ(Run({"login", "--user", "a", "--password-stdin"}, "x\n"), 1);  // no token
  EXPECT_EQ(out.str(), "El servicio no devolvió un token\n");

  const std::vector<std::vector<std::string>> bad = {
      {"login", "--user", "a", "--password", "x"},
      {"login", "--user", "a", "--password=x"},
      {"login", "--user", "a"},
      {"login", "--password-stdin"},
      {"login", "extra"},
  };
  for (const auto& args : bad) EXPECT_EQ(Run(args, "x\n"), 2) << args.back();
  EXPECT_EQ(Run({"login", "--user", "a", "--password-stdin"}, ""), 2);  // nothing on stdin
  EXPECT_EQ(Run({"login"}), 2);                                         // nothing stored
  EXPECT_NE(err.str().find("no hay credenciales guardadas"), std::string::npos) << err.str();
  EXPECT_EQ(server.Requests().size(), 2u);
}

}  // namespace
}  // namespace velmora::app
