// Several processes on one database: the embedded engine runs SuperClassic, so a second
// process can open a database the first holds; a process in another engine mode cannot, and
// then the message says the database is in use.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "orm/fb/FBClient.h"
#include "orm/fb/uFDQuery.h"
#include "orm/FirebirdTestDatabase.h"
#include "support/ChildProcess.h"

namespace velmora::orm {
namespace {

using testing::FirebirdTestDatabase;

// Starts the helper holding `db` (in the engine folder `firebirdFolder` when one is given).
velmora::testing::ChildProcess StartHolder(const std::string& db, const char* firebirdFolder) {
  std::vector<std::pair<std::string, std::string>> env;
  if (firebirdFolder) env.emplace_back("FIREBIRD", firebirdFolder);
  return velmora::testing::ChildProcess({VELMORA_FB_TEST_HELPER, "hold", db, "20"}, env);
}

TEST(FBProcesses, TwoProcessesShareALocalDatabase) {
  FirebirdTestDatabase db("CREATE TABLE T (A INTEGER)");
  auto holder = StartHolder(db.Path(), nullptr);
  ASSERT_GT(holder.Pid(), 0);
  EXPECT_EQ(holder.ReadLine(), "ready\n");
  try {
    auto c = db.Connect();
    c->ExecSQLScalar("INSERT INTO T VALUES (1)");
    EXPECT_EQ(c->ExecSQLScalar("SELECT COUNT(*) FROM T").AsInteger(FormatSettings::Invariant()), 1);
  } catch (const std::exception& e) {
    ADD_FAILURE() << e.what();
  }
}

TEST(FBProcesses, AProcessInAnotherEngineModeIsToldTheDatabaseIsInUse) {
  FirebirdTestDatabase db;
  auto held = db.Connect();
  // A private engine folder in the default (exclusive) mode, as another program might use.
  const std::filesystem::path super = std::filesystem::path(db.Folder()) / "super";
  std::filesystem::create_directories(super);
  std::ofstream(super / "firebird.conf") << "ServerMode = Super\n";
  auto other = StartHolder(db.Path(), super.c_str());
  ASSERT_GT(other.Pid(), 0);
  const std::string first = other.ReadLine();
  EXPECT_NE(first.find("está en uso"), std::string::npos) << first;
  EXPECT_NE(first.find(db.Path()), std::string::npos) << first;
}

// The client's first load points FIREBIRD at the private folder. Done on a worker thread, that
// changes the environment while the window's thread may be reading it (a crash in getenv); made
// ready on the main thread first, the worker leaves the environment alone.
TEST(FBProcesses, AnEngineReadiedBeforehandLeavesTheEnvironmentToWorkers) {
  FirebirdTestDatabase db;
  // An empty FIREBIRD counts as unset; the private folder goes under the test's own cache.
  const std::vector<std::pair<std::string, std::string>> env = {{"FIREBIRD", ""},
                                                                {"XDG_CACHE_HOME", db.Folder()}};
  velmora::testing::ChildProcess unprepared({VELMORA_FB_TEST_HELPER, "worker", db.Path()}, env);
  EXPECT_EQ(unprepared.ReadLine(), "environment changed\n");
  velmora::testing::ChildProcess prepared({VELMORA_FB_TEST_HELPER, "worker", db.Path(), "prepared"},
                                          env);
  EXPECT_EQ(prepared.ReadLine(), "environment untouched\n");
}

// The engine's lock and temporary files go to folders of the account's own, made 0700 under its
// cache folder, never to the machine-wide /tmp/firebird another account may own.
TEST(FBProcesses, TheEngineKeepsItsLockFilesInTheAccountsOwnFolder) {
  FirebirdTestDatabase db;
  const std::filesystem::path cache = std::filesystem::path(db.Folder()) / "cache";
  const std::vector<std::pair<std::string, std::string>> env = {{"FIREBIRD", ""},
                                                                {"FIREBIRD_LOCK", ""},
                                                                {"FIREBIRD_TMP", ""},
                                                                {"XDG_CACHE_HOME", cache.string()}};
  velmora::testing::ChildProcess child({VELMORA_FB_TEST_HELPER, "worker", db.Path(), "prepared"},
                                       env);
  EXPECT_EQ(child.ReadLine(), "environment untouched\n");
  for (const char* name : {"firebird-lock", "firebird-tmp"}) {
    SCOPED_TRACE(name);
    const std::filesystem::path folder = cache / "velmora-anexos" / name;
    ASSERT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
  }
  EXPECT_FALSE(std::filesystem::is_empty(cache / "velmora-anexos" / "firebird-lock"))
      << "the engine kept its locks elsewhere";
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
