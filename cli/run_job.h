// What the subcommands share: the selection from the operands, and the run on a worker thread
// with Ctrl-C, the progress bar and the exit status.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cli_host.h"
#include "filelist.h"

// Puts the files named by operands into list (sorted). A folder gives the files in it, and with
// recurse those of its subfolders too. Returns 1, or 0 with the first name that names nothing in
// *missing.
int SelectFiles(const std::vector<std::string>& operands, bool recurse, FileList* list,
                std::string* missing);

// Sets the job's file count and total bytes from the files of list. Returns 0 on abort.
int CountSelection(const FileList& list);

// Runs routine on the worker thread at level while Ctrl-C raises the abort flag and the bar
// shows progress. Returns the exit status: 0 completed without an error message, 1 failed (or
// completed after an error message, or cancelled by a question's answer without a terminal),
// 130 aborted by Ctrl-C or by the user at the terminal.
int RunOnWorker(CliHost& host, std::function<int()> routine, uint32_t level);
