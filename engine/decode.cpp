// decode and extract: members copied out to temporary files, decrypted, checked against their
// CRC, decompressed and put in place under the output folder with their stored times.
#include "decode.h"

#include <cerrno>
#include <climits>
#include <memory>
#include <new>
#include <vector>

#include "ciphers.h"
#include "compress.h"
#include "display.h"
#include "driver.h"
#include "file_rename.h"
#include "filemode.h"
#include "folders.h"
#include "hex.h"
#include "host.h"
#include "job.h"
#include "path.h"
#include "status.h"
#include "temp_file.h"
#include "tempname.h"
#include "wipe_io.h"

namespace crv {

namespace {
constexpr uint32_t kCopyChunk = 32768;

bool IsDriveLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

void LogAtLevel2(Job& job, const std::string& text) {
  if (Number(job.logging_level) >= Number(LogLevel::kAll)) AppendLogLine(job.log, text);
}

void AddBytesDone(Job& job, uint64_t count) {
  job.bytes_done.fetch_add(count, std::memory_order_relaxed);
}

// A stored name that cannot be placed below the output folder: the member is passed over and
// the run goes on.
void RefuseName(Job& job, const std::string& stored) {
  ReportFailure(job, "extract", 2602, {stored});
  SetLastErrorCode(0);
}

// The cipher row of a member's codes; nullptr when the codes call no driver (the current codes
// name a cipher only with a mode and an order of 0 or 1).
const CipherInfo* DecryptCipher(const MemberHeader& rec) {
  if (rec.encryption >= 1 && rec.encryption <= 3 && (rec.mode > 1 || rec.order > 1)) return nullptr;
  const CipherInfo* cipher = FindCipherCodes(rec.encryption, rec.mode, rec.order);
  return cipher && cipher->driver != Driver::kNone ? cipher : nullptr;
}

// True when the member's data lies wholly inside the container; a container cut short inside
// its data is damaged, like one cut short inside a header.
bool DataFits(File& container, uint32_t length) {
  int64_t position = 0;
  uint64_t size = 0;
  if (!SeekFile(container, 0, SEEK_CUR, &position) || !GetFileSize(container, &size)) return true;
  return static_cast<uint64_t>(position) + length <= size;
}

// Whether an existing output file is overwritten. Returns 1 with *overwrite set, or 0 with the
// status set when the file's size and times cannot be read.
int DecideOverwrite(Job& job, const std::string& path, const MemberHeader& rec, bool* overwrite) {
  uint64_t size = 0;
  FileTimes times;
  if (!GetFileSizeByName(path, &size) || !GetFileTimes(path, &times))
    return ReportFailure(job, "decode", 2015, {static_cast<long>(errno)});
  // Equal times overwrite in neither of the time-based modes.
  switch (job.overwrite_mode) {
    case OverwriteMode::kNever:
      *overwrite = false;
      break;
    case OverwriteMode::kAlways:
      *overwrite = true;
      break;
    case OverwriteMode::kIfLater:
      *overwrite = times.write > rec.write_time;
      break;
    case OverwriteMode::kIfEarlier:
      *overwrite = times.write < rec.write_time;
      break;
    default: {
      Host* host = job.host;
      std::string incoming = "Date: " + FormatDateText(rec.write_time) +
                             ", Size: " + FormatThousands(rec.original_size) + " bytes";
      std::string existing =
          "Date: " + FormatDateText(times.write) + ", Size: " + FormatThousands(size) + " bytes";
      *overwrite = host && host->AskOverwrite(path, existing, incoming, &job.overwrite_mode) == 1;
    }
  }
  return 1;
}

const ChosenMember* FindChosen(const ContainerEntry& entry, const std::string& name) {
  for (const ChosenMember& m : entry.members)
    if (m.name == name) return &m;
  return nullptr;
}

void CountFileDone(Job& job) {
  uint32_t left = job.files_left.load(std::memory_order_relaxed);
  if (left > 0) job.files_left.store(--left, std::memory_order_relaxed);
  if (job.host) job.host->SetProgressField(2188, FormatMsg("%lu file(s) left ", {left}));
}
}  // namespace

int BuildOutputPath(const std::string& folder, const std::string& stored, uint32_t drop,
                    std::string* out) {
  std::string name = drop < stored.size() ? stored.substr(drop) : std::string();
  std::vector<std::string> parts;
  size_t i = 0;
  if (name.size() >= 2 && IsDriveLetter(name[0]) && name[1] == ':') {
    parts.push_back(name.substr(0, 1));
    i = 2;
  }
  // Both separators count: the name may have been written on Windows. A leading separator
  // (absolute or UNC name) only means the top of the output folder.
  while (i <= name.size()) {
    size_t end = name.find_first_of("/\\", i);
    if (end == std::string::npos) end = name.size();
    std::string part = name.substr(i, end - i);
    i = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (parts.empty()) return 0;
      parts.pop_back();
      continue;
    }
    if (part.size() > NAME_MAX) return 0;
    parts.push_back(part);
  }
  if (parts.empty()) return 0;

