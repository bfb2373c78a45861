// The platform layer's atomic file replacement and its locale conversions, on real files and
// file systems (a tiny tmpfs stands for a full disk when the tests may mount one).
#include "core/Platform.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace velmora::platform {
namespace {

namespace fs = std::filesystem;

// Reads every byte in binary mode; a missing file gives an empty string.
std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Write(const fs::path& p, const std::string& bytes) {
  // The temporary stream closes at the end of the statement, so the bytes are flushed before any
  // later read.
  std::ofstream(p, std::ios::binary) << bytes;
}

mode_t Mode(const fs::path& p) {
  // If stat fails, `st` stays zeroed and the mode reads as 0.
  struct stat st {};
  ::stat(p.c_str(), &st);
  // 07777 keeps the permission bits, including setuid, setgid and sticky, and drops the file-type
  // bits.
  return st.st_mode & 07777;
}

// Gives each test a fresh private folder from mkdtemp and removes it afterwards, unmounting first
// when a tmpfs was mounted over it.
class AtomicWrite : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the XXXXXX in place, so the string's own buffer receives the created
    // name.
    std::string pattern = (fs::temp_directory_path() / "velmora-platform-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    // Unmounts before removal so the underlying folder can be deleted; MNT_DETACH lets a busy
    // mount still detach.
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
    std::error_code ec;
    // Restores owner rights first, since a test may leave the folder read-only (0555); errors are
    // ignored through `ec`.
    fs::permissions(folder_, fs::perms::owner_all, ec);
    fs::remove_all(folder_, ec);
  }
  // The folder's names, so that a left-over temporary file shows.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder_))
      names.push_back(e.path().filename().string());
    // Sorting makes comparisons with expected lists independent of directory order.
    std::sort(names.begin(), names.end());
    return names;
  }
  // Makes the folder a tmpfs of `size`; false when this process may not mount.
  bool MountTmpfs(const char* options) {
    // Mounting needs privilege; on failure `mounted_` stays false, so the caller skips and
    // TearDown does not unmount.
    mounted_ = ::mount("tmpfs", folder_.c_str(), "tmpfs", 0, options) == 0;
    return mounted_;
  }

  fs::path folder_;
  bool mounted_ = false;
};

TEST_F(AtomicWrite, ReplacesTheContentAndKeepsWhoMayReadIt) {
  const fs::path target = folder_ / "mensaje.json";
  WriteFileAtomically(target.string(), "nuevo");
  EXPECT_EQ(Read(target), "nuevo");
  // umask has no read-only query, so it is set and immediately restored to learn its value.
  const mode_t mask = ::umask(022);
  ::umask(mask);
  // A newly created file gets 0666 minus the umask, as an ordinary create would give it.
  EXPECT_EQ(Mode(target), 0666 & ~mask);

  ::chmod(target.c_str(), 0640);
  // The length-8 constructor keeps the embedded NUL, so the whole byte string must be written.
  WriteFileAtomically(target.string(), std::string("con\0cero", 8));
  EXPECT_EQ(Read(target), std::string("con\0cero", 8));
  // Replacing the file keeps the mode it had before, here 0640.
  EXPECT_EQ(Mode(target), 0640u);

  // Credentials: the owner alone, whatever the file allowed before.
  ::chmod(target.c_str(), 0644);
  WriteFileAtomically(target.string(), "clave", FileAccess::OwnerOnly);
  EXPECT_EQ(Mode(target), 0600u);
  // No temporary file remains beside the target.
  EXPECT_EQ(Names(), std::vector<std::string>{"mensaje.json"});
}

TEST_F(AtomicWrite, AnOwnerOnlyAppendNarrowsTheFileAndOthersReadingItIsToldApart) {
  const fs::path log = folder_ / "sql.log";
  // With a zero umask, the 0600 must come from AppendToFile itself, not from the mask.
  const mode_t mask = ::umask(0);
  EXPECT_TRUE(AppendToFile(log.string(), "uno\n", FileAccess::OwnerOnly));
  EXPECT_EQ(Mode(log), 0600u);
  EXPECT_FALSE(ReadableByOthers(log.string()));
  // A log made wider by hand is narrowed at the next line, and keeps what it had.
  ::chmod(log.c_str(), 0644);
  EXPECT_TRUE(ReadableByOthers(log.string()));
  EXPECT_TRUE(AppendToFile(log.string(), "dos\n", FileAccess::OwnerOnly));
  ::umask(mask);
  EXPECT_EQ(Mode(log), 0600u);
  EXPECT_EQ(Read(log), "uno\ndos\n");
  // A missing parent folder makes the append return false rather than throw.
  EXPECT_FALSE(AppendToFile((folder_ / "no" / "hay.log").string(), "x", FileAccess::OwnerOnly));
  EXPECT_FALSE(ReadableByOthers((folder_ / "no" / "hay.log").string()));
}

