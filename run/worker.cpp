// The worker routines: each walks its list, calls the engine once per output or container,
// wipes what succeeded when asked, and leaves the run's outcome in the last error code.
#include "worker.h"

#include <cctype>
#include <system_error>

#include "decode.h"
#include "encode.h"
#include "host.h"
#include "job.h"
#include "log.h"
#include "status.h"
#include "thread_level.h"
#include "wipe_run.h"

namespace {
int Aborted() {
  SetLastErrorCode(2581);
  return 0;
}

bool EndsWithExe(const std::string& name) {
  static constexpr char kExe[] = ".exe";
  if (name.size() < 4) return false;
  for (size_t i = 0; i < 4; ++i) {
    unsigned char c = static_cast<unsigned char>(name[name.size() - 4 + i]);
    if (std::tolower(c) != kExe[i]) return false;
  }
  return true;
}

// Appends the output's name to the output list file and keeps it among the produced outputs.
// Returns 0 only on a failed append.
int RecordOutput(FileList* produced) {
  const std::string& name = g_job.current_output_name;
  if (g_job.output_list_file && Failed(AddMsgToLog(g_job.output_list_file, name))) return 0;
  if (produced) InsertFile(*produced, name, true);
  return 1;
}

// Wipes one file with the wipe-on-success group of the run type. Returns 0 when the wipe failed
// (status set) or an abort came during its passes.
int WipeAfterSuccess(const std::string& path, int run_type) {
  AddRunLine(FormatMsg("Wiping %s", {FileNamePart(path)}), 2);
  WipeFile(path, JobWipeSettings(), run_type);
  if (GetLastErrorCode() != 0) return 0;
  // The file is partly overwritten: the run did not complete.
  if (AbortRequested()) return Aborted();
  return 1;
}

// The routine decides the naming, whatever the job's output mode says.
int BuildOutputs(const FileList& selection, uint32_t mode, std::vector<OutputEntry>* outputs) {
  return BuildOutputList(selection, mode, g_job.output_extension, g_job.single_output_name,
                         outputs);
}
}  // namespace

std::string OutputNameFor(const std::string& entry_name, bool sfx) {
  if (!sfx || EndsWithExe(entry_name)) return entry_name;
  return entry_name + ".exe";
}

WipeSettings JobWipeSettings() {
  WipeSettings group;
  group.passes = g_job.wipe_passes;
  group.zeros_last = g_job.wipe_zeros;
  group.attribute_mask = g_job.wipe_attributes;
  group.keep_folders = g_job.wipe_subfolder;
  group.confirm = 0;
  return group;
}

int EncryptPerFile(const FileList& selection, FileList* produced) {
  constexpr int kRunTypeEncryption = 0;
  std::vector<OutputEntry> outputs;
  if (Failed(BuildOutputs(selection, 0, &outputs))) return 0;
  for (const OutputEntry& entry : outputs) {
    if (AbortRequested()) return Aborted();
    std::string name = OutputNameFor(entry.name, g_job.sfx != 0);
    g_job.current_output_name = name;
    std::vector<std::string> added;
    if (Failed(encode(name, entry.inputs, &added))) return 0;
    if (!RecordOutput(produced)) return 0;
    // Only what went into the container is wiped: an input the replace decision kept out is
    // stored nowhere.
    if (g_job.wipe_on_success == 1) {
      for (const std::string& input : added)
        if (!WipeAfterSuccess(input, kRunTypeEncryption)) return 0;
    }
  }
  SetLastErrorCode(0);
  return 1;
}

int EncryptSingle(const FileList& selection, FileList* produced) {
  constexpr int kRunTypeEncryption = 0;
  std::vector<OutputEntry> outputs;
  if (Failed(BuildOutputs(selection, 1, &outputs))) return 0;
  uint32_t files_left = g_job.files_left.load(std::memory_order_relaxed);
  if (outputs.empty()) {
    SetLastErrorCode(0);
    return 1;
  }
  const OutputEntry& entry = outputs.front();
  std::string name = OutputNameFor(entry.name, g_job.sfx != 0);
  g_job.current_output_name = name;
  std::vector<std::string> added;
  if (Failed(encode(name, entry.inputs, &added))) return 0;
  if (!RecordOutput(produced)) return 0;

  if (g_job.wipe_on_success == 1) {
    Host* host = g_job.host;
    g_job.bytes_done.store(0, std::memory_order_relaxed);
    g_job.files_left.store(files_left, std::memory_order_relaxed);
    if (host) {
      host->SetProgressField(2187, "");
      host->SetProgressField(2203,
                             FormatMsg(" Wipe Zeros: %s ", {g_job.wipe_zeros ? "Yes" : "No"}));
    }
    for (const std::string& input : added) {
      if (AbortRequested()) return Aborted();
      if (!WipeAfterSuccess(input, kRunTypeEncryption)) return 0;
    }
  }
  SetLastErrorCode(0);
  return 1;
}

int DecryptContainers(const std::vector<ContainerEntry>& containers) {
  constexpr int kRunTypeDecryption = 1;
  for (const ContainerEntry& entry : containers) {
    if (AbortRequested()) return Aborted();
    bool whole = false;
    if (Failed(decode(entry, &whole))) return 0;
    if (g_job.wipe_on_success != 1) continue;
    // A container that was no container, was damaged or kept members back holds data that exists
    // nowhere else: it is not wiped.
    if (!whole) {
      AddRunLine(
          FormatMsg("Not wiping %s: not all of it could be extracted", {FileNamePart(entry.path)}),
          1);
      continue;
    }
    if (!WipeAfterSuccess(entry.path, kRunTypeDecryption)) return 0;
  }
  SetLastErrorCode(0);
  return 1;
}

int WipeSelection(const FileList& selection, WipeSettings* group) {
  std::vector<std::string> files;
  if (!FlattenFileList(selection, &files)) return 0;
  return WipeFiles(files, group);
}

RunEnd EndOf(int exit_code, uint32_t status) {
  if (exit_code == 1) return kRunCompleted;
  return status == 2581 ? kRunAborted : kRunFailed;
}

int StartWorker(WorkerThread* worker, std::function<int()> routine, uint32_t level) {
  worker->ended.store(0);
  worker->exit_code = 0;
  try {
    worker->thread = std::thread([worker, routine = std::move(routine), level] {
      SetCurrentThreadLevel(level);
      g_job.thread_id = CurrentThreadId();
      if (g_job.logging_level != 0)
        AppendLogLine(g_job.log, FormatMsg("Thread %d at priority %ld created",
                                           {g_job.thread_id, static_cast<long>(level)}));
      worker->exit_code = routine();
      worker->ended.store(1);
    });
  } catch (const std::system_error&) {
    return 0;
  }
  return 1;
}

int JoinWorker(WorkerThread* worker) {
  if (worker->thread.joinable()) worker->thread.join();
  return worker->exit_code;
}
