// The settings file: an INI file held whole in memory and rewritten whole. Sections "[name]",
// one "key=value" per line (spaces around key and value dropped, only the first "=" splits),
// section and key names compared without regard to ASCII letter case. Comment lines (";" or "#")
// and other lines without "=" are kept in place; blank lines are not.
//
// Encoding: a file that starts with a byte-order mark (UTF-8, UTF-16 LE or BE) is written back
// with the same mark and encoding; any other file, and a new one, is written as plain UTF-8,
// which is this platform's ANSI code page. Undecodable bytes never make loading fail.
//
// The file may hold the credential blob, so UpdateFile writes it readable by its owner only
// (mode 0600), through a temporary file renamed over the old one: a failed write leaves the
// previous file whole. One object per thread.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::settings {

// The settings file could not be read or written; the message names the path and the reason.
class EIniFile : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TIniFile {
 public:
  // Reads `path` when it exists (raises EIniFile when it exists but cannot be read); a missing
  // file gives an empty object that UpdateFile will create.
  explicit TIniFile(std::string path);
  // An object over the given file bytes, bound to no path (tests, fuzzing).
  static TIniFile FromBytes(std::string_view bytes);

  const std::string& FileName() const { return path_; }
  // Whether the file existed when it was read.
  bool Existed() const { return existed_; }

  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view defaultValue = {}) const;
  bool ValueExists(std::string_view section, std::string_view key) const;
  bool SectionExists(std::string_view section) const;
  // Sets the value, adding the section and key when missing (in memory only).
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void DeleteKey(std::string_view section, std::string_view key);

  // The whole file as it would be written, encoding and byte-order mark included.
  std::string ToBytes() const;
  // Writes the file back whole, mode 0600, creating its folder when missing.
  void UpdateFile() const;

 private:
  enum class Encoding { Plain, Utf8Bom, Utf16LE, Utf16BE };
  struct Line {
    std::string key;    // empty for a comment or other line without "="
    std::string value;  // the value, or the whole text of a line without "="
  };
  struct Section {
    std::string name;
    std::vector<Line> lines;
  };

  TIniFile() = default;
  void Parse(std::string_view bytes);
  Section* FindSection(std::string_view name);
  const Section* FindSection(std::string_view name) const;

  std::string path_;
  bool existed_ = false;
  Encoding encoding_ = Encoding::Plain;
  std::string newline_ = "\n";
  std::vector<Line> preamble_;  // lines before the first section
  std::vector<Section> sections_;
};

}  // namespace velmora::settings
