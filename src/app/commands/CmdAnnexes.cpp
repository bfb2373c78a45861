/*
 * Prints the annex catalogue as one tab-separated line per annex: name, caption, then its columns
 * as space-separated caption:kind, numbers adding their mask.
 */
#include <ostream>

#include "annex/uAnexosJSONObjects.h"
#include "app/CommandArgs.h"
#include "app/commands/Commands.h"

namespace velmora::app {

namespace {
const char* KindName(annex::ColumnKind k) {
  switch (k) {
    case annex::ColumnKind::Number: return "number";
    case annex::ColumnKind::Date: return "date";
    case annex::ColumnKind::Text: break;
  }
  // Text, and any value the switch does not name, print as "text".
  return "text";
}
}  // namespace

int CmdAnnexes(CommandContext& ctx) {
  CommandArgs args(ctx.args, {}, {});
  if (!args.Positional().empty()) throw UsageError("argumento de más: " + args.Positional()[0]);
  for (const auto& entry : annex::Catalogue()) {
    ctx.out << entry.Name() << '\t' << entry.caption << '\t';
    bool first = true;
    for (const auto& col : annex::ColumnSpecsFor(entry)) {
      if (!first) ctx.out << ' ';
      first = false;
      ctx.out << col.caption << ':' << KindName(col.kind);
      // A masked number column prints caption:number:mask; other kinds never show a mask.
      if (col.kind == annex::ColumnKind::Number && !col.mask.empty()) ctx.out << ':' << col.mask;
    }
    ctx.out << '\n';
  }
  return 0;
}

}  // namespace velmora::app
