// Each .xlsx fixture beside its .xls twin (same data, see tests/fixtures/xlsx/README.md): the
// "workbook" command gives the same sheets and the same cells with the same display texts, and
// the "message" command the same message (or the same error) for several annexes, under a
// comma-decimal and a full-stop-decimal locale. The few differences the writers themselves put
// into the twins are listed, each with its reason, and checked to be only that.
#include <gtest/gtest.h>

#include <charconv>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "app/CommandLine.h"

namespace {

struct Outcome {
  int code;
  std::string out, err;
};

Outcome Invoke(std::vector<std::string> args) {
  args.insert(args.begin(), "velmora-anexos");
  std::vector<const char*> argv;
  for (const auto& a : args) argv.push_back(a.c_str());
  std::ostringstream out, err;
  std::istringstream in;
  const auto line = velmora::app::ParseCommandLine(static_cast<int>(argv.size()), argv.data());
  const int code = velmora::app::RunCommand(line, "/nonexistent/velmora-anexos", out, err, in);
  return {code, out.str(), err.str()};
}

std::string Fixture(const std::string& name) {
  return std::string(VELMORA_FIXTURES) + "/xlsx/" + name;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream s(text);
  for (std::string l; std::getline(s, l);) lines.push_back(l);
  return lines;
}

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> f;
  size_t start = 0;
  for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
    f.push_back(line.substr(start, tab - start));
  f.push_back(line.substr(start));
  return f;
}

double Number(const std::string& s) {
  double v = 0;
  std::from_chars(s.data(), s.data() + s.size(), v);
  return v;
}

// How a cell line of the .xlsx may differ from the twin's, and why.
enum class Allowed {
  DisplayTextOnly,  // the .xls writer put its own string in place of a built-in date format
  Value,            // the writer stored a different cached result in each file
  Dates1904,        // .xls reads 1904 serials as 1900-based; .xlsx honours date1904
  Visibility,       // the .xls writer has no "very hidden" sheets and makes them hidden
};
struct KnownDifference {
  const char* fixture;
  const char* linePrefix;  // "ROW\tCOL\t" of a cell line, or "INDEX\t" of a sheet line
  Allowed allowed;
};
const KnownDifference kKnown[] = {
    // LibreOffice writes a boolean formula result into .xlsx as the number 1 ...
    {"basics-libreoffice", "4\t6\t", Allowed::Value},
    // ... and a cached result with 15 significant digits, which its .xls twin recalculated.
    {"basics-libreoffice", "19\t6\t", Allowed::Value},
    // Built-in formats 14, 15, 16 and 22 become "M/D/YYYY", "D-MMM-YY", "D-MMM" and
    // "M/D/YYYY h:mm" in LibreOffice's .xls; the .xlsx keeps the built-in strings.
    {"formats-xlsxwriter", "11\t1\t", Allowed::DisplayTextOnly},
    {"formats-xlsxwriter", "11\t2\t", Allowed::DisplayTextOnly},
    {"formats-xlsxwriter", "12\t2\t", Allowed::DisplayTextOnly},
    {"formats-xlsxwriter", "13\t2\t", Allowed::DisplayTextOnly},
    {"formats-xlsxwriter", "19\t1\t", Allowed::DisplayTextOnly},
    {"formats-xlsxwriter", "19\t2\t", Allowed::DisplayTextOnly},
    {"dates1904-openpyxl", "", Allowed::Dates1904},
    {"sheets-openpyxl", "2\tMuyOculta\t", Allowed::Visibility},
};

const KnownDifference* Known(const std::string& fixture, const std::string& line) {
  for (const KnownDifference& k : kKnown)
    if (fixture == k.fixture && line.rfind(k.linePrefix, 0) == 0) return &k;
  return nullptr;
}

// A line pair that differs: fine only when it is a known difference of that kind.
void ExpectSameOrKnown(const std::string& fixture, const std::string& x, const std::string& s) {
  if (x == s) return;
  const KnownDifference* k = Known(fixture, x);
  ASSERT_NE(k, nullptr) << fixture << ":\n  xlsx: " << x << "\n  xls:  " << s;
  const auto fx = Fields(x), fs = Fields(s);
  ASSERT_EQ(fx.size(), fs.size());
  switch (k->allowed) {
    case Allowed::DisplayTextOnly:
      EXPECT_EQ(std::vector<std::string>(fx.begin(), fx.end() - 1),
                std::vector<std::string>(fs.begin(), fs.end() - 1))
          << x;
      break;
    case Allowed::Value: EXPECT_EQ(fx[0] + fx[1], fs[0] + fs[1]) << x; break;
    case Allowed::Dates1904:
      ASSERT_EQ(fx[2], "date") << x;
      // 1,462 days between the epochs, one less where the .xls path moves a serial up to 60.
      EXPECT_EQ(Number(fx[3]) - Number(fs[3]), Number(fs[3]) <= 61 ? 1461 : 1462) << x;
      break;
    case Allowed::Visibility: EXPECT_EQ(fx.back() + fs.back(), "visiblehidden") << x; break;
  }
}

