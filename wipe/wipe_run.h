// The wipe run: every file of a flat list wiped in turn, each confirmed first when asked.
#pragma once
#include <string>
#include <vector>

#include "wipe.h"

// Wipes the files in order with the settings of group, asking the wipe question before each
// while group->confirm is 1 (the question's check box writes back into it). Returns 1 when the
// list is done (last error code 0), 0 on abort (2581) or when a file's size and date cannot be
// read for the question.
int WipeFiles(const std::vector<std::string>& files, WipeSettings* group);