  std::string path = folder;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  for (const std::string& part : parts) {
    if (!path.empty() && path.back() != '/') path += '/';
    path += part;
  }
  if (path.size() >= PATH_MAX) return 0;
  *out = path;
  return 1;
}

namespace {
// Codes from these on cannot be extracted.
constexpr uint32_t kFirstUnknownEncryption = 7;
constexpr uint32_t kFirstUnknownCompression = 2;

bool KnownCodes(const MemberHeader& rec) {
  return rec.encryption < kFirstUnknownEncryption && rec.compression < kFirstUnknownCompression;
}
}  // namespace

bool ValidEncryptionType(Context& ctx, const std::string& name, uint32_t code) {
  if (code < kFirstUnknownEncryption) return true;
  uint32_t status = GetLastErrorCode();
  ReportFailure(ctx, "ValidEncryptionType", 2551, {name});
  SetLastErrorCode(status);
  return false;
}

bool ValidCompressionType(Context& ctx, const std::string& name, uint32_t code) {
  if (code < kFirstUnknownCompression) return true;
  uint32_t status = GetLastErrorCode();
  ReportFailure(ctx, "ValidCompressionType", 2552, {name});
  SetLastErrorCode(status);
  return false;
}

int CreateSubDirs(Context& ctx, const std::string& path) {
  if (path.empty()) {
    SetLastErrorCode(0);
    return 1;
  }
  size_t last = path.find_last_of('/');
  if (last == std::string::npos || last == 0) {
    SetLastErrorCode(0);
    return 1;
  }
  // Every folder from the top down; one that exists already fails harmlessly.
  for (size_t slash = path.find('/', 1); slash != std::string::npos && slash <= last;
       slash = path.find('/', slash + 1))
    CreateFolder(path.substr(0, slash));
  std::string folder = path.substr(0, last);
  if (!IsFolder(folder)) return ReportFailure(ctx, "CreateSubDirs", 2040, {folder});
  SetLastErrorCode(0);
  return 1;
}

int SetFileTimeDate(Context& ctx, const std::string& path, FILETIME creation, FILETIME access,
                    FILETIME write) {
  if (!FileExists(path))
    return ReportFailure(ctx, "SetFileTimeDate", 2000, {path, static_cast<long>(errno)});
  FileTimes times;
  times.creation = creation;
  times.access = access;
  times.write = write;
  if (!SetFileTimes(path, times))
    return ReportFailure(ctx, "SetFileTimeDate", 2021, {static_cast<long>(errno)});
  SetLastErrorCode(0);
  return 1;
}

