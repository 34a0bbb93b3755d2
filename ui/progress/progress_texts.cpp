// The progress page's numbers and texts, and the run headers of the three kinds of run.
#include "progress_texts.h"

#include "status.h"

namespace crv {

// Keeps the bar's maximum at or below 65535. For a total of 100000 the scale is 100000 / 65535 + 1
// = 2, so the bar runs to 50000. A total of exactly 65535 keeps scale 1.
uint64_t ProgressScale(uint64_t total) {
  return total > 65535 ? total / 65535 + 1 : 1;
}

// A zero scale is read as 1, so the division cannot fault. With a scale from ProgressScale the
// quotient stays within 65535, which the int cast holds.
int ProgressRange(uint64_t total, uint64_t scale) {
  return static_cast<int>(total / (scale ? scale : 1));
}

std::string CountText(uint64_t value) {
  return std::to_string(value);
}

// Hours do not wrap at 24: 3725 seconds gives 01:02:05, and 90000 seconds gives 25:00:00.
std::string ElapsedText(uint32_t seconds) {
  return FormatMsg("Time: %02d:%02d:%02d elapsed ",
                   {seconds / 3600, (seconds / 60) % 60, seconds % 60});
}

std::string ThroughputText(uint64_t done, uint32_t seconds) {
  // Printed whole: a quotient above 32 bits is not cut.
  return "Throughput: " + CountText(done / (seconds ? seconds : 1)) + " bytes/s";
}

std::string BytesLeftText(uint64_t left) {
  return FormatMsg("%s byte(s) left ", {CountText(left)});
}

std::string BytesDoneText(uint64_t done) {
  return FormatMsg("%s byte(s) done ", {CountText(done)});
}

std::string ProcessedText(uint64_t done, uint64_t total) {
  return FormatMsg(" %s of %s bytes processed ", {CountText(done), CountText(total)});
}

std::string FilesLeftText(uint32_t files) {
  return FormatMsg("%lu file(s) left ", {files});
}

namespace {
// The cipher part of a method line: "DES I ECB", "DES III CBC EEE", "BlowFish CBC".
std::string CipherText(uint32_t type, CipherMode mode, CipherOrder order) {
  // Any mode other than kCbc is shown as ECB.
  const char* m = mode == CipherMode::kCbc ? "CBC" : "ECB";
  // Codes 1 to 3 take the mode, and DES III also takes the order. Codes 4 to 6 always read ECB
  // whatever mode is passed. Any other code, 0 included, yields an empty string, which
  // DecryptionLine turns into "No Decryption".
  switch (type) {
    case 1:
      return std::string("DES I ") + m;
    case 2:
      return std::string("DES III ") + m + (order == CipherOrder::kEee ? " EEE" : " EDE");
    case 3:
      return std::string("BlowFish ") + m;
    case 4:
      return "CRV32 DES I ECB";
    case 5:
      return "CRV32 DES II ECB";
    case 6:
      return "CRV32 DES III ECB";
  }
  return std::string();
}

// What differs between the headers of the three runs.
struct HeaderKind {
  const char* count_line;
  bool output_mode;   // the output mode line
  bool success_wipe;  // "Wipe on success ..." (else the wipe run's own wipe line)
};

// RunHeader indexes this table by the RunKind value, so the rows must stay in the enum's order:
// encryption, decryption, wipe.
constexpr HeaderKind kHeaderKinds[] = {
    {"Encryption of %lu files, %s bytes ...", true, true},
    {"Decryption of %lu files, %s bytes ...", false, true},
    {"Wiping of %lu files, %s bytes ...", false, false},
};

const char* YesNo(uint32_t value) {
  return value ? "Yes" : "No";
}
}  // namespace

std::string EncryptionLine(CipherType type, CipherMode mode, CipherOrder order) {
  if (type == CipherType::kNone) return " Encryption: No Encryption";
  return " Encryption: " + CipherText(Number(type), mode, order);
}

// Takes a raw type code rather than a CipherType, since the code is the type found for the files
// being decrypted. Code 0 or an unlisted code reads "No Decryption".
std::string DecryptionLine(uint32_t type, CipherMode mode, CipherOrder order) {
  std::string cipher = CipherText(type, mode, order);
  return " Decryption: " + (cipher.empty() ? std::string("No Decryption") : cipher);
}

std::string CompressionLine(Compression compression) {
  return compression == Compression::kDeflate ? " Compression: ZIP"
                                              : " Compression: No Compression";
}

std::vector<HeaderLine> RunHeader(const Job& job, const HeaderInput& input) {
  // input.kind must be one of the three RunKind values, since it indexes kHeaderKinds directly.
  const HeaderKind& kind = kHeaderKinds[static_cast<int>(input.kind)];
  std::vector<HeaderLine> lines;
  // files_left is read once, when the header is built, so the count is the files still to do at
  // that moment.
  lines.push_back(
      {0, FormatMsg(kind.count_line, {job.files_left.load(), CountText(job.total_bytes)}), true});
  // Only encryption shows an output mode line. Single output names the one file; otherwise the
  // line names the extension added to each input's name.
  if (kind.output_mode) {
    if (job.output_mode == OutputMode::kSingle)
      lines.push_back(
          {0, FormatMsg("Output mode: single Corvid 98 file (%s)", {job.single_output_name}),
           true});
    else
      lines.push_back(
          {0,
           FormatMsg("Output mode: original filename plus extension (%s)", {job.output_extension}),
           true});
  }
  if (kind.success_wipe) {
    lines.push_back(
        {0,
         FormatMsg("Wipe on success: %s, wipe passes: %d, last zeros: %s ",
                   {YesNo(job.wipe_on_success), job.wipe_passes, YesNo(job.wipe_zeros)}),
         true});
  } else {
    // A wipe run without a group shows a default-constructed WipeSettings instead of reading
    // through the null pointer.
    WipeSettings group = input.wipe ? *input.wipe : WipeSettings();
    lines.push_back(
        {0, FormatMsg("Wipe passes: %d, last zeros: %s ", {group.passes, YesNo(group.zeros_last)}),
         true});
  }
  lines.push_back(
      {0, FormatMsg("Logfile: %s, Loglevel: %d", {input.log_file, Number(job.logging_level)}),
       true});
  // This is the only unlogged line: it puts the log's name into the log field, while the list line
  // above already logs it.
  lines.push_back({kFieldLog, FormatMsg(" Logfile: %s ", {input.log_file}), false});
  switch (input.kind) {
    case RunKind::kEncryption:
      lines.push_back(
          {kFieldMethod,
           EncryptionLine(job.encryption_type, job.encryption_mode, job.encryption_order), true});
      lines.push_back({kFieldOption, CompressionLine(job.compression_type), true});
      break;
    // The cipher type is the one found for the input files, but the mode and order still come from
    // the job.
    case RunKind::kDecryption:
      lines.push_back(
          {kFieldMethod,
           DecryptionLine(input.decryption_type, job.encryption_mode, job.encryption_order), true});
      lines.push_back({kFieldOption, CompressionLine(job.compression_type), true});
      break;
    // A wipe run fills no method field, only the option field with its zeros-last setting.
    case RunKind::kWipe: {
      WipeSettings group = input.wipe ? *input.wipe : WipeSettings();
      lines.push_back(
          {kFieldOption, FormatMsg(" Wipe Zeros: %s ", {YesNo(group.zeros_last)}), true});
      break;
    }
  }
  return lines;
}

}  // namespace crv