TEST(Secrets, AWipedTextLeavesNoByteOfItInItsBuffer) {
  // One short and one long secret, so that both a small and a larger buffer are wiped.
  for (const std::string clave : {std::string("corta"), std::string(200, 'k')}) {
    std::string texto = clave;
    const char* buffer = texto.data();
    // The capacity is taken before the wipe, so the check covers the whole buffer, not only the
    // text's former length.
    const size_t capacidad = texto.capacity();
    WipeText(texto);
    EXPECT_TRUE(texto.empty());
    // The same pointer shows the buffer was kept, so the zero check reads the memory the secret
    // occupied.
    EXPECT_EQ(texto.data(), buffer);  // the same buffer, now zeros
    EXPECT_TRUE(std::all_of(buffer, buffer + capacidad, [](char c) { return c == 0; }));
  }
}

TEST(Secrets, ACoreDumpIsForbiddenAfterForbidCoreDumps) {
  // In a child of its own: the test program itself stays as it was.
  const pid_t hijo = ::fork();
  ASSERT_GE(hijo, 0);
  if (hijo == 0) {
    ForbidCoreDumps();
    struct rlimit core {};
    const bool sinVolcado =
        ::prctl(PR_GET_DUMPABLE) == 0 && ::getrlimit(RLIMIT_CORE, &core) == 0 && core.rlim_cur == 0;
    ::_exit(sinVolcado ? 0 : 1);
  }
  int estado = 0;
  ASSERT_EQ(::waitpid(hijo, &estado, 0), hijo);
  // Passes only if the child exited normally with status 0, meaning both checks held.
  EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0);
}

TEST_F(AtomicWrite, ALinkStaysAndTheFileItNamesIsReplaced) {
  fs::create_directory(folder_ / "real");
  Write(folder_ / "real" / "libro.xls", "viejo");
  fs::create_symlink("real/libro.xls", folder_ / "enlace.xls");
  // Writing through the link replaces the file it names; the link itself must remain a link.
  WriteFileAtomically((folder_ / "enlace.xls").string(), "nuevo");
  EXPECT_TRUE(fs::is_symlink(folder_ / "enlace.xls"));
  EXPECT_EQ(Read(folder_ / "real" / "libro.xls"), "nuevo");
}

TEST_F(AtomicWrite, AFailureNamesTheFileAndLeavesNothingBehind) {
  fs::create_directory(folder_ / "carpeta");
  const struct {
    fs::path target;
    const char* reason;
  } cases[] = {
      {folder_ / "carpeta", "Is a directory"},
      {folder_ / "no-existe" / "x.json", "No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    try {
      WriteFileAtomically(c.target.string(), "x");
      ADD_FAILURE() << "no error";
    } catch (const FileWriteError& e) {
      // The message has a fixed Spanish prefix, the quoted path and the system's error text.
      EXPECT_EQ(std::string(e.what()),
                "No se pudo escribir el archivo \"" + c.target.string() + "\": " + c.reason);
      // SystemError keeps the errno of the failure, which must not be 0.
      EXPECT_NE(e.SystemError(), 0);
    }
  }
  // After both failures, only the pre-existing subfolder remains; no temporary file is left.
  EXPECT_EQ(Names(), std::vector<std::string>{"carpeta"});
}