class Twins : public ::testing::TestWithParam<const char*> {
 protected:
  static void SetUpTestSuite() {
    const char* old = std::getenv("LC_ALL");
    saved_ = old ? old : "";
  }
  static void TearDownTestSuite() { setenv("LC_ALL", saved_.c_str(), 1); }
  static std::string saved_;
};
std::string Twins::saved_;

TEST_P(Twins, SameWorkbookAndMessageUnderBothLocales) {
  const std::string name = GetParam();
  const std::string xlsx = Fixture(name + ".xlsx"), xls = Fixture(name + ".xls");
  for (const char* locale : {"es_AR.UTF-8", "en_US.UTF-8"}) {
    SCOPED_TRACE(locale);
    setenv("LC_ALL", locale, 1);
    const Outcome sx = Invoke({"workbook", xlsx, "--sheets"}),
                  ss = Invoke({"workbook", xls, "--sheets"});
    ASSERT_EQ(sx.code, 0) << sx.err;
    ASSERT_EQ(ss.code, 0) << ss.err;
    const auto sheetsX = Lines(sx.out), sheetsS = Lines(ss.out);
    ASSERT_EQ(sheetsX.size(), sheetsS.size());
    for (size_t i = 0; i < sheetsX.size(); ++i) ExpectSameOrKnown(name, sheetsX[i], sheetsS[i]);
    for (size_t i = 0; i < sheetsX.size(); ++i) {
      const Outcome cx = Invoke({"workbook", xlsx, "--sheet", std::to_string(i)});
      const Outcome cs = Invoke({"workbook", xls, "--sheet", std::to_string(i)});
      ASSERT_EQ(cx.code, cs.code) << cx.err << cs.err;
      const auto x = Lines(cx.out), s = Lines(cs.out);
      ASSERT_EQ(x.size(), s.size()) << "sheet " << i;
      for (size_t k = 0; k < x.size(); ++k) ExpectSameOrKnown(name, x[k], s[k]);
    }
    for (const char* annex : {"anexo_6", "anexo_d", "anexo_a", "anexo_l"}) {
      const Outcome mx =
          Invoke({"message", "--annex", annex, "--workbook", xlsx, "--period", "2026-11-01"});
      const Outcome ms =
          Invoke({"message", "--annex", annex, "--workbook", xls, "--period", "2026-11-01"});
      EXPECT_EQ(mx.code, ms.code) << annex;
      EXPECT_EQ(mx.out, ms.out) << annex;
      EXPECT_EQ(mx.err, ms.err) << annex;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Twins,
                         ::testing::Values("anexo_6-libreoffice", "anexo_6-xlsxwriter",
                                           "anexo_6-inline-xlsxwriter", "anexo_d-openpyxl",
                                           "basics-libreoffice", "basics-openpyxl",
                                           "chart-libreoffice", "dates1904-openpyxl",
                                           "features-libreoffice", "features-xlsxwriter",
                                           "formats-xlsxwriter", "sheets-openpyxl"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string n = info.param;
                           for (char& c : n)
                             if (c == '-') c = '_';
                           return n;
                         });

// The annex workbooks import: a message with rows, not an error.
TEST(TwinsMessages, AnnexWorkbooksGiveRows) {
  setenv("LC_ALL", "es_AR.UTF-8", 1);
  for (const char* name :
       {"anexo_6-libreoffice", "anexo_6-xlsxwriter", "anexo_6-inline-xlsxwriter"}) {
    const Outcome m = Invoke({"message", "--annex", "anexo_6", "--workbook",
                              Fixture(std::string(name) + ".xlsx"), "--period", "2026-11-01"});
    ASSERT_EQ(m.code, 0) << name << m.err;
    EXPECT_NE(m.out.find("\"LOTE\": [{"), std::string::npos) << name;
  }
  const Outcome d = Invoke({"message", "--annex", "anexo_d", "--workbook",
                            Fixture("anexo_d-openpyxl.xlsx"), "--period", "2026-11-01"});
  ASSERT_EQ(d.code, 0) << d.err;
  // Eight rows down to the first empty first cell; the mask follows the first row's decimals.
  EXPECT_NE(d.out.find("\"NRO_ORDEN\":\"0008\""), std::string::npos) << d.out;
  EXPECT_EQ(d.out.find("0009"), std::string::npos) << d.out;
  unsetenv("LC_ALL");
}

}  // namespace
