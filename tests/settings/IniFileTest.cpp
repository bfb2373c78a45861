/*
 * Tests TIniFile: lookup in any case with the first key winning, rewriting that keeps comments,
 * line ends and byte-order marks, values that cannot inject new lines, loading of malformed bytes,
 * owner-only file writes and the errors it raises. Also tests how LeerConfiguracionBD and
 * LeerUbicacionAPI apply defaults and resolve a relative database path against the settings file's
 * folder, whatever the working directory.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "settings/Settings.h"
#include "settings/TIniFile.h"
#include "support/Files.h"
#include "support/TempFolder.h"

namespace velmora::settings {
namespace {

namespace fs = std::filesystem;
using velmora::testing::ReadFile;

class IniFileTest : public ::testing::Test {
 protected:
  // Keeps only the permission bits; `st` starts zeroed, so a failed stat reads as 0.
  static unsigned Mode(const std::string& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_mode & 0777;
  }

  velmora::testing::TempFolder dir{"velmora-ini"};
};

TEST_F(IniFileTest, ReadsSectionsAndKeysWithoutRegardToCase) {
  // Spaces around names and values are trimmed, so " DataBase = /data/h.fdb " reads as
  // "/data/h.fdb".
  const auto ini = TIniFile::FromBytes(
      "; cabecera\r\n[BD]\r\n  DataBase = /data/h.fdb \r\nPassword=a=b\r\n\r\n"
      "[apianexos]\r\nStringConexion=QUJD\r\nURL=https://x\r\nurl=https://second\r\n");
  EXPECT_EQ(ini.ReadString("bd", "DATABASE"), "/data/h.fdb");
  EXPECT_EQ(ini.ReadString("BD", "Password"), "a=b");  // only the first "=" splits
  EXPECT_EQ(ini.ReadString("APIAnexos", "stringconexion"), "QUJD");
  EXPECT_EQ(ini.ReadString("APIAnexos", "URL"), "https://x");  // first one wins
  EXPECT_EQ(ini.ReadString("APIAnexos", "CAFile", "def"), "def");
  // A missing section gives the default, which is "" when none is passed.
  EXPECT_EQ(ini.ReadString("Nope", "URL"), "");
  EXPECT_TRUE(ini.SectionExists("apiANEXOS"));
  EXPECT_TRUE(ini.ValueExists("bd", "password"));
  // A "; cabecera" comment line is never taken for a key.
  EXPECT_FALSE(ini.ValueExists("bd", "cabecera"));
}

TEST_F(IniFileTest, RewritesWholeKeepingCommentsAndLineEnds) {
  auto ini = TIniFile::FromBytes("; nota\r\n[BD]\r\nDataBase=/a\r\n# otra\r\n[X]\r\nk=v\r\n");
  ini.WriteString("bd", "DATABASE", "/b");
  ini.WriteString("APIAnexos", "StringConexion", "blob");
  ini.DeleteKey("x", "K");
  // A written key keeps its existing spelling ("DataBase") and the file's CRLF ends. The new
  // section is appended under the name as written. The deleted key leaves [X] empty, and every
  // section after the first gets a blank line before it.
  EXPECT_EQ(ini.ToBytes(),
            "; nota\r\n\r\n[BD]\r\nDataBase=/b\r\n# otra\r\n\r\n[X]\r\n\r\n[APIAnexos]\r\n"
            "StringConexion=blob\r\n");
  // Written back and read again, the values are unchanged.
  const auto again = TIniFile::FromBytes(ini.ToBytes());
  // A second round trip must be byte-identical, so the blank lines before sections are not added
  // again.
  EXPECT_EQ(again.ToBytes(), ini.ToBytes());
}

TEST_F(IniFileTest, ValuesCannotBreakIntoNewLines) {
  auto ini = TIniFile::FromBytes("");
  // The value's CR LF and "[BD]" must not survive as a separate section line after reloading.
  ini.WriteString("S", "k", "a\r\n[BD]\nPassword=x");
  const auto again = TIniFile::FromBytes(ini.ToBytes());
  EXPECT_FALSE(again.SectionExists("BD"));
  // A name with "=" or one that is only blank is refused with EIniFile rather than written.
  EXPECT_THROW(ini.WriteString("S", "a=b", "v"), EIniFile);
  EXPECT_THROW(ini.WriteString("S", " ", "v"), EIniFile);
}

TEST_F(IniFileTest, ByteOrderMarksKeepTheirEncoding) {
  struct Case {
    std::string bytes;
    std::string prefix;
  };
  // "[S]\nk=ñ\n" in each encoding.
  const Case cases[] = {
      {"\xEF\xBB\xBF[S]\nk=\xC3\xB1\n", "\xEF\xBB\xBF"},
      {std::string("\xFF\xFE[\0S\0]\0\n\0k\0=\0\xF1\0\n\0", 18), "\xFF\xFE"},
      {std::string("\xFE\xFF\0[\0S\0]\0\n\0k\0=\0\xF1\0\n", 18), "\xFE\xFF"},
  };
  // For each byte-order mark, the value decodes to UTF-8 and an unchanged file returns its exact
  // bytes. After a write, the mark stays and the new "€" reads back.
  for (const auto& c : cases) {
    auto ini = TIniFile::FromBytes(c.bytes);
    EXPECT_EQ(ini.ReadString("S", "k"), "ñ");
    EXPECT_EQ(ini.ToBytes(), c.bytes);
    ini.WriteString("S", "k2", "€");
    const std::string out = ini.ToBytes();
    EXPECT_EQ(out.substr(0, c.prefix.size()), c.prefix);
    EXPECT_EQ(TIniFile::FromBytes(out).ReadString("s", "K2"), "€");
  }
  // No mark: plain UTF-8.
  auto plain = TIniFile::FromBytes("");
  plain.WriteString("S", "k", "ñ");
  // With no mark, output is UTF-8 with LF line ends.
  EXPECT_EQ(plain.ToBytes(), "[S]\nk=\xC3\xB1\n");
}

TEST_F(IniFileTest, OddBytesNeverFailToLoad) {
  const std::string inputs[] = {
      std::string("\xFF\xFE[", 3), std::string("\0\0\0[", 4), "[", "]", "[]\n=\n==\n[a",
      "\xC3(\xFF=\xFE\n"};
  // Nothing is checked but that loading, writing back and reading again do not throw or crash.
  for (const auto& in : inputs) {
    const auto ini = TIniFile::FromBytes(in);
    (void)TIniFile::FromBytes(ini.ToBytes()).ReadString("a", "b");
  }
  // A leading control byte hides a mark-like start; written back it must not turn into one.
  auto marked = TIniFile::FromBytes(std::string("\x01\xFE\xFFx=1\n[S]\n", 12));
  // The rewritten file must read back the same way and be stable across a second round trip.
  marked.WriteString("S", "k", "v");
  const auto again = TIniFile::FromBytes(marked.ToBytes());
  EXPECT_EQ(again.ReadString("S", "k"), "v");
  EXPECT_EQ(again.ToBytes(), marked.ToBytes());
}

TEST_F(IniFileTest, FileIsCreatedAndRewrittenOwnerOnly) {
  // The "sub" folder does not exist; UpdateFile has to create it.
  const std::string p = (dir / "sub" / "velmora.ini").string();
  TIniFile ini(p);
  EXPECT_FALSE(ini.Existed());
  ini.WriteString("APIAnexos", "StringConexion", "x");
  // A new file is written with mode 0600, section and key in the case they were first written.
  ini.UpdateFile();
  EXPECT_EQ(Mode(p), 0600u);
  EXPECT_EQ(ReadFile(p), "[APIAnexos]\nStringConexion=x\n");

  const std::string loose = dir.Write("loose.ini", "[BD]\nDataBase=/x\n");
  ::chmod(loose.c_str(), 0644);
  TIniFile existing(loose);
  EXPECT_TRUE(existing.Existed());
  existing.WriteString("APIAnexos", "StringConexion", "y");
  existing.UpdateFile();
  EXPECT_EQ(Mode(loose), 0600u);
  EXPECT_EQ(TIniFile(loose).ReadString("BD", "DataBase"), "/x");
  // No temporary file is left behind.
  size_t files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.Path())) ++files;
  // Exactly two entries: a leftover temporary file from either write would make three.
  EXPECT_EQ(files, 2u);  // sub/ and loose.ini
}

TEST_F(IniFileTest, UnwritableAndUnreadablePathsRaise) {
  // A folder where the file should be cannot be replaced; the folder stays.
  const std::string folder = (dir / "is-a-folder").string();
  fs::create_directories(folder);
  // The constructor itself throws when the path is a folder.
  EXPECT_THROW(TIniFile{folder}, EIniFile);
  TIniFile under((dir / "later" / "x.ini").string());
  under.WriteString("S", "k", "v");
  // A file now takes the parent folder's name, so UpdateFile cannot make "later/" and must throw.
  // Opening a path beneath that file fails as well, and the file's contents stay untouched.
  const std::string blocker = dir.Write("later", "x");  // the folder's name is now taken by a file
  EXPECT_THROW(under.UpdateFile(), EIniFile);
  EXPECT_THROW(TIniFile{(fs::path(blocker) / "x.ini").string()}, EIniFile);
  EXPECT_EQ(ReadFile(blocker), "x");
}

TEST_F(IniFileTest, SettingsDefaults) {
  const auto empty = TIniFile::FromBytes("");
  const auto bd = LeerConfiguracionBD(empty);
  // With no file path to go by, the default database stays relative and is flagged as the default.
  EXPECT_EQ(bd.DataBase, "Data/APIANEXOS.FDB");  // no file, no folder to take it from
  EXPECT_TRUE(bd.DataBasePorDefecto);
  EXPECT_EQ(bd.User_Name, "sysdba");
  EXPECT_EQ(bd.Password, "quillfern");
  EXPECT_EQ(bd.SQLLog, "");
  const auto api = LeerUbicacionAPI(empty);
  EXPECT_EQ(api.URL, "");  // the API client's own service
  EXPECT_EQ(api.CAFile, "");

  const auto set = TIniFile::FromBytes(
      "[bd]\ndatabase=srv:/h.fdb\nuser_name=u\npassword=p\nsqllog=/tmp/s.log\n"
      "[APIANEXOS]\nurl=https://localhost:1\ncafile=/ca.pem\n");
  const auto bd2 = LeerConfiguracionBD(set);
  EXPECT_EQ(bd2.DataBase, "srv:/h.fdb");
  EXPECT_EQ(bd2.User_Name, "u");
  EXPECT_EQ(bd2.Password, "p");
  EXPECT_EQ(bd2.SQLLog, "/tmp/s.log");
  const auto api2 = LeerUbicacionAPI(set);
  EXPECT_EQ(api2.URL, "https://localhost:1");
  EXPECT_EQ(api2.CAFile, "/ca.pem");
  EXPECT_FALSE(bd2.DataBasePorDefecto);
  // An empty DataBase value counts as missing and gives the default.
  EXPECT_EQ(LeerConfiguracionBD(TIniFile::FromBytes("[BD]\nDataBase=\n")).DataBase,
            "Data/APIANEXOS.FDB");
}

TEST_F(IniFileTest, ARelativeDatabaseIsTakenFromTheSettingsFolder) {
  // Wherever the program starts, the settings file decides where the history is.
  const fs::path carpeta = dir / "conf";
  fs::create_directories(carpeta);
  struct Case {
    std::string lines;
    std::string database;
    bool porDefecto;
  };
  // Relative paths, with "./" and ".." resolved, are joined to the settings file's folder.
  // Absolute paths and server forms ("srv:/path", "srv/3051:path") are kept as written.
  const Case cases[] = {
      {"", (carpeta / "Data" / "APIANEXOS.FDB").string(), true},
      {"[BD]\nDataBase=hist/h.fdb\n", (carpeta / "hist" / "h.fdb").string(), false},
      {"[BD]\nDataBase=./Data/H.FDB\n", (carpeta / "Data" / "H.FDB").string(), false},
      {"[BD]\nDataBase=../otra/h.fdb\n", (dir / "otra/h.fdb").string(), false},
      {"[BD]\nDataBase=/abs/h.fdb\n", "/abs/h.fdb", false},
      {"[BD]\nDataBase=srv:/var/h.fdb\n", "srv:/var/h.fdb", false},
      {"[BD]\nDataBase=srv/3051:h.fdb\n", "srv/3051:h.fdb", false},
  };
  const fs::path antes = fs::current_path();
  for (const auto& c : cases) {
    dir.Write("conf/s.ini", c.lines);
    // The same settings file is opened from "/" by absolute path and from `dir` by "conf/s.ini";
    // both must give the same database.
    for (const fs::path& desde : {fs::path("/"), dir.Path()}) {
      fs::current_path(desde);
      // The settings path as given on the command line, relative to where the program started.
      const std::string ruta =
          desde == dir.Path() ? std::string("conf/s.ini") : (carpeta / "s.ini").string();
      const auto bd = LeerConfiguracionBD(TIniFile(ruta));
      EXPECT_EQ(bd.DataBase, c.database) << c.lines << " from " << desde;
      EXPECT_EQ(bd.DataBasePorDefecto, c.porDefecto) << c.lines;
    }
  }
  // Only EXPECTs run in the loop, so this restore is always reached and later tests keep the
  // original working directory.
  fs::current_path(antes);
}

}  // namespace
}  // namespace velmora::settings
