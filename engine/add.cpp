// The encryption pipeline: one source file through compression and a cipher into a member of the
// container being written, with the ratio shown for compressed files.
#include <zlib.h>

#include <cerrno>
#include <limits>

#include "compress.h"
#include "display.h"
#include "driver.h"
#include "encode.h"
#include "host.h"
#include "job.h"
#include "status.h"
#include "tempname.h"

namespace {
constexpr size_t kAppendChunk = 32768;
// Sizes are 32-bit fields of the header: a file this long cannot be described.
constexpr uint64_t kSizeLimit = uint64_t{1} << 32;

struct CipherStep {
  uint32_t type;
  uint32_t mode;
  int order;  // -1: any
  const char* line;
};

constexpr CipherStep kCipherSteps[] = {
    {1, kModeEcb, -1, "Encrypting %s using DES I ECB"},
    {1, kModeCbc, -1, "Encrypting %s using DES I CBC"},
    {2, kModeEcb, 0, "Encrypting %s using DES III ECB EDE"},
    {2, kModeEcb, 1, "Encrypting %s using DES III ECB EEE"},
    {2, kModeCbc, 0, "Encrypting %s using DES III CBC EDE"},
    {2, kModeCbc, 1, "Encrypting %s using DES III CBC EEE"},
    {3, kModeEcb, -1, "Encrypting %s using BlowFish ECB"},
    {3, kModeCbc, -1, "Encrypting %s using BlowFish CBC"},
};

const CipherStep* FindCipherStep() {
  for (const CipherStep& step : kCipherSteps)
    if (step.type == g_job.encryption_type && step.mode == g_job.encryption_mode &&
        (step.order < 0 || static_cast<uint32_t>(step.order) == g_job.encryption_order))
      return &step;
  return nullptr;
}

int RunCipher(const std::string& input, const std::string& output, const std::string& key_hex,
              const std::string& iv_hex) {
  int mode = static_cast<int>(g_job.encryption_mode);
  // ECB uses no IV.
  std::string iv = mode == kModeCbc ? iv_hex : std::string();
  if (g_job.encryption_type == 3) return bf(input, output, key_hex, iv, mode, kEncrypt);
  int algorithm = g_job.encryption_type == 1 ? kDesSingle : kDesTriple;
  int order = static_cast<int>(g_job.encryption_order);
  return des(input, output, key_hex, iv, algorithm, mode, order, kEncrypt);
}

void ShowProgressField(int field, const std::string& text) {
  if (g_job.host) g_job.host->SetProgressField(field, text);
}
}  // namespace

uint32_t CompressionRatio(uint32_t compressed, uint32_t source) {
  constexpr uint32_t kMax = std::numeric_limits<uint32_t>::max();
  uint32_t numerator = compressed;
  uint32_t denominator = source;
  // x 1000 in three steps; a numerator that would overflow shrinks the denominator instead.
  for (int i = 0; i < 3; ++i) {
    if (numerator < 429496730)
      numerator *= 10;
    else
      denominator /= 10;
  }
  if (denominator / 2 > kMax - numerator) {
    numerator /= 2;
    denominator /= 2;
  }
  if (denominator == 0) return 0;
  return (numerator + denominator / 2) / denominator;
}

int CopyTmpFile2ArcFile(File& container, const std::string& path) {
  static constexpr char kOp[] = "CopyTmpFile2ArcFile";
  File in;
  if (!OpenFileRead(path, &in)) return ReportFailure(kOp, 2014, {path, errno});
  // Stored data is the plaintext itself only when no stage ran; then its CRC is taken here.
  bool fold_crc = g_job.compression_type == 0 && g_job.encryption_type == 0;
  std::vector<unsigned char> buffer(kAppendChunk);
  for (;;) {
    if (AbortRequested()) {
      SetLastErrorCode(2581);
      return 0;
    }
    long n = ReadFile(in, buffer.data(), buffer.size());
    if (n < 0) return ReportFailure(kOp, 2007, {kAppendChunk, errno});
    if (n == 0) break;
    if (WriteFile(container, buffer.data(), static_cast<size_t>(n)) != n)
      return ReportFailure(kOp, 2001, {n, errno});
    g_job.stored_length.fetch_add(static_cast<uint32_t>(n), std::memory_order_relaxed);
    if (fold_crc) {
      uint32_t crc = g_job.running_crc.load(std::memory_order_relaxed);
      crc = static_cast<uint32_t>(crc32(crc, buffer.data(), static_cast<uInt>(n)));
      g_job.running_crc.store(crc, std::memory_order_relaxed);
    }
  }
  SetLastErrorCode(0);
  return 1;
}

