// Workbook bytes that tell whose they are: a header naming the send, then a pattern seeded by
// it, between 8 and 72 KiB long, so a stored file can be checked byte for byte against its send.
#pragma once

#include <cstdint>
#include <string>

namespace velmora::history::testing {

inline std::string WorkbookBytesFor(const std::string& operationId) {
  uint32_t h = 2166136261u;
  for (const char c : operationId) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  std::string bytes = "workbook of " + operationId + "\n";
  const size_t size = 8192 + h % 65536;
  bytes.reserve(size);
  while (bytes.size() < size) {
    h = h * 1103515245u + 12345u;
    bytes += static_cast<char>(h >> 24);
  }
  return bytes;
}

}  // namespace velmora::history::testing
