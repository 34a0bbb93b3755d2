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

}  // namespace crv
