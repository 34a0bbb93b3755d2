// List files: one full path per line, written with LF line ends, read with LF, CR or CR LF.
#include <limits.h>

#include <cerrno>

#include "file.h"
#include "filelist.h"
#include "host.h"
#include "job.h"
#include "path.h"
#include "status.h"
#include "string_table.h"

namespace crv {

namespace {
constexpr size_t kLineMax = PATH_MAX - 1;  // the longest path a line can hold
constexpr uint32_t kRefreshEvery = 50;

void SetField(const Context& ctx, int field, const std::string& text) {
  if (ctx.host) ctx.host->SetProgressField(field, text);
}

// ctx's abort flag is up: with confirmation its host is asked (question_id), and a "no" lowers
// the flag again. Returns 1 when the operation is to stop.
int StopRequested(Context& ctx, bool confirm_cancel, unsigned question_id) {
  if (!ctx.Aborted()) return 0;
  if (!confirm_cancel) return 1;
  if (ShowMessage(ctx, "Confirm Cancel", LoadString(question_id), kIconQuestion) == kAnswerYes)
    return 1;
  ctx.ClearAbort();
  return 0;
}

// The lines of text, split at LF, CR or CR LF; a last line without an end counts too.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n' && text[i] != '\r') continue;
    lines.push_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

std::string CleanLine(std::string line) {
  if (line.size() > kLineMax) line.resize(kLineMax);
  size_t end = line.find_last_not_of(" \t");
  line.erase(end == std::string::npos ? 0 : end + 1);
  return line;
}
}  // namespace

int SaveListToFile(const Context& ctx, const std::string& path, const FileList& list) {
  File file;
  if (!CreateFileWrite(path, &file))
    return ReportFailure(ctx, "SaveListToFile", 2000, {path, static_cast<long>(errno)});
  for (const FileNode& node : list.nodes) {
    const std::string line = node.path + "\n";
    if (WriteFile(file, line.data(), line.size()) != static_cast<long>(line.size()))
      return ReportFailure(ctx, "SaveListToFile", 2001,
                           {static_cast<unsigned long>(line.size()), static_cast<long>(errno)});
  }
  if (!file.Close())
    return ReportFailure(ctx, "SaveListToFile", 2001, {0UL, static_cast<long>(errno)});
  SetLastErrorCode(0);
  return 1;
}

int GetListFromFile(Context& ctx, const std::string& path, FileList& list, bool sorted,
                    const AddRoutine& add, bool confirm_cancel) {
  ctx.ClearAbort();
  File file;
  if (!OpenFileRead(path, &file)) {
    SetLastErrorCode(0);
    return 0;
  }
  std::string text;
  char buffer[65536];
  long got;
  while ((got = ReadFile(file, buffer, sizeof buffer)) > 0) text.append(buffer, got);
  file.Close();
  const std::vector<std::string> lines = SplitLines(text);
  SetField(ctx, 2189,
           FormatMsg(LoadString(1709), {NamePart(path), static_cast<unsigned long>(lines.size())}));

  uint32_t listed = 0;
  for (const std::string& raw : lines) {
    if (InsertFile(list, CleanLine(raw), sorted)) {
      ++listed;
      if (listed % kRefreshEvery == 0) SetField(ctx, 2188, FormatMsg(LoadString(1710), {listed}));
    }
    if (StopRequested(ctx, confirm_cancel, 1704)) break;
  }
  SetField(ctx, 2189, "0 Byte ");
  ctx.ClearAbort();
  if (listed == 0) {
    ShowMessage(ctx, "GetListFromFile()", FormatMsg(LoadString(1711), {path}), kIconInfo);
    SetLastErrorCode(1711);
    return 0;
  }

  // Every node, old and new, goes to the view again.
  list.count = 0;
  list.byte_total = 0;
  uint32_t shown = 0;
  for (FileNode& node : list.nodes) {
    AddToTotals(list, node);
    if (add) add(list, node);
    if (++shown % kRefreshEvery != 0) continue;
    if (StopRequested(ctx, confirm_cancel, 1705)) {
      // Cut the chain after the last node shown.
      TruncateFileList(list, shown);
      ctx.ClearAbort();
      SetLastErrorCode(2581);
      return 0;
    }
  }
  SetLastErrorCode(0);
  return 1;
}

}  // namespace crv
