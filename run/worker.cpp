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
#include "path.h"
#include "status.h"
#include "thread_level.h"
#include "wipe_run.h"

namespace crv {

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
int RecordOutput(Job& job, FileList* produced) {
  const std::string& name = job.current_output_name;
  if (job.output_list_file && Failed(AddMsgToLog(job, job.output_list_file, name))) return 0;
  if (produced) InsertFile(*produced, name, true);
  return 1;
}

// Wipes one file with the wipe-on-success group of the run type. Returns 0 when the wipe failed
// (status set) or an abort came during its passes.
int WipeAfterSuccess(Job& job, const std::string& path, int run_type) {
  AddRunLine(job, FormatMsg("Wiping %s", {NamePart(path)}), LogLevel::kAll);
  WipeFile(job, path, JobWipeSettings(job), run_type);
  if (GetLastErrorCode() != 0) return 0;
  // The file is partly overwritten: the run did not complete.
  if (job.Aborted()) return Aborted();
  return 1;
}

// The routine decides the naming, whatever the job's output mode says.
int BuildOutputs(Job& job, const FileList& selection, OutputMode mode,
                 std::vector<OutputEntry>* outputs) {
  return BuildOutputList(job, selection, mode, job.output_extension, job.single_output_name,
                         outputs);
}
}  // namespace

std::string OutputNameFor(const std::string& entry_name, bool sfx) {
  if (!sfx || EndsWithExe(entry_name)) return entry_name;
  return entry_name + ".exe";
}

WipeSettings JobWipeSettings(const Job& job) {
  WipeSettings group;
  group.passes = job.wipe_passes;
  group.zeros_last = job.wipe_zeros;
  group.attribute_mask = job.wipe_attributes;
  group.keep_folders = job.wipe_subfolder;
  group.confirm = 0;
  return group;
}

int EncryptPerFile(Job& job, const FileList& selection, FileList* produced) {
  constexpr int kRunTypeEncryption = 0;
  std::vector<OutputEntry> outputs;
  if (Failed(BuildOutputs(job, selection, OutputMode::kPerFile, &outputs))) return 0;
  for (const OutputEntry& entry : outputs) {
    if (job.Aborted()) return Aborted();
    std::string name = OutputNameFor(entry.name, job.sfx);
    job.current_output_name = name;
    std::vector<std::string> added;
    if (Failed(encode(job, name, entry.inputs, &added))) return 0;
    if (!RecordOutput(job, produced)) return 0;
    // Only what went into the container is wiped: an input the replace decision kept out is
    // stored nowhere.
    if (job.wipe_on_success == 1) {
      for (const std::string& input : added)
        if (!WipeAfterSuccess(job, input, kRunTypeEncryption)) return 0;
    }
  }
  SetLastErrorCode(0);
  return 1;
}

int EncryptSingle(Job& job, const FileList& selection, FileList* produced) {
  constexpr int kRunTypeEncryption = 0;
  std::vector<OutputEntry> outputs;
  if (Failed(BuildOutputs(job, selection, OutputMode::kSingle, &outputs))) return 0;
  uint32_t files_left = job.files_left.load(std::memory_order_relaxed);
  if (outputs.empty()) {
    SetLastErrorCode(0);
    return 1;
  }
  const OutputEntry& entry = outputs.front();
  std::string name = OutputNameFor(entry.name, job.sfx);
  job.current_output_name = name;
  std::vector<std::string> added;
  if (Failed(encode(job, name, entry.inputs, &added))) return 0;
  if (!RecordOutput(job, produced)) return 0;

  if (job.wipe_on_success == 1) {
    Host* host = job.host;
    job.bytes_done.store(0, std::memory_order_relaxed);
    job.files_left.store(files_left, std::memory_order_relaxed);
    if (host) {
      host->SetProgressField(2187, "");
      host->SetProgressField(2203, FormatMsg(" Wipe Zeros: %s ", {job.wipe_zeros ? "Yes" : "No"}));
    }
    for (const std::string& input : added) {
      if (job.Aborted()) return Aborted();
      if (!WipeAfterSuccess(job, input, kRunTypeEncryption)) return 0;
    }
  }
  SetLastErrorCode(0);
  return 1;
}

int DecryptContainers(Job& job, const std::vector<ContainerEntry>& containers) {
  constexpr int kRunTypeDecryption = 1;
  for (const ContainerEntry& entry : containers) {
    if (job.Aborted()) return Aborted();
    bool whole = false;
    if (Failed(decode(job, entry, &whole))) return 0;
    if (job.wipe_on_success != 1) continue;
    // A container that was no container, was damaged or kept members back holds data that exists
    // nowhere else: it is not wiped.
    if (!whole) {
      AddRunLine(
          job, FormatMsg("Not wiping %s: not all of it could be extracted", {NamePart(entry.path)}),
          LogLevel::kSummary);
      continue;
    }
    if (!WipeAfterSuccess(job, entry.path, kRunTypeDecryption)) return 0;
  }
  SetLastErrorCode(0);
  return 1;
}

int WipeSelection(Job& job, const FileList& selection, WipeSettings* group) {
  std::vector<std::string> files;
  if (!FlattenFileList(job, selection, &files)) return 0;
  return WipeFiles(job, files, group);
}

RunEnd EndOf(int exit_code, uint32_t status) {
  if (exit_code == 1) return kRunCompleted;
  return status == 2581 ? kRunAborted : kRunFailed;
}

int StartWorker(Job& job, WorkerThread* worker, std::function<int()> routine, uint32_t level) {
  worker->ended.store(0);
  worker->exit_code = 0;
  job.last_error.store(0, std::memory_order_relaxed);
  try {
    worker->thread = std::thread([&job, worker, routine = std::move(routine), level] {
      SetCurrentThreadLevel(level);
      job.thread_id = CurrentThreadId();
      if (job.logging_level != LogLevel::kNothing)
        AppendLogLine(job.log, FormatMsg("Thread %d at priority %ld created",
                                         {job.thread_id.load(), static_cast<long>(level)}));
      worker->exit_code = routine();
      // The last error code is this thread's own: handed over before the end is announced.
      job.last_error.store(GetLastErrorCode(), std::memory_order_relaxed);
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

}  // namespace crv
