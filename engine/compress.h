// The compression stage: whole files into gzip streams and back.
#pragma once
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "driver.h"
#include "job.h"

namespace crv {

// Compresses source into a gzip stream in target. The CRC-32 and size of source go to *result;
// ctx.stage_bytes counts the bytes read. Returns 1, or 0 with the status set (2581 on abort).
int zip(Context& ctx, const std::string& source, const std::string& target, StreamResult* result);
// Decompresses the gzip stream in source into target; the size written goes to result->size
// (no CRC). Returns 1, or 0 with the status set.
int unzip(Context& ctx, const std::string& source, const std::string& target, StreamResult* result);

// zip() as a stream stage: the plaintext in pieces, and out to next exactly the gzip stream that
// zip() writes for the whole of it (zlib's gzip writer: default level and strategy, the header
// with time 0). Failures are shown titled "zip()".
class Deflater : public ByteSink {
 public:
  // name is the source's, for the message of a compressor that cannot start (2554).
  Deflater(Context& ctx, ByteSink* next, const std::string& name);
  ~Deflater() override;
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  // Returns 1, or 0 with the status set.
  int Start();
  int Put(const uint8_t* data, size_t size) override;
  int Finish();
  // Bytes of gzip stream put out so far.
  uint64_t output_size() const { return output_size_; }

 private:
  int Run(const uint8_t* data, size_t size, int flush);
  Context& ctx_;
  ByteSink* next_;
  std::string name_;
  z_stream stream_{};
  bool started_ = false;
  uint64_t output_size_ = 0;
  uint8_t out_[16384];
};

// unzip() as a stream stage: the gzip stream in pieces, the plaintext out to next. It accepts and
// refuses what unzip() accepts and refuses (further gzip members are read on, other bytes after a
// member ignored, anything else than gzip at the start refused). A damaged stream is not
// reported when it is seen: the stage keeps its failure and swallows the rest, so that the caller
// can check the CRC of a whole encrypted member first; Finish reports it ("unzip()", shown): 2555,
// or 2556 for a stream cut short. A failure of next is passed on at once.
class Inflater : public ByteSink {
 public:
  Inflater(Context& ctx, ByteSink* next);
  ~Inflater() override;
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  int Put(const uint8_t* data, size_t size) override;
  int Finish();
  // The failure kept so far (2555, 2556), 0 while the stream is sound.
  unsigned failure() const { return failure_; }
  // Plaintext bytes put out.
  uint64_t output_size() const { return output_size_; }

 private:
  enum class Mode { kLook, kGzip, kTrailing, kFailed };
  int Inflate(const uint8_t* data, size_t size, size_t* used);
  Context& ctx_;
  ByteSink* next_;
  z_stream stream_{};
  bool started_ = false;
  Mode mode_ = Mode::kLook;
  bool first_ = true;
  uint8_t look_[2] = {};
  size_t look_fill_ = 0;
  unsigned failure_ = 0;
  uint64_t output_size_ = 0;
  uint8_t out_[16384];
};

}  // namespace crv
