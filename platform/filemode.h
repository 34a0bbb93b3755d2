// Permission bits of files: reading and setting them, and the bits a newly created file gets.
#pragma once
#include <string>

namespace crv {

// The permission bits (07777) of path. Returns 1, or 0 with errno set.
int GetFileMode(const std::string& path, unsigned* mode);
// Returns 1, or 0 with errno set.
int SetFileMode(const std::string& path, unsigned mode);
// requested less the process's file-creation mask: what open() would give a new file.
unsigned NewFileMode(unsigned requested);

}  // namespace crv
