/*
 * Turns the process arguments into one headless command and runs it. ParseCommandLine splits off a
 * leading --settings pair and the command word, and everything after that word goes to the command
 * untouched. RunCommand finds the word in kCommands and builds a CommandContext with the given
 * settings path or DefaultSettingsPath. It returns the command's own result, 0 for help, and 2 for
 * a parse error, a usage error, any other exception or an unknown word. Warnings left by the
 * history are written to err however the command ends.
 */
#include "app/CommandLine.h"

#include <exception>
#include <filesystem>
#include <iostream>

#include "app/CommandArgs.h"
#include "app/commands/Commands.h"
#include "core/Platform.h"
#include "history/uCopiaHistorial.h"
#include "settings/uCredencialesGuardadas.h"

namespace velmora::app {

namespace {

struct CommandEntry {
  const char* name;
  CommandFunction run;
  const char* usage;
};

// Every headless command, in the order "--help" lists them.
const CommandEntry kCommands[] = {
    {"annexes", &CmdAnnexes, "annexes"},
    {"workbook", &CmdWorkbook, "workbook FILE --sheets | workbook FILE [--sheet N]"},
    {"message", &CmdMessage,
     "message --annex PATH --workbook FILE [--period YYYY-MM-DD] [--rectification N] "
     "[--indented] [--output FILE]"},
    {"login", &CmdLogin,
     "login [--user EMAIL --password-stdin] [--save [--store-in-file]] [--forget] "
     "[--timeout SECONDS]"},
    {"send", &CmdSend,
     "send --annex PATH --workbook FILE [--period YYYY-MM-DD] [--rectification N|next] "
     "[--user EMAIL --password-stdin] [--timeout SECONDS] [--accept-findings]"},
    {"status", &CmdStatus,
     "status OPERATION_ID [--user EMAIL --password-stdin] [--timeout SECONDS] | status --pending "
     "[--from YYYY-MM-DD] [--to YYYY-MM-DD] [--user EMAIL --password-stdin] [--timeout SECONDS]"},
    {"init-db", &CmdInitDb, "init-db [--database PATH]"},
    {"history", &CmdHistory,
     "history [--from YYYY-MM-DD] [--to YYYY-MM-DD] | history --unconfirmed"},
    {"history-file", &CmdHistoryFile, "history-file APIENVIOID --output FILE"},
    {"check", &CmdCheck, "check --annex PATH --workbook FILE"},
    {"settle", &CmdSettle, "settle STARTED --operation-id ID | settle STARTED --discard"},
    {"receipt", &CmdReceipt, "receipt APIENVIOID --output FILE.pdf"},
    {"verify", &CmdVerify, "verify APIENVIOID FILE"},
    {"backup", &CmdBackup, "backup --output FILE.fbk"},
    {"restore", &CmdRestore, "restore FILE.fbk --database PATH [--replace]"},
};

}  // namespace

ParsedCommandLine ParseCommandLine(int argc, const char* const* argv) {
  ParsedCommandLine line;
  int i = 1;
  // The loop ends at the first command word. Example: "--settings a.ini send X" gives settingsPath
  // a.ini, command send and args [X]; a repeated --settings keeps the last value.
  while (i < argc && line.command.empty()) {
    const std::string a = argv[i];
    if (a == "--settings") {
      if (i + 1 >= argc) {
        line.usageError = "falta el valor de --settings";
        return line;
      }
      line.settingsPath = argv[i + 1];
      i += 2;
    } else if (a.rfind("-", 0) == 0 && a != "--help" && a != "-h") {
      // Options for the window toolkit (-platform, -style ...) are left to it.
      return line;
    } else {
      line.command = a;
      ++i;
    }
  }
  for (; i < argc; ++i) line.args.emplace_back(argv[i]);
  return line;
}

std::string DefaultSettingsPath(const std::string& executablePath) {
  namespace fs = std::filesystem;
  fs::path exe(executablePath);
  fs::path portable = exe;
  portable.replace_extension(".ini");
  // A writable folder alone does not make an install portable: root may write into /usr, and
  // what the program left there would outlive the package. The settings file placed beside the
  // executable (by whoever unpacked the program there) is what says so.
  std::error_code ec;
  // The error_code overload makes a missing or unreadable file count as absent instead of
  // throwing. For "/opt/v/velmora-anexos" the portable file checked is
  // "/opt/v/velmora-anexos.ini".
  if (!executablePath.empty() && fs::is_regular_file(portable, ec)) return portable.string();
  return (fs::path(platform::UserConfigFolder()) / "velmora" / "velmora-anexos.ini").string();
}

std::string UsageText() {
  std::string text = "uso: velmora-anexos [--settings ARCHIVO] [COMANDO ...]\ncomandos:\n";
  for (const auto& c : kCommands) text += std::string("  ") + c.usage + "\n";
  return text;
}

int RunCommand(const ParsedCommandLine& line, const std::string& executablePath, std::ostream& out,
               std::ostream& err, std::istream& in) {
  if (!line.usageError.empty()) {
    err << line.usageError << "\n";
    return 2;
  }
  if (line.command == "--help" || line.command == "-h" || line.command == "help") {
    out << UsageText();
    return 0;
  }
  for (const auto& c : kCommands) {
    if (line.command != c.name) continue;
    CommandContext ctx{
        line.settingsPath.empty() ? DefaultSettingsPath(executablePath) : line.settingsPath,
        line.args, out, err, in};
    // The readability warning is written before the command runs, and the command still runs after
    // it.
    if (const std::string aviso = settings::AvisoConfiguracionLegible(ctx.settingsPath);
        !aviso.empty())
      err << aviso << "\n";
    // What the history says once (a backup written before its tables were added) is said
    // however the command ends.
    struct Avisos {
      std::ostream& err;
      // The destructor also runs when a catch handler below returns, so these warnings follow the
      // command's error message on err.
      ~Avisos() {
        for (const auto& aviso : history::TomarAvisosCopia()) err << aviso << "\n";
      }
    } avisos{err};
    try {
      return c.run(ctx);
    } catch (const UsageError& e) {
      err << e.what() << "; uso: velmora-anexos " << c.usage << "\n";
      return 2;
    } catch (const std::exception& e) {
      std::string msg = e.what();
      // Line breaks are flattened so that each failure is written to err as exactly one line.
      for (char& ch : msg)
        if (ch == '\n' || ch == '\r') ch = ' ';
      err << msg << "\n";
      return 2;
    }
  }
  // An empty command word from the parser also ends here, reported as unknown.
  err << "comando desconocido: " << line.command << "\n";
  return 2;
}

}  // namespace velmora::app
