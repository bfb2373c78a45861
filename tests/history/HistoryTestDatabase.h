// A throwaway history database: a temporary folder, the history's tables made by the program's
// own set-up, the shared connection configured on it with an SQL log, all removed afterwards.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "history/uAPIAnexosEntidades.h"
#include "history/uBaseDatosHistorial.h"
#include "history/uConexionHistorial.h"

namespace velmora::history::testing {

// The history tests run a second time against a Firebird server when CTest sets
// VELMORA_TEST_HISTORY_ON_SERVER=1; scripts/firebird-server.sh gives the server's address, a
// folder the server can write, and its login. Without a server those runs are skipped.
inline bool OnServer() {
  const char* v = std::getenv("VELMORA_TEST_HISTORY_ON_SERVER");
  return v != nullptr && std::string(v) == "1";
}

inline std::string EnvOrEmpty(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

class ServerEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (OnServer() && (EnvOrEmpty("VELMORA_TEST_FB_SERVER").empty() ||
                       EnvOrEmpty("VELMORA_TEST_FB_FOLDER").empty()))
      GTEST_SKIP() << "no Firebird server for the server run (scripts/firebird-server.sh start)";
  }
};
inline ::testing::Environment* const kServerEnvironment =
    ::testing::AddGlobalTestEnvironment(new ServerEnvironment);

class HistoryTestDatabase {
 public:
  HistoryTestDatabase() {
    std::string tmpl =
        (std::filesystem::temp_directory_path() / "velmora-histtest-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    folder_ = tmpl;
    config_.SQLLog = (std::filesystem::path(folder_) / "sql.log").string();
    if (OnServer()) {
      // A database file of its own in the server's folder, made by the program's set-up.
      static int counter = 0;
      serverFile_ = EnvOrEmpty("VELMORA_TEST_FB_FOLDER") + "/" +
                    std::filesystem::path(folder_).filename().string() + "-" +
                    std::to_string(counter++) + ".fdb";
      config_.DataBase = EnvOrEmpty("VELMORA_TEST_FB_SERVER") + ":" + serverFile_;
      config_.User_Name = EnvOrEmpty("VELMORA_TEST_FB_USER");
      config_.Password = EnvOrEmpty("VELMORA_TEST_FB_PASSWORD");
      CrearBaseDatosHistorial(config_);
    } else {
      config_.DataBase = (std::filesystem::path(folder_) / "Data" / "APIANEXOS.FDB").string();
      config_.User_Name = "sysdba";
      config_.Password = "quillfern";
      CrearBaseDatosHistorial(config_);
    }
    ConfigurarConexionBD(config_);
  }
  ~HistoryTestDatabase() {
    LiberarConexionBD();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
    if (!serverFile_.empty()) std::filesystem::remove(serverFile_, ec);
  }
  HistoryTestDatabase(const HistoryTestDatabase&) = delete;
  HistoryTestDatabase& operator=(const HistoryTestDatabase&) = delete;

  const settings::TConfiguracionBD& Config() const { return config_; }
  const std::string& Folder() const { return folder_; }

  // The SQL log's lines so far, and a mark to read only what comes after it.
  std::vector<std::string> LogLines() const {
    std::vector<std::string> lines;
    std::ifstream in(config_.SQLLog);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }

 private:
  std::string folder_;
  std::string serverFile_;
  settings::TConfiguracionBD config_;
};

}  // namespace velmora::history::testing
