/*
 * Runs a helper program for the tests. The constructor builds argv and the merged environment
 * before fork, sends the child's standard output into a pipe and calls execve. ReadLine polls that
 * pipe one byte at a time. Kill, also run by the destructor, sends SIGKILL and reaps the child.
 */
#include "support/ChildProcess.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

extern char** environ;

namespace velmora::testing {

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::vector<std::pair<std::string, std::string>>& env) {
  if (argv.empty()) return;
  // Everything the child needs is made before fork: the test may run other threads (the
  // database engine's), so after it only async-signal-safe calls are allowed.
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<std::string> settings;
  for (const auto& [name, value] : env) settings.push_back(name + "=" + value);
  std::vector<char*> envp;
  // An inherited variable is dropped only when its name matches exactly, followed by "=". Setting
  // FIREBIRD therefore leaves FIREBIRD_LOCK in place unless it is listed too.
  for (char** e = environ; *e != nullptr; ++e) {
    bool replaced = false;
    for (const auto& [name, value] : env)
      replaced = replaced ||
                 (std::strncmp(*e, name.c_str(), name.size()) == 0 && (*e)[name.size()] == '=');
    if (!replaced) envp.push_back(*e);
  }
  for (auto& s : settings) envp.push_back(s.data());
  envp.push_back(nullptr);
  int fds[2];
  if (pipe(fds) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    dup2(fds[1], STDOUT_FILENO);
    for (int fd = 3; fd < 1024; ++fd) close(fd);
    execve(args[0], args.data(), envp.data());
    // If execve fails, the child exits with 127 and writes nothing, so ReadLine returns "".
    _exit(127);
  }
  // The parent closes its copy of the write end, so reads see end-of-file once the child exits.
  close(fds[1]);
  if (pid_ < 0) {
    close(fds[0]);
    return;
  }
  out_ = fds[0];
}

ChildProcess::~ChildProcess() {
  Kill();
  if (out_ >= 0) close(out_);
}

std::string ChildProcess::ReadLine(std::chrono::milliseconds wait) {
  std::string line;
  if (out_ < 0) return line;
  pollfd pfd{out_, POLLIN, 0};
  char ch;
  // The timeout applies to each byte's wait, not to the whole line.
  while (poll(&pfd, 1, static_cast<int>(wait.count())) > 0 && read(out_, &ch, 1) == 1) {
    line.push_back(ch);
    if (ch == '\n') break;
  }
  return line;
}

void ChildProcess::Kill() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
}

}  // namespace velmora::testing
