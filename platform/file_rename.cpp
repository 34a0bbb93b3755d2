// Renaming over a destination.
#include "file_rename.h"

#include <cstdio>

namespace crv {

int RenameFile(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0 ? 1 : 0;
}

}  // namespace crv
