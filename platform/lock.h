// Exclusive locks between processes: an flock on a lock file, held while the record lives. It
// stands in for a named mutex.
#pragma once
#include <string>

#include "file.h"

namespace crv {

struct FileLock {
  File file;  // the lock goes with the descriptor
};

// Creates path (mode 0600) when missing and waits without time limit for the exclusive lock on
// it. Returns 1, or 0 with errno set.
int LockFileExclusive(const std::string& path, FileLock* lock);

}  // namespace crv
