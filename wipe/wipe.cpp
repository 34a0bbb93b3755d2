// WipeFile: the pass schedule over shared mappings of whole clusters, a window at a time, or
// through a 32768-byte buffer where the file cannot be mapped, then truncation, zero times,
// deletion and the removal of emptied folders.
#include "wipe.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "file.h"
#include "filetime.h"
#include "host.h"
#include "job.h"
#include "mounts.h"
#include "pass_transform.h"
#include "path.h"
#include "status.h"
#include "wipe_io.h"

namespace crv {

namespace {
constexpr char kOp[] = "WipeFile";
constexpr unsigned long kBufferSize = 32768;
constexpr int kPassField = 2202;
// The mapped method works through the file a window at a time, so the memory it holds stays
// bounded whatever the file's size; a multiple of the page size and of the cipher's block.
constexpr uint64_t kMapWindow = uint64_t{8} << 20;
std::atomic<uint64_t> g_map_window{kMapWindow};

// The test hook; the mutex lets two runs wipe while a test sets or clears it.
std::mutex g_pass_hook_mutex;
std::function<void(int, bool)> g_pass_hook;

enum class Outcome { kDone, kAborted, kFallback, kFailed };

// The pass schedule of a settings group.
struct Schedule {
  explicit Schedule(const WipeSettings& g)
      : cipher_passes(g.zeros_last ? (g.passes > 0 ? g.passes - 1 : 0) : g.passes),
        zero_pass(g.zeros_last != 0) {}
  uint32_t cipher_passes;
  bool zero_pass;
};

void AddLine(const Job& job, const std::string& text) {
  if (job.host) job.host->AddProgressLine(text);
}

void ShowPass(const Job& job, int run_type, const std::string& label) {
  if (run_type == kRunTypeWipe && job.host) job.host->SetProgressField(kPassField, label);
}

void PassDone(int pass, bool mapped) {
  // Called outside the lock: a copy, so that a hook may itself wipe or set the hook.
  std::function<void(int, bool)> hook;
  {
    std::lock_guard<std::mutex> lock(g_pass_hook_mutex);
    if (!g_pass_hook) return;
    hook = g_pass_hook;
  }
  hook(pass, mapped);
}

// Counts a file that the wipe run has finished with, wiped or not.
void CountDone(Job& job, uint64_t size, int run_type) {
  if (run_type == kRunTypeWipe) job.bytes_done.fetch_add(size, std::memory_order_relaxed);
}

// The failure exit after the failure has been reported; handles close as their owners go.
int FailureExit(Job& job, uint64_t size, int run_type) {
  CountDone(job, size, run_type);
  return 1;
}

// One mapped pass over the region, window by window, each window flushed to the disk before the
// next is mapped, so the pass has reached the disk when it returns. Returns 1, or 0 when a window
// cannot be mapped or flushed.
int MappedPass(File& file, uint64_t region, const std::string& path, bool zeros) {
  const uint64_t window = g_map_window.load(std::memory_order_relaxed);
  for (uint64_t offset = 0; offset < region; offset += window) {
    FileMapping view;
    size_t length = static_cast<size_t>(std::min(window, region - offset));
    if (!MapFileWindow(file, offset, length, &view)) return 0;
    if (zeros)
      std::memset(view.data(), 0, view.size());
    else
      WipePassTransform(view.data(), view.size(), path);
    if (!FlushMapping(view)) return 0;
  }
  return 1;
}

// The mapped method: every pass over the file's whole clusters, each flushed to the disk. On
// kDone the file stays open in *file for the finishing steps.
Outcome MappedPasses(const Job& job, const std::string& path, uint64_t size,
                     const Schedule& schedule, int run_type, File* file) {
  if (size == 0) return Outcome::kFallback;
  int drive = GetDriveTypeOfPath(path);
  if (drive != kDriveFixed && drive != kDriveRemovable) return Outcome::kFallback;
  uint64_t cluster = 0;
  if (!GetClusterSize(path, &cluster) || cluster == 0) return Outcome::kFallback;
  File f;
  if (!OpenFileOverwrite(path, &f)) return Outcome::kFallback;
  uint64_t region = (size + cluster - 1) / cluster * cluster;
  if (!ReserveFileSpace(f, region)) return Outcome::kFallback;

  int pass = 1;
  for (; pass <= static_cast<int>(schedule.cipher_passes); ++pass) {
    if (job.Aborted()) return Outcome::kAborted;
    ShowPass(job, run_type, FormatMsg(" Wipe Pass: %d ", {pass}));
    if (!MappedPass(f, region, path, false)) return Outcome::kFallback;
    PassDone(pass, true);
  }
  if (schedule.zero_pass) {
    ShowPass(job, run_type, " Wipe Pass: Zeros");
    if (!MappedPass(f, region, path, true)) return Outcome::kFallback;
    PassDone(pass, true);
  }
  *file = std::move(f);
  return Outcome::kDone;
}

// One buffered pass from the file start: each chunk read, transformed (or zeroed) and written
// back where it came from. Returns 1, or 0 after reporting the failure.
int BufferedPass(const Job& job, File& file, uint8_t* buffer, const std::string& path, bool zeros) {
  for (;;) {
    long n = ReadFile(file, buffer, kBufferSize);
    // A failed read is not the end of the file: what follows would stay unwiped.
    if (n < 0) return ReportFailure(job, kOp, 2007, {kBufferSize, errno});
    if (n == 0) break;
    if (!SeekFile(file, -n, SEEK_CUR)) return ReportFailure(job, kOp, 2012, {-n, errno});
    if (zeros)
      std::memset(buffer, 0, static_cast<size_t>(n));
    else
      WipePassTransform(buffer, static_cast<size_t>(n), path);
    if (WriteFile(file, buffer, static_cast<size_t>(n)) != n)
      return ReportFailure(job, kOp, 2001, {n, errno});
  }
  if (!SeekFile(file, 0, SEEK_SET)) return ReportFailure(job, kOp, 2012, {0, errno});
  return 1;
}

// The buffered method: the whole schedule through one 32768-byte buffer.
Outcome BufferedPasses(const Job& job, const std::string& path, const Schedule& schedule,
                       int run_type, File* file) {
  if (!OpenFileOverwrite(path, file)) {
    ReportFailure(job, kOp, 2000, {path, errno});
    return Outcome::kFailed;
  }
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[kBufferSize]());
  if (!buffer) {
    ReportFailure(job, kOp, 2008, {kBufferSize, errno});
    return Outcome::kFailed;
  }
  int pass = 1;
  for (; pass <= static_cast<int>(schedule.cipher_passes); ++pass) {
    if (job.Aborted()) return Outcome::kAborted;
    ShowPass(job, run_type, FormatMsg(" Wipe Pass: %d ", {pass}));
    if (!BufferedPass(job, *file, buffer.get(), path, false)) return Outcome::kFailed;
    PassDone(pass, false);
  }
  if (!FlushFile(*file)) {
    ReportFailure(job, kOp, 2604, {path, errno});
    return Outcome::kFailed;
  }
  if (schedule.zero_pass) {
    ShowPass(job, run_type, " Wipe Pass: Zeros");
    if (!BufferedPass(job, *file, buffer.get(), path, true)) return Outcome::kFailed;
    PassDone(pass, false);
  }
  return Outcome::kDone;
}

// Removes the folders of path from the innermost outwards, up to the first that cannot go.
void RemoveEmptyFolders(const std::string& path) {
  std::string folder = path;
  for (;;) {
    folder = FolderPart(folder);
    // A name without a folder, or the root: nothing to remove.
    if (folder.empty() || folder == "/") return;
    if (!RemoveFolder(folder)) return;
  }
}
}  // namespace

