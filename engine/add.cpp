// The encryption pipeline: one source file through compression and a cipher into a member of the
// container being written, in one pass, with the ratio shown for compressed files.
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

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

namespace {
// Below this a second thread costs more than it saves.
constexpr uint64_t kPipeThreshold = 1 << 20;

// The container as the last stage of the pipeline: member data appended in 32,768-byte writes,
// counted for the header's stored length.
class ContainerSink : public ByteSink {
 public:
  ContainerSink(Job& job, File& container, const std::string& source)
      : job_(job), container_(container), source_(source), buffer_(new uint8_t[kAppendChunk]) {}

  int Put(const uint8_t* data, size_t size) override {
    size_ += size;
    // Compression or cipher padding can push a file just below the limit over it.
    if (size_ >= kSizeLimit) return ReportFailure(job_, "add", 2603, {source_});
    while (size > 0) {
      size_t n = std::min(size, kAppendChunk - fill_);
      std::memcpy(buffer_.get() + fill_, data, n);
      fill_ += n;
      data += n;
      size -= n;
      if (fill_ == kAppendChunk && !Flush()) return 0;
    }
    return 1;
  }
  int Flush() {
    if (fill_ == 0) return 1;
    if (WriteFile(container_, buffer_.get(), fill_) != static_cast<long>(fill_))
      return ReportFailure(job_, "CopyTmpFile2ArcFile", 2001, {fill_, errno});
    fill_ = 0;
    return 1;
  }
  uint64_t size() const { return size_; }

 private:
  Job& job_;
  File& container_;
  const std::string& source_;
  std::unique_ptr<uint8_t[]> buffer_;
  size_t fill_ = 0;
  uint64_t size_ = 0;
};

// The compressed stream handed to the cipher on a second thread of the run, so that compression
// and encryption each have a core. The run's worker owns it: it feeds it, waits for it at the
// end, and takes over the last error code of a failure on the other side.
class PipeSink : public ByteSink {
 public:
  explicit PipeSink(ByteSink* next) : next_(next), thread_([this] { Drain(); }) {}
  // A run that ends early leaves what is still queued unencrypted.
  ~PipeSink() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      queue_.clear();
    }
    Stop();
  }
  PipeSink(const PipeSink&) = delete;
  PipeSink& operator=(const PipeSink&) = delete;

  int Put(const uint8_t* data, size_t size) override {
    pending_.insert(pending_.end(), data, data + size);
    return pending_.size() >= kPieceSize ? Hand() : Failure();
  }
  // Hands over what is left and waits until the cipher has taken it all. Returns 1, or 0 with
  // the other side's status.
  int Finish() {
    if (!pending_.empty() && !Hand()) return 0;
    Stop();
    return Failure();
  }

 private:
  static constexpr size_t kPieceSize = 65536;
  static constexpr size_t kQueueDepth = 8;

  int Hand() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return queue_.size() < kQueueDepth || failed_; });
    if (failed_) {
      SetLastErrorCode(error_);
      return 0;
    }
    queue_.push_back(std::move(pending_));
    pending_ = {};
    changed_.notify_all();
    return 1;
  }
  int Failure() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!failed_) return 1;
    SetLastErrorCode(error_);
    return 0;
  }
  void Stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
  }
  void Drain() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return !queue_.empty() || done_; });
      if (queue_.empty()) return;
      std::vector<uint8_t> piece = std::move(queue_.front());
      queue_.pop_front();
      changed_.notify_all();
      lock.unlock();
      int ok = next_->Put(piece.data(), piece.size());
      uint32_t error = GetLastErrorCode();
      lock.lock();
      if (!ok) {
        failed_ = true;
        error_ = error;
        queue_.clear();
        changed_.notify_all();
        return;
      }
    }
  }

  ByteSink* next_;
  std::vector<uint8_t> pending_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::vector<uint8_t>> queue_;
  bool done_ = false;
  bool failed_ = false;
  uint32_t error_ = 0;
  std::thread thread_;
};

// How the first stage that reads the source reports a source it cannot open or read: as zip(),
// des() or bf() did, or as the copy into the container when no stage runs.
struct SourceReader {
  const char* op;
  unsigned open_id, read_id;
  int flags;
  size_t chunk;
};

SourceReader FirstStage(bool compressing, const CipherInfo* cipher) {
  if (compressing) return {"zip", 2017, 2020, kReportShow, 16384};
  if (cipher && cipher->driver == Driver::kBlowfish) return {"bf", 2014, 2007, kReportShow, 16384};
  if (cipher) return {"des", 2014, 2007, kReportLogAndShow, 16384};
  return {"CopyTmpFile2ArcFile", 2014, 2007, kReportLogAndShow, kAppendChunk};
}

int StartCipher(Job& job, const CipherInfo& cipher, CipherStream* stream) {
  // ECB uses no IV.
  Secret iv = job.encryption_mode == CipherMode::kCbc ? job.current_iv : Secret();
  if (cipher.driver == Driver::kBlowfish)
    return stream->StartBf(job.current_key, iv, job.encryption_mode, Direction::kEncrypt);
  return stream->StartDes(job.current_key, iv, cipher.des_algorithm, job.encryption_mode,
                          job.encryption_order, Direction::kEncrypt);
}
}  // namespace

