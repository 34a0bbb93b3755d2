// Container assembly: one output container built in a temporary file from the new members and
// the surviving members of an existing container, then put in place of the destination whole.
#include "encode.h"

#include <cerrno>

#include "compress.h"
#include "display.h"
#include "filemode.h"
#include "host.h"
#include "job.h"
#include "listing.h"
#include "sfx.h"
#include "status.h"
#include "tempname.h"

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
bool DecideReplace(const MemberEntry& member, const MemberHeader& rec, const std::string& info,
                   const std::string& member_info) {
  int64_t input_time = FileTimeToSeconds(rec.write_time);
  switch (g_job.replace_mode) {
    case 1:
      return false;
    case 2:
      return true;
    case 3:
      return member.time < input_time;
    case 4:
      return member.time >= input_time;
    default:
      return g_job.host &&
             g_job.host->AskReplace(rec.name, member_info, info, &g_job.replace_mode) == 1;
  }
}

// The permission bits of the finished destination: those of the file it replaces, else those of
// a new file; a self-extracting file may be run by whoever may read it.
unsigned DestinationMode(bool existed, unsigned old_mode) {
  unsigned mode = existed ? old_mode & ~0111u : NewFileMode(0666);
  if (g_job.sfx) mode |= (mode & 0444) >> 2;
  return mode;
}

void ShowFilesLeft() {
  uint32_t left = g_job.files_left.load(std::memory_order_relaxed);
  if (left > 0) g_job.files_left.store(--left, std::memory_order_relaxed);
  if (g_job.host) g_job.host->SetProgressField(2188, FormatMsg("%lu file(s) left ", {left}));
}

int Cancelled() {
  AddRunLine(FormatMsg("Current thread %d aborted by user !", {g_job.thread_id}), 1);
  SetLastErrorCode(2581);
  return 0;
}

// Opens the temporary container: an empty file, or the inflated stub for a self-extracting
// output, positioned at its end.
int CreateTemporaryContainer(TemporaryFile* container, File* file) {
  TemporaryFile stub(kOp);
  if (!GetFileNameTemp(&container->path, g_job.temp_folder)) return 0;
  if (g_job.sfx) {
    stub.path = container->path;
    container->path.clear();
    if (!write_sfx(stub.path)) return 0;
    if (!GetFileNameTemp(&container->path, g_job.temp_folder)) return 0;
    if (!unzip(stub.path, container->path)) return 0;
    stub.Remove();
    if (!OpenFileReadWrite(container->path, file, 0600))
      return ReportFailure(kOp, 2000, {container->path, errno});
    if (!SeekFile(*file, 0, SEEK_END)) return ReportFailure(kOp, 2012, {2, errno});
    return 1;
  }
  if (!CreateFileWrite(container->path, file, 0600))
    return ReportFailure(kOp, 2000, {container->path, errno});
  return 1;
}

// The file name of a stored name, which may have been written on Windows with backslashes.
std::string StoredFileName(const std::string& name) {
  size_t separator = name.find_last_of("/\\");
  return separator == std::string::npos ? name : name.substr(separator + 1);
}

// Copies the members of the old container still in members behind the new ones. A damaged
// header (already reported) ends the copy; what was copied before it is kept.
int CopyOldMembers(File& old, int kind, std::vector<MemberEntry>& members, File& target) {
  int64_t start = kind == kKindSfx ? kSfxOffset : 0;
  if (!SeekFile(old, start, SEEK_SET))
    return ReportFailure(kOp, 2012, {static_cast<unsigned long>(start), errno});
  MemberHeader rec;
  uint32_t header_length = 0;
  while (read_header(old, &rec, &header_length, kind)) {
    if (FindMember(members, rec.name)) {
      AddRunLine(FormatMsg("Copying %s", {StoredFileName(rec.name)}), 2);
      if (!copy(old, target, rec, header_length, rec.stored_length)) return 0;
    } else if (!skip(old, rec.stored_length)) {
      return 0;
    }
  }
  SetLastErrorCode(0);
  return 1;
}

int FinishContainer(File& file) {
  static constexpr uint8_t kTerminator[2] = {0, 0};
  if (WriteFile(file, kTerminator, sizeof kTerminator) != 2 || !FlushFile(file))
    return ReportFailure(kOp, 2001, {2, errno});
  if (!file.Close()) return ReportFailure(kOp, 2001, {2, errno});
  return 1;
}
}  // namespace

