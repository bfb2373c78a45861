// A throwaway history database: a temporary folder, the history's tables made by the program's
// own set-up, the shared connection configured on it with an SQL log, all removed afterwards.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "history/uAPIAnexosEntidades.h"
#include "history/uBaseDatosHistorial.h"

namespace velmora::history::testing {

class HistoryTestDatabase {
 public:
  HistoryTestDatabase() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "velmora-histtest-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    folder_ = tmpl;
    config_.DataBase = (std::filesystem::path(folder_) / "Data" / "APIANEXOS.FDB").string();
    config_.User_Name = "sysdba";
    config_.Password = "quillfern";
    config_.SQLLog = (std::filesystem::path(folder_) / "sql.log").string();
    ConfigurarConexionBD(config_);
  }
  ~HistoryTestDatabase() {
    LiberarConexionBD();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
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
  settings::TConfiguracionBD config_;
};

}  // namespace velmora::history::testing
