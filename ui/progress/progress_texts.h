// What a progress page computes and shows: the bar's scale, the counters' texts and the run
// header of each kind of run.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "job.h"
#include "wipe.h"

namespace crv {

enum class RunKind { kEncryption = 0, kDecryption = 1, kWipe = 2 };

// The bar's scale for total bytes: (total / 65535) + 1 above 65535, else 1; the bar runs from 0
// to total / scale, so never above 65535.
uint64_t ProgressScale(uint64_t total);
int ProgressRange(uint64_t total, uint64_t scale);

// A 64-bit count as its full decimal value, without digit grouping.
std::string CountText(uint64_t value);
// "Time: %02d:%02d:%02d elapsed ".
std::string ElapsedText(uint32_t seconds);
// "Throughput: %lu bytes/s" of done over seconds (0 seconds taken as 1).
std::string ThroughputText(uint64_t done, uint32_t seconds);
// "%s byte(s) left ", "%s byte(s) done ", " %s of %s bytes processed ", "%lu file(s) left ".
std::string BytesLeftText(uint64_t left);
std::string BytesDoneText(uint64_t done);
std::string ProcessedText(uint64_t done, uint64_t total);
std::string FilesLeftText(uint32_t files);

// The method lines: " Encryption: DES III CBC EDE" ..., " Decryption: CRV32 DES I ECB" ... for a
// container type code (0 to 3, legacy 4 to 6), " Compression: ZIP" ...
std::string EncryptionLine(CipherType type, CipherMode mode, CipherOrder order);
std::string DecryptionLine(uint32_t type, CipherMode mode, CipherOrder order);
std::string CompressionLine(Compression compression);

// Progress page fields.
enum ProgressField {
  kFieldInput = 2186,
  kFieldOutput = 2187,
  kFieldFiles = 2188,
  kFieldBytesLeft = 2189,
  kFieldDone = 2191,
  kFieldTime = 2193,
  kFieldThroughput = 2195,
  kFieldLog = 2201,
  kFieldMethod = 2202,
  kFieldOption = 2203,
};

// One line of a run header: into the list (field 0) or into a field; logged or not.
struct HeaderLine {
  int field;
  std::string text;
  bool logged;
};

// What a run header says, besides the job.
struct HeaderInput {
  RunKind kind = RunKind::kEncryption;
  std::string log_file;                // the program log's name
  uint32_t decryption_type = 0;        // the type found for the files being decrypted
  const WipeSettings* wipe = nullptr;  // the wipe run's group
};

// The header lines of a run, in order.
std::vector<HeaderLine> RunHeader(const Job& job, const HeaderInput& input);

}  // namespace crv
