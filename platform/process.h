// Facts about the running process: the file it was started from and its current folder.
#pragma once
#include <string>

namespace crv {

// The path of the running program's own file. Returns 1, or 0 with errno set.
int GetExecutablePath(std::string* path);

// The current folder as an absolute path. Returns 1, or 0 with errno set.
int GetCurrentFolder(std::string* path);

}  // namespace crv
