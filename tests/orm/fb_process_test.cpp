// Several processes on one database: the embedded engine runs SuperClassic, so a second
// process can open a database the first holds; a process in another engine mode cannot, and
// then the message says the database is in use.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "orm/fb/FBClient.h"
#include "orm/fb/uFDQuery.h"
#include "tests/orm/FirebirdTestDatabase.h"

namespace velmora::orm {
namespace {

using testing::FirebirdTestDatabase;

// Starts the helper holding `db` and waits until it has attached; answers its pid (or -1) and
// the first line it printed.
pid_t StartHolder(const std::string& db, const char* firebirdFolder, std::string& firstLine) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    close(fds[0]);
    close(fds[1]);
    // The engine's descriptors (database file, lock files) must not leak into the child: their
    // locks would be shared with it.
    for (int fd = 3; fd < 1024; ++fd) close(fd);
    if (firebirdFolder) setenv("FIREBIRD", firebirdFolder, 1);
    execl(VELMORA_FB_TEST_HELPER, VELMORA_FB_TEST_HELPER, "hold", db.c_str(), "20", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  // Reads the helper's first line, giving up after 30 s so that a stuck engine fails the test
  // instead of hanging it.
  firstLine.clear();
  char ch;
  pollfd pfd{fds[0], POLLIN, 0};
  while (poll(&pfd, 1, 30000) > 0 && read(fds[0], &ch, 1) == 1) {
    firstLine.push_back(ch);
    if (ch == '\n') break;
  }
  close(fds[0]);
  return pid;
}

void Stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
}

TEST(FBProcesses, TwoProcessesShareALocalDatabase) {
  FirebirdTestDatabase db("CREATE TABLE T (A INTEGER)");
  std::string first;
  const pid_t holder = StartHolder(db.Path(), nullptr, first);
  ASSERT_GT(holder, 0);
  EXPECT_EQ(first, "ready\n");
  try {
    auto c = db.Connect();
    c->ExecSQLScalar("INSERT INTO T VALUES (1)");
    EXPECT_EQ(c->ExecSQLScalar("SELECT COUNT(*) FROM T").AsInteger(FormatSettings::Invariant()), 1);
  } catch (const std::exception& e) {
    ADD_FAILURE() << e.what();
  }
  Stop(holder);
}

TEST(FBProcesses, AProcessInAnotherEngineModeIsToldTheDatabaseIsInUse) {
  FirebirdTestDatabase db;
  auto held = db.Connect();
  // A private engine folder in the default (exclusive) mode, as another program might use.
  const std::filesystem::path super = std::filesystem::path(db.Folder()) / "super";
  std::filesystem::create_directories(super);
  std::ofstream(super / "firebird.conf") << "ServerMode = Super\n";
  std::string first;
  const pid_t other = StartHolder(db.Path(), super.c_str(), first);
  ASSERT_GT(other, 0);
  EXPECT_NE(first.find("está en uso"), std::string::npos) << first;
  EXPECT_NE(first.find(db.Path()), std::string::npos) << first;
  Stop(other);
}

TEST(FBProcesses, TheEngineRunsFromAPrivateSuperClassicFolder) {
  fb::FBMaster();
  const std::string folder = fb::EmbeddedEngineFolder();
  ASSERT_FALSE(folder.empty());
  std::ifstream conf(std::filesystem::path(folder) / "firebird.conf");
  std::string text((std::istreambuf_iterator<char>(conf)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("ServerMode = SuperClassic"), std::string::npos);
}

}  // namespace
}  // namespace velmora::orm
