// Permission bits with stat and chmod; the creation mask read from /proc so that it is never
// changed, not even for a moment, while other threads create files.
#include "filemode.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

namespace crv {

int GetFileMode(const std::string& path, unsigned* mode) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return 0;
  *mode = st.st_mode & 07777;
  return 1;
}

int SetFileMode(const std::string& path, unsigned mode) {
  return ::chmod(path.c_str(), static_cast<mode_t>(mode)) == 0 ? 1 : 0;
}

unsigned NewFileMode(unsigned requested) {
  unsigned mask = 022;  // the usual mask, for a kernel without the Umask line
  if (FILE* f = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
      unsigned value = 0;
      if (std::sscanf(line, "Umask: %o", &value) == 1) {
        mask = value;
        break;
      }
    }
    std::fclose(f);
  }
  return requested & ~mask & 07777;
}

}  // namespace crv
