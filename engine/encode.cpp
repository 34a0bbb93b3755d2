// Container assembly: one output container built in a temporary file from the new members and
// the surviving members of an existing container, then put in place of the destination whole.
#include "encode.h"

#include <cerrno>

#include "compress.h"
#include "display.h"
#include "file_rename.h"
#include "filemode.h"
#include "host.h"
#include "job.h"
#include "listing.h"
#include "path.h"
#include "sfx.h"
#include "status.h"
#include "temp_file.h"
#include "tempname.h"

namespace crv {

namespace {
constexpr char kOp[] = "encode";

std::string DateSizeText(FILETIME write_time, uint64_t size) {
  return FormatMsg("Date: %s, Size: %s bytes", {FormatDateText(write_time), FormatThousands(size)});
}

// The date and size text of an existing file; empty fields when they cannot be read.
std::string FileDateSizeText(const std::string& path) {
  FileTimes times;
  uint64_t size = 0;
  if (!GetFileTimes(path, &times) || !GetFileSizeByName(path, &size))
    return FormatMsg("Date: %s, Size: %s bytes", {"", ""});
  return DateSizeText(times.write, size);
}

// Whether the input replaces the member of the same name, by the replace mode or the question.
bool DecideReplace(Job& job, const MemberEntry& member, const MemberHeader& rec,
                   const std::string& info, const std::string& member_info) {
  int64_t input_time = FileTimeToSeconds(rec.write_time);
  switch (job.replace_mode) {
    case ReplaceMode::kNever:
      return false;
    case ReplaceMode::kAlways:
      return true;
    case ReplaceMode::kIfNewer:
      return member.time < input_time;
    case ReplaceMode::kIfOlder:
      return member.time >= input_time;
    default:
      return job.host && job.host->AskReplace(rec.name, member_info, info, &job.replace_mode) == 1;
  }
}

// The permission bits of the finished destination: those of the file it replaces, else those of
// a new file; a self-extracting file may be run by whoever may read it.
unsigned DestinationMode(const Job& job, bool existed, unsigned old_mode) {
  unsigned mode = existed ? old_mode & ~0111u : NewFileMode(0666);
  if (job.sfx) mode |= (mode & 0444) >> 2;
  return mode;
}

void ShowFilesLeft(Job& job) {
  uint32_t left = job.files_left.load(std::memory_order_relaxed);
  if (left > 0) job.files_left.store(--left, std::memory_order_relaxed);
  if (job.host) job.host->SetProgressField(2188, FormatMsg("%lu file(s) left ", {left}));
}

int Cancelled(Job& job) {
  AddRunLine(job, FormatMsg("Current thread %d aborted by user !", {job.thread_id.load()}),
             LogLevel::kSummary);
  SetLastErrorCode(2581);
  return 0;
}

// Opens the temporary container: an empty file, or the inflated stub for a self-extracting
// output, positioned at its end.
// The container is built beside its destination when that folder takes a new file, so that the
// finished container is renamed into place instead of copied; else in the temporary folder.
std::string FolderOf(const std::string& path) {
  std::string folder = FolderPart(path);
  return folder.empty() ? "." : folder;
}

int NewContainerName(Job& job, const std::string& destination, std::string* path) {
  if (CreateTempFile(path, FolderOf(destination))) return 1;
  return GetFileNameTemp(job, path, job.temp_folder);
}

int CreateTemporaryContainer(Job& job, const std::string& destination, TemporaryFile* container,
                             File* file) {
  TemporaryFile stub(job, kOp);
  if (!NewContainerName(job, destination, &container->path)) return 0;
  if (job.sfx) {
    stub.path = container->path;
    container->path.clear();
    if (!write_sfx(job, stub.path)) return 0;
    if (!NewContainerName(job, destination, &container->path)) return 0;
    if (!unzip(job, stub.path, container->path, nullptr)) return 0;
    stub.Remove();
    if (!OpenFileReadWrite(container->path, file, 0600))
      return ReportFailure(job, kOp, 2000, {container->path, errno});
    if (!SeekFile(*file, 0, SEEK_END)) return ReportFailure(job, kOp, 2012, {2, errno});
    return 1;
  }
  if (!CreateFileWrite(container->path, file, 0600))
    return ReportFailure(job, kOp, 2000, {container->path, errno});
  return 1;
}

// Copies the members of the old container still in members behind the new ones. A damaged
// header (already reported) ends the copy; what was copied before it is kept.
int CopyOldMembers(Job& job, File& old, int kind, std::vector<MemberEntry>& members, File& target) {
  int64_t start = kind == kKindSfx ? kSfxOffset : 0;
  if (!SeekFile(old, start, SEEK_SET))
    return ReportFailure(job, kOp, 2012, {static_cast<unsigned long>(start), errno});
  MemberHeader rec;
  uint32_t header_length = 0;
  while (read_header(job, old, &rec, &header_length, kind)) {
    if (FindMember(members, rec.name)) {
      AddRunLine(job, FormatMsg("Copying %s", {StoredNamePart(rec.name)}), LogLevel::kAll);
      if (!copy(job, old, target, rec, header_length, rec.stored_length)) return 0;
    } else if (!skip(job, old, rec.stored_length)) {
      return 0;
    }
  }
  SetLastErrorCode(0);
  return 1;
}

int FinishContainer(Job& job, File& file) {
  static constexpr uint8_t kTerminator[2] = {0, 0};
  if (WriteFile(file, kTerminator, sizeof kTerminator) != 2 || !FlushFile(file))
    return ReportFailure(job, kOp, 2001, {2, errno});
  if (!file.Close()) return ReportFailure(job, kOp, 2001, {2, errno});
  return 1;
}
}  // namespace

void TemporaryFile::Remove() {
  if (path.empty()) return;
  if (!DeleteFile(path)) {
    uint32_t status = GetLastErrorCode();
    ReportFailure(ctx, op, 2002, {path, errno}, kReportLog);
    SetLastErrorCode(status);
  }
  path.clear();
}

int AddRunLine(Job& job, const std::string& text, LogLevel needed) {
  if (Number(job.logging_level) >= Number(needed) && job.logging_level != LogLevel::kNothing)
    AppendLogLine(job.log, text);
  return job.host ? job.host->AddProgressLine(text) : -1;
}

int encode(Job& job, const std::string& output, const std::vector<std::string>& inputs,
           std::vector<std::string>* added_inputs) {
  job.current_output_name = output;
  std::string& destination = job.current_output_name;

  File old;
  int old_kind = 0;
  bool have_members = false;
  std::vector<MemberEntry> members;
  // A destination that exists but cannot be read is no container, and is not replaced unasked.
  if (OpenFileRead(destination, &old) || FileExists(destination)) {
    bool read_members = false;
    OutputQuestion mode = job.output_question_mode;
    old_kind = GetContainerType(destination);
    bool is_container = old_kind == kKindPlain || old_kind == kKindSfx;
    if (mode == OutputQuestion::kAdd && is_container) {
      read_members = true;
    } else if (mode != OutputQuestion::kOverwrite) {
      std::string path = destination;
      int answer = job.host ? job.host->AskOutputExists(&path, FileDateSizeText(destination),
                                                        is_container, &job.output_question_mode)
                            : 0;
      // Adding is offered for containers only; a file of another kind is never added to.
      if (answer == 0 || (answer == 1 && !is_container)) return Cancelled(job);
      if (answer == 1) read_members = true;
      if (answer == 3) destination = path;
    }
    if (read_members) {
      if (!GetArcFiles(job, &members, destination, true) && GetLastErrorCode() != 0) return 0;
      have_members = true;
    } else {
      old.Close();
    }
  }
  unsigned old_mode = 0;
  bool existed = GetFileMode(destination, &old_mode) == 1;

  if (job.host)
    job.host->SetProgressField(2187, FormatMsg(" Output file: %s ", {ShortenPath(destination)}));

  TemporaryFile container(job, kOp);
  File file;
  if (!CreateTemporaryContainer(job, destination, &container, &file)) return 0;

  unsigned long added = 0;
  if (added_inputs) added_inputs->clear();
  for (const std::string& input : inputs) {
    MemberHeader rec;
    if (!GetHeader(job, &rec, input)) return 0;
    uint64_t size = 0;
    if (!GetFileSizeByName(input, &size)) return ReportFailure(job, kOp, 2010, {errno});

    bool adding = true;
    if (have_members) {
      if (MemberEntry* member = FindMember(members, rec.name)) {
        std::string member_info = DateSizeText(member->write_time, member->org_size);
        std::string info = DateSizeText(rec.write_time, size);
        adding = DecideReplace(job, *member, rec, info, member_info);
        if (adding) {
          AddRunLine(job,
                     FormatMsg("Replacing %s (%s) with %s (%s)",
                               {member->name, member_info, rec.name, info}),
                     LogLevel::kAll);
          // Taken out of the list, the old member is not copied.
          members.erase(members.begin() + (member - members.data()));
        }
      }
    }
    if (adding) {
      if (!add(job, file, &rec)) return 0;
      ++added;
      if (added_inputs) added_inputs->push_back(input);
    }
    job.bytes_done.fetch_add(size, std::memory_order_relaxed);
    ShowFilesLeft(job);
  }

  if (added > 0 && have_members && !CopyOldMembers(job, old, old_kind, members, file)) return 0;
  old.Close();
  if (added == 0) {
    // Nothing new: the destination stays exactly as it was.
    file.Close();
    container.Remove();
    SetLastErrorCode(0);
    return 1;
  }

  if (!FinishContainer(job, file)) return 0;
  // The finished container gets the destination's mode before it takes the destination's place.
  SetFileMode(container.path, DestinationMode(job, existed, old_mode));
  if (FolderOf(container.path) == FolderOf(destination) &&
      RenameFile(container.path, destination)) {
    container.path.clear();
  } else if (!CopyFileReplace(container.path, destination)) {
    return ReportFailure(job, kOp, 2013, {container.path, destination, errno});
  }
  container.Remove();
  SetLastErrorCode(0);
  return 1;
}

}  // namespace crv
