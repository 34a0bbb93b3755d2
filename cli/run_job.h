// What the subcommands share: the selection from the operands, and the run on a worker thread
// with Ctrl-C, the progress bar and the exit status.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cli_host.h"
#include "filelist.h"
#include "job.h"

namespace crv {

struct FilterSet;

// Puts the files named by operands into list (sorted). A folder gives the files in it, and with
// recurse those of its subfolders too; the walk shows through ctx and stops at its abort flag.
// With filter, only the files that pass it are taken, named or found in a walk. Returns 1, or 0
// with the first name that names nothing in *missing (empty after an abort).
int SelectFiles(Context& ctx, const std::vector<std::string>& operands, bool recurse,
                FileList* list, std::string* missing, const FilterSet* filter = nullptr);

// Sets the job's file count and total bytes from the files of list. Returns 0 on abort.
int CountSelection(Job& job, const FileList& list);

// Runs routine for job on the worker thread at level while Ctrl-C raises the job's abort flag
// and host's bar shows its progress. Returns the exit status: 0 completed without an error
// message, 1 failed (or completed after an error message, or cancelled by a question's answer
// without a terminal), 130 aborted by Ctrl-C or by the user at the terminal. How the run ended
// and its statistics go to the job's log at its level.
int RunOnWorker(Job& job, CliHost& host, std::function<int()> routine, uint32_t level);

}  // namespace crv
