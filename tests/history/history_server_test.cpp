// The history on a Firebird server: init-db makes the database there once, and a refused login
// reaches the user with Firebird's own text and the database's name. Runs only in the server
// run of the suite (VELMORA_TEST_HISTORY_ON_SERVER=1 with a started server).
#include <gtest/gtest.h>

#include "history/HistoryTestDatabase.h"
#include "history/uAPIAnexosEntidades.h"
#include "history/uConexionHistorial.h"
#include "history/uEnviosEnCurso.h"
#include "history/uHistorialEnvios.h"
#include "orm/fb/uFDConnection.h"
#include "support/CommandRunner.h"
#include "support/TempFolder.h"

namespace velmora::history {
namespace {

using testing::EnvOrEmpty;
using testing::OnServer;

// Builds a Firebird "server:folder/file" connection string and credentials from the test
// environment variables.
settings::TConfiguracionBD ServerConfig(const std::string& fileName) {
  settings::TConfiguracionBD c;
  c.DataBase = EnvOrEmpty("VELMORA_TEST_FB_SERVER") + ":" + EnvOrEmpty("VELMORA_TEST_FB_FOLDER") +
               "/" + fileName;
  c.User_Name = EnvOrEmpty("VELMORA_TEST_FB_USER");
  c.Password = EnvOrEmpty("VELMORA_TEST_FB_PASSWORD");
  return c;
}

// Puts the process id in the file name, so separate runs of the suite make separate databases.
std::string UniqueName(const char* stem) {
  return std::string(stem) + "-" + std::to_string(getpid()) + ".fdb";
}

TEST(HistoryServer, AWrongPasswordNamesTheDatabaseWithFirebirdsText) {
  if (!OnServer()) GTEST_SKIP() << "server run only";
  testing::HistoryTestDatabase db;  // a database that exists
  // Drops the shared connection first, so ConfigurarConexionBD has to open a new one with the
  // wrong password.
  LiberarConexionBD();
  settings::TConfiguracionBD c = db.Config();
  c.Password = "not-the-password";
  try {
    ConfigurarConexionBD(c);
    FAIL() << "the server accepted a wrong password";
  } catch (const orm::EFBError& e) {
    const std::string msg = e.what();
    EXPECT_NE(msg.find("password"), std::string::npos) << msg;
    // The message must also carry the full connection string, so the user can see which database
    // refused the login.
    EXPECT_NE(msg.find(c.DataBase), std::string::npos) << msg;
  }
  // A failed configure leaves no shared connection behind.
  EXPECT_EQ(ConexionCompartida(), nullptr);
}

TEST(HistoryServer, AnUnreachableHostIsReportedNotFatal) {
  if (!OnServer()) GTEST_SKIP() << "server run only";
  settings::TConfiguracionBD c = ServerConfig("nowhere.fdb");
  c.DataBase =
      "127.0.0.1/1:" + EnvOrEmpty("VELMORA_TEST_FB_FOLDER") + "/nowhere.fdb";  // port 1: refused
  try {
    ConfigurarConexionBD(c);
    FAIL() << "connected through a closed port";
  } catch (const orm::EFBError& e) {
    // Even a connection that never reaches a server is reported as an EFBError naming the
    // database.
    EXPECT_NE(std::string(e.what()).find(c.DataBase), std::string::npos) << e.what();
  }
}

TEST(HistoryServer, InitDbCreatesTheDatabaseOnTheServerOnce) {
  if (!OnServer()) GTEST_SKIP() << "server run only";
  const settings::TConfiguracionBD c = ServerConfig(UniqueName("initdb"));
  const velmora::testing::TempFolder folder("velmora-initdb");
  // A settings file with only a [BD] section, pointing at the fresh server database.
  const std::string ini =
      folder.Write("velmora.ini", "[BD]\nDataBase=" + c.DataBase + "\nUser_Name=" + c.User_Name +
                                      "\nPassword=" + c.Password + "\n");
  // Runs the CLI's init-db and returns its exit code, with stdout and stderr joined in out.
  auto run = [&](std::string& out) {
    const auto r = velmora::testing::RunCli({"--settings", ini, "init-db"});
    out = r.out + r.err;
    return r.code;
  };
  std::string out;
  EXPECT_EQ(run(out), 0) << out;
  EXPECT_EQ(out, "Base de datos creada: " + c.DataBase + "\n");
  // The second run finds the database, reports that it already exists, and still exits 0.
  EXPECT_EQ(run(out), 0) << out;
  EXPECT_EQ(out, "La base de datos ya existe: " + c.DataBase + "\n");

  // The made database is a usable history.
  ConfigurarConexionBD(c);
  // The new database holds no rectifications, so the first proposal is 1.
  EXPECT_EQ(ObtenerProximaVersion(EncodeDate(2024, 5, 1), "/anexo_d", "rectificativa"), 1);
  LiberarConexionBD();
  std::error_code ec;
  // Removal errors are collected in ec and ignored.
  std::filesystem::remove(EnvOrEmpty("VELMORA_TEST_FB_FOLDER") + "/" + UniqueName("initdb"), ec);
}

}  // namespace
}  // namespace velmora::history
