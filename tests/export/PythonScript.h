// Runs one of the Python scripts beside these tests (python3-openpyxl reads and writes the
// workbooks there, a writer independent of ours) and answers its exit code and what it printed.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

namespace velmora::testing {

struct ScriptResult {
  int code = -1;
  std::string output;  // standard output and error, in order
};

inline std::string ShellQuoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

inline ScriptResult RunPythonScript(const std::string& script,
                                    const std::vector<std::string>& args) {
  std::string command = ShellQuoted(VELMORA_PYTHON3) + " " +
                        ShellQuoted(std::string(VELMORA_EXPORT_SCRIPTS) + "/" + script);
  for (const auto& a : args) command += " " + ShellQuoted(a);
  command += " 2>&1";
  ScriptResult r;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return r;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) r.output.append(buffer, n);
  const int status = ::pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

}  // namespace velmora::testing
