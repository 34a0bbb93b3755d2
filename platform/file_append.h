// Opening a file for appending: every write goes to the end of the file in one step.
#pragma once
#include <string>

#include "file.h"

namespace crv {

// Opens path for reading and appending, creating it with mode when missing. Each write lands
// at the end as a whole, so lines written by two threads never interleave. Returns 1, or 0 with
// errno set.
int OpenFileAppend(const std::string& path, File* file, unsigned mode = 0600);

}  // namespace crv
