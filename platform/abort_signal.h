// Ctrl-C for the terminal programs: the interrupt raises a run's abort flag instead of ending
// the process, so that the run stops at its next check and leaves nothing half-written.
#pragma once
#include <atomic>
#include <cstdint>

namespace crv {

// From now on SIGINT and SIGTERM set *flag to 1; a second one of them ends the process the usual
// way. flag must outlive the handler (the run's abort flag, installed by whoever makes the run).
// Returns 1, or 0 with errno set.
int InstallAbortSignal(std::atomic<uint32_t>* flag);
// The handler stays but no longer touches the flag given to it, whose run is over.
void DetachAbortSignal();

// 1 once such a signal has arrived.
int AbortSignalArrived();

}  // namespace crv
