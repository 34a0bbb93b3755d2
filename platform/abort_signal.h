// Ctrl-C for the terminal programs: the interrupt raises the job's abort flag instead of ending
// the process, so that a run stops at its next check and leaves nothing half-written.
#pragma once

// From now on SIGINT and SIGTERM set the abort flag; a second one of them ends the process the
// usual way. Returns 1, or 0 with errno set.
int InstallAbortSignal();

// 1 once such a signal has arrived.
int AbortSignalArrived();
