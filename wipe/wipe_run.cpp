// The wipe worker's routine over its list of files.
#include "wipe_run.h"

#include <cerrno>

#include "display.h"
#include "file.h"
#include "filetime.h"
#include "host.h"
#include "job.h"
#include "path.h"
#include "status.h"

namespace crv {

namespace {
// The size and last-write time of a file for the question. Returns 1, or 0 after reporting.
int GetFileSizeTime(const Job& job, const std::string& path, uint64_t* size, FILETIME* write_time) {
  constexpr char kOp[] = "GetFileSizeTime";
  if (!GetFileSizeByName(path, size)) return ReportFailure(job, kOp, 2014, {path, errno});
  FileTimes times;
  if (!GetFileTimes(path, &times)) return ReportFailure(job, kOp, 2015, {errno});
  *write_time = times.write;
  return 1;
}

void ShowFilesLeft(Job& job) {
  uint32_t left = job.files_left.load(std::memory_order_relaxed);
  if (left > 0) job.files_left.store(--left, std::memory_order_relaxed);
  if (job.host) job.host->SetProgressField(2188, FormatMsg("%lu file(s) left ", {left}));
}
}  // namespace

int WipeFiles(Job& job, const std::vector<std::string>& files, WipeSettings* group) {
  Host* host = job.host;
  job.bytes_done.store(0, std::memory_order_relaxed);
  for (const std::string& path : files) {
    if (job.Aborted()) {
      SetLastErrorCode(2581);
      return 0;
    }
    if (host) host->SetProgressField(2186, FormatMsg(" Input file: %s ", {ShortenPath(path)}));

    bool wipe = true;
    if (group->confirm == 1) {
      uint64_t size = 0;
      FILETIME write_time = 0;
      if (!GetFileSizeTime(job, path, &size, &write_time)) return 0;
      std::string info = FormatMsg("Date: %s, Size: %s bytes",
                                   {FormatDateText(write_time), FormatThousands(size)});
      // Without a host nobody can say yes: the file stays.
      wipe = host && host->AskWipe(path, info, &group->confirm) == 1;
      if (!wipe) job.bytes_done.fetch_add(size, std::memory_order_relaxed);
    }
    if (wipe) {
      if (host) host->AddProgressLine(FormatMsg("Wiping %s", {NamePart(path)}));
      WipeFile(job, path, *group, kRunTypeWipe);
    }
    ShowFilesLeft(job);
  }
  // An abort during the last file's passes still ends the run as aborted.
  if (job.Aborted()) {
    SetLastErrorCode(2581);
    return 0;
  }
  SetLastErrorCode(0);
  return 1;
}

}  // namespace crv
