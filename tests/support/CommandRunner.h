// Runs the program's headless commands inside the test process, as main() would run them: the
// line parsed by ParseCommandLine, then RunCommand with string streams for the standard ones.
// Header-only so that the support library does not pull the whole program into every test: a
// test that includes it links velmora_cli.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "support/TempFolder.h"

namespace velmora::testing {

struct CommandResult {
  int code = 0;
  std::string out;
  std::string err;
};

// "velmora-anexos ARGS..." with `input` as its standard input. The executable's path is one that
// does not exist, so without --settings the settings file is the per-user one.
inline CommandResult RunCli(const std::vector<std::string>& args, const std::string& input = "") {
  std::vector<const char*> argv{"velmora-anexos"};
  for (const auto& a : args) argv.push_back(a.c_str());
  const auto line = app::ParseCommandLine(static_cast<int>(argv.size()), argv.data());
  std::ostringstream out, err;
  std::istringstream in(input);
  CommandResult r;
  r.code = app::RunCommand(line, "/nonexistent/velmora-anexos", out, err, in);
  r.out = out.str();
  r.err = err.str();
  return r;
}

// For the tests of commands that read a settings file: a folder of the test's own with the file's
// path in `ini` (the test writes it), and Run for "velmora-anexos --settings INI ARGS...". The
// last run's output stays in `out` and `err`.
class CommandFixture : public ::testing::Test {
 protected:
  int Run(std::vector<std::string> args, const std::string& input = "") {
    args.insert(args.begin(), {"--settings", ini});
    const CommandResult r = RunCli(args, input);
    out.str(r.out);
    err.str(r.err);
    return r.code;
  }

  TempFolder dir{"velmora-command"};
  std::string ini = (dir / "velmora.ini").string();
  std::ostringstream out, err;
};

}  // namespace velmora::testing
