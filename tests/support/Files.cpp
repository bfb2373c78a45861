/*
 * Reads a file's bytes, splits text into lines, and collects a PDF's text by running pdftotext
 * through a shell pipe.
 */
#include "support/Files.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace velmora::testing {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  // Streaming the whole buffer keeps binary bytes, and a file that failed to open yields an empty
  // string.
  bytes << in.rdbuf();
  return bytes.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

std::string PdfText(const std::string& pdf, bool layout) {
  const std::string cmd =
      std::string("pdftotext ") + (layout ? "-layout " : "") + "'" + pdf + "' - 2>&1";
  std::string text;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return text;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
  ::pclose(p);
  return text;
}

}  // namespace velmora::testing