int CopyArcFile2TmpFile(Job& job, File& container, uint32_t length, std::string* result) {
  static constexpr char kOp[] = "CopyArcFile2TmpFile";
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[kCopyChunk]);
  if (!buffer) return ReportFailure(job, kOp, 2008, {kCopyChunk, static_cast<long>(ENOMEM)});
  std::string name;
  if (!GetFileNameTemp(job, &name, job.temp_folder)) return 0;
  // From here every failure takes the temporary file with it.
  auto fail = [&name]() {
    DeleteFile(name);
    return 0;
  };
  File out;
  if (!CreateFileWrite(name, &out, 0600)) {
    ReportFailure(job, kOp, 2000, {name, static_cast<long>(errno)});
    return fail();
  }
  for (uint32_t left = length; left > 0;) {
    if (job.Aborted()) {
      SetLastErrorCode(2581);
      return fail();
    }
    uint32_t count = left < kCopyChunk ? left : kCopyChunk;
    long n = ReadFile(container, buffer.get(), count);
    if (n != static_cast<long>(count)) {
      ReportFailure(job, kOp, 2007, {count, static_cast<long>(n < 0 ? errno : 0)});
      return fail();
    }
    if (WriteFile(out, buffer.get(), count) != static_cast<long>(count)) {
      ReportFailure(job, kOp, 2001, {count, static_cast<long>(errno)});
      return fail();
    }
    left -= count;
  }
  if (!out.Close()) {
    ReportFailure(job, kOp, 2001, {0u, static_cast<long>(errno)});
    return fail();
  }
  *result = name;
  SetLastErrorCode(0);
  return 1;
}

namespace {
// The end of the extraction pipeline: the plaintext written to a temporary file beside the
// output path, which replaces the output in one rename once the member has passed every check.
// Where the output's folder cannot take one yet, the temporary file goes to the job's temporary
// folder and is copied into place at the end, as every member once was. Whichever way extraction
// ends, a temporary file that was not put in place is deleted, the folders made for the output
// are removed again unless it was put in place, and the member counts into bytes done.
class MemberOutput : public ByteSink {
 public:
  MemberOutput(Job& job, const std::string& path, uint64_t size)
      : job_(job), path_(path), size_(size) {}
  ~MemberOutput() override {
    file_.Close();
    if (!temp_.empty() && !DeleteFile(temp_))
      AppendLogLine(job_.log, MessageText(2002, "extract", {temp_, static_cast<long>(errno)}));
    if (!committed_)
      for (auto folder = made_.rbegin(); folder != made_.rend(); ++folder) RemoveFolder(*folder);
    AddBytesDone(job_, size_);
  }

  // Creates the temporary file. Returns 1, or 0 with the status set.
  int Open() {
    std::string folder = FolderPart(path_);
    if (folder.empty()) folder = ".";
    // The output's missing folders, each remembered so that a failure takes it away again.
    for (size_t slash = path_.find('/', 1); slash != std::string::npos && slash < path_.size();
         slash = path_.find('/', slash + 1)) {
      std::string part = path_.substr(0, slash);
      if (!IsFolder(part) && CreateFolder(part)) made_.push_back(part);
    }
    beside_ = IsFolder(folder) && CreateTempFile(&temp_, folder);
    if (!beside_) {
      temp_.clear();
      if (!GetFileNameTemp(job_, &temp_, job_.temp_folder)) return 0;
    }
    if (!CreateFileWrite(temp_, &file_, 0600))
      return ReportFailure(job_, "extract", 2000, {temp_, static_cast<long>(errno)});
    return 1;
  }

  int Put(const uint8_t* data, size_t size) override {
    if (WriteFile(file_, data, size) != static_cast<long>(size)) return WriteFailed();
    return 1;
  }

  // Puts the finished file in place of the output path. Returns 1, or 0 with the status set.
  int Commit() {
    if (!FlushFile(file_) || !file_.Close()) return WriteFailed();
    if (!beside_) {
      if (!CreateSubDirs(job_, path_)) return 0;
      if (!CopyFileReplace(temp_, path_)) return WriteFailed();
    } else if (!RenameFile(temp_, path_)) {
      return WriteFailed();
    } else {
      temp_.clear();
    }
    committed_ = true;
    return 1;
  }