// One pass over the source: read, compressed, encrypted and appended to the container as it
// goes, with no intermediate file; the header is rewritten in place once the data is through.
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

  const bool compressing = job.compression_type == Compression::kDeflate;
  const CipherInfo* cipher =
      job.encryption_type != CipherType::kNone
          ? FindCipher(job.encryption_type, job.encryption_mode, job.encryption_order)
          : nullptr;

  ContainerSink stored(job, container, source);
  CipherStream encrypter(job, &stored, source);
  // Large sources that are compressed and encrypted have their cipher on a second thread.
  std::unique_ptr<PipeSink> pipe;
  if (compressing && cipher && source_size >= kPipeThreshold)
    pipe = std::make_unique<PipeSink>(&encrypter);
  ByteSink* after_deflater = pipe     ? static_cast<ByteSink*>(pipe.get())
                             : cipher ? static_cast<ByteSink*>(&encrypter)
                                      : &stored;
  Deflater deflater(job, after_deflater, source);
  ByteSink* first = compressing ? static_cast<ByteSink*>(&deflater)
                    : cipher    ? static_cast<ByteSink*>(&encrypter)
                                : &stored;

  // Both stages run at once, but their lines come in the order and form of the stages one after
  // the other: "Compressing" while the data goes through, replaced by the line with the ratio,
  // then the cipher's line.
  Host* host = job.host;
  std::string compress_line, encrypt_line;
  int compress_index = -1;
  if (compressing) {
    compress_line = FormatMsg("Compressing %s using ZIP", {NamePart(source)});
    // Only the line with the ratio goes to the log.
    compress_index = host ? host->AddProgressLine(compress_line) : -1;
    if (!deflater.Start()) return 0;
  }
  if (cipher) {
    encrypt_line = FormatMsg(cipher->encrypt_line, {NamePart(source)});
    if (!compressing) AddRunLine(job, encrypt_line, LogLevel::kAll);
    if (!StartCipher(job, *cipher, &encrypter)) return 0;
  }

  const SourceReader reader = FirstStage(compressing, cipher);
  File in;
  if (!OpenFileRead(source, &in))
    return ReportFailure(job, reader.op, reader.open_id, {source, errno}, reader.flags);
  std::unique_ptr<uint8_t[]> buffer(new uint8_t[reader.chunk]);
  uint32_t source_crc = 0;
  uint64_t read_size = 0;
  for (;;) {
    if (job.Aborted()) {
      SetLastErrorCode(2581);
      return 0;
    }
    long n = ReadFile(in, buffer.get(), reader.chunk);
    if (n < 0) {
      if (reader.read_id == 2020)
        return ReportFailure(job, reader.op, 2020, {16384u}, reader.flags);
      return ReportFailure(job, reader.op, reader.read_id, {reader.chunk, errno}, reader.flags);
    }
    if (n == 0) break;
    size_t count = static_cast<size_t>(n);
    // The cipher counts its own input.
    if (!cipher)
      source_crc = static_cast<uint32_t>(crc32(source_crc, buffer.get(), static_cast<uInt>(n)));
    read_size += count;
    job.stage_bytes.fetch_add(count, std::memory_order_relaxed);
    if (!first->Put(buffer.get(), count)) return 0;
  }
  in.Close();
  if (compressing && !deflater.Finish()) return 0;
  if (pipe && !pipe->Finish()) return 0;
  if (cipher && !encrypter.Finish()) return 0;
  if (!stored.Flush()) return 0;

  if (compressing) {
    uint32_t ratio =
        CompressionRatio(static_cast<uint32_t>(std::min(deflater.output_size(), kSizeLimit - 1)),
                         static_cast<uint32_t>(read_size));
    if (host) host->DeleteProgressLine(compress_index);
    AddRunLine(job, FormatMsg("%s, Ratio: %d.%d%%", {compress_line, ratio / 10, ratio % 10}),
               LogLevel::kAll);
    if (cipher) AddRunLine(job, encrypt_line, LogLevel::kAll);
  }

  if (!SeekFile(container, header_position, SEEK_SET))
    return ReportFailure(job, kOp, 2012, {static_cast<unsigned long>(header_position), errno});
  // The CRC is the one of the last stage's input: the cipher's (the compressed stream when both
  // ran), else the source's, which the compressor or the copy read. The original size is the
  // source's; an empty source stays 0 also when compressed.
  rec->crc = cipher ? encrypter.result().crc : source_crc;
  rec->stored_length = static_cast<uint32_t>(stored.size());
  rec->original_size = static_cast<uint32_t>(read_size);
  if (!write_header(job, container, *rec, header_length)) return 0;
  if (!SeekFile(container, 0, SEEK_END)) return ReportFailure(job, kOp, 2012, {2, errno});
  SetLastErrorCode(0);
  return 1;
}

}  // namespace crv
