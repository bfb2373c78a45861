/*
 * Loads a settings file's bytes, picks its encoding from a byte-order mark and parses it into a
 * preamble and an ordered list of sections, each an ordered list of lines. Reads and edits look
 * names up in those lists without regard to ASCII case and change only memory. ToBytes puts the
 * lines back together in their order, newline style and encoding, and UpdateFile hands that to the
 * platform's atomic write. Parse runs once on an empty object, from the constructor or from
 * FromBytes.
 */
#include "settings/TIniFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "core/Platform.h"
#include "core/TextUtils.h"

namespace velmora::settings {

namespace {

// A settings file is a few lines; anything this large is not one.
constexpr size_t kMaxFileSize = 16u * 1024u * 1024u;

// Folds only A to Z, so the bytes of non-ASCII letters must match exactly: "Ñ" and "ñ" are
// different names.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; };
    if (lower(static_cast<unsigned char>(a[i])) != lower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

std::string SysError(const std::string& what, const std::string& path, int err) {
  return "No se pudo " + what + " el archivo de configuración \"" + path +
         "\": " + std::strerror(err);
}

std::string DecodeUtf16(std::string_view bytes, bool bigEndian) {
  std::u16string units;
  units.reserve(bytes.size() / 2);
  // An odd trailing byte is dropped: five bytes give two code units.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto b0 = static_cast<unsigned char>(bytes[i]);
    const auto b1 = static_cast<unsigned char>(bytes[i + 1]);
    units += static_cast<char16_t>(bigEndian ? (b0 << 8) | b1 : (b1 << 8) | b0);
  }
  return Utf16ToUtf8(units);
}

}  // namespace

TIniFile::TIniFile(std::string path) : path_(std::move(path)) {
  const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // A missing file is not an error: existed_ stays false and the object stays empty.
    if (errno == ENOENT) return;
    throw EIniFile(SysError("abrir", path_, errno));
  }
  // Closes the descriptor on every way out of the constructor, throws included.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) throw EIniFile(SysError("leer", path_, errno));
  // Any non-regular file, such as a device or a FIFO as well as a folder, is reported with
  // EISDIR's text.
  if (!S_ISREG(st.st_mode)) throw EIniFile(SysError("leer", path_, EISDIR));
  std::string bytes;
  char buf[16384];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw EIniFile(SysError("leer", path_, errno));
    }
    if (n == 0) break;
    bytes.append(buf, static_cast<size_t>(n));
    // Checked after each append, so reading stops at the first chunk that passes the limit.
    if (bytes.size() > kMaxFileSize) throw EIniFile(SysError("leer", path_, EFBIG));
  }
  // Set only once the whole file has been read without error.
  existed_ = true;
  Parse(bytes);
}

// With no path, UpdateFile raises and Settings leaves relative paths unresolved.
TIniFile TIniFile::FromBytes(std::string_view bytes) {
  TIniFile ini;
  ini.existed_ = true;
  ini.Parse(bytes);
  return ini;
}

void TIniFile::Parse(std::string_view bytes) {
  std::string text;
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    encoding_ = Encoding::Utf8Bom;
    text = bytes.substr(3);
  } else if (bytes.substr(0, 2) == "\xFF\xFE") {
    encoding_ = Encoding::Utf16LE;
    text = DecodeUtf16(bytes.substr(2), false);
  } else if (bytes.substr(0, 2) == "\xFE\xFF") {
    encoding_ = Encoding::Utf16BE;
    text = DecodeUtf16(bytes.substr(2), true);
  } else {
    encoding_ = Encoding::Plain;
    text = bytes;
  }
  // The first line break sets the style used for writing back. A file whose first break is "\r\n"
  // is rewritten with "\r\n", and a lone "\r" counts as "\n".
  if (const auto nl = text.find_first_of("\r\n"); nl != std::string::npos)
    newline_ = (text.compare(nl, 2, "\r\n") == 0) ? "\r\n" : "\n";

  Section* current = nullptr;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    const std::string line = TrimControl(std::string_view(text).substr(pos, end - pos));
    pos = end;
    if (pos < text.size() && text[pos] == '\r') ++pos;
    // "\r\n" is consumed as one break, while "\n\r" is two, and the empty line between them is
    // dropped.
    if (pos < text.size() && text[pos] == '\n') ++pos;
    if (line.empty()) continue;

    // The name inside the brackets is not trimmed, so "[ BD ]" does not match "BD". A repeated
    // header makes a second section that lookups never reach.
    if (line.front() == '[' && line.back() == ']' && line.size() >= 2) {
      sections_.push_back(Section{line.substr(1, line.size() - 2), {}});
      current = &sections_.back();
      continue;
    }
    Line entry;
    const auto eq = line.find('=');
    // eq > 0 rejects lines such as "=x". Comment lines keep their "=" and are stored whole.
    if (eq != std::string::npos && eq > 0 && line.front() != ';' && line.front() != '#') {
      entry.key = TrimControl(std::string_view(line).substr(0, eq));
      entry.value = TrimControl(std::string_view(line).substr(eq + 1));
    }
    if (entry.key.empty()) {
      entry.key.clear();
      entry.value = line;
    }
    (current ? current->lines : preamble_).push_back(std::move(entry));
  }
}