 private:
  int WriteFailed() {
    return ReportFailure(job_, "extract", 2013, {temp_, path_, static_cast<long>(errno)});
  }
  Job& job_;
  const std::string& path_;
  uint64_t size_;
  File file_;
  std::string temp_;
  bool beside_ = false;
  bool committed_ = false;
  std::vector<std::string> made_;
};

// Takes what a member without a driver for its codes would have decrypted: nothing.
class NoOutput : public ByteSink {
 public:
  int Put(const uint8_t*, size_t) override { return 1; }
};

int StartDecryption(Job& job, const CipherInfo& cipher, const MemberHeader& rec,
                    CipherStream* stream) {
  Secret iv = bytes_to_hex(rec.iv.data(), rec.iv.size());
  if (cipher.driver == Driver::kBlowfish)
    return stream->StartBf(job.current_key, iv, cipher.mode, Direction::kDecrypt);
  // The legacy variants are ECB whatever the record says.
  CipherOrder order = cipher.order == 1 ? CipherOrder::kEee : CipherOrder::kEde;
  return stream->StartDes(job.current_key, iv, cipher.des_algorithm, cipher.mode, order,
                          Direction::kDecrypt);
}
}  // namespace

// One pass over the member's data: read from the container, decrypted, decompressed and written
// to the output's temporary file as it goes; the CRC is checked before the file is put in place.
int extract(Job& job, File& container, const MemberHeader& rec, uint32_t drop) {
  static constexpr char kOp[] = "extract";
  Host* host = job.host;
  std::string path;
  if (!BuildOutputPath(job.output_folder, rec.name, drop, &path)) {
    RefuseName(job, rec.name);
    AddBytesDone(job, rec.original_size);
    return skip(job, container, rec.stored_length);
  }
  if (host) host->SetProgressField(2187, FormatMsg(" Output file: %s ", {ShortenPath(path)}));

  if (!ValidEncryptionType(job, rec.name, rec.encryption) ||
      !ValidCompressionType(job, rec.name, rec.compression)) {
    AddBytesDone(job, rec.original_size);
    return skip(job, container, rec.stored_length);
  }

  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[kCopyChunk]);
  if (!buffer)
    return ReportFailure(job, "CopyArcFile2TmpFile", 2008, {kCopyChunk, static_cast<long>(ENOMEM)});
  MemberOutput output(job, path, rec.original_size);
  if (!output.Open()) return 0;

  const bool decrypting = rec.encryption != 0;
  const bool decompressing = rec.compression != 0;
  const CipherInfo* cipher = decrypting ? DecryptCipher(rec) : nullptr;
  Inflater inflater(job, &output);
  NoOutput nowhere;
  ByteSink* plain = decompressing ? static_cast<ByteSink*>(&inflater) : &output;
  CipherStream decrypter(job, cipher ? plain : &nowhere, path);
  ByteSink* first = decrypting ? static_cast<ByteSink*>(&decrypter) : plain;

  const std::string decompress_line = FormatMsg("Decompressing %s using ZIP", {NamePart(path)});
  if (cipher) {
    std::string text = FormatMsg(cipher->decrypt_line, {NamePart(path)});
    if (host) host->AddProgressLine(text);
    LogAtLevel2(job, text);
    if (!StartDecryption(job, *cipher, rec, &decrypter)) return 0;
  } else if (decrypting) {
    // With no driver for the codes nothing comes out, with CRC 0, which fails the check unless
    // the member was empty.
    first = &nowhere;
  }
  // When decrypting, decompression is told of once the CRC has shown the key right.
  if (decompressing && !decrypting) {
    if (host) host->AddProgressLine(decompress_line);
    LogAtLevel2(job, decompress_line);
  }

  for (uint32_t left = rec.stored_length; left > 0;) {
    if (job.Aborted()) {
      SetLastErrorCode(2581);
      return 0;
    }
    uint32_t count = left < kCopyChunk ? left : kCopyChunk;
    long n = ReadFile(container, buffer.get(), count);
    if (n != static_cast<long>(count))
      return ReportFailure(job, "CopyArcFile2TmpFile", 2007,
                           {count, static_cast<long>(n < 0 ? errno : 0)});
    job.stage_bytes.fetch_add(count, std::memory_order_relaxed);
    if (!first->Put(buffer.get(), count)) return 0;
    left -= count;
  }
  if (cipher && !decrypter.Finish()) return 0;
  if (decrypting) {
    // The CRC covers the decrypted data, so a wrong key is told as such before what came out of
    // the decompression counts.
    uint32_t crc = cipher ? decrypter.result().crc : 0;
    if (rec.encryption <= 3 && crc != rec.crc)
      return ReportFailure(job, kOp, 2559, {crc, rec.crc, path});
    if (decompressing) {
      if (host) host->AddProgressLine(decompress_line);
      LogAtLevel2(job, decompress_line);
    }
  }
  if (decompressing && !inflater.Finish()) return 0;

  unsigned old_mode = 0;
  bool existed = GetFileMode(path, &old_mode) == 1;
  // Replaced whole or not at all: a failure leaves any existing file as it was.
  if (!output.Commit()) return 0;
  // The file carries the temporary file's private mode: a new file gets the mode of any new
  // file, a replaced one keeps its own.
  SetFileMode(path, existed ? old_mode : NewFileMode(0666));

  FileTimes times;
  if (job.file_time_mode == FileTimeMode::kCurrent) {
    times.creation = times.access = times.write = CurrentFileTime();
  } else {
    times.creation = rec.creation_time;
    times.access = rec.access_time;
    times.write = rec.write_time;
  }
  if (!SetFileTimeDate(job, path, times.creation, times.access, times.write)) return 0;
  SetLastErrorCode(0);
  return 1;
}

