// The interrupt handler that turns Ctrl-C into the job's abort flag.
#include "abort_signal.h"

#include <signal.h>

#include "job.h"

namespace {
volatile sig_atomic_t g_arrived = 0;

extern "C" void OnAbortSignal(int) {
  g_arrived = 1;
  // A lock-free atomic store is safe in a signal handler.
  g_job.abort.store(1, std::memory_order_relaxed);
}
}  // namespace

int InstallAbortSignal() {
  static_assert(std::atomic<uint32_t>::is_always_lock_free);
  struct sigaction action = {};
  action.sa_handler = OnAbortSignal;
  // Restarted calls keep the engine's reads and writes whole; the second signal is not caught.
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  if (sigaction(SIGINT, &action, nullptr) != 0) return 0;
  if (sigaction(SIGTERM, &action, nullptr) != 0) return 0;
  return 1;
}

int AbortSignalArrived() {
  return g_arrived ? 1 : 0;
}
