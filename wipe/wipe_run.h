// The wipe run: every file of a flat list wiped in turn, each confirmed first when asked.
#pragma once
#include <string>
#include <vector>

#include "job.h"
#include "wipe.h"

namespace crv {

// Wipes the files in order for the run job with the settings of group, asking the wipe question
// (through the job's host) before each while group->confirm is 1 (the question's check box
// writes back into it). Returns 1 when the list is done (last error code 0), 0 on abort of the
// job (2581) or when a file's size and date cannot be read for the question.
int WipeFiles(Job& job, const std::vector<std::string>& files, WipeSettings* group);

}  // namespace crv