void TemporaryFile::Remove() {
  if (path.empty()) return;
  if (!DeleteFile(path)) {
    uint32_t status = GetLastErrorCode();
    ReportFailure(op, 2002, {path, errno}, kReportLog);
    SetLastErrorCode(status);
  }
  path.clear();
}

int AddRunLine(const std::string& text, uint32_t log_level) {
  if (g_job.logging_level >= log_level && g_job.logging_level != 0) AppendLogLine(g_job.log, text);
  return g_job.host ? g_job.host->AddProgressLine(text) : -1;
}

std::string FileNamePart(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

int encode(const std::string& output, const std::vector<std::string>& inputs,
           std::vector<std::string>* added_inputs) {
  g_job.current_output_name = output;
  std::string& destination = g_job.current_output_name;

  File old;
  int old_kind = 0;
  bool have_members = false;
  std::vector<MemberEntry> members;
  // A destination that exists but cannot be read is no container, and is not replaced unasked.
  if (OpenFileRead(destination, &old) || FileExists(destination)) {
    bool read_members = false;
    uint32_t mode = g_job.output_question_mode;
    old_kind = GetContainerType(destination);
    bool is_container = old_kind == kKindPlain || old_kind == kKindSfx;
    if (mode == 1 && is_container) {
      read_members = true;
    } else if (mode != 2) {
      std::string path = destination;
      int answer = g_job.host
                       ? g_job.host->AskOutputExists(&path, FileDateSizeText(destination),
                                                     is_container, &g_job.output_question_mode)
                       : 0;
      g_job.output_question_answer = static_cast<uint32_t>(answer);
      // Adding is offered for containers only; a file of another kind is never added to.
      if (answer == 0 || (answer == 1 && !is_container)) return Cancelled();
      if (answer == 1) read_members = true;
      if (answer == 3) destination = path;
    }
    if (read_members) {
      if (!GetArcFiles(&members, destination, true) && GetLastErrorCode() != 0) return 0;
      have_members = true;
    } else {
      old.Close();
    }
  }
  unsigned old_mode = 0;
  bool existed = GetFileMode(destination, &old_mode) == 1;

  if (g_job.host)
    g_job.host->SetProgressField(2187, FormatMsg(" Output file: %s ", {ShortenPath(destination)}));

  TemporaryFile container(kOp);
  File file;
  if (!CreateTemporaryContainer(&container, &file)) return 0;

  unsigned long added = 0;
  if (added_inputs) added_inputs->clear();
  for (const std::string& input : inputs) {
    MemberHeader rec;
    if (!GetHeader(&rec, input)) return 0;
    uint64_t size = 0;
    if (!GetFileSizeByName(input, &size)) return ReportFailure(kOp, 2010, {errno});

    bool adding = true;
    if (have_members) {
      if (MemberEntry* member = FindMember(members, rec.name)) {
        std::string member_info = DateSizeText(member->write_time, member->org_size);
        std::string info = DateSizeText(rec.write_time, size);
        adding = DecideReplace(*member, rec, info, member_info);
        if (adding) {
          AddRunLine(FormatMsg("Replacing %s (%s) with %s (%s)",
                               {member->name, member_info, rec.name, info}),
                     2);
          // Taken out of the list, the old member is not copied.
          members.erase(members.begin() + (member - members.data()));
        }
      }
    }
    if (adding) {
      if (!add(file, &rec, g_job.current_key, g_job.current_iv)) return 0;
      ++added;
      if (added_inputs) added_inputs->push_back(input);
    }
    g_job.bytes_done.fetch_add(size, std::memory_order_relaxed);
    ShowFilesLeft();
  }

  if (added > 0 && have_members && !CopyOldMembers(old, old_kind, members, file)) return 0;
  old.Close();
  if (added == 0) {
    // Nothing new: the destination stays exactly as it was.
    file.Close();
    container.Remove();
    SetLastErrorCode(0);
    return 1;
  }

  if (!FinishContainer(file)) return 0;
  if (!CopyFileReplace(container.path, destination))
    return ReportFailure(kOp, 2013, {container.path, destination, errno});
  // The copy carries the temporary file's private mode; the contents are complete either way.
  SetFileMode(destination, DestinationMode(existed, old_mode));
  container.Remove();
  SetLastErrorCode(0);
  return 1;
}
