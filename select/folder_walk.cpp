// The folder walk, the adding step of one chosen item, and the flattened lists a run works on.
#include <cerrno>

#include "dirwalk.h"
#include "file.h"
#include "filelist.h"
#include "filter.h"
#include "host.h"
#include "job.h"
#include "status.h"
#include "string_table.h"

namespace crv {

namespace {
constexpr unsigned kAbortCode = 2581;

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

// A user abort: no message, status 2581.
int Aborted() {
  SetLastErrorCode(kAbortCode);
  return 0;
}

void ShowReadingProgress(const Context& ctx, const FileList& list) {
  if (!ctx.host) return;
  ctx.host->SetProgressField(2188, FormatMsg(LoadString(1710), {list.count}));
  ctx.host->SetProgressField(2189, FormatMsg(LoadString(1707), {std::to_string(list.byte_total)}));
}

// One candidate entry: added when not listed yet (and, with the filter on, when the working set
// passes it). Every refresh_every added files the labels are refreshed and the abort flag
// checked (0: never). Returns 0 when the abort flag stops the walk.
int AddEntry(Context& ctx, WalkContext& walk, const std::string& path, uint32_t refresh_every) {
  FileList& list = *walk.list;
  if (walk.apply_filter) {
    FilterSet data;
    if (!GetFilterFromFile(ctx, path, &data)) return 1;  // reported; go on with the next entry
    if (walk.filter && !MatchFilter(*walk.filter, data)) return 1;
  }
  if (FindFile(list, path, walk.sorted)) return 1;
  FileNode* node = InsertFile(list, path, walk.sorted);
  if (!node) return 1;
  AddToTotals(list, *node);
  if (walk.add) walk.add(list, *node);
  if (refresh_every && list.count % refresh_every == 0) {
    ShowReadingProgress(ctx, list);
    if (ctx.Aborted()) return 0;
  }
  return 1;
}

// Appends the regular files below folder: its files in name order, then its subfolders.
int FlattenFolder(const Context& ctx, const std::string& folder, std::vector<std::string>* files) {
  std::vector<FolderEntry> entries;
  if (!ListFolder(folder, &entries)) return 1;  // an unreadable folder has nothing to add
  for (const FolderEntry& entry : entries) {
    if (ctx.Aborted()) return 0;
    if (entry.is_folder) continue;
    std::string path = JoinPath(folder, entry.name);
    FindData find;
    if (FindFileData(path, &find) && find.is_regular) files->push_back(path);
  }
  for (const FolderEntry& entry : entries) {
    if (!entry.is_folder || entry.is_link) continue;
    if (!FlattenFolder(ctx, JoinPath(folder, entry.name), files)) return 0;
  }
  return 1;
}
}  // namespace

int AddFolderWalk(Context& ctx, WalkContext& walk, const std::string& folder) {
  std::vector<FolderEntry> entries;
  if (!ListFolder(folder, &entries)) return 1;  // nothing found, as an empty search
  const uint32_t refresh_every = walk.apply_filter ? 10 : 20;
  for (const FolderEntry& entry : entries) {
    // Without recursion a subfolder is listed as an entry of its own.
    if (!entry.is_folder || !walk.recurse) {
      if (!AddEntry(ctx, walk, JoinPath(folder, entry.name), refresh_every)) return 0;
    }
    if (ctx.Aborted()) return 0;
  }
  if (!walk.recurse) return 1;
  for (const FolderEntry& entry : entries) {
    // Links to folders are not followed: a link to a folder above would never end.
    if (!entry.is_folder || entry.is_link) continue;
    if (ctx.Aborted()) return 0;
    if (!AddFolderWalk(ctx, walk, JoinPath(folder, entry.name))) return 0;
  }
  return 1;
}

int AddItem(Context& ctx, WalkContext& walk, const std::string& path) {
  FindData find;
  if (FindFileData(path, &find) && find.is_folder) {
    if (!walk.recurse) return 1;
    return AddFolderWalk(ctx, walk, path);
  }
  return AddEntry(ctx, walk, path, 0);
}

int FlattenFileList(Context& ctx, const FileList& list, std::vector<std::string>* files) {
  files->clear();
  for (const FileNode& node : list.nodes) {
    if (ctx.Aborted()) return Aborted();
    FindData find;
    // A link to a folder is not walked, as in a walk with recursion: its files were never chosen.
    if (FindFileData(node.path, &find) && find.is_folder && !find.is_link) {
      if (!FlattenFolder(ctx, node.path, files)) return Aborted();
    } else {
      files->push_back(node.path);
    }
  }
  SetLastErrorCode(0);
  return 1;
}

int BuildOutputList(Job& job, const FileList& list, OutputMode mode, const std::string& extension,
                    const std::string& single_output_name, std::vector<OutputEntry>* outputs) {
  outputs->clear();
  std::vector<std::string> inputs;
  if (!FlattenFileList(job, list, &inputs)) return 0;
  uint64_t total = 0;
  for (const std::string& input : inputs) {
    uint64_t size = 0;
    if (GetFileSizeByName(input, &size)) total += size;
  }
  if (mode == OutputMode::kPerFile) {
    for (const std::string& input : inputs)
      outputs->push_back(OutputEntry{input + "." + extension, {input}});
  } else if (!inputs.empty()) {
    outputs->push_back(OutputEntry{single_output_name, inputs});
  }
  job.files_left.store(static_cast<uint32_t>(inputs.size()), std::memory_order_relaxed);
  job.total_bytes.store(total, std::memory_order_relaxed);
  SetLastErrorCode(0);
  return 1;
}

}  // namespace crv
