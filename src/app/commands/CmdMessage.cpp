// "message --annex PATH --workbook FILE [--period YYYY-MM-DD] [--rectification N] [--indented]
// [--output FILE]": the submission message the main window builds after importing FILE for that
// annex, on stdout as one line (or indented), or written as the "Guardar Mensaje JSON como TEXTO"
// file: the indented rendering, every line ended by CRLF, in the locale's character set, no BOM.
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <cctype>
#include <ctime>
#include <fstream>
#include <ostream>
#include <string>

#include "annex/Converters.h"
#include "annex/ImportarExcel.h"
#include "annex/uAnexosJSONObjects.h"
#include "annex/uMensajeJSON.h"
#include "app/CommandArgs.h"
#include "app/commands/Commands.h"
#include "core/DateTime.h"
#include "core/FormatSettings.h"
#include "core/TextUtils.h"

namespace velmora::app {

namespace {

// The first day of the previous month, as the main window proposes at start-up.
TDateTime DefaultPeriod() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  int year = local.tm_year + 1900, month = local.tm_mon;  // tm_mon is 0-based: the previous month
  if (month == 0) {
    month = 12;
    --year;
  }
  return EncodeDate(year, month, 1);
}

// "YYYY-MM-DD", moved to the first day of its month as the period field does when it is left.
TDateTime ParsePeriod(const std::string& text) {
  const bool shape = text.size() == 10 && text[4] == '-' && text[7] == '-';
  int year = 0, month = 0, day = 0;
  if (shape) {
    for (size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u})
      if (!std::isdigit(static_cast<unsigned char>(text[i]))) throw UsageError("período inválido: " + text);
    year = std::stoi(text.substr(0, 4));
    month = std::stoi(text.substr(5, 2));
    day = std::stoi(text.substr(8, 2));
  }
  TDateTime value;
  if (!shape || !TryEncodeDate(year, month, day, value)) throw UsageError("período inválido: " + text);
  return EncodeDate(year, month, 1);
}

// The locale's character set name (nl_langinfo CODESET of the environment's locale).
std::string LocaleCodeset() {
  locale_t loc = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
  if (loc == static_cast<locale_t>(nullptr)) return "ANSI_X3.4-1968";
  std::string codeset = nl_langinfo_l(CODESET, loc);
  freelocale(loc);
  return codeset;
}

bool IsUtf8(std::string codeset) {
  for (char& c : codeset) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return codeset == "UTF-8" || codeset == "UTF8";
}

// UTF-8 text in another character set; a character it lacks becomes "?", as the platform's
// conversion to the ANSI code page writes it.
std::string FromUtf8(const std::string& text, const std::string& codeset) {
  iconv_t cd = iconv_open(codeset.c_str(), "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return text;
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    size_t len = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    if (i + len > text.size()) len = text.size() - i;
    std::string one = text.substr(i, len);
    char buf[16];
    char* in = one.data();
    size_t inLeft = one.size();
    char* outPtr = buf;
    size_t outLeft = sizeof buf;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) || inLeft != 0)
      out += '?';
    else
      out.append(buf, static_cast<size_t>(outPtr - buf));
    i += len;
  }
  iconv_close(cd);
  return out;
}

}  // namespace

int CmdMessage(CommandContext& ctx) {
  CommandArgs args(ctx.args, {"--annex", "--workbook", "--period", "--rectification", "--output"},
                   {"--indented"});
  if (!args.Positional().empty()) throw UsageError("argumento de más: " + args.Positional()[0]);
  const std::string annexPath = args.Required("--annex");
  const std::string workbook = args.Required("--workbook");
  const annex::AnnexEntry* entry = annex::FindAnnexByPath(annexPath);
  if (!entry) throw UsageError("anexo desconocido: " + annexPath);
  const auto period = args.Option("--period");
  const TDateTime periodo = period ? ParsePeriod(*period) : DefaultPeriod();
  const auto rectification = args.IntOption("--rectification", 1, 100);
  const auto output = args.Option("--output");

  const FormatSettings fs = FormatSettings::FromEnvironment();
  annex::SheetTable table;
  table.SetColumns(annex::ColumnSpecsFor(*entry));
  annex::ImportarExcel(*entry, workbook, fs, table);
  const std::string message = annex::ArmarMensajeJSON(
      periodo, annex::TipoEnvio(rectification.has_value()),
      rectification ? static_cast<int32_t>(*rectification) : 0, table, fs);

  if (output) {
    std::string text = annex::TConverters::JsonReformat(message, true) + "\r\n";
    const std::string codeset = LocaleCodeset();
    if (!IsUtf8(codeset)) text = FromUtf8(text, codeset);
    std::ofstream file(*output, std::ios::binary | std::ios::trunc);
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    file.close();
    if (!file) throw std::runtime_error("no se pudo escribir " + *output);
    return 0;
  }
  if (args.Flag("--indented"))
    ctx.out << annex::TConverters::JsonReformat(message, true) << "\r\n";
  else
    ctx.out << message << '\n';
  return 0;
}

}  // namespace velmora::app
