// The operating system as the program outside its windows sees it. Everything here is what a port
// must provide: a build for another system writes one implementation file of these functions
// (PlatformLinux.cpp is the one for Linux with glibc) and touches nothing else.
//
// Names avoid the ones the Windows headers take as macros (LoadLibrary, SetEnvironmentVariable).
// Texts are UTF-8; paths are UTF-8 strings. Errors are reported as each function says; none of
// them throws unless it says so.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace velmora::platform {

// ---- The running program -----------------------------------------------------------------------

// The running executable's full path ("" when the system cannot tell).
std::string ExecutablePath();

// A number that tells this process apart from every other one running now.
long ProcessId();

// Sets a variable of this process's environment, seen by libraries loaded afterwards.
void SetEnvironment(const std::string& name, const std::string& value);

// This machine's name and the account the process runs as ("" when the system cannot tell), as
// a record of who started something.
std::string MachineName();
std::string AccountName();

// A write to a pipe nobody reads any more then fails like any other write instead of ending the
// process: a command must still finish what it started (its history record) after its output
// reader has gone.
void IgnoreBrokenPipe();

// No core dump of this process and no other process of the same user reading its memory
// (a debugger attaching): the password of the service passes through it.
void ForbidCoreDumps();

// ---- Memory -----------------------------------------------------------------------------------

// Overwrites `bytes` bytes at `start` with zeros in a way the compiler cannot leave out.
void WipeMemory(void* start, size_t bytes) noexcept;
// Wipes a text's whole buffer (its spare capacity too) and empties it: for passwords.
void WipeText(std::string& text) noexcept;

// The size of the large pages the system may back memory with (2 MiB on x86-64 Linux).
inline constexpr size_t kLargePageSize = size_t{2} << 20;
// A block of `bytes` whose address is a multiple of `alignment` (a power of two); nullptr when
// there is no memory. Released by FreeAligned only.
void* AllocateAligned(size_t alignment, size_t bytes);
void FreeAligned(void* block) noexcept;
// Advice that [start, start + bytes), whole large pages, will be written soon: back it with large
// pages. Advice only: nothing changes when the system declines.
void AdviseLargePages(void* start, size_t bytes);

// ---- Libraries loaded at run time --------------------------------------------------------------

// Loads a shared library by path or by the name the system's search would use. `shareSymbols`
// makes its symbols available to libraries loaded later (a client library whose plug-ins link
// back to it). Answers nullptr and sets `*why` (when given) on failure. A library stays loaded
// until the process ends.
void* OpenLibrary(const std::string& nameOrPath, bool shareSymbols, std::string* why = nullptr);
// The address of an exported symbol, nullptr when the library has none by that name.
void* LibrarySymbol(void* library, const char* name);

// ---- Termination requests ----------------------------------------------------------------------

// Routes the requests to end the program (on Linux SIGTERM from a logout or `kill`, SIGINT,
// SIGHUP) to a byte on a descriptor that an event loop can watch; replaces any handler installed
// before. Answers that readable descriptor, the same one on every call, or -1 when it cannot be
// made.
int TerminationRequests();
// Reads away the pending bytes of TerminationRequests() without blocking.
void DrainTerminationRequests();

// ---- Folders and files -------------------------------------------------------------------------

// Whether this user may create files in `folder`.
bool FolderWritable(const std::string& folder);
// The per-user folder for settings: $XDG_CONFIG_HOME, ~/.config, or "." without a home.
std::string UserConfigFolder();
// The per-user folder for `application`'s disposable files: $XDG_CACHE_HOME/application (an
// absolute value only), ~/.cache/application, or a per-user folder under /tmp without a home.
std::string UserCacheFolder(const std::string& application);

// Makes `folder` (with any missing parents) a folder of this user's alone: created with mode 0700,
// or, when it is there already, checked to be a real folder (not a link) owned by this user and
// narrowed to 0700. Raises std::runtime_error naming the folder and the reason otherwise; a
// folder another account owns is never used.
void MakePrivateFolder(const std::string& folder);

// Who may read a file written by WriteFileAtomically.
enum class FileAccess {
  // As the file being replaced had it; a new file as any file the user creates (umask applies).
  Usual,
  // The owner alone, whatever the file had before (credentials).
  OwnerOnly,
};

// A file that could not be written: what() is "No se pudo escribir el archivo "PATH": REASON".
class FileWriteError : public std::runtime_error {
 public:
  FileWriteError(const std::string& path, int systemError);
  // The system's error number (errno on Linux), for callers that word the failure themselves.
  int SystemError() const { return systemError_; }

 private:
  int systemError_;
};

// Replaces `path` with `bytes` so that a reader, a crash or a failed write never sees half a
// file: a temporary file in the same folder is written, flushed to the disk and renamed over the
// target. On any failure the old file stays whole, the temporary file is removed, and
// FileWriteError is raised. A symbolic link is
// followed: the file it names is replaced, the link stays.
void WriteFileAtomically(const std::string& path, std::string_view bytes,
                         FileAccess access = FileAccess::Usual);

// Appends `bytes` to `path`, creating it when missing: with OwnerOnly a new file is made readable
// by its owner alone whatever the umask. Answers false when the file cannot be written (logs
// whose failure must not stop the work).
bool AppendToFile(const std::string& path, std::string_view bytes,
                  FileAccess access = FileAccess::Usual) noexcept;

// Makes an existing file readable and writable by its owner alone (a file a library created).
// Raises FileWriteError when its mode cannot be changed.
void RestrictToOwner(const std::string& path);

// Whether accounts other than the owner may read `path` (group or others have read access);
// false when it cannot be examined.
bool ReadableByOthers(const std::string& path);

// The whole content of a regular file, read once. Raises std::runtime_error "No se pudo abrir el
// archivo "PATH": REASON" (or "leer") when it cannot be read whole.
std::string ReadWholeFile(const std::string& path);

// ---- Locales -----------------------------------------------------------------------------------

// What a locale says about writing numbers, dates, times and money. Counts are -1 when the
// locale does not say.
struct LocaleConventions {
  std::string decimalPoint;
  std::string thousandsSeparator;
  std::string dateLayout;  // strftime form, "%d/%m/%y"
  std::string timeLayout;  // strftime form, "%H:%M:%S"
  std::string am, pm;
  std::array<std::string, 12> monthNames, abbreviatedMonthNames;
  std::array<std::string, 7> dayNames, abbreviatedDayNames;  // Sunday first
  std::string currencySymbol;
  int positiveSymbolPrecedes = -1, positiveSeparatedBySpace = -1;
  int negativeSymbolPrecedes = -1, negativeSeparatedBySpace = -1;
  int negativeSignPosition =
      -1;  // 0 parentheses, 1 before all, 2 after all, 3 before symbol, 4 after
  int fractionDigits = -1;
};

// The conventions of a named locale ("es_AR.UTF-8", "C"; "" for the environment's), nullopt when
// the locale is not installed.
std::optional<LocaleConventions> QueryLocale(const std::string& localeName);

// The character set of the environment's locale ("UTF-8", "ISO-8859-1", "ANSI_X3.4-1968"), as
// the system names it.
std::string LocaleCharset();
// UTF-8 text in the environment locale's character set; a character the set lacks becomes "?",
// as conversion to the system's code page writes it. UTF-8 locales get the text unchanged.
std::string Utf8ToLocaleCharset(std::string_view text);

// Upper-cases UTF-16 code units one by one by the full Unicode mapping; a unit whose upper case
// is not one unit stays. Answers false, changing nothing, when the system has no such mapping.
bool UpperCaseUnits(std::u16string& units);

}  // namespace velmora::platform
