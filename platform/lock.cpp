// Exclusive flock on a lock file.
#include "lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

namespace crv {

int LockFileExclusive(const std::string& path, FileLock* lock) {
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return 0;
  File file(fd);
  while (::flock(fd, LOCK_EX) != 0)
    if (errno != EINTR) return 0;
  lock->file = std::move(file);
  return 1;
}

}  // namespace crv
