// Arguments of one headless command: options ("--sheet 2"), flags ("--sheets") and positional
// values, in any order. Unknown or repeated options are usage errors, raised as UsageError.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace velmora::app {

class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class CommandArgs {
 public:
  // valueOptions take the next argument as their value; flagOptions stand alone.
  CommandArgs(const std::vector<std::string>& args, const std::set<std::string>& valueOptions,
              const std::set<std::string>& flagOptions);

  bool Flag(const std::string& name) const { return flags_.count(name) != 0; }
  std::optional<std::string> Option(const std::string& name) const;
  // The option's value or a usage error naming it.
  std::string Required(const std::string& name) const;
  // An integer option within [min, max], or a usage error.
  std::optional<long long> IntOption(const std::string& name, long long min, long long max) const;
  const std::vector<std::string>& Positional() const { return positional_; }

 private:
  std::map<std::string, std::string> options_;
  std::set<std::string> flags_;
  std::vector<std::string> positional_;
};

}  // namespace velmora::app
