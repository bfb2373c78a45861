/*
 * Makes a uniquely named folder under the system temporary directory, writes files into it, and
 * removes it with everything inside when the object is destroyed.
 */
#include "support/TempFolder.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace velmora::testing {

namespace fs = std::filesystem;

TempFolder::TempFolder(std::string_view stem) {
  // mkdtemp replaces the trailing XXXXXX in place, so pattern then holds the folder's real name.
  std::string pattern = (fs::temp_directory_path() / stem).string() + "-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("cannot make the temporary folder " + pattern + ": " +
                             std::strerror(errno));
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ec;  // a destructor must not throw; what is left is the system's to clean
  fs::remove_all(path_, ec);
}

std::string TempFolder::Write(std::string_view name, std::string_view bytes) const {
  const fs::path p = path_ / name;
  // Making the parent folders first lets names like sub/dir/file.bin work, and create_directories
  // throws if it fails.
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing before the check makes a failed flush count as a failed write.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + p.string());
  return p.string();
}

}  // namespace velmora::testing
