// The run header and end lines of crv98-cli's runs in the program log.
#include "run_log.h"

#include <cstring>

#include "ciphers.h"
#include "log.h"
#include "status.h"

namespace crv {

namespace {
const char* YesNo(uint32_t value) {
  return value ? "Yes" : "No";
}

// "DES I CBC" of a progress line "Encrypting %s using DES I CBC".
std::string MethodOf(const char* line) {
  // Without a line the method is empty.
  if (!line) return std::string();
  const char* using_at = std::strstr(line, "using ");
  // Returns the text after "using ", or the whole line when it has none.
  return using_at ? using_at + 6 : line;
}

void LogLine(Job& job, const std::string& text) {
  // Every header and end line is given the summary level together with the job's logging level.
  AddRunLineToLog(job, job.log, job.logging_level, LogLevel::kSummary, text);
}

void LogCommonLines(Job& job, const std::string& log_file, const std::string& wipe_line) {
  // In every header the wipe settings line comes before the log file and level line.
  LogLine(job, wipe_line);
  LogLine(job, FormatMsg("Logfile: %s, Loglevel: %d",
                         {log_file, static_cast<unsigned>(Number(job.logging_level))}));
}
}  // namespace

void LogEncryptionHeader(Job& job, const std::string& log_file) {
  // Nothing is written without a log or at the nothing level; the same check opens each of the
  // four writers.
  if (!job.log || job.logging_level == LogLevel::kNothing) return;
  LogLine(job, FormatMsg("Encryption of %lu files, %s bytes ...",
                         {job.files_left.load(), std::to_string(job.total_bytes.load())}));
  if (job.output_mode == OutputMode::kPerFile)
    LogLine(job, FormatMsg("Output mode: original filename plus extension (%s)",
                           {job.output_extension}));
  else
    LogLine(job, FormatMsg("Output mode: single Corvid 98 file (%s)", {job.single_output_name}));
  LogCommonLines(job, log_file,
                 FormatMsg("Wipe on success: %s, wipe passes: %d, last zeros: %s ",
                           {YesNo(job.wipe_on_success), job.wipe_passes, YesNo(job.wipe_zeros)}));
  const CipherInfo* cipher =
      FindCipher(job.encryption_type, job.encryption_mode, job.encryption_order);
  // Shows the method part of the cipher's encrypting line; no encryption, or codes that match no
  // known cipher, give "No Encryption".
  LogLine(job, " Encryption: " + (job.encryption_type == CipherType::kNone || !cipher
                                      ? std::string("No Encryption")
                                      : MethodOf(cipher->encrypt_line)));
  // Any compression other than none is logged as ZIP.
  LogLine(job, job.compression_type == Compression::kNone ? " Compression: No Compression"
                                                          : " Compression: ZIP");
}

void LogDecryptionHeader(Job& job, const std::string& log_file, uint8_t encryption, uint8_t mode,
                         uint8_t order, uint8_t compression) {
  // Cipher and compression come from the arguments here, not from the job's settings.
  if (!job.log || job.logging_level == LogLevel::kNothing) return;
  LogLine(job, FormatMsg("Decryption of %lu files, %s bytes ...",
                         {job.files_left.load(), std::to_string(job.total_bytes.load())}));
  LogCommonLines(job, log_file,
                 FormatMsg("Wipe on success: %s, wipe passes: %d, last zeros: %s ",
                           {YesNo(job.wipe_on_success), job.wipe_passes, YesNo(job.wipe_zeros)}));
  const CipherInfo* cipher = FindCipherCodes(encryption, mode, order);
  // A cipher without a decrypting line is logged as no decryption as well.
  LogLine(job, " Decryption: " + (encryption == 0 || !cipher || !cipher->decrypt_line
                                      ? std::string("No Decryption")
                                      : MethodOf(cipher->decrypt_line)));
  LogLine(job, compression == 0 ? " Compression: No Compression" : " Compression: ZIP");
}

void LogWipeHeader(Job& job, const std::string& log_file, uint32_t passes, uint32_t zeros) {
  if (!job.log || job.logging_level == LogLevel::kNothing) return;
  LogLine(job, FormatMsg("Wiping of %lu files, %s bytes ...",
                         {job.files_left.load(), std::to_string(job.total_bytes.load())}));
  LogCommonLines(job, log_file,
                 FormatMsg("Wipe passes: %d, last zeros: %s ", {passes, YesNo(zeros)}));
  // The zeros choice appears both in the common line and on a line of its own.
  LogLine(job, FormatMsg(" Wipe Zeros: %s ", {YesNo(zeros)}));
}

void LogRunEnd(Job& job, int exit_code, uint32_t status, uint32_t seconds) {
  if (!job.log || job.logging_level == LogLevel::kNothing) return;
  uint32_t thread = job.thread_id.load();
  // Exit code 1 writes the success line; any other code writes a failure line with the status,
  // except for status 2581, which writes none.
  if (exit_code == 1)
    LogLine(job, FormatMsg("Thread %d successfully completed !", {thread}));
  else if (status != 2581)
    LogLine(job, FormatMsg("%s : Thread %d failed with errno %ld",
                           {"OnTimerThread()", thread, static_cast<long>(status)}));
  // Elapsed seconds are split into hours, minutes and seconds: 3725 gives 01:02:05.
  LogLine(job, FormatMsg("Time: %02d:%02d:%02d elapsed ",
                         {seconds / 3600, (seconds / 60) % 60, seconds % 60}));
  uint64_t done = job.bytes_done.load(), total = job.total_bytes.load();
  LogLine(job,
          FormatMsg(" %s of %s bytes processed ", {std::to_string(done), std::to_string(total)}));
  // No throughput line when nothing was processed; a run under one second divides by 1, so 5000
  // bytes in 0 seconds show 5000 bytes/s.
  if (done != 0)
    LogLine(job, FormatMsg("Throughput: %lu bytes/s",
                           {static_cast<uint32_t>(done / (seconds == 0 ? 1 : seconds))}));
}

}  // namespace crv
