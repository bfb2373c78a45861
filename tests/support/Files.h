// Small readers the tests share: a whole file as bytes, a text as its lines.
#pragma once

#include <string>
#include <vector>

namespace velmora::testing {

// The file's bytes; empty when it cannot be read (the test then fails on what it expected).
std::string ReadFile(const std::string& path);

// The text's lines without their '\n'; a last line without one counts too.
std::vector<std::string> Lines(const std::string& text);

}  // namespace velmora::testing
