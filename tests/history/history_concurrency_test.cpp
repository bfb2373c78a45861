// Two desktops recording sends at the same moment into one history: every send is kept, with
// its own key and its own workbook bytes, and all of them show in the history list.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "core/TextUtils.h"
#include "history/uHistorialEnvios.h"
#include "history/HistoryTestDatabase.h"
#include "history/HistoryWorkbookBytes.h"

namespace velmora::history {
namespace {

using testing::HistoryTestDatabase;

constexpr int kSendsPerDesktop = 50;

// Starts one writer process; its output is read by Finish.
FILE* StartWriter(const settings::TConfiguracionBD& c, const std::string& tag) {
  const std::string cmd = std::string("'") + VELMORA_HISTORY_SEND_WRITER + "' '" + c.DataBase +
                          "' '" + c.User_Name + "' - " + tag + " " +
                          std::to_string(kSendsPerDesktop) + " 2>&1";
  return popen(cmd.c_str(), "r");
}

std::string Finish(FILE* p) {
  std::string out;
  char buf[512];
  while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  const int status = pclose(p);
  if (status != 0) out += " (exit " + std::to_string(status) + ")";
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

TEST(HistoryConcurrency, TwoDesktopsRecordingAtOnceLoseNothing) {
  HistoryTestDatabase db;
  // The writers open the database themselves; this process lets go of it meanwhile.
  LiberarConexionBD();
  setenv("VELMORA_WRITER_PASSWORD", db.Config().Password.c_str(), 1);
  FILE* a = StartWriter(db.Config(), "A");
  FILE* b = StartWriter(db.Config(), "B");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(Finish(a), "ok 50");
  EXPECT_EQ(Finish(b), "ok 50");
  unsetenv("VELMORA_WRITER_PASSWORD");

  ConfigurarConexionBD(db.Config());
  if (testing::OnServer()) {
    // The server run really goes through the network protocol.
    const auto protocolo = ConexionCompartida()->SQLConnection()->ExecSQLScalar(
        "SELECT MON$REMOTE_PROTOCOL FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = "
        "CURRENT_CONNECTION");
    EXPECT_EQ(TrimControl(protocolo.AsString(FormatSettings::Invariant())), "TCPv4");
  }
  std::string error;
  const auto rows =
      CargarEnviosRealizados(EncodeDate(2024, 1, 1), EncodeDate(2024, 12, 31), &error);
  ASSERT_TRUE(error.empty()) << error;
  ASSERT_EQ(rows.size(), 2u * kSendsPerDesktop);
  std::set<int32_t> keys;
  std::set<std::string> operations;
  for (const auto& row : rows) {
    keys.insert(row.APIEnvioID);
    operations.insert(row.IdentificacionEnvio);
    const auto bytes = ObtenerArchivoEnviado(row.APIEnvioID);
    ASSERT_TRUE(bytes.has_value()) << row.IdentificacionEnvio;
    const std::string expected = testing::WorkbookBytesFor(row.IdentificacionEnvio);
    EXPECT_TRUE(std::string(bytes->begin(), bytes->end()) == expected)
        << "workbook of " << row.IdentificacionEnvio << " differs";
  }
  EXPECT_EQ(keys.size(), 2u * kSendsPerDesktop);
  EXPECT_EQ(operations.size(), 2u * kSendsPerDesktop);
}

}  // namespace
}  // namespace velmora::history
