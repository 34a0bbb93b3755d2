// Thread priorities on Linux: each thread has a nice value of its own, set through its thread id.
#include "thread_level.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace crv {

int SetCurrentThreadLevel(uint32_t level) {
  id_t tid = static_cast<id_t>(syscall(SYS_gettid));
  switch (level) {
    case 0:
      return setpriority(PRIO_PROCESS, tid, 19) == 0 ? 1 : 0;
    case 2:
      return setpriority(PRIO_PROCESS, tid, -20) == 0 ? 1 : 0;
    default:
      return 1;
  }
}

int CurrentThreadNice() {
  errno = 0;
  return getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
}

uint32_t CurrentThreadId() {
  return static_cast<uint32_t>(syscall(SYS_gettid));
}

}  // namespace crv
