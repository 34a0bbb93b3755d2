// FILETIME conversions, statx birth times and attribute mapping.
#include "filetime.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "path.h"

namespace crv {

namespace {
constexpr int64_t kUnixEpochSeconds = 11644473600LL;  // 1601-01-01 to 1970-01-01
constexpr int64_t kTicksPerSecond = 10000000LL;

// The statx timestamp is copied into a timespec so that one conversion serves both stat and statx.
FILETIME FromStatx(const struct statx_timestamp& t) {
  struct timespec ts;
  ts.tv_sec = t.tv_sec;
  ts.tv_nsec = t.tv_nsec;
  return FileTimeFromTimespec(ts);
}
}  // namespace

FILETIME FileTimeFromTimespec(const struct timespec& ts) {
  // Seconds move from the 1970 origin to 1601, and a time before 1601 has no FILETIME and becomes
  // 0.
  int64_t seconds = static_cast<int64_t>(ts.tv_sec) + kUnixEpochSeconds;
  if (seconds < 0) return 0;
  // For example, 150 ns after 1970 gives 11644473600 × 10,000,000 + 1 = 116444736000000001 ticks,
  // and the remaining 50 ns are dropped.
  return static_cast<FILETIME>(seconds) * kTicksPerSecond + static_cast<FILETIME>(ts.tv_nsec) / 100;
}

struct timespec TimespecFromFileTime(FILETIME ft) {
  struct timespec ts;
  // This is the inverse: whole seconds since 1601 are shifted to the 1970 origin, and the leftover
  // ticks times 100 give nanoseconds.
  ts.tv_sec = static_cast<time_t>(static_cast<int64_t>(ft / kTicksPerSecond) - kUnixEpochSeconds);
  ts.tv_nsec = static_cast<long>(ft % kTicksPerSecond) * 100;
  return ts;
}

FILETIME FileTimeFromUnix(int64_t seconds) {
  struct timespec ts;
  ts.tv_sec = static_cast<time_t>(seconds);
  ts.tv_nsec = 0;
  return FileTimeFromTimespec(ts);
}

FILETIME CurrentFileTime() {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return FileTimeFromTimespec(ts);
}

int GetFileTimes(const std::string& path, FileTimes* times) {
  struct statx sx;
  // Flags 0 make statx follow a symbolic link, and STATX_BTIME is only a request.
  if (statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return 0;
  times->access = FromStatx(sx.stx_atime);
  times->write = FromStatx(sx.stx_mtime);
  // STATX_BTIME is absent from stx_mask when the file system keeps no birth time, so the write
  // time stands in.
  times->creation = (sx.stx_mask & STATX_BTIME) ? FromStatx(sx.stx_btime) : times->write;
  return 1;
}

int SetFileTimes(const std::string& path, const FileTimes& times) {
  // utimensat takes the access time first, then the modification time, and has no slot for a
  // creation time.
  struct timespec ts[2] = {TimespecFromFileTime(times.access), TimespecFromFileTime(times.write)};
  return utimensat(AT_FDCWD, path.c_str(), ts, 0) == 0 ? 1 : 0;
}

int GetFileAttributesW32(const std::string& path, uint32_t* attributes) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return 0;
  uint32_t a = 0;
  if (!(st.st_mode & S_IWUSR)) a |= FILE_ATTRIBUTE_READONLY;
  std::string name = NamePart(path);
  // "." and ".." are excluded so that the current and parent folder names are not reported as
  // hidden.
  if (!name.empty() && name[0] == '.' && name != "." && name != "..") a |= FILE_ATTRIBUTE_HIDDEN;
  if (S_ISDIR(st.st_mode)) a |= FILE_ATTRIBUTE_DIRECTORY;
  if (S_ISREG(st.st_mode)) a |= FILE_ATTRIBUTE_ARCHIVE;
  if (a == 0) a = FILE_ATTRIBUTE_NORMAL;
  *attributes = a;
  return 1;
}

int SetFileAttributesW32(const std::string& path, uint32_t attributes) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return 0;
  mode_t mode = st.st_mode & 07777;
  // Setting read-only clears the write bits of owner, group and others, but clearing it restores
  // only the owner's write bit.
  if (attributes & FILE_ATTRIBUTE_READONLY)
    mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
  else
    mode |= S_IWUSR;
  return chmod(path.c_str(), mode) == 0 ? 1 : 0;
}

}  // namespace crv