const char* WipeSkipText(uint32_t attributes, uint32_t mask) {
  if ((mask & 1) && (attributes & FILE_ATTRIBUTE_READONLY)) return "%s: Read-Only item skipped";
  if ((mask & 4) && (attributes & FILE_ATTRIBUTE_SYSTEM)) return "%s: System item skipped";
  if ((mask & 2) && (attributes & FILE_ATTRIBUTE_HIDDEN)) return "%s: Hidden item skipped";
  return nullptr;
}

int WipeFile(Job& job, const std::string& path, const WipeSettings& group, int run_type) {
  uint64_t size = 0;
  {
    File in;
    if (!OpenFileExamine(path, &in)) {
      ReportFailure(job, kOp, 2014, {path, errno});
      return FailureExit(job, size, run_type);
    }
    // Sizes are 64-bit here: files of 4 GB and more are wiped whole.
    if (!GetFileSize(in, &size)) {
      ReportFailure(job, kOp, 2010, {errno});
      return FailureExit(job, size, run_type);
    }
  }

  uint32_t attributes = 0;
  if (!GetFileAttributesW32(path, &attributes)) {
    ReportFailure(job, kOp, 2016, {path, errno});
    return FailureExit(job, size, run_type);
  }
  uint32_t mask = group.attribute_mask & 0xFF;
  if (const char* skip = WipeSkipText(attributes, mask)) {
    AddLine(job, FormatMsg(skip, {NamePart(path)}));
    CountDone(job, size, run_type);
    SetLastErrorCode(0);
    return 1;
  }
  constexpr uint32_t kGuarded =
      FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  if ((attributes & kGuarded) && !SetFileAttributesW32(path, FILE_ATTRIBUTE_NORMAL)) {
    ReportFailure(job, kOp, 2023, {path, errno});
    return FailureExit(job, size, run_type);
  }

  Schedule schedule(group);
  File file;
  Outcome outcome = MappedPasses(job, path, size, schedule, run_type, &file);
  if (outcome == Outcome::kFallback) outcome = BufferedPasses(job, path, schedule, run_type, &file);
  if (outcome == Outcome::kAborted) return 1;
  if (outcome == Outcome::kFailed) return FailureExit(job, size, run_type);

  // Overwrites that never reached the disk are no wipe: the file stays.
  if (!FlushFile(file)) {
    ReportFailure(job, kOp, 2604, {path, errno});
    return FailureExit(job, size, run_type);
  }
  if (!SeekFile(file, 0, SEEK_SET)) {
    ReportFailure(job, kOp, 2012, {0, errno});
    return FailureExit(job, size, run_type);
  }
  TruncateFile(file, 0);
  // The zero file time (1 January 1601); not being able to set it does not stop the wipe.
  if (!SetFileTimes(path, FileTimes{})) {
    std::string text = MessageText(2021, kOp, {errno});
    AppendLogLine(job.log, text);
    AddLine(job, text);
  }
  file.Close();

  if (!DeleteFile(path)) {
    ReportFailure(job, kOp, 2002, {path, errno});
    return FailureExit(job, size, run_type);
  }
  if (!group.keep_folders) RemoveEmptyFolders(path);
  CountDone(job, size, run_type);
  SetLastErrorCode(0);
  return 1;
}

void SetWipePassHook(std::function<void(int pass, bool mapped)> hook) {
  std::lock_guard<std::mutex> lock(g_pass_hook_mutex);
  g_pass_hook = std::move(hook);
}

void SetWipeMapWindow(uint64_t bytes) {
  g_map_window.store(bytes ? bytes : kMapWindow, std::memory_order_relaxed);
}

}  // namespace crv
