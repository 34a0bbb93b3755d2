// The log files: working copy, appending, merging back with its save-as fallback, trimming.
#include "log.h"

#include <cerrno>
#include <ctime>
#include <vector>

#include "file.h"
#include "file_append.h"
#include "filemode.h"
#include "host.h"
#include "local_time.h"
#include "settings_table.h"
#include "status.h"
#include "string_table.h"
#include "temp_file.h"

namespace crv {

namespace {
constexpr size_t kTrimChunk = 32768;

// Deletes a temporary file when it goes out of scope.
struct TempFile {
  std::string path;
  ~TempFile() {
    if (!path.empty()) DeleteFile(path);
  }
};

// The working copy's name: the temporary name with its extension replaced by ".txt". The
// extension starts at the last dot after the last separator or blank.
std::string WithTxtExtension(const std::string& path) {
  size_t start = path.find_last_of("/ ");
  size_t dot = path.find_last_of('.');
  if (dot != std::string::npos && (start == std::string::npos || dot > start))
    return path.substr(0, dot) + ".txt";
  return path + ".txt";
}

std::string Text(unsigned id) {
  const char* text = LoadString(id);
  return text ? text : "";
}
}  // namespace

std::unique_ptr<LogRecord> CreateFileLog(Context& ctx, const std::string& target,
                                         const std::string& folder) {
  std::string name;
  if (!GetFileNameTemp(ctx, &name, folder)) return nullptr;
  DeleteFile(name);
  auto log = std::make_unique<LogRecord>();
  log->path = WithTxtExtension(name);
  // An existing log that cannot be read must not be replaced by an empty working copy at exit.
  if (!CopyFileReplace(target, log->path) && errno != ENOENT) {
    ReportFailure(ctx, "CreateFileLog", 2013, {target, log->path, static_cast<long>(errno)});
    return nullptr;
  }
  // The copy took the log's permissions; in a shared temporary folder only the user may read it.
  SetFileMode(log->path, 0600);
  if (!OpenFileAppend(log->path, &log->file)) {
    int error = errno;
    DeleteFile(log->path);
    ReportFailure(ctx, "CreateFileLog", 2000, {log->path, static_cast<long>(error)});
    return nullptr;
  }
  SetLastErrorCode(0);
  return log;
}

int AddMsgToLog(Context& ctx, LogRecord* log, const std::string& text) {
  if (!log || !log->file.IsOpen()) return 0;
  // One write of text and CR LF to a file opened for appending: no seek, no interleaving.
  if (!AppendLogLine(log, text))
    return ReportFailure(ctx, "AddMsgToLog", 2001,
                         {static_cast<unsigned long>(text.size() + 2), static_cast<long>(errno)},
                         kReportShow);
  return 1;
}

int AddRunLineToLog(Context& ctx, LogRecord* log, LogLevel level, LogLevel needed,
                    const std::string& text) {
  if (Number(level) < Number(needed)) return 1;
  return AddMsgToLog(ctx, log, text);
}

int MergeAndCloseLogFile(Context& ctx, std::unique_ptr<LogRecord> log, const std::string& target,
                         int kind, std::string* merged_to) {
  if (merged_to) merged_to->clear();
  if (!log) return 1;
  // Its own failures must not be logged into it, nor anything after it is freed.
  if (ctx.log == log.get()) ctx.log = nullptr;
  log->file.Close();

  std::string name = target;
  bool merged = true;
  while (!CopyFileReplace(log->path, name)) {
    ReportFailure(ctx, "MergeAndCloseLogFile", 2013, {log->path, name, static_cast<long>(errno)});
    Host* host = ctx.host;
    std::string title = Text(kind == kLogFile ? 1889 : 1784);
    std::string filter = Text(kind == kLogFile ? 1888 : 1782);
    if (!host || !host->AskSaveFileName(title, filter, kind == kLogFile ? "log" : "dec", &name)) {
      merged = false;  // this instance's lines are lost
      break;
    }
  }

  if (merged && g_logged_in && name != target) {
    const char* setting = kind == kLogFile ? "LogFile" : "ListFile";
    std::string question = FormatMsg(Text(1892), {setting, name});
    if (ShowMessage(ctx, "MergeAndCloseLogFile()", question, kIconQuestion) == kAnswerYes) {
      const char* section = kind == kLogFile ? "General" : "Decryption";
      if (StoreRegString(ctx, kRegProduct, section, setting, name)) {
        if (kind == kLogFile)
          g_settings.general.log_file = name;
        else
          g_settings.decryption.list_file = name;
      }
    }
  }

  if (merged && merged_to) *merged_to = name;
  if (!DeleteFile(log->path))
    ReportFailure(ctx, "MergeAndCloseLogFile", 2002, {log->path, static_cast<long>(errno)});
  return 1;
}

int LimitLogFileSize(Context& ctx, const std::string& path, uint32_t max_kb) {
  File in;
  if (!OpenFileRead(path, &in))
    return ReportFailure(ctx, "LimitLogFileSize", 2014, {path, static_cast<long>(errno)});
  uint64_t size = 0;
  uint64_t keep = static_cast<uint64_t>(max_kb) * 1024;
  if (!GetFileSize(in, &size))
    return ReportFailure(ctx, "LimitLogFileSize", 2007, {0UL, static_cast<long>(errno)});
  if (size <= keep) return 1;
  // The kept tail starts exactly max_kb x 1024 bytes before the end, usually inside a line.
  if (!SeekFile(in, static_cast<int64_t>(size - keep), SEEK_SET))
    return ReportFailure(ctx, "LimitLogFileSize", 2012, {size - keep, static_cast<long>(errno)});

  TempFile temp;
  if (!GetFileNameTemp(ctx, &temp.path)) return 0;
  File out;
  if (!CreateFileWrite(temp.path, &out, 0600))
    return ReportFailure(ctx, "LimitLogFileSize", 2000, {temp.path, static_cast<long>(errno)});
  std::vector<char> buffer(kTrimChunk);
  for (;;) {
    long n = ReadFile(in, buffer.data(), buffer.size());
    if (n < 0)
      return ReportFailure(ctx, "LimitLogFileSize", 2007, {kTrimChunk, static_cast<long>(errno)});
    if (n == 0) break;
    if (WriteFile(out, buffer.data(), static_cast<size_t>(n)) != n)
      return ReportFailure(ctx, "LimitLogFileSize", 2001, {n, static_cast<long>(errno)});
  }
  in.Close();
  if (!out.Close())
    return ReportFailure(ctx, "LimitLogFileSize", 2001, {0L, static_cast<long>(errno)});
  if (!CopyFileReplace(temp.path, path))
    return ReportFailure(ctx, "LimitLogFileSize", 2013,
                         {temp.path, path, static_cast<long>(errno)});
  SetLastErrorCode(0);
  return 1;
}

std::string TimeStampText(bool short_date) {
  struct tm now = LocalTimeNow();
  char date[128] = "";
  char time[64] = "";
  std::strftime(date, sizeof date, short_date ? "%x" : "%A, %d %B %Y", &now);
  std::strftime(time, sizeof time, "%H:%M:%S", &now);
  return FormatMsg("%s , %s", {date, time});
}

std::unique_ptr<LogRecord> OpenProgramLog(Context& ctx) {
  auto log = CreateFileLog(ctx, g_settings.general.log_file, g_settings.encryption.temp_folder);
  if (log) AddMsgToLog(ctx, log.get(), FormatMsg(Text(1825), {TimeStampText()}));
  return log;
}

void CloseProgramLog(Context& ctx, std::unique_ptr<LogRecord> log) {
  if (!log) return;
  AddMsgToLog(ctx, log.get(), FormatMsg(Text(1826), {TimeStampText()}));
  // Copied first: a save-as answer while logged in may change the setting during the merge.
  std::string target = g_settings.general.log_file;
  std::string merged_to;
  MergeAndCloseLogFile(ctx, std::move(log), target, kLogFile, &merged_to);
  // Lines that were lost leave nothing to trim; a log saved elsewhere is trimmed there.
  if (!merged_to.empty() && g_settings.general.limit_log_size)
    LimitLogFileSize(ctx, merged_to, g_settings.general.max_log_size_kb);
}

}  // namespace crv
