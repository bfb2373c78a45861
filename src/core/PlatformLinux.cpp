// The platform layer on Linux with glibc.
#include <dlfcn.h>
#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wctype.h>

#include <atomic>
#include <cerrno>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "core/Platform.h"

namespace velmora::platform {

namespace fs = std::filesystem;

// ---- The running program -----------------------------------------------------------------------

std::string ExecutablePath() {
  // /proc/self/exe is a link to the running executable; any error reading it yields "".
  std::error_code ec;
  const auto p = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : p.string();
}

long ProcessId() { return static_cast<long>(::getpid()); }

// The final 1 replaces a value the variable already has.
void SetEnvironment(const std::string& name, const std::string& value) {
  ::setenv(name.c_str(), value.c_str(), 1);
}

// ---- Memory -----------------------------------------------------------------------------------

std::string MachineName() {
  // The buffer is zero-filled and one byte is held back, so a truncated name still ends in NUL.
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

// The effective user is looked up in the password database with the reentrant call. When that
// fails, USER is used, and "" when USER is unset too.
std::string AccountName() {
  passwd entry{};
  passwd* found = nullptr;
  char buf[4096];
  if (::getpwuid_r(::geteuid(), &entry, buf, sizeof buf, &found) == 0 && found && found->pw_name)
    return found->pw_name;
  const char* user = std::getenv("USER");
  return user ? user : "";
}

// With SIGPIPE ignored, a write to a closed pipe returns EPIPE to the caller.
void IgnoreBrokenPipe() { ::signal(SIGPIPE, SIG_IGN); }

// PR_SET_DUMPABLE 0 disables core dumps and ptrace attachment by the same user. The core limit is
// set to zero for both the soft and the hard value.
void ForbidCoreDumps() {
  ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  const struct rlimit none { 0, 0 };
  ::setrlimit(RLIMIT_CORE, &none);
}

void WipeMemory(void* start, size_t bytes) noexcept {
  // explicit_bzero is not removed as a dead store; a null pointer or zero length does nothing.
  if (start && bytes) ::explicit_bzero(start, bytes);
}

void WipeText(std::string& text) noexcept {
  // capacity() covers the bytes past size() too, so shorter earlier contents are wiped as well.
  WipeMemory(text.data(), text.capacity());
  text.clear();
}

// Example: alignment 2 MiB and 3 MiB asked become a 4 MiB request.
void* AllocateAligned(size_t alignment, size_t bytes) {
  // aligned_alloc wants a size that is a multiple of the alignment.
  return std::aligned_alloc(alignment, (bytes + alignment - 1) & ~(alignment - 1));
}

void FreeAligned(void* block) noexcept { std::free(block); }

// The madvise result is ignored: declined advice changes nothing.
void AdviseLargePages(void* start, size_t bytes) { ::madvise(start, bytes, MADV_HUGEPAGE); }

// ---- Libraries loaded at run time --------------------------------------------------------------

void* OpenLibrary(const std::string& nameOrPath, bool shareSymbols, std::string* why) {
  // RTLD_NOW resolves every symbol at load, so an unresolved one fails here rather than at its
  // first call. RTLD_GLOBAL exposes the library's symbols to later loads; RTLD_LOCAL keeps them
  // private.
  void* lib = ::dlopen(nameOrPath.c_str(), RTLD_NOW | (shareSymbols ? RTLD_GLOBAL : RTLD_LOCAL));
  if (!lib && why) {
    const char* text = ::dlerror();
    *why = text ? text : "motivo desconocido";
  }
  return lib;
}

void* LibrarySymbol(void* library, const char* name) { return ::dlsym(library, name); }

// ---- Termination requests ----------------------------------------------------------------------

namespace {

// The termination self-pipe: [0] is the read end the event loop watches, [1] the end the handler
// writes. Both stay -1 until TerminationRequests first succeeds.
int gSignalPipe[2] = {-1, -1};

// Only a single write on the non-blocking end happens here. When the pipe is full the write fails
// at once instead of blocking inside the signal handler.
void OnTerminationSignal(int) {
  const char byte = 1;
  // Nothing else is safe here; a full pipe already holds a pending request.
  [[maybe_unused]] const ssize_t n = ::write(gSignalPipe[1], &byte, 1);
}

}  // namespace

int TerminationRequests() {
  // The pipe is made only on the first call; later calls reinstall the handlers and return the
  // same descriptor. O_NONBLOCK covers both ends, so draining never blocks either.
  if (gSignalPipe[0] < 0 && ::pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
  struct sigaction sa {};
  sa.sa_handler = OnTerminationSignal;
  sigemptyset(&sa.sa_mask);
  // SA_RESTART makes system calls interrupted by these signals resume instead of failing with
  // EINTR, where the call supports it.
  sa.sa_flags = SA_RESTART;
  for (const int sig : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(sig, &sa, nullptr);
  return gSignalPipe[0];
}

void DrainTerminationRequests() {
  if (gSignalPipe[0] < 0) return;
  char buf[16];
  // The loop ends when read returns 0 or -1, which for an empty non-blocking pipe is EAGAIN.
  while (::read(gSignalPipe[0], buf, sizeof buf) > 0) {
  }
}

// ---- Folders and files -------------------------------------------------------------------------

bool FolderWritable(const std::string& folder) { return ::access(folder.c_str(), W_OK) == 0; }

std::string UserConfigFolder() {
  // An empty XDG_CONFIG_HOME counts as unset; any other value is used as it stands.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) return xdg;
  if (const char* home = std::getenv("HOME"); home && *home)
    return (fs::path(home) / ".config").string();
  return ".";
}

std::string UserCacheFolder(const std::string& application) {
  // Only an absolute XDG_CACHE_HOME is taken. Without HOME, application "x" run by uid 1000 gets
  // "/tmp/x-1000".
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg && xdg[0] == '/')
    return (fs::path(xdg) / application).string();
  if (const char* home = std::getenv("HOME"); home && *home)
    return (fs::path(home) / ".cache" / application).string();
  return "/tmp/" + application + "-" + std::to_string(::getuid());
}

void MakePrivateFolder(const std::string& folder) {
  auto fail = [&folder](const std::string& why) {
    throw std::runtime_error("No se pudo preparar la carpeta privada \"" + folder + "\": " + why);
  };
  std::error_code ec;
  const fs::path path(folder);
  // Parents are made with the usual mode; only the last folder gets 0700 from mkdir.
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
  if (ec) fail(ec.message());
  // EEXIST is accepted here because the checks below verify whatever is already at that path.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) fail(std::strerror(errno));
  struct stat st {};
  // lstat does not follow links, so a link to a folder fails the S_ISDIR test.
  if (::lstat(folder.c_str(), &st) != 0) fail(std::strerror(errno));
  if (!S_ISDIR(st.st_mode)) fail("no es una carpeta");
  if (st.st_uid != ::geteuid()) fail("pertenece a otra cuenta");
  // The umask may have taken nothing away, but a folder made earlier by hand may be wider.
  if ((st.st_mode & 07777) != 0700 && ::chmod(folder.c_str(), 0700) != 0)
    fail(std::strerror(errno));
}

namespace {

// Opens a new file beside `target` under a name no other writer uses; the process's umask
// applies to `mode` as for any file the user creates.
int CreateBeside(const std::string& target, mode_t mode, std::string& tmpName) {
  // Names look like "target.tmp-PID-N". The counter is shared by all calls, and O_EXCL refuses an
  // existing file, so a clash moves on to the next N. Any error other than EEXIST is returned at
  // once with errno set.
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    tmpName = target + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    const int fd = ::open(tmpName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  // After 100 names that all exist, the caller sees EEXIST.
  errno = EEXIST;
  return -1;
}

// write may take fewer bytes than offered, so the loop continues from where it stopped. EINTR is
// retried; any other failure returns false with errno left for the caller.
bool WriteAll(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool AppendToFile(const std::string& path, std::string_view bytes, FileAccess access) noexcept {
  // The mode applies only when the file is created.
  const mode_t mode = access == FileAccess::OwnerOnly ? 0600 : 0666;
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, mode);
  if (fd < 0) return false;
  bool ok = true;
  if (access == FileAccess::OwnerOnly) {
    // The umask may be 0 and an old file may be wider than its owner.
    struct stat st {};
    // The owner-only check goes through the open descriptor, so it applies to the very file
    // written. It changes the mode only when group or other bits are set.
    ok = ::fstat(fd, &st) == 0 && ((st.st_mode & 077) == 0 || ::fchmod(fd, 0600) == 0);
  }
  ok = ok && WriteAll(fd, bytes);
  // A failing close also counts as a failed append.
  return ::close(fd) == 0 && ok;
}

void RestrictToOwner(const std::string& path) {
  if (::chmod(path.c_str(), 0600) != 0) throw FileWriteError(path, errno);
}

bool ReadableByOthers(const std::string& path) {
  struct stat st {};
  // stat follows links, so the permissions checked are those of the file a link names.
  return ::stat(path.c_str(), &st) == 0 && (st.st_mode & (S_IRGRP | S_IROTH)) != 0;
}

std::string ReadWholeFile(const std::string& path) {
  const auto fail = [&path](const char* what, int err) {
    return std::runtime_error(std::string("No se pudo ") + what + " el archivo \"" + path +
                              "\": " + std::strerror(err));
  };
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw fail("abrir", errno);
  // Closes the descriptor on every path out, the throws included.
  struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) throw fail("leer", errno);
  // Anything other than a regular file is reported with EISDIR's text.
  if (!S_ISREG(st.st_mode)) throw fail("leer", EISDIR);
  std::string bytes;
  // The size is only a hint: a file that grows or shrinks meanwhile is read to its end.
  if (st.st_size > 0) bytes.reserve(static_cast<size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw fail("leer", errno);
    }
    if (n == 0) break;
    bytes.append(buf, static_cast<size_t>(n));
  }
  return bytes;
}

FileWriteError::FileWriteError(const std::string& path, int systemError)
    : std::runtime_error("No se pudo escribir el archivo \"" + path +
                         "\": " + std::strerror(systemError)),
      systemError_(systemError) {}

void WriteFileAtomically(const std::string& path, std::string_view bytes, FileAccess access) {
  const auto fail = [&path](int err) { return FileWriteError(path, err); };
  std::string target = path;
  struct stat st {};
  // For a link, the target becomes the resolved file so the rename replaces it. If resolution
  // fails, the path is kept as given.
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    std::error_code ec;
    const fs::path resolved = fs::weakly_canonical(path, ec);
    if (!ec) target = resolved.string();
  }
  // This stat result gives the mode that Usual copies onto the new file.
  const bool existed = ::stat(target.c_str(), &st) == 0;
  if (existed && S_ISDIR(st.st_mode)) throw fail(EISDIR);

  std::string tmp;
  // The temporary file sits in the target's folder, so the rename stays within one file system.
  const int fd = CreateBeside(target, access == FileAccess::OwnerOnly ? 0600 : 0666, tmp);
  if (fd < 0) throw fail(errno);
  int err = 0;
  // The chain stops at the first failure and keeps its errno. OwnerOnly sets exactly 0600,
  // whatever the umask took away. Usual copies the old file's permission bits, special bits
  // included. fsync puts the data on disk before the name points at it.
  if (!WriteAll(fd, bytes))
    err = errno;
  else if (access == FileAccess::OwnerOnly && ::fchmod(fd, S_IRUSR | S_IWUSR) != 0)
    err = errno;
  else if (access == FileAccess::Usual && existed && ::fchmod(fd, st.st_mode & 07777) != 0)
    err = errno;
  else if (::fsync(fd) != 0)
    err = errno;
  // A close error counts only when nothing failed before it.
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && ::rename(tmp.c_str(), target.c_str()) != 0) err = errno;
  // On any failure the temporary file is removed, so the old file stays the only one under the
  // name.
  if (err != 0) {
    ::unlink(tmp.c_str());
    throw fail(err);
  }
  // The rename itself reaches the disk with the folder's entry.
  const std::string folder =
      fs::path(target).has_parent_path() ? fs::path(target).parent_path().string() : ".";
  // The folder is opened only to be synced. Errors here are ignored, because the file has already
  // been replaced.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

// ---- Locales -----------------------------------------------------------------------------------

namespace {

// Asks the given locale object rather than the process locale; a null answer becomes "".
std::string LangInfo(nl_item item, locale_t loc) {
  const char* p = ::nl_langinfo_l(item, loc);
  return p ? std::string(p) : std::string();
}

// A one-byte count of localeconv; CHAR_MAX and negative values mean "not given".
int LangInfoCount(nl_item item, locale_t loc) {
  // The first byte is read as signed char. For example, 1 gives 1, while CHAR_MAX (127) or a
  // negative byte gives -1.
  const char* p = ::nl_langinfo_l(item, loc);
  if (p == nullptr) return -1;
  const auto v = static_cast<signed char>(p[0]);
  return v == CHAR_MAX || v < 0 ? -1 : v;
}

// Owns a newlocale result: it is freed once on destruction, and copying is forbidden so it cannot
// be freed twice. A locale that is not installed leaves loc null, which reads as false.
struct OwnedLocale {
  locale_t loc;
  explicit OwnedLocale(int mask, const std::string& name)
      : loc(::newlocale(mask, name.c_str(), static_cast<locale_t>(nullptr))) {}
  ~OwnedLocale() {
    if (loc != static_cast<locale_t>(nullptr)) ::freelocale(loc);
  }
  OwnedLocale(const OwnedLocale&) = delete;
  OwnedLocale& operator=(const OwnedLocale&) = delete;
  explicit operator bool() const { return loc != static_cast<locale_t>(nullptr); }
};

// Case-blind: "utf8", "UTF-8" and "Utf8" all match.
bool IsUtf8Name(std::string name) {
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name == "UTF-8" || name == "UTF8";
}

}  // namespace

std::optional<LocaleConventions> QueryLocale(const std::string& localeName) {
  // All categories are built, so numeric, time and monetary items come from the same locale; ""
  // builds the environment's.
  const OwnedLocale locale(LC_ALL_MASK, localeName);
  if (!locale) return std::nullopt;
  const locale_t loc = locale.loc;
  LocaleConventions c;
  c.decimalPoint = LangInfo(RADIXCHAR, loc);
  c.thousandsSeparator = LangInfo(THOUSEP, loc);
  c.dateLayout = LangInfo(D_FMT, loc);
  c.timeLayout = LangInfo(T_FMT, loc);
  c.am = LangInfo(AM_STR, loc);
  c.pm = LangInfo(PM_STR, loc);
  static const nl_item kMon[12] = {MON_1, MON_2, MON_3, MON_4,  MON_5,  MON_6,
                                   MON_7, MON_8, MON_9, MON_10, MON_11, MON_12};
  static const nl_item kAbMon[12] = {ABMON_1, ABMON_2, ABMON_3, ABMON_4,  ABMON_5,  ABMON_6,
                                     ABMON_7, ABMON_8, ABMON_9, ABMON_10, ABMON_11, ABMON_12};
  // In glibc, DAY_1 is Sunday, which gives the Sunday-first order.
  static const nl_item kDay[7] = {DAY_1, DAY_2, DAY_3, DAY_4, DAY_5, DAY_6, DAY_7};
  static const nl_item kAbDay[7] = {ABDAY_1, ABDAY_2, ABDAY_3, ABDAY_4, ABDAY_5, ABDAY_6, ABDAY_7};
  for (int i = 0; i < 12; ++i) {
    c.monthNames[i] = LangInfo(kMon[i], loc);
    c.abbreviatedMonthNames[i] = LangInfo(kAbMon[i], loc);
  }
  for (int i = 0; i < 7; ++i) {
    c.dayNames[i] = LangInfo(kDay[i], loc);
    c.abbreviatedDayNames[i] = LangInfo(kAbDay[i], loc);
  }
  // These glibc items return the localeconv monetary fields through nl_langinfo_l.
  c.currencySymbol = LangInfo(__CURRENCY_SYMBOL, loc);
  c.positiveSymbolPrecedes = LangInfoCount(__P_CS_PRECEDES, loc);
  c.positiveSeparatedBySpace = LangInfoCount(__P_SEP_BY_SPACE, loc);
  c.negativeSymbolPrecedes = LangInfoCount(__N_CS_PRECEDES, loc);
  c.negativeSeparatedBySpace = LangInfoCount(__N_SEP_BY_SPACE, loc);
  c.negativeSignPosition = LangInfoCount(__N_SIGN_POSN, loc);
  c.fractionDigits = LangInfoCount(__FRAC_DIGITS, loc);
  return c;
}

std::string LocaleCharset() {
  const OwnedLocale locale(LC_CTYPE_MASK, "");
  // When no locale can be built from the environment, the name of plain ASCII is answered.
  if (!locale) return "ANSI_X3.4-1968";
  return LangInfo(CODESET, locale.loc);
}

std::string Utf8ToLocaleCharset(std::string_view text) {
  const std::string charset = LocaleCharset();
  // When iconv has no converter for the set, the text comes back unchanged.
  if (IsUtf8Name(charset)) return std::string(text);
  iconv_t cd = ::iconv_open(charset.c_str(), "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(text);
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    // One character at a time, so that one the set lacks becomes one "?".
    const auto b = static_cast<unsigned char>(text[i]);
    // The length comes from the lead byte: below 0x80 is 1, 0xC0–0xDF is 2, 0xE0–0xEF is 3, 0xF0
    // and up is 4. A stray continuation byte counts as 1. For example, "é" (C3 A9) is taken as 2
    // bytes.
    size_t len = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    // A sequence cut short at the end of the text is sent as it is and becomes "?".
    if (i + len > text.size()) len = text.size() - i;
    std::string one(text.substr(i, len));
    char buf[16];
    char* in = one.data();
    size_t inLeft = one.size();
    char* outPtr = buf;
    size_t outLeft = sizeof buf;
    ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // iconv's state is reset before each character. A conversion error or unconsumed input yields
    // one "?".
    if (::iconv(cd, &in, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) || inLeft != 0)
      out += '?';
    else
      out.append(buf, static_cast<size_t>(outPtr - buf));
    i += len;
  }
  ::iconv_close(cd);
  return out;
}

bool UpperCaseUnits(std::u16string& units) {
  // The character classes of C.UTF-8 (full Unicode case mapping in glibc), made once.
  static const locale_t loc = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  if (loc == static_cast<locale_t>(nullptr)) return false;
  for (char16_t& u : units) {
    // Surrogate halves are left alone, since they are not characters on their own.
    if (u >= 0xD800 && u <= 0xDFFF) continue;
    const wint_t up = ::towupper_l(static_cast<wint_t>(u), loc);
    // A result beyond one unit or inside the surrogate range leaves the unit unchanged; for
    // example, 0x61 'a' becomes 0x41.
    if (up <= 0xFFFF && (up < 0xD800 || up > 0xDFFF)) u = static_cast<char16_t>(up);
  }
  return true;
}

}  // namespace velmora::platform
