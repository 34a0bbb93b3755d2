// File times as FILETIME values (100 ns since 1601-01-01 UTC) and Win32 attribute bits, read
// from and applied to POSIX files.
#pragma once
#include <cstdint>
#include <ctime>
#include <string>

namespace crv {

using FILETIME = uint64_t;

constexpr uint32_t FILE_ATTRIBUTE_READONLY = 0x01;
constexpr uint32_t FILE_ATTRIBUTE_HIDDEN = 0x02;
constexpr uint32_t FILE_ATTRIBUTE_SYSTEM = 0x04;
constexpr uint32_t FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr uint32_t FILE_ATTRIBUTE_ARCHIVE = 0x20;
constexpr uint32_t FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr uint32_t FILE_ATTRIBUTE_TEMPORARY = 0x100;

struct FileTimes {
  FILETIME access = 0;
  FILETIME creation = 0;
  FILETIME write = 0;
};

FILETIME FileTimeFromTimespec(const struct timespec& ts);
struct timespec TimespecFromFileTime(FILETIME ft);
FILETIME FileTimeFromUnix(int64_t seconds);
FILETIME CurrentFileTime();

// Creation time is the birth time where the file system records it, else the last-write time.
// Returns 1, or 0 with errno set.
int GetFileTimes(const std::string& path, FileTimes* times);
// Sets access and last-write times; a creation time cannot be set on Linux and is ignored.
int SetFileTimes(const std::string& path, const FileTimes& times);

// Win32 attribute bits of a file: read-only when the owner cannot write, hidden for a name that
// starts with '.', directory, archive on every regular file, normal only when nothing else is set.
// Returns 1, or 0 with errno set.
int GetFileAttributesW32(const std::string& path, uint32_t* attributes);
// Applies the read-only bit (normal gives the owner write permission); other bits have no
// POSIX counterpart.
int SetFileAttributesW32(const std::string& path, uint32_t attributes);

}  // namespace crv
