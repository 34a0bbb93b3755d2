// The context of a piece of work (who shows its messages, where its failures are logged, its
// abort flag and stage progress) and the job record: one run's choices, key and counters.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "choices.h"
#include "file.h"
#include "secure.h"

namespace crv {

class Host;

// An open log: the working copy's path and handle. No record, or one without an open handle,
// means no logging.
struct LogRecord {
  std::string path;
  File file;
};

// What every piece of work has, a run or not. A run's job is one; work outside a run (a listing,
// a list load, a folder walk, key-file creation) makes its own, so it can neither see nor stop a
// run. The atomics are read by the interface thread while a worker writes them.
struct Context {
  Host* host = nullptr;
  LogRecord* log = nullptr;
  std::atomic<uint32_t> abort{0};
  // Bytes the current stage (compression, cipher, copy) has done, for progress within a file.
  std::atomic<uint64_t> stage_bytes{0};

  Context() = default;
  Context(Host* host, LogRecord* log = nullptr) : host(host), log(log) {}
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  bool Aborted() const { return abort.load(std::memory_order_relaxed) != 0; }
  void RequestAbort() { abort.store(1, std::memory_order_relaxed); }
  void ClearAbort() { abort.store(0, std::memory_order_relaxed); }
};

// One run: the settings chosen for it, key and IV, the output list and the counters the
// progress page reads. Created by whoever starts the run and handed to every stage.
struct Job : Context {
  using Context::Context;

  // Output (encryption) and extraction (decryption) choices.
  OutputMode output_mode = OutputMode::kPerFile;
  std::string output_extension = "crv98";
  std::string single_output_name;
  bool sfx = false;
  std::string current_output_name;
  std::string output_folder;
  FolderMode folder_mode = FolderMode::kMinimal;

  // Cipher and compression choice for encryption.
  CipherType encryption_type = CipherType::kNone;
  CipherMode encryption_mode = CipherMode::kEcb;
  CipherOrder encryption_order = CipherOrder::kEde;
  Compression compression_type = Compression::kNone;
  Secret current_key;  // hex digits
  Secret current_iv;   // 16 hex digits, the IV of the members this run writes

  // Conflict policies; the questions write a remembered answer back here.
  OutputQuestion output_question_mode = OutputQuestion::kAsk;
  ReplaceMode replace_mode = ReplaceMode::kAsk;
  OverwriteMode overwrite_mode = OverwriteMode::kAsk;
  FileTimeMode file_time_mode = FileTimeMode::kStored;

  // Wiping after success.
  uint32_t wipe_on_success = 0;
  uint32_t wipe_passes = 0;
  uint32_t wipe_zeros = 0;
  uint32_t wipe_attributes = 0;
  uint32_t wipe_subfolder = 0;

  // Housekeeping.
  std::string temp_folder;  // empty: the system temporary folder
  LogLevel logging_level = LogLevel::kNothing;
  LogRecord* output_list_file = nullptr;
  uint32_t thread_priority = 1;
  std::atomic<uint32_t> thread_id{0};  // the worker thread's number, once it runs

  // Progress, read by the interface thread on its tick.
  std::atomic<uint32_t> files_left{0};
  std::atomic<uint64_t> total_bytes{0};
  std::atomic<uint64_t> bytes_done{0};
  // The worker's last error code when its routine ended.
  std::atomic<uint32_t> last_error{0};
};

}  // namespace crv
