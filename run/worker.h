// The worker thread routines of a run: per-file encryption, encryption into one container,
// decryption and wiping, each walking its list with the job of its run, and the thread that runs
// one.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "filelist.h"
#include "job.h"
#include "listing.h"
#include "wipe.h"

namespace crv {

// The current output name of an output entry: with the self-extracting flag ".exe" is appended
// unless the name already ends in ".exe" in any letter case.
std::string OutputNameFor(const std::string& entry_name, bool sfx);

// The wipe group of the job's wipe-on-success values (no question before each file).
WipeSettings JobWipeSettings(const Job& job);

// Encryption, one container per input of selection, whatever job.output_mode says. Returns 1
// with status 0 when every output was written, 0 with status 2581 on abort or the failure's
// status. produced (optional) receives every output written, sorted.
int EncryptPerFile(Job& job, const FileList& selection, FileList* produced = nullptr);

// Encryption, all inputs of selection into job.single_output_name, then the inputs wiped when
// asked. Returns as EncryptPerFile.
int EncryptSingle(Job& job, const FileList& selection, FileList* produced = nullptr);

// Decryption of every container in turn, each wiped after it was decrypted when asked.
// Returns 1 with status 0, or 0 with status 2581 or the failure's status.
int DecryptContainers(Job& job, const std::vector<ContainerEntry>& containers);

// The wipe run over the files of selection, folders walked into their files.
int WipeSelection(Job& job, const FileList& selection, WipeSettings* group);

// How a run ended.
enum RunEnd { kRunCompleted, kRunAborted, kRunFailed };
RunEnd EndOf(int exit_code, uint32_t status);

// One worker thread. The routine's return value is its exit code.
struct WorkerThread {
  std::thread thread;
  std::atomic<int> ended{0};
  int exit_code = 0;
  WorkerThread() = default;
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;
  ~WorkerThread() {
    if (thread.joinable()) thread.join();
  }
};

// Starts routine, the work of the run job, on a thread of its own at the priority of level
// ("Thread Level": 0 lowest, 1 normal, 2 highest), with its number in job.thread_id and the line
// "Thread %d at priority %ld created" in the job's log. When the routine returns, the thread's
// last error code goes to job.last_error before worker->ended is set, so that the thread that
// started the run can tell how it ended (its own last error code is its own). worker->exit_code
// is for reading once ended is set or the thread joined. Returns 1, or 0 when no thread could be
// created (nothing ran).
int StartWorker(Job& job, WorkerThread* worker, std::function<int()> routine, uint32_t level);

// Waits for the thread's end and returns its exit code.
int JoinWorker(WorkerThread* worker);

}  // namespace crv
