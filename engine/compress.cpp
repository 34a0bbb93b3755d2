// zip and unzip over zlib's gzip file interface; one 16 KiB transfer buffer per call, so memory
// use does not depend on the file size.
#include "compress.h"

#include <fcntl.h>
#include <zlib.h>

#include <cerrno>
#include <vector>

#include "file.h"
#include "job.h"
#include "status.h"

namespace crv {

namespace {
constexpr unsigned kChunk = 16384;

// Closes a gzip stream when it goes out of scope unless it was closed on purpose.
struct GzFile {
  gzFile gz = nullptr;
  ~GzFile() {
    if (gz) gzclose(gz);
  }
  int Close() {
    int rc = gzclose(gz);
    gz = nullptr;
    return rc;
  }
};

// Failures of this stage are shown, not logged.
int Fail(Context& ctx, const char* op, unsigned id, std::initializer_list<MsgArg> args) {
  return ReportFailure(ctx, op, id, args, kReportShow);
}

int Aborted() {
  SetLastErrorCode(2581);
  return 0;
}
}  // namespace

int zip(Context& ctx, const std::string& source, const std::string& target, StreamResult* result) {
  File in;
  if (!OpenFileRead(source, &in)) return Fail(ctx, "zip", 2017, {source});
  GzFile out;
  out.gz = gzopen(target.c_str(), "wb");
  if (!out.gz) return Fail(ctx, "zip", 2554, {target});

  std::vector<unsigned char> buffer(kChunk);
  StreamResult found;
  ctx.stage_bytes.store(0, std::memory_order_relaxed);
  while (!ctx.Aborted()) {
    long n = ReadFile(in, buffer.data(), kChunk);
    if (n < 0) return Fail(ctx, "zip", 2020, {kChunk});
    if (n == 0) {
      in.Close();
      if (out.Close() != Z_OK) return Fail(ctx, "zip", 2556, {});
      if (result) *result = found;
      SetLastErrorCode(0);
      return 1;
    }
    found.crc = static_cast<uint32_t>(crc32(found.crc, buffer.data(), static_cast<uInt>(n)));
    if (gzwrite(out.gz, buffer.data(), static_cast<unsigned>(n)) != n)
      return Fail(ctx, "zip", 2557, {static_cast<unsigned>(n)});
    found.size += static_cast<uint64_t>(n);
    ctx.stage_bytes.fetch_add(static_cast<uint64_t>(n), std::memory_order_relaxed);
  }
  return Aborted();
}

int unzip(Context& ctx, const std::string& source, const std::string& target,
          StreamResult* result) {
  GzFile in;
  in.gz = gzopen(source.c_str(), "rb");
  if (!in.gz) return Fail(ctx, "unzip", 2554, {source});
  File out;
  if (!CreateFileWrite(target, &out, 0600)) return Fail(ctx, "unzip", 2017, {target});

  std::vector<unsigned char> buffer(kChunk);
  StreamResult found;
  ctx.stage_bytes.store(0, std::memory_order_relaxed);
  while (!ctx.Aborted()) {
    int n = gzread(in.gz, buffer.data(), kChunk);
    // zlib passes data without a gzip header through unchanged; that is damage here, not data.
    if (n < 0 || gzdirect(in.gz)) return Fail(ctx, "unzip", 2555, {kChunk});
    if (n == 0) {
      if (!out.Close()) return Fail(ctx, "unzip", 2019, {});
      if (in.Close() != Z_OK) return Fail(ctx, "unzip", 2556, {});
      if (result) *result = found;
      SetLastErrorCode(0);
      return 1;
    }
    if (WriteFile(out, buffer.data(), static_cast<size_t>(n)) != n)
      return Fail(ctx, "unzip", 2018, {static_cast<unsigned>(n)});
    found.size += static_cast<uint64_t>(n);
    ctx.stage_bytes.fetch_add(static_cast<uint64_t>(n), std::memory_order_relaxed);
  }
  return Aborted();
}

// Deflater: deflate with the gzip wrapper and the parameters of zlib's gzip writer (gzopen "wb":
// default level, window and memory level, default strategy), fed without flushing until the end,
// so the bytes are those that gzwrite and gzclose produce whatever the pieces.
Deflater::Deflater(Context& ctx, ByteSink* next, const std::string& name)
    : ctx_(ctx), next_(next), name_(name) {}

Deflater::~Deflater() {
  if (started_) deflateEnd(&stream_);
}

int Deflater::Start() {
  if (deflateInit2(&stream_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, MAX_WBITS + 16, 8,
                   Z_DEFAULT_STRATEGY) != Z_OK)
    return Fail(ctx_, "zip", 2554, {name_});
  started_ = true;
  return 1;
}

int Deflater::Run(const uint8_t* data, size_t size, int flush) {
  stream_.next_in = const_cast<uint8_t*>(data);
  stream_.avail_in = static_cast<uInt>(size);
  for (;;) {
    stream_.next_out = out_;
    stream_.avail_out = sizeof out_;
    int rc = deflate(&stream_, flush);
    if (rc == Z_STREAM_ERROR) return Fail(ctx_, "zip", 2557, {static_cast<unsigned>(size)});
    size_t n = sizeof out_ - stream_.avail_out;
    output_size_ += n;
    if (n > 0 && !next_->Put(out_, n)) return 0;
    if (flush == Z_FINISH ? rc == Z_STREAM_END : stream_.avail_out != 0) return 1;
  }
}

int Deflater::Put(const uint8_t* data, size_t size) {
  // Pieces small enough for zlib's 32-bit counts.
  while (size > 0) {
    size_t n = size < (1u << 30) ? size : (1u << 30);
    if (!Run(data, n, Z_NO_FLUSH)) return 0;
    data += n;
    size -= n;
  }
  return 1;
}

int Deflater::Finish() {
  return Run(nullptr, 0, Z_FINISH);
}

// Inflater: the reading rules of zlib's gzip reader, which unzip() goes through. At the start two
// bytes decide: the gzip magic starts a member, anything else (also fewer than two bytes) is
// refused, as unzip() refuses data that is read through unchanged. After a member the same two
// bytes start another one; other bytes, or a lone byte, are ignored to the end.
Inflater::Inflater(Context& ctx, ByteSink* next) : ctx_(ctx), next_(next) {}

Inflater::~Inflater() {
  if (started_) inflateEnd(&stream_);
}

int Inflater::Inflate(const uint8_t* data, size_t size, size_t* used) {
  stream_.next_in = const_cast<uint8_t*>(data);
  stream_.avail_in = static_cast<uInt>(size);
  for (;;) {
    stream_.next_out = out_;
    stream_.avail_out = sizeof out_;
    int rc = inflate(&stream_, Z_NO_FLUSH);
    size_t n = sizeof out_ - stream_.avail_out;
    if (n > 0) {
      output_size_ += n;
      if (!next_->Put(out_, n)) return 0;
    }
    if (rc == Z_STREAM_END) {
      mode_ = Mode::kLook;
      first_ = false;
      break;
    }
    if (rc != Z_OK && rc != Z_BUF_ERROR) {
      mode_ = Mode::kFailed;
      failure_ = 2555;
      break;
    }
    if (stream_.avail_in == 0 && stream_.avail_out != 0) break;
  }
  *used = size - stream_.avail_in;
  return 1;
}

int Inflater::Put(const uint8_t* data, size_t size) {
  while (size > 0) {
    switch (mode_) {
      case Mode::kLook: {
        look_[look_fill_++] = *data++;
        --size;
        if (look_fill_ < 2) break;
        look_fill_ = 0;
        if (look_[0] != 0x1f || look_[1] != 0x8b) {
          if (first_) {
            mode_ = Mode::kFailed;
            failure_ = 2555;
          } else {
            mode_ = Mode::kTrailing;
          }
          break;
        }
        if (!started_) {
          if (inflateInit2(&stream_, MAX_WBITS + 16) != Z_OK) {
            mode_ = Mode::kFailed;
            failure_ = 2555;
            break;
          }
          started_ = true;
        } else {
          inflateReset(&stream_);
        }
        mode_ = Mode::kGzip;
        size_t used = 0;
        if (!Inflate(look_, 2, &used)) return 0;
        break;
      }
      case Mode::kGzip: {
        size_t piece = size < (1u << 30) ? size : (1u << 30);
        size_t used = 0;
        if (!Inflate(data, piece, &used)) return 0;
        data += used;
        size -= used;
        break;
      }
      case Mode::kTrailing:
      case Mode::kFailed:
        return 1;
    }
  }
  return 1;
}

int Inflater::Finish() {
  if (mode_ == Mode::kGzip) {
    failure_ = 2556;
    mode_ = Mode::kFailed;
  } else if (mode_ == Mode::kLook && first_) {
    failure_ = 2555;
    mode_ = Mode::kFailed;
  }
  if (failure_ == 2555) return Fail(ctx_, "unzip", 2555, {kChunk});
  if (failure_ == 2556) return Fail(ctx_, "unzip", 2556, {});
  return 1;
}

}  // namespace crv
