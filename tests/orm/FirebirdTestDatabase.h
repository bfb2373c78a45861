// A throwaway Firebird database for tests: a new folder under the system's temporary folder, a
// database file created in it by the embedded engine, and a connection definition naming it.
// Everything is removed when the object goes away.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

#include "orm/fb/uFDConnection.h"

namespace velmora::orm::testing {

class FirebirdTestDatabase {
 public:
  // Creates the database; `schemaSql` commands (separated by ";\n") run once after creation.
  explicit FirebirdTestDatabase(const std::string& schemaSql = {}) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "velmora-fbtest-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    folder_ = tmpl;
    path_ = (std::filesystem::path(folder_) / "test.fdb").string();
    static std::atomic<int> counter{0};
    defName_ = "test-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    TFDManager::AddConnectionDef(defName_, "FB",
                                 {"Database=" + path_, "User_Name=sysdba", "Password=masterkey"});
    TFDConnection creator;
    creator.SetConnectionDefName(defName_);
    creator.CreateDatabase();
    size_t start = 0;
    while (start < schemaSql.size()) {
      size_t end = schemaSql.find(";\n", start);
      if (end == std::string::npos) end = schemaSql.size();
      const std::string cmd = schemaSql.substr(start, end - start);
      if (cmd.find_first_not_of(" \n\t") != std::string::npos) creator.ExecSQLScalar(cmd);
      start = end + 2;
    }
    creator.Close();
  }
  ~FirebirdTestDatabase() {
    TFDManager::DeleteConnectionDef(defName_);
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  FirebirdTestDatabase(const FirebirdTestDatabase&) = delete;
  FirebirdTestDatabase& operator=(const FirebirdTestDatabase&) = delete;

  const std::string& Path() const { return path_; }
  const std::string& Folder() const { return folder_; }
  const std::string& DefName() const { return defName_; }

  // A new connection on the database, connected.
  std::unique_ptr<TFDConnection> Connect() const {
    auto c = std::make_unique<TFDConnection>();
    c->SetConnectionDefName(defName_);
    c->SetConnected(true);
    return c;
  }

 private:
  std::string folder_;
  std::string path_;
  std::string defName_;
};

}  // namespace velmora::orm::testing
