// The parts of a path.
#include "path.h"

namespace crv {

// For example, "/a/b.txt" gives "b.txt", and "/a/" gives an empty name.
std::string NamePart(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string StoredNamePart(const std::string& stored) {
  // Either separator counts, so "d\x" and "d/x" both give "x".
  size_t separator = stored.find_last_of("/\\");
  return separator == std::string::npos ? stored : stored.substr(separator + 1);
}

std::string FolderPart(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return std::string();
  // For example, "/a/b" gives "/a", "/a" gives "/", and "a" gives an empty string.
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace crv
