// Temporary files for a piece of work: the platform's unique name, with its failure reported.
#pragma once
#include <string>

#include "job.h"

namespace crv {

// Creates a new empty file with a unique name ("crv98c" and six characters, mode 0600) in folder
// (the system temporary folder when empty) and puts its path in out. Returns 1, or 0 after
// reporting 2011 (2009 when no temporary folder can be found).
int GetFileNameTemp(const Context& ctx, std::string* out,
                    const std::string& folder = std::string());

}  // namespace crv
