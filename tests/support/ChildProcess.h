// A second program run by a test (a process holding a database, one killed in mid-write), its
// standard output on a pipe to the test. The child is killed and waited for when the object goes,
// so a failing assertion never leaves it running.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace velmora::testing {

class ChildProcess {
 public:
  // Starts argv[0] with `argv`, `env` set in its environment. Every descriptor above 2 is closed
  // in the child: the database engine's files open in the test must not be shared with it (their
  // locks would be). Pid() is -1 when the pipe or the process could not be made.
  explicit ChildProcess(const std::vector<std::string>& argv,
                        const std::vector<std::pair<std::string, std::string>>& env = {});
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t Pid() const { return pid_; }

  // The next line the child writes, its '\n' kept; when the child closes its output or writes
  // nothing for `wait`, what came before (so a stuck child fails the test instead of hanging it).
  std::string ReadLine(std::chrono::milliseconds wait = std::chrono::seconds(30));

  // SIGKILL and wait; does nothing the second time.
  void Kill();

 private:
  pid_t pid_ = -1;
  int out_ = -1;  // read end of the child's standard output
};

}  // namespace velmora::testing
