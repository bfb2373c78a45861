/*
 * Sorts one command's arguments in a single left-to-right pass. A word longer than two characters
 * that starts with "--" must be a known value option, which takes the following argument as its
 * value, or a known flag. Everything else, including "-x", "-" and a bare "--", is kept as
 * positional. The accessors then look up the sorted containers.
 */
#include "app/CommandArgs.h"

#include <charconv>

namespace velmora::app {

CommandArgs::CommandArgs(const std::vector<std::string>& args,
                         const std::set<std::string>& valueOptions,
                         const std::set<std::string>& flagOptions) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.size() > 2 && a.rfind("--", 0) == 0) {
      if (valueOptions.count(a)) {
        if (i + 1 >= args.size()) throw UsageError("falta el valor de " + a);
        // The value is taken as it stands even when it starts with "--". A value option given
        // twice is refused, while a repeated flag is simply inserted again into the set.
        if (!options_.emplace(a, args[++i]).second) throw UsageError("opción repetida: " + a);
      } else if (flagOptions.count(a)) {
        flags_.insert(a);
      } else {
        throw UsageError("opción desconocida: " + a);
      }
    } else {
      positional_.push_back(a);
    }
  }
}

std::optional<std::string> CommandArgs::Option(const std::string& name) const {
  const auto it = options_.find(name);
  if (it == options_.end()) return std::nullopt;
  return it->second;
}

std::string CommandArgs::Required(const std::string& name) const {
  const auto v = Option(name);
  if (!v) throw UsageError("falta la opción " + name);
  return *v;
}

std::optional<long long> CommandArgs::IntOption(const std::string& name, long long min,
                                                long long max) const {
  const auto v = Option(name);
  if (!v) return std::nullopt;
  long long n = 0;
  // The whole text must be consumed, so "12x", " 12" and "+12" are refused, as are values outside
  // long long, which from_chars reports as out of range.
  const auto res = std::from_chars(v->data(), v->data() + v->size(), n);
  if (res.ec != std::errc() || res.ptr != v->data() + v->size() || n < min || n > max)
    throw UsageError("valor inválido para " + name + ": " + *v);
  return n;
}

}  // namespace velmora::app
