// Finding and running helper programs with posix_spawn.
#include "run_program.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

// The current environment is handed on unchanged to each spawned program.
extern char** environ;

namespace crv {

std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  // An unset PATH falls back to this fixed list.
  std::string folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
  // The <= also visits a trailing empty entry: "/bin:" gives "/bin" and then "".
  for (size_t start = 0; start <= folders.size();) {
    size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    std::string folder = folders.substr(start, end - start);
    // An empty entry of $PATH means the current folder, which is not searched here.
    if (!folder.empty() && folder[0] == '/') {
      std::string candidate = folder + "/" + name;
      if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    start = end + 1;
  }
  return std::string();
}

int RunProgram(const std::string& program, const std::vector<std::string>& args, int* status) {
  std::vector<char*> argv;
  // These pointers refer to args' own strings and stay valid for the spawn because args outlives
  // it.
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // In the child, descriptors 0, 1 and 2 are reopened on /dev/null; the parent's descriptors are
  // not changed.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  // posix_spawn does not search PATH, so program must be a path, such as one from FindProgram.
  int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns its error number instead of setting errno, so it is copied to errno here.
  if (rc != 0) {
    errno = rc;
    return 0;
  }
  int wstatus = 0;
  // The wait is retried when a signal interrupts it; any other failure returns 0 with waitpid's
  // errno.
  while (::waitpid(pid, &wstatus, 0) < 0)
    if (errno != EINTR) return 0;
  *status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  return 1;
}

}  // namespace crv
