// A second process for the Firebird tests: opens a database through the same binding as the
// program and keeps it open, so that tests can check what another process sees.
//   fb_test_helper hold DATABASE SECONDS   attaches, prints "ready", waits, detaches
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "orm/fb/uFDConnection.h"

int main(int argc, char** argv) {
  using namespace velmora::orm;
  if (argc != 4 || std::string(argv[1]) != "hold") {
    std::fprintf(stderr, "uso: fb_test_helper hold BASE SEGUNDOS\n");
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
