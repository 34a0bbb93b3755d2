// Temporary file names with mkstemp.
#include "tempname.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace crv {

std::string SystemTempFolder() {
  const char* dir = std::getenv("TMPDIR");
  // An empty TMPDIR is treated as unset.
  return dir && *dir ? dir : "/tmp";
}

int CreateTempFile(std::string* out, const std::string& folder, bool* no_folder) {
  if (no_folder) *no_folder = false;
  std::string dir = folder.empty() ? SystemTempFolder() : folder;
  struct stat st;
  // Only the system folder is checked in advance. A given folder that is missing fails in mkstemp
  // instead, with *no_folder left false.
  if (folder.empty() && (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) {
    // When stat succeeds on something that is not a folder, errno may still be 0, so ENOTDIR is
    // supplied.
    if (errno == 0) errno = ENOTDIR;
    if (no_folder) *no_folder = true;
    return 0;
  }
  std::string pattern = dir;
  // A slash is added only when missing: "/tmp" gives "/tmp/crv98cXXXXXX".
  if (pattern.empty() || pattern.back() != '/') pattern += '/';
  pattern += "crv98cXXXXXX";
  // mkstemp rewrites the six X in place, so it needs a writable copy ending in NUL.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  // mkstemp creates the file with mode 0600: intermediate files may hold plaintext.
  int fd = mkstemp(name.data());
  if (fd < 0) return 0;
  // Only the name is returned; the empty file remains on disk.
  close(fd);
  *out = name.data();
  return 1;
}

}  // namespace crv
