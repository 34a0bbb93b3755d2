// Mount table reading for drive types, and cluster sizes from statvfs.
#include "mounts.h"

#include <sys/statvfs.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace crv {

namespace {
// Zero (kDriveUnknown) means no override; any other value is returned by GetDriveTypeOfPath for
// every path without the mount table being read.
std::atomic<int> g_drive_override{kDriveUnknown};

bool IsOctal(char c) {
  return c >= '0' && c <= '7';
}

// Mount points in mountinfo escape blanks, tabs, newlines and backslashes as \ooo.
std::string Unescape(const std::string& field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    // The test i + 3 < size requires three characters after the backslash, and all three must be
    // octal digits; any other backslash is copied as it is. For example, "/mnt/a\040b" becomes
    // "/mnt/a b" because 0*64 + 4*8 + 0 = 32, a space.
    if (field[i] == '\\' && i + 3 < field.size() && IsOctal(field[i + 1]) &&
        IsOctal(field[i + 2]) && IsOctal(field[i + 3])) {
      out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                               (field[i + 3] - '0'));
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

// Whether the mount point contains path, compared by whole components.
bool Contains(const std::string& mount_point, const std::string& path) {
  // The root needs its own case: the component test below would check path[1] for '/', so "/home"
  // would not count as under "/".
  if (mount_point == "/") return !path.empty() && path[0] == '/';
  if (path.compare(0, mount_point.size(), mount_point) != 0) return false;
  // For example, "/mnt/a" contains "/mnt/a" and "/mnt/a/x" but not "/mnt/ab".
  return path.size() == mount_point.size() || path[mount_point.size()] == '/';
}

// The file system type is tested before the source, so a remote or RAM type wins over a /dev/
// source. kDriveRemovable is never returned.
int Classify(const std::string& type, const std::string& source) {
  if (type == "tmpfs" || type == "ramfs") return kDriveRamdisk;
  if (type == "iso9660" || type == "udf") return kDriveCdrom;
  if (type.rfind("nfs", 0) == 0 || type == "cifs" || type == "smb3" || type == "smbfs" ||
      type == "sshfs" || type.rfind("fuse.", 0) == 0)
    return kDriveRemote;
  if (source.rfind("/dev/", 0) == 0) return kDriveFixed;
  return kDriveUnknown;
}
}  // namespace

int DriveTypeFromMountInfo(const std::string& mountinfo, const std::string& path) {
  std::istringstream lines(mountinfo);
  std::string line;
  size_t best_length = 0;
  // This stays kDriveNoRoot when no line's mount point contains the path.
  int best = kDriveNoRoot;
  while (std::getline(lines, line)) {
    // id parent major:minor root mount-point options [optional fields...] - type source options
    std::istringstream fields(line);
    std::vector<std::string> f;
    for (std::string word; fields >> word;) f.push_back(word);
    // Optional fields vary in number between the options (field 5) and the "-" separator, so the
    // search for the dash starts at field 6. Lines without a dash followed by both type and source
    // are skipped.
    size_t dash = 6;
    while (dash < f.size() && f[dash] != "-") ++dash;
    if (f.size() < 5 || dash + 2 >= f.size()) continue;
    std::string mount_point = Unescape(f[4]);
    // Only a strictly shorter point is skipped, so a later line for the same mount point replaces
    // an earlier one.
    if (!Contains(mount_point, path) || mount_point.size() < best_length) continue;
    best_length = mount_point.size();
    best = Classify(f[dash + 1], f[dash + 2]);
  }
  return best;
}

int GetDriveTypeOfPath(const std::string& path) {
  if (int forced = g_drive_override.load(std::memory_order_relaxed)) return forced;
  char resolved[PATH_MAX];
  // realpath makes the path absolute and resolves its links, so it can be compared with mount
  // points. A missing path fails here.
  if (!realpath(path.c_str(), resolved)) return kDriveNoRoot;
  std::ifstream in("/proc/self/mountinfo");
  if (!in) return kDriveNoRoot;
  std::stringstream text;
  // The whole table is read into memory before it is parsed.
  text << in.rdbuf();
  return DriveTypeFromMountInfo(text.str(), resolved);
}

// The size reported is f_bsize, the file system's block size.
int GetClusterSize(const std::string& path, uint64_t* bytes) {
  struct statvfs fs;
  if (statvfs(path.c_str(), &fs) != 0) return 0;
  *bytes = fs.f_bsize;
  return 1;
}

void SetDriveTypeOverride(int type) {
  g_drive_override.store(type, std::memory_order_relaxed);
}

}  // namespace crv
