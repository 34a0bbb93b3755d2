// The running process's own file (from /proc/self/exe) and current folder.
#include "process.h"

#include <limits.h>
#include <unistd.h>

#include <vector>

namespace crv {

int GetExecutablePath(std::string* path) {
  std::vector<char> buffer(PATH_MAX + 1);
  ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n < 0) return 0;
  path->assign(buffer.data(), static_cast<size_t>(n));
  return 1;
}

int GetCurrentFolder(std::string* path) {
  std::vector<char> buffer(PATH_MAX + 1);
  if (!getcwd(buffer.data(), buffer.size())) return 0;
  *path = buffer.data();
  return 1;
}

}  // namespace crv