int add(File& container, MemberHeader* rec, const std::string& key_hex, const std::string& iv_hex) {
  static constexpr char kOp[] = "add";
  const std::string& source = rec->name;
  ShowProgressField(2186, FormatMsg(" Input file: %s ", {ShortenPath(source)}));

  uint64_t source_size = 0;
  if (!GetFileSizeByName(source, &source_size)) return ReportFailure(kOp, 2010, {errno});
  if (source_size >= kSizeLimit) return ReportFailure(kOp, 2603, {source});

  const uint32_t header_length = HeaderLength(*rec);
  int64_t header_position = 0;
  if (!SeekFile(container, 0, SEEK_CUR, &header_position))
    return ReportFailure(kOp, 2012, {0, errno});
  // Provisional header: the CRC and sizes are filled in once the data is written.
  if (!write_header(container, *rec, header_length)) return 0;

  g_job.stored_length.store(0, std::memory_order_relaxed);
  g_job.size_counter.store(0, std::memory_order_relaxed);
  g_job.running_crc.store(0, std::memory_order_relaxed);

  TemporaryFile compressed(kOp);
  TemporaryFile encrypted(kOp);
  bool compression_ran = false;
  uint64_t original_size = 0;
  if (g_job.compression_type == 1) {
    if (!GetFileNameTemp(&compressed.path, g_job.temp_folder)) return 0;
    std::string line = FormatMsg("Compressing %s using ZIP", {FileNamePart(source)});
    // Only the line with the ratio goes to the log.
    int index = g_job.host ? g_job.host->AddProgressLine(line) : -1;
    if (!zip(source, compressed.path)) return 0;
    original_size = g_job.size_counter.load(std::memory_order_relaxed);
    uint64_t compressed_size = 0;
    if (!GetFileSizeByName(compressed.path, &compressed_size))
      return ReportFailure(kOp, 2010, {errno});
    uint32_t ratio =
        CompressionRatio(static_cast<uint32_t>(std::min(compressed_size, kSizeLimit - 1)),
                         static_cast<uint32_t>(original_size));
    if (g_job.host) g_job.host->DeleteProgressLine(index);
    AddRunLine(FormatMsg("%s, Ratio: %d.%d%%", {line, ratio / 10, ratio % 10}), 2);
    compression_ran = true;
  }

  bool encryption_ran = false;
  if (g_job.encryption_type != 0) {
    if (const CipherStep* step = FindCipherStep()) {
      if (!GetFileNameTemp(&encrypted.path, g_job.temp_folder)) return 0;
      const std::string& input = compression_ran ? compressed.path : source;
      AddRunLine(FormatMsg(step->line, {FileNamePart(source)}), 2);
      if (!RunCipher(input, encrypted.path, key_hex, iv_hex)) return 0;
      encryption_ran = true;
    }
  }
  // The size of the source as the stages saw it; an empty source stays 0 also when compressed.
  if (!compression_ran) original_size = g_job.size_counter.load(std::memory_order_relaxed);

  const std::string& data = encryption_ran    ? encrypted.path
                            : compression_ran ? compressed.path
                                              : source;
  uint64_t data_size = 0;
  if (!GetFileSizeByName(data, &data_size)) return ReportFailure(kOp, 2010, {errno});
  // Compression or cipher padding can push a file just below the limit over it.
  if (data_size >= kSizeLimit) return ReportFailure(kOp, 2603, {source});
  if (!CopyTmpFile2ArcFile(container, data)) return 0;

  if (!SeekFile(container, header_position, SEEK_SET))
    return ReportFailure(kOp, 2012, {static_cast<unsigned long>(header_position), errno});
  uint32_t stored_length = g_job.stored_length.load(std::memory_order_relaxed);
  if (!compression_ran && !encryption_ran) original_size = stored_length;
  rec->crc = g_job.running_crc.load(std::memory_order_relaxed);
  rec->stored_length = stored_length;
  rec->original_size = static_cast<uint32_t>(original_size);
  if (!write_header(container, *rec, header_length)) return 0;
  if (!SeekFile(container, 0, SEEK_END)) return ReportFailure(kOp, 2012, {2, errno});

  compressed.Remove();
  encrypted.Remove();
  SetLastErrorCode(0);
  return 1;
}
