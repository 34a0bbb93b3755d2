// Appending opens with O_APPEND.
#include "file_append.h"

#include <fcntl.h>

namespace crv {

int OpenFileAppend(const std::string& path, File* file, unsigned mode) {
  int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, mode);
  if (fd < 0) return 0;
  *file = File(fd);
  return 1;
}

}  // namespace crv
