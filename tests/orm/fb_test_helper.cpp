// A second process for the Firebird tests: opens a database through the same binding as the
// program and keeps it open, so that tests can check what another process sees.
//   fb_test_helper hold DATABASE SECONDS   attaches, prints "ready", waits, detaches
//   fb_test_helper worker DATABASE [prepared]
//       attaches and detaches on a worker thread (after readying the engine on the main thread
//       when "prepared"), then prints whether the environment is as it was before the thread
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "orm/fb/FBClient.h"
#include "orm/fb/uFDConnection.h"

extern char** environ;

namespace {

std::vector<std::string> Environment() {
  std::vector<std::string> all;
  for (char** e = environ; *e; ++e) all.emplace_back(*e);
  return all;
}

int OpenOnAWorker(const std::string& database, bool prepared) {
  using namespace velmora::orm;
  if (prepared) fb::PrepareEmbeddedEngine();
  const std::vector<std::string> before = Environment();
  std::string failure;
  std::thread worker([&] {
    try {
      TFDManager::AddConnectionDef("worker", "FB", {"Database=" + database, "User_Name=sysdba"});
      TFDConnection c;
      c.SetConnectionDefName("worker");
      c.Open();
      c.Close();
    } catch (const std::exception& e) {
      failure = e.what();
    }
  });
  worker.join();
  if (!failure.empty()) {
    std::printf("error: %s\n", failure.c_str());
    return 1;
  }
  std::printf(Environment() == before ? "environment untouched\n" : "environment changed\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace velmora::orm;
  if (argc >= 3 && std::string(argv[1]) == "worker")
    return OpenOnAWorker(argv[2], argc > 3 && std::string(argv[3]) == "prepared");
  if (argc != 4 || std::string(argv[1]) != "hold") {
    std::fprintf(stderr, "uso: fb_test_helper hold BASE SEGUNDOS | worker BASE [prepared]\n");
    return 2;
  }
  try {
    TFDManager::AddConnectionDef("helper", "FB",
                                 {std::string("Database=") + argv[2], "User_Name=sysdba"});
    TFDConnection c;
    c.SetConnectionDefName("helper");
    c.Open();
    c.ExecSQLScalar("SELECT 1 FROM RDB$DATABASE");
    std::printf("ready\n");
    std::fflush(stdout);
    sleep(static_cast<unsigned>(std::atoi(argv[3])));
    c.Close();
  } catch (const std::exception& e) {
    std::printf("error: %s\n", e.what());
    return 1;
  }
  return 0;
}
