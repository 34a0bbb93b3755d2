// Key files: reading a key by number, the fingerprint, and the DES-CBC chain that generates them.
#include "keyfile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "des.h"
#include "file.h"
#include "filemode.h"
#include "filetime.h"
#include "fingerprint.h"
#include "folders.h"
#include "hex.h"
#include "host.h"
#include "job.h"
#include "process.h"
#include "secure.h"
#include "status.h"

namespace crv {

namespace {
constexpr uint64_t kMaxDataBytes = 32768;
constexpr uint64_t kKeysPerStep = 1000;  // progress, messages and abort between these

// 8 bytes, zero-filled, then the first 8 characters of text; an empty text stands for the
// current time as at least 8 decimal digits of seconds since 1970, of which the first 8 count.
void KeyMaterial(const std::string& text, uint8_t out[8]) {
  std::memset(out, 0, 8);
  std::string source = text;
  if (source.empty()) {
    uint64_t seconds = CurrentFileTime() / 10000000ULL - 11644473600ULL;
    source = FormatMsg("%8lu", {static_cast<unsigned long long>(seconds)});
  }
  std::memcpy(out, source.data(), std::min<size_t>(source.size(), 8));
}

// Key material that is wiped on every way out.
template <typename T>
struct Wiped {
  T value{};
  ~Wiped() { SecureZero(&value, sizeof value); }
};
struct WipedBytes {
  std::vector<uint8_t> bytes;
  ~WipedBytes() { SecureZero(bytes.data(), bytes.size()); }
};

// Opens path for reading. A folder opens on this system but is no file to read keys or data
// from: it fails as a file that cannot be opened.
int OpenFileToRead(const std::string& path, File* in) {
  if (IsFolder(path)) {
    errno = EISDIR;
    return 0;
  }
  return OpenFileRead(path, in);
}

void ShowProgress(Context& ctx, uint64_t created, uint64_t step) {
  if (!ctx.host) return;
  ctx.host->SetProgressField(kKeyFileCreatedField, std::to_string(created));
  ctx.host->SetProgressField(kKeyFileBarField, std::to_string(created / step));
}
}  // namespace

uint64_t KeyFileKeyCount(const std::string& path, uint32_t length) {
  uint64_t size = 0;
  if (length == 0 || IsFolder(path) || !GetFileSizeByName(path, &size)) return 0;
  return size / length;
}

int GetKeyFilePassword(Context& ctx, const std::string& path, uint64_t n, Secret* key,
                       uint32_t length) {
  static const char* const kOp = "GetKeyFilePassword";
  File in;
  if (!OpenFileToRead(path, &in)) return ReportFailure(ctx, kOp, 2014, {path, errno});
  uint64_t size = 0;
  if (!GetFileSize(in, &size)) return ReportFailure(ctx, kOp, 2010, {errno});
  if (n == 0 || length == 0 || n > size / length) {
    SetLastErrorCode(0);
    return 0;
  }
  uint64_t offset = (n - 1) * length;
  if (!SeekFile(in, static_cast<int64_t>(offset), SEEK_SET))
    return ReportFailure(ctx, kOp, 2012, {offset, errno});
  std::vector<uint8_t> bytes(length);
  long got = ReadFile(in, bytes.data(), length);
  if (got != static_cast<long>(length)) {
    if (got >= 0) errno = EIO;  // the file shrank under us
    SecureZero(bytes.data(), bytes.size());
    return ReportFailure(ctx, kOp, 2007, {length, errno});
  }
  std::string hex = bytes_to_hex(bytes.data(), length);
  *key = hex;
  SecureZero(hex.data(), hex.size());
  SecureZero(bytes.data(), bytes.size());
  SetLastErrorCode(0);
  return 1;
}

int KeyFileFingerprint(const std::string& path, std::string* hex) {
  uint8_t digest[20];
  if (!rmd160_file(path, digest)) return 0;
  *hex = bytes_to_hex(digest, sizeof digest);
  return 1;
}

int CreateKeyFile(Context& ctx, const std::string& key_path, const std::string& data_path,
                  const std::string& key_text, const std::string& iv_text, uint64_t count) {
  static const char* const kOp = "CreateKeyFile";
  // Key material: readable by its owner only, also when it replaces a file others could read.
  File out;
  if (!CreateFileWrite(key_path, &out, 0600) || !SetFileMode(key_path, 0600))
    return ReportFailure(ctx, kOp, 2000, {key_path, errno});
  std::string source = data_path;
  if (source.empty() && !GetExecutablePath(&source))
    return ReportFailure(ctx, kOp, 2014, {source, errno});
  File in;
  if (!OpenFileToRead(source, &in)) return ReportFailure(ctx, kOp, 2014, {source, errno});

  Wiped<uint8_t[8]> cv, key;
  KeyMaterial(iv_text, cv.value);
  KeyMaterial(key_text, key.value);
  Wiped<des_key_schedule> ks;
  des_set_key(key.value, &ks.value);

  uint64_t size = 0;
  if (!GetFileSize(in, &size)) return ReportFailure(ctx, kOp, 2010, {errno});
  if (size < 8) return ReportFailure(ctx, kOp, 2558, {source});
  size_t buffer_size = static_cast<size_t>(std::min(size / 8 * 8, kMaxDataBytes));
  WipedBytes buffer;
  buffer.bytes.assign(buffer_size, 0);
  long got = ReadFile(in, buffer.bytes.data(), buffer_size);
  if (got != static_cast<long>(buffer_size)) {
    if (got >= 0) errno = EIO;
    return ReportFailure(ctx, kOp, 2007, {buffer_size, errno});
  }

  uint64_t step = count > 65535 ? count / 65535 + 1 : 1;
  if (ctx.host) ctx.host->SetProgressField(kKeyFileRangeField, std::to_string(count / step));
  // Keys go out in runs of up to 1000, the stretch between two progress points.
  WipedBytes run;
  run.bytes.reserve(kKeysPerStep * 8);
  size_t block = 0;
  for (uint64_t created = 0; created < count;) {
    uint8_t* p = buffer.bytes.data() + block;
    des_cbc_encrypt(p, p, cv.value, &ks.value);
    std::memcpy(cv.value, p, 8);
    run.bytes.insert(run.bytes.end(), p, p + 8);
    block = block + 8 == buffer_size ? 0 : block + 8;
    ++created;
    if (created % kKeysPerStep == 0 || created == count) {
      if (WriteFile(out, run.bytes.data(), run.bytes.size()) != static_cast<long>(run.bytes.size()))
        return ReportFailure(ctx, kOp, 2001, {run.bytes.size(), errno});
      SecureZero(run.bytes.data(), run.bytes.size());
      run.bytes.clear();
    }
    if (created % kKeysPerStep == 0) {
      ShowProgress(ctx, created, step);
      if (ctx.Aborted()) {
        SetLastErrorCode(2581);
        return 0;
      }
    }
  }
  if (!out.Close()) return ReportFailure(ctx, kOp, 2001, {8, errno});
  SetLastErrorCode(0);
  return 1;
}

}  // namespace crv
