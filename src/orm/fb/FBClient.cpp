#include "orm/fb/FBClient.h"

#include <firebird/Interface.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <system_error>

#include "core/Platform.h"

#ifndef VELMORA_FB_INTL_DIR
#define VELMORA_FB_INTL_DIR "/usr/lib/x86_64-linux-gnu/firebird/3.0/intl"
#endif

namespace velmora::orm::fb {

namespace fs = std::filesystem;

namespace {

constexpr const char* kEngineConf =
    "# Written by velmora-anexos: every process on a database shares it (SuperClassic).\n"
    "ServerMode = SuperClassic\n";

std::mutex gLoadMutex;
Firebird::IMaster* gMaster = nullptr;
std::string gEngineFolder;

std::string ReadWhole(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return {};
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Atomic, so a process that starts at the same moment never reads a half-written file.
void WriteAtomically(const fs::path& target, const std::string& bytes) {
  try {
    platform::WriteFileAtomically(target.string(), bytes);
  } catch (const std::runtime_error& e) {
    throw EFBError(e.what());
  }
}

void CopyAtomically(const fs::path& from, const fs::path& target) {
  fs::path tmp = target;
  tmp += ".tmp" + std::to_string(platform::ProcessId());
  std::error_code ec;
  fs::copy_file(from, tmp, fs::copy_options::overwrite_existing, ec);
  if (!ec) fs::rename(tmp, target, ec);
  if (ec) fs::remove(tmp, ec);
}

}  // namespace

bool EFBError::HasCode(intptr_t code) const {
  return std::find(codes_.begin(), codes_.end(), code) != codes_.end();
}

std::string DefaultEngineFolder() {
  return (fs::path(platform::UserCacheFolder("velmora-anexos")) / "firebird").string();
}

std::string DefaultEngineLockFolder() {
  return (fs::path(platform::UserCacheFolder("velmora-anexos")) / "firebird-lock").string();
}

std::string DefaultEngineTempFolder() {
  return (fs::path(platform::UserCacheFolder("velmora-anexos")) / "firebird-tmp").string();
}

namespace {

// Left as it is when already set: whoever set it chose where the engine keeps these files.
void SetPrivateEngineFolder(const char* variable, const std::string& folder) {
  if (const char* preset = std::getenv(variable); preset && *preset) return;
  try {
    platform::MakePrivateFolder(folder);
  } catch (const std::runtime_error& e) {
    throw EFBError(e.what());
  }
  platform::SetEnvironment(variable, folder);
}

}  // namespace

void ConfigureEmbeddedEngine(const std::string& folder) {
  // The engine's own default for its lock and temporary files is the one folder /tmp/firebird,
  // shared by every account on the machine: whoever makes it first (the firebird user of the
  // server package, or another account) owns it, and every other account is then refused its
  // own history ("operating system directive access failed"). Each account gets folders of its
  // own instead, 0700 under its cache folder. All the processes of one account find the same
  // folders there, so the window and a command still share one database through the lock
  // files; two accounts never share a history file embedded (a server does that).
  SetPrivateEngineFolder("FIREBIRD_LOCK", DefaultEngineLockFolder());
  SetPrivateEngineFolder("FIREBIRD_TMP", DefaultEngineTempFolder());
  if (const char* preset = std::getenv("FIREBIRD"); preset && *preset) {
    gEngineFolder = preset;
    return;
  }
  const fs::path root(folder);
  std::error_code ec;
  fs::create_directories(root / "intl", ec);
  if (ec)
    throw EFBError("no se pudo crear la carpeta del motor Firebird " + root.string() + ": " +
                   ec.message());
  if (ReadWhole(root / "firebird.conf") != kEngineConf)
    WriteAtomically(root / "firebird.conf", kEngineConf);

  // Without the character-set module UTF8 still works but the WIN1252 family does not. The
  // engine refuses a link here, so the module is copied (and refreshed when the package changes).
  const fs::path intlSrc = fs::path(VELMORA_FB_INTL_DIR) / "libfbintl.so";
  const fs::path intlDst = root / "intl" / "libfbintl.so";
  if (fs::exists(intlSrc, ec)) {
    std::error_code e1, e2;
    if (!fs::exists(intlDst, e1) || fs::file_size(intlDst, e1) != fs::file_size(intlSrc, e2) ||
        fs::last_write_time(intlDst, e1) < fs::last_write_time(intlSrc, e2))
      CopyAtomically(intlSrc, intlDst);
    const fs::path confSrc = fs::path(VELMORA_FB_INTL_DIR) / "fbintl.conf";
    const fs::path confDst = root / "intl" / "fbintl.conf";
    if (!fs::exists(fs::symlink_status(confDst, e1))) {
      std::error_code e3;
      const fs::path target = fs::exists(confSrc, e3) ? fs::canonical(confSrc, e3) : confSrc;
      fs::create_symlink(target, confDst, e3);  // a concurrent process may have made it
    }
  }
  platform::SetEnvironment("FIREBIRD", root.string());
  gEngineFolder = root.string();
}

void PrepareEmbeddedEngine() noexcept {
  std::lock_guard<std::mutex> lock(gLoadMutex);
  if (!gEngineFolder.empty()) return;
  try {
    ConfigureEmbeddedEngine(DefaultEngineFolder());
  } catch (...) {
    // Left for FBMaster, which tries again and reports it where the database is opened.
  }
}

std::string EmbeddedEngineFolder() {
  std::lock_guard<std::mutex> lock(gLoadMutex);
  return gEngineFolder;
}

Firebird::IMaster* FBMaster() {
  std::lock_guard<std::mutex> lock(gLoadMutex);
  if (gMaster) return gMaster;
  if (gEngineFolder.empty()) ConfigureEmbeddedEngine(DefaultEngineFolder());
  std::string why;
  void* lib = platform::OpenLibrary("libfbclient.so.2", true);
  if (!lib) lib = platform::OpenLibrary("libfbclient.so", true, &why);
  if (!lib) throw EFBError("no se pudo cargar la biblioteca cliente de Firebird: " + why);
  using GetMaster = Firebird::IMaster* (*)();
  auto get = reinterpret_cast<GetMaster>(platform::LibrarySymbol(lib, "fb_get_master_interface"));
  if (!get) throw EFBError("la biblioteca cliente de Firebird no ofrece fb_get_master_interface");
  gMaster = get();
  return gMaster;
}

Firebird::IUtil* FBUtil() { return FBMaster()->getUtilInterface(); }

std::string FormatStatus(Firebird::IStatus* status) {
  char buf[2048];
  FBUtil()->formatStatus(buf, sizeof buf, status);
  std::string text(buf);
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

namespace {
std::vector<intptr_t> GdsCodes(const intptr_t* v) {
  std::vector<intptr_t> codes;
  if (!v) return codes;
  while (*v != isc_arg_end) {
    const intptr_t kind = v[0];
    if (kind == isc_arg_gds) codes.push_back(v[1]);
    // Every argument is a (kind, value) pair except a counted string, which has three slots.
    v += (kind == isc_arg_cstring) ? 3 : 2;
  }
  return codes;
}
}  // namespace

void RaiseStatus(Firebird::IStatus* status, const std::string& context) {
  std::string text = FormatStatus(status);
  if (!context.empty()) text = context + ": " + text;
  throw EFBError(text, GdsCodes(status->getErrors()));
}

std::vector<std::string> StatusWarnings(Firebird::IStatus* status) {
  std::vector<std::string> out;
  if (!(status->getState() & Firebird::IStatus::STATE_WARNINGS)) return out;
  const intptr_t* w = status->getWarnings();
  // Each warning starts at an isc_arg_gds entry; format them one by one.
  std::vector<const intptr_t*> starts;
  for (const intptr_t* v = w; *v != isc_arg_end; v += (v[0] == isc_arg_cstring) ? 3 : 2)
    if (v[0] == isc_arg_gds) starts.push_back(v);
  Firebird::IStatus* tmp = FBMaster()->getStatus();
  for (size_t i = 0; i < starts.size(); ++i) {
    const intptr_t* end = (i + 1 < starts.size()) ? starts[i + 1] : nullptr;
    std::vector<intptr_t> one;
    for (const intptr_t* v = starts[i]; *v != isc_arg_end && v != end;) {
      const int n = (v[0] == isc_arg_cstring) ? 3 : 2;
      one.insert(one.end(), v, v + n);
      v += n;
    }
    one.push_back(isc_arg_end);
    tmp->init();
    tmp->setErrors(one.data());
    out.push_back(FormatStatus(tmp));
  }
  tmp->dispose();
  return out;
}

}  // namespace velmora::orm::fb
