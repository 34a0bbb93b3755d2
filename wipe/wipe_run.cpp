// The wipe worker's routine over its list of files.
#include "wipe_run.h"

#include <cerrno>

#include "display.h"
#include "file.h"
#include "filetime.h"
#include "host.h"
#include "job.h"
#include "status.h"

namespace {
std::string FileNamePart(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The size and last-write time of a file for the question. Returns 1, or 0 after reporting.
int GetFileSizeTime(const std::string& path, uint64_t* size, FILETIME* write_time) {
  constexpr char kOp[] = "GetFileSizeTime";
  if (!GetFileSizeByName(path, size)) return ReportFailure(kOp, 2014, {path, errno});
  FileTimes times;
  if (!GetFileTimes(path, &times)) return ReportFailure(kOp, 2015, {errno});
  *write_time = times.write;
  return 1;
}

void ShowFilesLeft() {
  uint32_t left = g_job.files_left.load(std::memory_order_relaxed);
  if (left > 0) g_job.files_left.store(--left, std::memory_order_relaxed);
  if (g_job.host) g_job.host->SetProgressField(2188, FormatMsg("%lu file(s) left ", {left}));
}
}  // namespace

int WipeFiles(const std::vector<std::string>& files, WipeSettings* group) {
  Host* host = g_job.host;
  g_job.bytes_done.store(0, std::memory_order_relaxed);
  for (const std::string& path : files) {
    if (AbortRequested()) {
      SetLastErrorCode(2581);
      return 0;
    }
    if (host) host->SetProgressField(2186, FormatMsg(" Input file: %s ", {ShortenPath(path)}));

    bool wipe = true;
    if (group->confirm == 1) {
      uint64_t size = 0;
      FILETIME write_time = 0;
      if (!GetFileSizeTime(path, &size, &write_time)) return 0;
      std::string info = FormatMsg("Date: %s, Size: %s bytes",
                                   {FormatDateText(write_time), FormatThousands(size)});
      // Without a host nobody can say yes: the file stays.
      wipe = host && host->AskWipe(path, info, &group->confirm) == 1;
      if (!wipe) g_job.bytes_done.fetch_add(size, std::memory_order_relaxed);
    }
    if (wipe) {
      if (host) host->AddProgressLine(FormatMsg("Wiping %s", {FileNamePart(path)}));
      WipeFile(path, *group, kRunTypeWipe);
    }
    ShowFilesLeft();
  }
  // An abort during the last file's passes still ends the run as aborted.
  if (AbortRequested()) {
    SetLastErrorCode(2581);
    return 0;
  }
  SetLastErrorCode(0);
  return 1;
}
