// The start-up sign-in with the credentials stored in the settings file, against a local HTTPS
// server: it signs in when they are usable and asks nothing of the service otherwise.
#include "app/ui/uSesionGuardada.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "settings/TIniFile.h"
#include "settings/uCredenciales.h"
#include "support/TempFolder.h"
#include "support/TestHttpsServer.h"

namespace velmora::app {
namespace {

class SesionGuardadaTest : public ::testing::Test {
 protected:
  void WriteIni(const std::string& text) { std::ofstream(ini, std::ios::binary) << text; }
  std::string EndpointLines() const {
    return "[APIAnexos]\nURL=" + server.Url() + "\nCAFile=" + server.CAFile() + "\n";
  }

  velmora::testing::TestHttpsServer server;
  velmora::testing::TempFolder dir{"velmora-cred"};
  std::string ini = (dir / "velmora-anexos.ini").string();
};

TEST_F(SesionGuardadaTest, SignsInWithTheStoredCredentials) {
  WriteIni(EndpointLines());
  settings::GuardarCredenciales(ini, "velmora-anexos", "ana@x.com", "ñ&=+ %");
  server.Answer(200, R"({"success":{"token":"T-1"}})");
  TSesionGuardada detalle;
  EXPECT_EQ(IniciarSesionGuardada(ini, "velmora-anexos", nullptr, &detalle), "T-1");
  EXPECT_EQ(detalle.Usuario, "ana@x.com");  // the window keeps it with each send's record
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0].target,
            "/api/v1.1/login?email=ana%40x.com&password=%F1%26%3D%2B%20%25");

  server.Answer(401, "{}");
  EXPECT_EQ(IniciarSesionGuardada(ini, "velmora-anexos"), "");  // refused: silent
}

TEST_F(SesionGuardadaTest, NoUsableCredentialsMeansNoSignInAttempt) {
  EXPECT_EQ(IniciarSesionGuardada(ini, "velmora-anexos"), "");  // no settings file
  WriteIni("[BD]\nDataBase=/h.fdb\n" + EndpointLines());
  EXPECT_EQ(IniciarSesionGuardada(ini, "velmora-anexos"), "");  // no blob
  WriteIni(EndpointLines() + "StringConexion=%%%garbage\n");
  EXPECT_EQ(IniciarSesionGuardada(ini, "velmora-anexos"), "");
  WriteIni(EndpointLines() + "StringConexion=QUJDREVGR0g=\n");
  EXPECT_EQ(IniciarSesionGuardada(ini, "velmora-anexos"), "");
  // Blobs that decrypt (as one made under another key may, by chance) but hold no user.
  for (const char* plain : {"\x93\x11\xfe basura", "Clave=x\r\n", "usuarios=a\r\nClave=b\r\n"}) {
    WriteIni(EndpointLines() +
             "StringConexion=" + settings::EncriptarTexto("velmora-anexos", plain) + "\n");
    EXPECT_FALSE(settings::LeerCredenciales(settings::TIniFile(ini), "velmora-anexos").has_value())
        << plain;
    EXPECT_EQ(IniciarSesionGuardada(ini, "velmora-anexos"), "") << plain;
  }
  EXPECT_TRUE(server.Requests().empty());
}

}  // namespace
}  // namespace velmora::app
