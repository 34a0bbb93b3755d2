// The lines a run writes to the program log besides the engine's: the header of its progress
// page and how it ended, at the run's logging level.
#pragma once
#include <cstdint>
#include <string>

#include "job.h"

namespace crv {

// The run headers of the progress pages, written to the job's log when its level is not 0.
// encryption: the job's choices; decryption: codes of the members (the first encrypted one's
// cipher, the first one's compression); wipe: the wipe group.
void LogEncryptionHeader(Job& job, const std::string& log_file);
void LogDecryptionHeader(Job& job, const std::string& log_file, uint8_t encryption, uint8_t mode,
                         uint8_t order, uint8_t compression);
void LogWipeHeader(Job& job, const std::string& log_file, uint32_t passes, uint32_t zeros);
// How the run ended ("Thread %d successfully completed !" or the failure with the worker's
// status) and the final statistics, at level 1 or 2. seconds: the run's length.
void LogRunEnd(Job& job, int exit_code, uint32_t status, uint32_t seconds);

}  // namespace crv
