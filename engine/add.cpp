// The encryption pipeline: one source file through compression and a cipher into a member of the
// container being written, with the ratio shown for compressed files.
#include <zlib.h>

#include <cerrno>
#include <limits>

#include "ciphers.h"
#include "compress.h"
#include "display.h"
#include "driver.h"
#include "encode.h"
#include "host.h"
#include "job.h"
#include "path.h"
#include "status.h"
#include "temp_file.h"

namespace crv {

namespace {
constexpr size_t kAppendChunk = 32768;
// Sizes are 32-bit fields of the header: a file this long cannot be described.
constexpr uint64_t kSizeLimit = uint64_t{1} << 32;

int RunCipher(Job& job, const CipherInfo& cipher, const std::string& input,
              const std::string& output, StreamResult* result) {
  // ECB uses no IV.
  Secret iv = job.encryption_mode == CipherMode::kCbc ? job.current_iv : Secret();
  if (cipher.driver == Driver::kBlowfish)
    return bf(job, input, output, job.current_key, iv, job.encryption_mode, Direction::kEncrypt,
              result);
  return des(job, input, output, job.current_key, iv, cipher.des_algorithm, job.encryption_mode,
             job.encryption_order, Direction::kEncrypt, result);
}

void ShowProgressField(Job& job, int field, const std::string& text) {
  if (job.host) job.host->SetProgressField(field, text);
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

int CopyTmpFile2ArcFile(Context& ctx, File& container, const std::string& path,
                        StreamResult* result) {
  static constexpr char kOp[] = "CopyTmpFile2ArcFile";
  File in;
  if (!OpenFileRead(path, &in)) return ReportFailure(ctx, kOp, 2014, {path, errno});
  StreamResult found;
  std::vector<unsigned char> buffer(kAppendChunk);
  for (;;) {
    if (ctx.Aborted()) {
      SetLastErrorCode(2581);
      return 0;
    }
    long n = ReadFile(in, buffer.data(), buffer.size());
    if (n < 0) return ReportFailure(ctx, kOp, 2007, {kAppendChunk, errno});
    if (n == 0) break;
    if (WriteFile(container, buffer.data(), static_cast<size_t>(n)) != n)
      return ReportFailure(ctx, kOp, 2001, {n, errno});
    found.size += static_cast<uint64_t>(n);
    found.crc = static_cast<uint32_t>(crc32(found.crc, buffer.data(), static_cast<uInt>(n)));
  }
  if (result) *result = found;
  SetLastErrorCode(0);
  return 1;
}

int add(Job& job, File& container, MemberHeader* rec) {
  static constexpr char kOp[] = "add";
  const std::string& source = rec->name;
  ShowProgressField(job, 2186, FormatMsg(" Input file: %s ", {ShortenPath(source)}));

  uint64_t source_size = 0;
  if (!GetFileSizeByName(source, &source_size)) return ReportFailure(job, kOp, 2010, {errno});
  if (source_size >= kSizeLimit) return ReportFailure(job, kOp, 2603, {source});

  const uint32_t header_length = HeaderLength(*rec);
  int64_t header_position = 0;
  if (!SeekFile(container, 0, SEEK_CUR, &header_position))
    return ReportFailure(job, kOp, 2012, {0, errno});
  // Provisional header: the CRC and sizes are filled in once the data is written.
  if (!write_header(job, container, *rec, header_length)) return 0;
  job.stage_bytes.store(0, std::memory_order_relaxed);

  TemporaryFile compressed(job, kOp);
  TemporaryFile encrypted(job, kOp);
  StreamResult zipped, ciphered, stored;
  bool compression_ran = false;
  if (job.compression_type == Compression::kDeflate) {
    if (!GetFileNameTemp(job, &compressed.path, job.temp_folder)) return 0;
    std::string line = FormatMsg("Compressing %s using ZIP", {NamePart(source)});
    // Only the line with the ratio goes to the log.
    int index = job.host ? job.host->AddProgressLine(line) : -1;
    if (!zip(job, source, compressed.path, &zipped)) return 0;
    uint64_t compressed_size = 0;
    if (!GetFileSizeByName(compressed.path, &compressed_size))
      return ReportFailure(job, kOp, 2010, {errno});
    uint32_t ratio =
        CompressionRatio(static_cast<uint32_t>(std::min(compressed_size, kSizeLimit - 1)),
                         static_cast<uint32_t>(zipped.size));
    if (job.host) job.host->DeleteProgressLine(index);
    AddRunLine(job, FormatMsg("%s, Ratio: %d.%d%%", {line, ratio / 10, ratio % 10}),
               LogLevel::kAll);
    compression_ran = true;
  }

  bool encryption_ran = false;
  if (job.encryption_type != CipherType::kNone) {
    const CipherInfo* cipher =
        FindCipher(job.encryption_type, job.encryption_mode, job.encryption_order);
    if (cipher) {
      if (!GetFileNameTemp(job, &encrypted.path, job.temp_folder)) return 0;
      const std::string& input = compression_ran ? compressed.path : source;
      AddRunLine(job, FormatMsg(cipher->encrypt_line, {NamePart(source)}), LogLevel::kAll);
      if (!RunCipher(job, *cipher, input, encrypted.path, &ciphered)) return 0;
      encryption_ran = true;
    }
  }

  const std::string& data = encryption_ran    ? encrypted.path
                            : compression_ran ? compressed.path
                                              : source;
  uint64_t data_size = 0;
  if (!GetFileSizeByName(data, &data_size)) return ReportFailure(job, kOp, 2010, {errno});
  // Compression or cipher padding can push a file just below the limit over it.
  if (data_size >= kSizeLimit) return ReportFailure(job, kOp, 2603, {source});
  if (!CopyTmpFile2ArcFile(job, container, data, &stored)) return 0;

  if (!SeekFile(container, header_position, SEEK_SET))
    return ReportFailure(job, kOp, 2012, {static_cast<unsigned long>(header_position), errno});
  // The CRC is the one of the last stage's input: the cipher's (the compressed stream when both
  // ran), else the compressor's, else the stored bytes'. The original size is the source's as the
  // first stage saw it; an empty source stays 0 also when compressed.
  rec->crc = encryption_ran ? ciphered.crc : compression_ran ? zipped.crc : stored.crc;
  rec->stored_length = static_cast<uint32_t>(stored.size);
  uint64_t original_size = compression_ran  ? zipped.size
                           : encryption_ran ? ciphered.size
                                            : stored.size;
  rec->original_size = static_cast<uint32_t>(original_size);
  if (!write_header(job, container, *rec, header_length)) return 0;
  if (!SeekFile(container, 0, SEEK_END)) return ReportFailure(job, kOp, 2012, {2, errno});

  compressed.Remove();
  encrypted.Remove();
  SetLastErrorCode(0);
  return 1;
}

}  // namespace crv
