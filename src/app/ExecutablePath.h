#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace velmora::app {

// The running executable's full path ("" when the system cannot tell).
inline std::string ExecutablePath() {
  std::error_code ec;
  const auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : p.string();
}

}  // namespace velmora::app
