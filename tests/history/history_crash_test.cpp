// Killing the program in the middle of recording a send leaves neither row and a database that
// still opens: the send row's insert is never committed without its file row.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "history/uHistorialEnvios.h"
#include "tests/history/HistoryTestDatabase.h"

namespace velmora::history {
namespace {

using testing::HistoryTestDatabase;

TEST(HistoryCrash, KillingTheProcessBetweenTheTwoInsertsLeavesNeitherRow) {
  HistoryTestDatabase db;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    // The engine's descriptors (database and lock files) must not leak into the child.
    for (int fd = 3; fd < 1024; ++fd) close(fd);
    execl(VELMORA_HISTORY_KILL_HELPER, VELMORA_HISTORY_KILL_HELPER, db.Config().DataBase.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::string line;
  char ch;
  pollfd pfd{fds[0], POLLIN, 0};
  while (poll(&pfd, 1, 60000) > 0 && read(fds[0], &ch, 1) == 1 && ch != '\n') line.push_back(ch);
  close(fds[0]);
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_EQ(line, "between");

  // The database still opens, in this process and in a new connection, and holds nothing.
  auto count = [](const char* tabla) {
    return ConexionCompartida()
        ->SQLConnection()
        ->ExecSQLScalar(std::string("SELECT COUNT(*) FROM \"") + tabla + "\"")
        .AsInteger(FormatSettings::Invariant());
  };
  EXPECT_EQ(count("APIEnvio"), 0);
  EXPECT_EQ(count("APIEnvioArchivo"), 0);
  LiberarConexionBD();
  ConfigurarConexionBD(db.Config());
  EXPECT_EQ(count("APIEnvio"), 0);
  // And it takes the next send normally.
  TRegistroEnviosBD registro;
  api::TDatosEnvio e;
  e.Tipo = "original";
  e.OperationId = "after";
  e.ArchivoBytes = "x";
  std::string m;
  EXPECT_TRUE(registro.RegistrarEnvio(e, m)) << m;
  EXPECT_EQ(count("APIEnvioArchivo"), 1);
}

}  // namespace
}  // namespace velmora::history