TIniFile::Section* TIniFile::FindSection(std::string_view name) {
  for (auto& s : sections_)
    if (SameName(s.name, name)) return &s;
  return nullptr;
}

const TIniFile::Section* TIniFile::FindSection(std::string_view name) const {
  for (const auto& s : sections_)
    if (SameName(s.name, name)) return &s;
  return nullptr;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view defaultValue) const {
  if (const Section* s = FindSection(section))
    for (const auto& l : s->lines)
      if (!l.key.empty() && SameName(l.key, key)) return l.value;
  return std::string(defaultValue);
}

bool TIniFile::ValueExists(std::string_view section, std::string_view key) const {
  if (const Section* s = FindSection(section))
    for (const auto& l : s->lines)
      if (!l.key.empty() && SameName(l.key, key)) return true;
  return false;
}

bool TIniFile::SectionExists(std::string_view section) const {
  return FindSection(section) != nullptr;
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  // Line breaks in a value would split it into lines of their own when read back.
  std::string clean(value);
  for (char& c : clean)
    if (c == '\r' || c == '\n') c = ' ';
  const std::string cleanKey = TrimControl(key);
  if (cleanKey.empty() || cleanKey.find('=') != std::string::npos)
    throw EIniFile("Nombre de clave inválido en el archivo de configuración: \"" +
                   std::string(key) + "\"");
  Section* s = FindSection(section);
  if (!s) {
    // push_back can move the sections, so no pointer into sections_ is held across this call.
    sections_.push_back(Section{std::string(section), {}});
    s = &sections_.back();
  }
  for (auto& l : s->lines) {
    if (!l.key.empty() && SameName(l.key, cleanKey)) {
      // Trimmed with the same TrimControl that Parse applies to values it reads.
      l.value = TrimControl(clean);
      return;
    }
  }
  s->lines.push_back(Line{cleanKey, TrimControl(clean)});
}

void TIniFile::DeleteKey(std::string_view section, std::string_view key) {
  if (Section* s = FindSection(section))
    std::erase_if(s->lines, [&](const Line& l) { return !l.key.empty() && SameName(l.key, key); });
}

std::string TIniFile::ToBytes() const {
  std::string text;
  auto put = [&](const Line& l) {
    text += l.key.empty() ? l.value : l.key + "=" + l.value;
    text += newline_;
  };
  for (const auto& l : preamble_) put(l);
  // A blank line separates sections, but none goes before the first one when there is no preamble.
  bool first = preamble_.empty();
  for (const auto& s : sections_) {
    if (!first) text += newline_;
    first = false;
    text += "[" + s.name + "]" + newline_;
    for (const auto& l : s.lines) put(l);
  }
  switch (encoding_) {
    case Encoding::Plain:
      // A first line that begins like a byte-order mark would be read back in another encoding.
      if (text.starts_with("\xEF\xBB\xBF") || text.starts_with("\xFF\xFE") ||
          text.starts_with("\xFE\xFF"))
        return newline_ + text;
      return text;
    case Encoding::Utf8Bom: return "\xEF\xBB\xBF" + text;
    case Encoding::Utf16LE:
    case Encoding::Utf16BE: {
      const bool be = encoding_ == Encoding::Utf16BE;
      std::string out = be ? "\xFE\xFF" : "\xFF\xFE";
      // Each UTF-16 code unit becomes two bytes, high byte first for big-endian.
      for (const char16_t u : Utf8ToUtf16(text)) {
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        out += be ? hi : lo;
        out += be ? lo : hi;
      }
      return out;
    }
  }
  return text;
}

void TIniFile::UpdateFile() const {
  if (path_.empty()) throw EIniFile("El archivo de configuración no tiene ruta");
  namespace fs = std::filesystem;
  const fs::path target(path_);
  // A folder made for the settings is the user's alone; one that was there is left as it is.
  std::error_code ec;
  // An error while checking the parent counts as missing, so creating it is attempted.
  if (target.has_parent_path() && !fs::exists(target.parent_path(), ec)) {
    try {
      platform::MakePrivateFolder(target.parent_path().string());
    } catch (const std::runtime_error& e) {
      throw EIniFile(e.what());
    }
  }
  try {
    platform::WriteFileAtomically(path_, ToBytes(), platform::FileAccess::OwnerOnly);
  } catch (const platform::FileWriteError& e) {
    throw EIniFile(SysError("escribir", path_, e.SystemError()));
  }
}

}  // namespace velmora::settings
