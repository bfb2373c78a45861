// The headless side of velmora-anexos: "velmora-anexos [--settings FILE] COMMAND ARGS...".
// Exit codes: 0 done, 1 refused by the service or nothing found, 2 bad usage or an error (one
// line on stderr). Each command lives in commands/ and is listed once in CommandLine.cpp.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace velmora::app {

struct CommandContext {
  std::string settingsPath;       // --settings, or the default settings file
  std::vector<std::string> args;  // the command's own arguments
  std::ostream& out;
  std::ostream& err;
  std::istream& in;
};

using CommandFunction = int (*)(CommandContext&);

struct ParsedCommandLine {
  std::string settingsPath;  // empty: the default
  std::string command;       // empty: open the main window
  std::vector<std::string> args;
  std::string usageError;  // set when the line cannot be understood
};

ParsedCommandLine ParseCommandLine(int argc, const char* const* argv);

// The settings file used when none is given: the executable's path with ".ini" when that file
// exists (a portable install), else $XDG_CONFIG_HOME/velmora/velmora-anexos.ini.
std::string DefaultSettingsPath(const std::string& executablePath);

// Runs a headless command and answers its exit code.
int RunCommand(const ParsedCommandLine& line, const std::string& executablePath, std::ostream& out,
               std::ostream& err, std::istream& in);

// One line per command for "--help".
std::string UsageText();

}  // namespace velmora::app
