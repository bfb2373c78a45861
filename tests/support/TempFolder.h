// A fresh, empty folder of a test's own under the system's temporary folder, removed with all it
// holds when the object goes. Its name starts with the stem given and is made unique by mkdtemp,
// so tests running at once (ctest -j, a second run of the same program) never share one.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace velmora::testing {

class TempFolder {
 public:
  // Throws std::runtime_error naming the folder when it cannot be made.
  explicit TempFolder(std::string_view stem = "velmora-test");
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // The path of `name` inside the folder (nothing is made).
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }
  // Writes `bytes` as the file `name` inside the folder (its parent folders made) and answers
  // its path; throws std::runtime_error when it cannot be written whole.
  std::string Write(std::string_view name, std::string_view bytes) const;

 private:
  std::filesystem::path path_;
};

}  // namespace velmora::testing
