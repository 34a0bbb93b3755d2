// Selection and the supervised run of the subcommands.
#include "run_job.h"

#include <chrono>

#include "abort_signal.h"
#include "args.h"
#include "commands.h"
#include "file.h"
#include "filter.h"
#include "filters.h"
#include "folders.h"
#include "run_log.h"
#include "status.h"
#include "terminal.h"
#include "worker.h"

namespace crv {

int SelectFiles(Context& ctx, const std::vector<std::string>& operands, bool recurse,
                FileList* list, std::string* missing, const FilterSet* filter) {
  WalkContext walk;
  walk.list = list;
  walk.recurse = recurse;
  walk.sorted = true;
  walk.apply_filter = filter != nullptr;
  walk.filter = filter;
  for (const std::string& operand : operands) {
    std::string path = AbsolutePath(operand);
    if (IsFolder(path)) {
      if (!AddFolderWalk(ctx, walk, path)) return 0;
      continue;
    }
    if (FindFile(*list, path, true)) continue;
    if (filter && FileExists(path) && !FilePassesFilter(ctx, *filter, path)) continue;
    FileNode* node = InsertFile(*list, path, true);
    if (!node) {
      *missing = operand;
      return 0;
    }
    AddToTotals(*list, *node);
  }
  // Without recursion the subfolders that a walk lists are left out, not walked later.
  if (!recurse) {
    std::vector<std::string> folders;
    for (const FileNode& node : list->nodes)
      if (IsFolder(node.path)) folders.push_back(node.path);
    for (const std::string& folder : folders) RemoveFile(*list, folder, true);
  }
  return 1;
}

int CountSelection(Job& job, const FileList& list) {
  std::vector<std::string> files;
  if (!FlattenFileList(job, list, &files)) return 0;
  uint64_t total = 0;
  for (const std::string& file : files) {
    uint64_t size = 0;
    if (GetFileSizeByName(file, &size)) total += size;
  }
  job.files_left = static_cast<uint32_t>(files.size());
  job.total_bytes = total;
  job.bytes_done = 0;
  return 1;
}

int RunOnWorker(Job& job, CliHost& host, std::function<int()> routine, uint32_t level) {
  job.ClearAbort();
  InstallAbortSignal(&job.abort);
  // The job ends with the command; a later signal must not reach it.
  struct Detach {
    ~Detach() { DetachAbortSignal(); }
  } detach;
  WorkerThread worker;
  auto start = std::chrono::steady_clock::now();
  host.StartProgress();
  if (!StartWorker(job, &worker, std::move(routine), level)) {
    host.StopProgress();
    return Failure("cannot start the worker thread");
  }
  int exit_code = JoinWorker(&worker);
  // The routine's last error code belongs to the worker thread, which left it in the job.
  uint32_t status = job.last_error.load(std::memory_order_relaxed);
  RunEnd end = EndOf(exit_code, status);
  auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start)
          .count();
  LogRunEnd(job, exit_code, status, static_cast<uint32_t>(seconds));
  // Ctrl-C or a cancel at the last question finds no later check in the run: it was still
  // stopped by the user.
  if (end == kRunCompleted && job.Aborted()) end = kRunAborted;
  host.StopProgress(end == kRunCompleted);
  if (end == kRunAborted) {
    // Without a terminal nobody cancelled: a question was answered by cancelling the run.
    if (!AbortSignalArrived() && !StdinIsTerminal())
      return Failure("the run was cancelled: a question could not be asked without a terminal");
    // Ctrl-C, or a cancel typed at a question; said once, whoever noticed it.
    if (!host.abort_told()) WriteStderr(AbortLine(job.thread_id) + "\n");
    return kExitAborted;
  }
  if (end == kRunFailed || host.errors() > 0) return kExitFailed;
  return kExitCompleted;
}

}  // namespace crv