TEST_F(AtomicWrite, AReadOnlyFolderKeepsTheOldFile) {
  const fs::path target = folder_ / "salida.xls";
  Write(target, "viejo");
  ::chmod(folder_.c_str(), 0555);
  // The superuser can still write to a 0555 folder, so a tmpfs remounted read-only stands in for
  // it.
  if (::access(folder_.c_str(), W_OK) == 0) {
    // Permissions do not stop the superuser: a read-only file system does.
    ::chmod(folder_.c_str(), 0755);
    if (!MountTmpfs("size=64k")) GTEST_SKIP() << "cannot make a read-only folder here";
    // The mount hides the file written before it, so the old content is written again inside the
    // tmpfs.
    Write(target, "viejo");
    ASSERT_EQ(::mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
  }
  EXPECT_THROW(WriteFileAtomically(target.string(), "nuevo"), FileWriteError);
  EXPECT_EQ(Read(target), "viejo");
  EXPECT_EQ(Names(), std::vector<std::string>{"salida.xls"});
}

TEST_F(AtomicWrite, AFullDiskKeepsTheOldFile) {
  if (!MountTmpfs("size=64k")) GTEST_SKIP() << "cannot mount a small tmpfs here";
  const fs::path target = folder_ / "mensaje.json";
  Write(target, "viejo");
  try {
    // 256 KiB cannot fit in a 64k tmpfs, so the write must fail with ENOSPC.
    WriteFileAtomically(target.string(), std::string(256 * 1024, 'x'));
    ADD_FAILURE() << "no error";
  } catch (const FileWriteError& e) {
    EXPECT_EQ(e.SystemError(), ENOSPC);
  }
  // The old content survives the failed replacement.
  EXPECT_EQ(Read(target), "viejo");
  EXPECT_EQ(Names(), std::vector<std::string>{"mensaje.json"});
}

// Sets LC_ALL for one test and restores it.
class LocaleVariable {
 public:
  explicit LocaleVariable(const char* value) {
    // Remembers whether LC_ALL was set at all, so the destructor can restore it or remove it.
    if (const char* old = std::getenv("LC_ALL")) old_ = old;
    ::setenv("LC_ALL", value, 1);
  }
  ~LocaleVariable() {
    if (old_)
      ::setenv("LC_ALL", old_->c_str(), 1);
    else
      ::unsetenv("LC_ALL");
  }

 private:
  std::optional<std::string> old_;
};

// A private folder is the account's alone: made 0700, narrowed to 0700 when it was wider, and
// refused when it is no folder, a link (which could point anywhere) or another account's.
TEST_F(AtomicWrite, PrivateFoldersAreTheAccountsAlone) {
  // `prepare` builds the situation at the path; `reason` is a substring the error message must
  // contain when the folder is refused.
  struct Case {
    const char* name;
    void (*prepare)(const fs::path&);
    bool accepted;
    const char* reason;
  };
  const Case cases[] = {
      {"new/and/deep", [](const fs::path&) {}, true, ""},
      {"wide",
       [](const fs::path& p) {
         fs::create_directory(p);
         ::chmod(p.c_str(), 0777);
       },
       true, ""},
      {"file", [](const fs::path& p) { Write(p, "x"); }, false, "no es una carpeta"},
      {"link",
       [](const fs::path& p) {
         fs::create_directory(p.parent_path() / "target");
         fs::create_directory_symlink(p.parent_path() / "target", p);
       },
       false, "no es una carpeta"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path p = folder_ / c.name;
    c.prepare(p);
    if (c.accepted) {
      ASSERT_NO_THROW(MakePrivateFolder(p.string()));
      EXPECT_TRUE(fs::is_directory(p));
      EXPECT_EQ(Mode(p), 0700u);
      // Calling it again on an existing 0700 folder succeeds and leaves the mode unchanged.
      ASSERT_NO_THROW(MakePrivateFolder(p.string()));  // a second time changes nothing
      EXPECT_EQ(Mode(p), 0700u);
    } else {
      try {
        MakePrivateFolder(p.string());
        ADD_FAILURE() << "accepted";
      } catch (const std::runtime_error& e) {
        // The message must name both the path and the reason.
        EXPECT_NE(std::string(e.what()).find(p.string()), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
      }
    }
  }
}

TEST_F(AtomicWrite, AnotherAccountsFolderIsNeverUsed) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a folder to another account";
  const fs::path p = folder_ / "theirs";
  fs::create_directory(p);
  ::chmod(p.c_str(), 0777);
  // Gives the folder to another user and group id, so it belongs to another account.
  ASSERT_EQ(::chown(p.c_str(), 65534, 65534), 0);
  try {
    MakePrivateFolder(p.string());
    ADD_FAILURE() << "accepted";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("pertenece a otra cuenta"), std::string::npos) << e.what();
  }
  EXPECT_EQ(Mode(p), 0777u);  // left as its owner has it
}

TEST_F(AtomicWrite, ReadWholeFileAnswersEveryByteOrNamesTheFileAndTheReason) {
  // The explicit length keeps the embedded NUL bytes in the expected content.
  const std::string bytes("PK\x03\x04 libro\0con nulos", 20);
  const fs::path libro = folder_ / "libro.xlsx";
  Write(libro, bytes);
  EXPECT_EQ(ReadWholeFile(libro.string()), bytes);
  Write(folder_ / "vacio.xls", "");
  // An empty file reads as an empty string, not as an error.
  EXPECT_EQ(ReadWholeFile((folder_ / "vacio.xls").string()), "");

  struct Case {
    fs::path path;
    std::string message;
  } cases[] = {
      {folder_ / "falta.xls", "No se pudo abrir el archivo \"" + (folder_ / "falta.xls").string() +
                                  "\": No such file or directory"},
      {folder_, "No se pudo leer el archivo \"" + folder_.string() + "\": Is a directory"},
  };
  for (const Case& c : cases) {
    try {
      ReadWholeFile(c.path.string());
      ADD_FAILURE() << c.path << " was read";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(e.what(), c.message);
    }
  }
}

TEST(LocaleCharset, TextTheCharsetLacksBecomesQuestionMarks) {
  const std::string text = "Año\t\xE2\x82\xAC 5\r\n";  // "Año\t€ 5"
  {
    // LocaleVariable sets LC_ALL only for this block and restores it at the closing brace.
    const LocaleVariable utf8("C.UTF-8");
    EXPECT_EQ(LocaleCharset(), "UTF-8");
    EXPECT_EQ(Utf8ToLocaleCharset(text), text);
  }
  {
    const LocaleVariable ascii("C");
    // Under the C locale, glibc names its charset ANSI_X3.4-1968, which is ASCII.
    EXPECT_EQ(LocaleCharset(), "ANSI_X3.4-1968");
    // Each character outside the charset, whether ñ (two bytes) or the euro sign (three), becomes
    // a single "?". Tabs and line ends pass through unchanged.
    EXPECT_EQ(Utf8ToLocaleCharset(text), "A?o\t? 5\r\n");
  }
}

TEST(LocaleConventionsQuery, KnownAndUnknownLocales) {
  const auto c = QueryLocale("C");
  ASSERT_TRUE(c.has_value());
  EXPECT_EQ(c->decimalPoint, ".");
  EXPECT_EQ(c->monthNames[0], "January");
  EXPECT_EQ(c->dayNames[0], "Sunday");
  EXPECT_EQ(c->fractionDigits, -1);  // the C locale gives no currency layout
  // An unknown locale gives an empty optional rather than C values.
  EXPECT_FALSE(QueryLocale("xx_NOWHERE.UTF-8").has_value());
}

TEST(UpperCase, UnitsByTheUnicodeMapping) {
  std::u16string units = u"añoßé\u01C6";
  ASSERT_TRUE(UpperCaseUnits(units));
  // ß has no one-unit upper case and stays; the dž digraph maps to its capital form.
  EXPECT_EQ(units, u"AÑOßÉ\u01C4");
}

TEST(ReadWholeFile, AllTheBytesOrAnErrorNamingThePath) {
  // The process id in the name keeps concurrent runs apart; this test uses no fixture, so it
  // cleans up itself at the end.
  const fs::path dir = fs::temp_directory_path() / ("velmora-read-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::string big(300000, '\0');
  // i × 31 truncated to a char runs through every byte value, zero included.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31);
  Write(dir / "big.xls", big);
  Write(dir / "empty.xls", "");
  EXPECT_EQ(ReadWholeFile((dir / "big.xls").string()), big);
  EXPECT_EQ(ReadWholeFile((dir / "empty.xls").string()), "");
  struct Caso {
    fs::path path;
    const char* says;
  } casos[] = {{dir / "missing.xls", "No se pudo abrir el archivo"},
               {dir, "No se pudo leer el archivo"}};  // a folder is no workbook either
  for (const auto& c : casos) {
    try {
      ReadWholeFile(c.path.string());
      ADD_FAILURE() << "read " << c.path;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.path.string()), std::string::npos) << e.what();
    }
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace velmora::platform
