// The job record: the process-wide description of a run, its counters, the per-member state the
// engine stages leave for each other, and the last error code.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "file.h"

class Host;

// An open log: the working copy's path and handle. No record, or one without an open handle,
// means no logging.
struct LogRecord {
  std::string path;
  File file;
};

struct Job {
  // Output (encryption) and extraction (decryption) choices.
  uint32_t output_mode = 0;  // 0 one output per input, 1 one output for all
  std::string output_extension = "crv98";
  std::string single_output_name;
  uint32_t sfx = 0;
  std::string current_output_name;
  std::string output_folder;
  uint32_t folder_mode = 0;

  // Cipher and compression choice for encryption.
  uint32_t encryption_type = 0;   // 0 none, 1 DES, 2 triple DES, 3 Blowfish
  uint32_t encryption_mode = 0;   // 0 ECB, 1 CBC
  uint32_t encryption_order = 0;  // 0 EDE, 1 EEE
  uint32_t compression_type = 0;  // 0 none, 1 deflate
  std::string current_key;        // hex digits
  std::string current_iv;         // 16 hex digits; replaced by every header read

  // Conflict policies.
  uint32_t output_question_mode = 0;  // 0 ask, 1 add, 2 overwrite
  uint32_t output_question_answer = 0;
  uint32_t replace_mode = 0;    // 0 ask, 1 never, 2 always, 3 if newer, 4 if older or equal
  uint32_t overwrite_mode = 0;  // 0 ask, 1 never, 2 always, 3 if later, 4 if earlier
  uint32_t file_time_mode = 0;  // 0 stored times, 1 current time

  // Wiping after success.
  uint32_t wipe_on_success = 0;
  uint32_t wipe_passes = 0;
  uint32_t wipe_zeros = 0;
  uint32_t wipe_attributes = 0;
  uint32_t wipe_subfolder = 0;

  // Housekeeping.
  std::string temp_folder;  // empty: the system temporary folder
  uint32_t logging_level = 0;
  LogRecord* log = nullptr;
  LogRecord* output_list_file = nullptr;
  Host* host = nullptr;
  uint32_t thread_priority = 1;
  uint32_t thread_id = 0;

  // Run state, shared with the interface thread.
  std::atomic<uint32_t> abort{0};
  std::atomic<uint32_t> files_left{0};
  std::atomic<uint64_t> total_bytes{0};
  std::atomic<uint64_t> bytes_done{0};
  std::atomic<uint32_t> last_error{0};

  // Per-member state: codes of the member last read, stage results.
  std::atomic<uint32_t> member_compression{0};
  std::atomic<uint32_t> member_encryption{0};
  std::atomic<uint32_t> member_mode{0};
  std::atomic<uint32_t> member_order{0};
  std::atomic<uint32_t> stored_length{0};
  std::atomic<uint64_t> size_counter{0};
  std::atomic<uint32_t> running_crc{0};
};

// The one job record of the process.
extern Job g_job;

// Puts every field of the job record back to its initial value.
void ResetJob();

void SetLastErrorCode(uint32_t code);
uint32_t GetLastErrorCode();
// An operation failed when it returned 0 and left a non-zero last error code.
inline bool Failed(int result) {
  return result == 0 && GetLastErrorCode() != 0;
}
inline bool AbortRequested() {
  return g_job.abort.load(std::memory_order_relaxed) == 1;
}
