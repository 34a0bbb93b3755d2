// POSIX implementation of the folder operations.
#include "folders.h"

#include <sys/stat.h>

namespace crv {

int CreateFolder(const std::string& path) {
  // The user's umask decides the final permissions, as for any folder the user creates.
  return ::mkdir(path.c_str(), 0777) == 0 ? 1 : 0;
}

int IsFolder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 1 : 0;
}

}  // namespace crv
