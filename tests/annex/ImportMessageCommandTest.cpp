// The headless "message" command end to end: catalogue, import of the fixture workbooks and the
// message, compared with the message their expected values (read by an independent reader) imply.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "annex/Converters.h"
#include "annex/uAnexosJSONObjects.h"
#include "annex/uMensajeJSON.h"
#include "core/DateTime.h"
#include "core/TextCase.h"
#include "core/TextUtils.h"
#include "support/CommandRunner.h"
#include "support/TempFolder.h"

namespace velmora::annex {
namespace {

using velmora::testing::CommandResult;

// "velmora-anexos message ARGS...".
CommandResult Message(std::vector<std::string> args) {
  // The subcommand name goes in front of the caller's options.
  args.insert(args.begin(), "message");
  return velmora::testing::RunCli(args);
}

std::string Fixture(const std::string& name) {
  return std::string(VELMORA_FIXTURES) + "/xls/" + name;
}

// The message the independent reader's cells imply for an annex: header matching without case
// and surrounding blanks, rows down to the first empty first cell, unmatched columns at their
// defaults, dates as yyyy-mm-dd, numbers in FormatearNumero's form.
std::string ExpectedMessage(const AnnexEntry& annex, const std::string& fixture) {
  // The expected file lists the first sheet's cells as [row, column, type, value]. Only sheets[0]
  // is used.
  std::ifstream in(Fixture(fixture + ".expected.json"));
  const nlohmann::json doc = nlohmann::json::parse(in);
  const auto& sheet = doc["sheets"][0];
  const int rows = sheet["nrows"], cols = sheet["ncols"];
  // The grid is pre-sized to nrows by ncols so each listed cell lands at its own row and column
  // index.
  std::vector<std::vector<nlohmann::json>> grid(rows, std::vector<nlohmann::json>(cols));
  for (const auto& c : sheet["cells"]) grid[c[0].get<int>()][c[1].get<int>()] = c;
  std::vector<std::string> header;
  // The header list ends at the first non-text cell in row 0. Names are trimmed of control
  // characters and upper-cased before they are compared with the annex captions.
  for (int c = 0; c < cols && grid[0][c][2] == "text"; ++c)
    header.push_back(Utf8UpperCase(TrimControl(grid[0][c][3].get<std::string>())));
  int n = 0;
  while (n + 1 < rows && grid[n + 1][0][2] != "empty" && grid[n + 1][0][2] != "blank") ++n;
  const FormatSettings fs = FormatSettings::Invariant();
  // The command sends the first day of the month, so --period 2024-05-17 in the test below still
  // yields PERIODO 2024-05-01. The irregular spacing after TIPO and VERSION must match the command
  // byte for byte.
  std::string m = "{\"PERIODO\":\"2024-05-01\",\"TIPO\": \"original\",\"VERSION\": 0,\"LOTE\": [";
  for (int r = 1; r <= n; ++r) {
    m += r > 1 ? "},{" : "{";
    bool first = true;
    for (const auto& col : ColumnSpecsFor(annex)) {
      if (!first) m += ',';
      first = false;
      m += "\"" + col.caption + "\":";
      // k becomes the workbook column whose header equals the caption, or stays -1 when none does.
      // An unmatched column then reads as an empty cell and gets its default.
      int k = -1;
      for (size_t i = 0; i < header.size(); ++i)
        if (header[i] == col.caption) {
          k = static_cast<int>(i);
          break;
        }
      const nlohmann::json cell = k < 0 ? nlohmann::json::array({0, 0, "empty"}) : grid[r][k];
      const std::string type = cell[2];
      if (col.kind == ColumnKind::Date) {
        m +=
            type == "date" ? "\"" + cell[3]["iso"].get<std::string>().substr(0, 10) + "\"" : "\"\"";
      } else if (col.kind == ColumnKind::Number) {
        // A cell that is not a number sends 0.
        m += type == "number" ? FormatearNumero(cell[3].get<double>(), fs) : "0";
      } else {
        m += "\"" + (type == "text" ? TrimControl(cell[3].get<std::string>()) : std::string()) +
             "\"";
      }
    }
  }
  // With no data rows the batch closes as an empty array, with no object braces.
  m += n > 0 ? "}]}" : "]}";
  return m;
}

TEST(MessageCommand, FixtureWorkbooksGiveTheBatchTheirValuesImply) {
  for (const char* annexPath : {"anexo_d", "anexo_6"}) {
    SCOPED_TRACE(annexPath);
    const AnnexEntry* annex = FindAnnexByPath(annexPath);
    ASSERT_NE(annex, nullptr);
    // Each annex is checked against a workbook from a different writer.
    const std::string fixture =
        std::string(annexPath) + (std::string(annexPath) == "anexo_d" ? "-xlwt" : "-libreoffice");
    const CommandResult r = Message(
        {"--annex", annexPath, "--workbook", Fixture(fixture + ".xls"), "--period", "2024-05-17"});
    EXPECT_EQ(r.code, 0) << r.err;
    // Standard output carries the compact message followed by one newline.
    EXPECT_EQ(r.out, ExpectedMessage(*annex, fixture) + "\n");
  }
}

TEST(MessageCommand, RectificationIndentedAndOutputFile) {
  const std::string workbook = Fixture("anexo_d-xlwt.xls");
  // The leading slash in /anexo_d must resolve to the same annex as anexo_d.
  const CommandResult line = Message({"--annex", "/anexo_d", "--workbook", workbook, "--period",
                                      "2024-05-01", "--rectification", "2"});
  ASSERT_EQ(line.code, 0) << line.err;
  EXPECT_EQ(
      line.out.rfind("{\"PERIODO\":\"2024-05-01\",\"TIPO\": \"rectificativa\",\"VERSION\": 2,", 0),
      0u);
  // Dropping the trailing newline leaves the compact message itself.
  const std::string message = line.out.substr(0, line.out.size() - 1);

  const CommandResult indented = Message({"--annex", "anexo_d", "--workbook", workbook, "--period",
                                          "2024-05-01", "--rectification", "2", "--indented"});
  ASSERT_EQ(indented.code, 0) << indented.err;
  // The indented output must equal the compact message reformatted, plus a final CRLF.
  const std::string rendering = TConverters::JsonReformat(message, true) + "\r\n";
  EXPECT_EQ(indented.out, rendering);

  const velmora::testing::TempFolder folder("velmora-message-test");
  const auto path = folder / "message.json";
  const CommandResult file =
      Message({"--annex", "anexo_d", "--workbook", workbook, "--period", "2024-05-01",
               "--rectification", "2", "--output", path.string()});
  ASSERT_EQ(file.code, 0) << file.err;
  // With --output the message goes to the file, and standard output stays empty.
  EXPECT_EQ(file.out, "");
  // Binary mode keeps every CR, so the byte comparison sees them.
  std::ifstream in(path, std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(written, rendering);  // CRLF after every line, no byte-order mark
}

TEST(MessageCommand, UsageAndImportErrors) {
  const std::string workbook = Fixture("anexo_d-xlwt.xls");
  const struct {
    std::vector<std::string> args;
    const char* err;
  } cases[] = {
      {{"--annex", "anexo_x", "--workbook", workbook}, "anexo desconocido: anexo_x"},
      {{"--workbook", workbook}, "--annex"},
      {{"--annex", "anexo_d", "--workbook", workbook, "--period", "2024-13-01"},
       "fecha inválida en --period"},
      {{"--annex", "anexo_d", "--workbook", workbook, "--rectification", "0"}, "--rectification"},
      {{"--annex", "anexo_d", "--workbook", Fixture("no-such.xls")},
       "no-such.xls\" no existe: Can not open a file (probably it is already opened or does not "
       "exist)"},
      {{"--annex", "anexo_d", "--workbook", Fixture("encrypted-libreoffice.xls")},
       "El libro está protegido con contraseña: guárdelo sin contraseña y vuelva a elegirlo. "
       "Error: file is protected, and password is invalid!"},
      {{"--annex", "anexo_d", "--workbook", Fixture("README.md")},
       "README.md\" no es un libro de Excel (.xls ni .xlsx): su contenido es de otro tipo de "
       "archivo."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    const CommandResult r = Message(c.args);
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

}  // namespace
}  // namespace velmora::annex
