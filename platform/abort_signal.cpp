// The interrupt handler that turns Ctrl-C into a run's abort flag.
#include "abort_signal.h"

#include <signal.h>

namespace crv {

namespace {
volatile sig_atomic_t g_arrived = 0;
// The flag the handler raises; set before the handler is installed.
std::atomic<std::atomic<uint32_t>*> g_flag{nullptr};

extern "C" void OnAbortSignal(int) {
  g_arrived = 1;
  // Lock-free atomic loads and stores are safe in a signal handler.
  if (std::atomic<uint32_t>* flag = g_flag.load(std::memory_order_relaxed))
    flag->store(1, std::memory_order_relaxed);
}
}  // namespace

int InstallAbortSignal(std::atomic<uint32_t>* flag) {
  static_assert(std::atomic<uint32_t>::is_always_lock_free);
  static_assert(std::atomic<std::atomic<uint32_t>*>::is_always_lock_free);
  g_flag.store(flag, std::memory_order_relaxed);
  struct sigaction action = {};
  action.sa_handler = OnAbortSignal;
  // Restarted calls keep the engine's reads and writes whole; the second signal is not caught.
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  if (sigaction(SIGINT, &action, nullptr) != 0) return 0;
  if (sigaction(SIGTERM, &action, nullptr) != 0) return 0;
  return 1;
}

void DetachAbortSignal() {
  g_flag.store(nullptr, std::memory_order_relaxed);
}

int AbortSignalArrived() {
  return g_arrived ? 1 : 0;
}

}  // namespace crv
