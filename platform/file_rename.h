// Moving a finished file into place: a file written under a temporary name beside its
// destination replaces the destination in one step.
#pragma once
#include <string>

namespace crv {

// Renames from to to within one file system, replacing to when it exists. Returns 1, or 0 with
// errno set.
int RenameFile(const std::string& from, const std::string& to);

}  // namespace crv
