// Selection and the supervised run of the subcommands.
#include "run_job.h"

#include "abort_signal.h"
#include "args.h"
#include "commands.h"
#include "file.h"
#include "folders.h"
#include "job.h"
#include "status.h"
#include "terminal.h"
#include "worker.h"

int SelectFiles(const std::vector<std::string>& operands, bool recurse, FileList* list,
                std::string* missing) {
  WalkContext ctx;
  ctx.list = list;
  ctx.recurse = recurse;
  ctx.sorted = true;
  for (const std::string& operand : operands) {
    std::string path = AbsolutePath(operand);
    if (IsFolder(path)) {
      if (!AddFolderWalk(ctx, path)) return 0;
      continue;
    }
    if (FindFile(*list, path, true)) continue;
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

int CountSelection(const FileList& list) {
  std::vector<std::string> files;
  if (!FlattenFileList(list, &files)) return 0;
  uint64_t total = 0;
  for (const std::string& file : files) {
    uint64_t size = 0;
    if (GetFileSizeByName(file, &size)) total += size;
  }
  g_job.files_left = static_cast<uint32_t>(files.size());
  g_job.total_bytes = total;
  g_job.bytes_done = 0;
  return 1;
}

int RunOnWorker(CliHost& host, std::function<int()> routine, uint32_t level) {
  g_job.abort = 0;
  InstallAbortSignal();
  WorkerThread worker;
  host.StartProgress();
  if (!StartWorker(&worker, std::move(routine), level)) {
    host.StopProgress();
    return Failure("cannot start the worker thread");
  }
  int exit_code = JoinWorker(&worker);
  uint32_t status = GetLastErrorCode();
  RunEnd end = EndOf(exit_code, status);
  // Ctrl-C or a cancel at the last question finds no later check in the run: it was still
  // stopped by the user.
  if (end == kRunCompleted && g_job.abort.load(std::memory_order_relaxed)) end = kRunAborted;
  host.StopProgress(end == kRunCompleted);
  if (end == kRunAborted) {
    // Without a terminal nobody cancelled: a question was answered by cancelling the run.
    if (!AbortSignalArrived() && !StdinIsTerminal())
      return Failure("the run was cancelled: a question could not be asked without a terminal");
    // Ctrl-C, or a cancel typed at a question; said once, whoever noticed it.
    if (!host.abort_told()) WriteStderr(AbortLine() + "\n");
    return kExitAborted;
  }
  if (end == kRunFailed || host.errors() > 0) return kExitFailed;
  return kExitCompleted;
}