int decode(Job& job, const ContainerEntry& entry, bool* whole) {
  static constexpr char kOp[] = "decode";
  // Whether everything chosen came out, or was declined by the user.
  bool intact = true;
  if (whole) *whole = false;
  File container;
  int kind = 0;
  if (!OpenContainer(job, entry.path, &container, &kind, kOp)) return 0;
  if (job.host)
    job.host->SetProgressField(2186, FormatMsg(" Input file: %s ", {ShortenPath(entry.path)}));

  MemberHeader rec;
  uint32_t header_length = 0;
  while (read_header(job, container, &rec, &header_length, kind)) {
    if (job.Aborted()) {
      SetLastErrorCode(2581);
      return 0;
    }
    const ChosenMember* chosen = FindChosen(entry, rec.name);
    bool extracting = false;
    std::string path;
    if (!chosen) {
      // Passed over, but counted as done.
    } else if (!DataFits(container, rec.stored_length)) {
      ReportFailure(job, kOp, 2007, {rec.stored_length, 0L});
      intact = false;
      break;
    } else if (!BuildOutputPath(job.output_folder, rec.name, chosen->drop, &path)) {
      RefuseName(job, rec.name);
      intact = false;
    } else {
      // Any existing file counts, also one this user cannot read: it is never replaced unasked.
      if (FileExists(path)) {
        if (!DecideOverwrite(job, path, rec, &extracting)) return 0;
      } else {
        extracting = true;
      }
    }

    if (extracting) {
      if (Failed(extract(job, container, rec, chosen->drop))) return 0;
      if (!KnownCodes(rec)) intact = false;
    } else {
      if (Failed(skip(job, container, rec.stored_length))) return 0;
      AddBytesDone(job, rec.original_size);
    }
    CountFileDone(job);
  }
  // The end of the container, or a damaged header whose message has been shown: the members
  // before it stand, and the run goes on with the next container.
  if (GetLastErrorCode() != 0) intact = false;
  if (whole) *whole = intact;
  SetLastErrorCode(0);
  return 1;
}

}  // namespace crv
