// WipeFile: the pass schedule over a shared mapping of whole clusters, or through a 32768-byte
// buffer where the file cannot be mapped, then truncation, zero times, deletion and the removal
// of emptied folders.
#include "wipe.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include "file.h"
#include "filetime.h"
#include "host.h"
#include "job.h"
#include "mounts.h"
#include "pass_transform.h"
#include "status.h"
#include "wipe_io.h"

namespace {
constexpr char kOp[] = "WipeFile";
constexpr unsigned long kBufferSize = 32768;
constexpr int kPassField = 2202;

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

std::string FileNamePart(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void AddLine(const std::string& text) {
  if (g_job.host) g_job.host->AddProgressLine(text);
}

void ShowPass(int run_type, const std::string& label) {
  if (run_type == kRunTypeWipe && g_job.host) g_job.host->SetProgressField(kPassField, label);
}

void PassDone(int pass, bool mapped) {
  if (g_pass_hook) g_pass_hook(pass, mapped);
}

// Counts a file that the wipe run has finished with, wiped or not.
void CountDone(uint64_t size, int run_type) {
  if (run_type == kRunTypeWipe) g_job.bytes_done.fetch_add(size, std::memory_order_relaxed);
}

// The failure exit after the failure has been reported; handles close as their owners go.
int FailureExit(uint64_t size, int run_type) {
  CountDone(size, run_type);
  return 1;
}

// The mapped method: every pass over the file's whole clusters, each flushed to the disk. On
// kDone the file stays open in *file for the finishing steps.
Outcome MappedPasses(const std::string& path, uint64_t size, const Schedule& schedule, int run_type,
                     File* file) {
  if (size == 0) return Outcome::kFallback;
  int drive = GetDriveTypeOfPath(path);
  if (drive != kDriveFixed && drive != kDriveRemovable) return Outcome::kFallback;
  uint64_t cluster = 0;
  if (!GetClusterSize(path, &cluster) || cluster == 0) return Outcome::kFallback;
  File f;
  if (!OpenFileOverwrite(path, &f)) return Outcome::kFallback;
  uint64_t region = (size + cluster - 1) / cluster * cluster;
  FileMapping view;
  if (!MapFileShared(f, region, &view)) return Outcome::kFallback;

  int pass = 1;
  for (; pass <= static_cast<int>(schedule.cipher_passes); ++pass) {
    if (AbortRequested()) return Outcome::kAborted;
    ShowPass(run_type, FormatMsg(" Wipe Pass: %d ", {pass}));
    WipePassTransform(view.data(), view.size(), path);
    if (!FlushMapping(view)) return Outcome::kFallback;
    PassDone(pass, true);
  }
  if (schedule.zero_pass) {
    ShowPass(run_type, " Wipe Pass: Zeros");
    std::memset(view.data(), 0, view.size());
    if (!FlushMapping(view)) return Outcome::kFallback;
    PassDone(pass, true);
  }
  view.Unmap();
  *file = std::move(f);
  return Outcome::kDone;
}

// One buffered pass from the file start: each chunk read, transformed (or zeroed) and written
// back where it came from. Returns 1, or 0 after reporting the failure.
int BufferedPass(File& file, uint8_t* buffer, const std::string& path, bool zeros) {
  for (;;) {
    long n = ReadFile(file, buffer, kBufferSize);
    // A failed read is not the end of the file: what follows would stay unwiped.
    if (n < 0) return ReportFailure(kOp, 2007, {kBufferSize, errno});
    if (n == 0) break;
    if (!SeekFile(file, -n, SEEK_CUR)) return ReportFailure(kOp, 2012, {-n, errno});
    if (zeros)
      std::memset(buffer, 0, static_cast<size_t>(n));
    else
      WipePassTransform(buffer, static_cast<size_t>(n), path);
    if (WriteFile(file, buffer, static_cast<size_t>(n)) != n)
      return ReportFailure(kOp, 2001, {n, errno});
  }
  if (!SeekFile(file, 0, SEEK_SET)) return ReportFailure(kOp, 2012, {0, errno});
  return 1;
}

// The buffered method: the whole schedule through one 32768-byte buffer.
Outcome BufferedPasses(const std::string& path, const Schedule& schedule, int run_type,
                       File* file) {
  if (!OpenFileOverwrite(path, file)) {
    ReportFailure(kOp, 2000, {path, errno});
    return Outcome::kFailed;
  }
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[kBufferSize]());
  if (!buffer) {
    ReportFailure(kOp, 2008, {kBufferSize, errno});
    return Outcome::kFailed;
  }
  int pass = 1;
  for (; pass <= static_cast<int>(schedule.cipher_passes); ++pass) {
    if (AbortRequested()) return Outcome::kAborted;
    ShowPass(run_type, FormatMsg(" Wipe Pass: %d ", {pass}));
    if (!BufferedPass(*file, buffer.get(), path, false)) return Outcome::kFailed;
    PassDone(pass, false);
  }
  if (!FlushFile(*file)) {
    ReportFailure(kOp, 2604, {path, errno});
    return Outcome::kFailed;
  }
  if (schedule.zero_pass) {
    ShowPass(run_type, " Wipe Pass: Zeros");
    if (!BufferedPass(*file, buffer.get(), path, true)) return Outcome::kFailed;
    PassDone(pass, false);
  }
  return Outcome::kDone;
}

// Removes the folders of path from the innermost outwards, up to the first that cannot go.
void RemoveEmptyFolders(const std::string& path) {
  std::string folder = path;
  for (;;) {
    size_t slash = folder.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return;
    folder.erase(slash);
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

int WipeFile(const std::string& path, const WipeSettings& group, int run_type) {
  uint64_t size = 0;
  {
    File in;
    if (!OpenFileExamine(path, &in)) {
      ReportFailure(kOp, 2014, {path, errno});
      return FailureExit(size, run_type);
    }
    // Sizes are 64-bit here: files of 4 GB and more are wiped whole.
    if (!GetFileSize(in, &size)) {
      ReportFailure(kOp, 2010, {errno});
      return FailureExit(size, run_type);
    }
  }

  uint32_t attributes = 0;
  if (!GetFileAttributesW32(path, &attributes)) {
    ReportFailure(kOp, 2016, {path, errno});
    return FailureExit(size, run_type);
  }
  uint32_t mask = group.attribute_mask & 0xFF;
  if (const char* skip = WipeSkipText(attributes, mask)) {
    AddLine(FormatMsg(skip, {FileNamePart(path)}));
    CountDone(size, run_type);
    SetLastErrorCode(0);
    return 1;
  }
  constexpr uint32_t kGuarded =
      FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  if ((attributes & kGuarded) && !SetFileAttributesW32(path, FILE_ATTRIBUTE_NORMAL)) {
    ReportFailure(kOp, 2023, {path, errno});
    return FailureExit(size, run_type);
  }

  Schedule schedule(group);
  File file;
  Outcome outcome = MappedPasses(path, size, schedule, run_type, &file);
  if (outcome == Outcome::kFallback) outcome = BufferedPasses(path, schedule, run_type, &file);
  if (outcome == Outcome::kAborted) return 1;
  if (outcome == Outcome::kFailed) return FailureExit(size, run_type);

  // Overwrites that never reached the disk are no wipe: the file stays.
  if (!FlushFile(file)) {
    ReportFailure(kOp, 2604, {path, errno});
    return FailureExit(size, run_type);
  }
  if (!SeekFile(file, 0, SEEK_SET)) {
    ReportFailure(kOp, 2012, {0, errno});
    return FailureExit(size, run_type);
  }
  TruncateFile(file, 0);
  // The zero file time (1 January 1601); not being able to set it does not stop the wipe.
  if (!SetFileTimes(path, FileTimes{})) {
    std::string text = MessageText(2021, kOp, {errno});
    AppendLogLine(g_job.log, text);
    AddLine(text);
  }
  file.Close();

  if (!DeleteFile(path)) {
    ReportFailure(kOp, 2002, {path, errno});
    return FailureExit(size, run_type);
  }
  if (!group.keep_folders) RemoveEmptyFolders(path);
  CountDone(size, run_type);
  SetLastErrorCode(0);
  return 1;
}

void SetWipePassHook(std::function<void(int pass, bool mapped)> hook) {
  g_pass_hook = std::move(hook);
}
