// The process-wide job record.
#include "job.h"

Job g_job;

// Job holds atomics, which cannot be copied or assigned, so the record is reset field by field
// instead of by assigning a fresh Job.
void ResetJob() {
  Job& j = g_job;
  j.output_mode = 0;
  j.output_extension = "crv98";
  j.single_output_name.clear();
  j.sfx = 0;
  j.current_output_name.clear();
  j.output_folder.clear();
  j.folder_mode = 0;
  j.encryption_type = j.encryption_mode = j.encryption_order = j.compression_type = 0;
  j.current_key.clear();
  j.current_iv.clear();
  j.output_question_mode = j.output_question_answer = 0;
  j.replace_mode = j.overwrite_mode = j.file_time_mode = 0;
  j.wipe_on_success = j.wipe_passes = j.wipe_zeros = j.wipe_attributes = j.wipe_subfolder = 0;
  j.temp_folder.clear();
  j.logging_level = 0;
  // Only the pointers are cleared, and the records and host they pointed to are left untouched.
  j.log = nullptr;
  j.output_list_file = nullptr;
  j.host = nullptr;
  j.thread_priority = 1;
  j.thread_id = 0;
  // The atomics are reset in two lists because a braced list needs one element type: 32-bit
  // atomics here and 64-bit ones below.
  for (auto* w :
       {&j.abort, &j.files_left, &j.last_error, &j.member_compression, &j.member_encryption,
        &j.member_mode, &j.member_order, &j.stored_length, &j.running_crc})
    w->store(0, std::memory_order_relaxed);
  for (auto* w : {&j.total_bytes, &j.bytes_done, &j.size_counter})
    w->store(0, std::memory_order_relaxed);
}

void SetLastErrorCode(uint32_t code) {
  g_job.last_error.store(code, std::memory_order_relaxed);
}

uint32_t GetLastErrorCode() {
  return g_job.last_error.load(std::memory_order_relaxed);
}
