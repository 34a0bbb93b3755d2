// verify: a member's data checked through the cipher drivers and the decompression without
// writing what they produce.
#include "verify.h"

#include <zlib.h>

#include <cerrno>
#include <memory>
#include <new>

#include "ciphers.h"
#include "driver.h"
#include "hex.h"
#include "status.h"
#include "temp_file.h"

namespace crv {

namespace {
constexpr char kOp[] = "verify";
constexpr uint32_t kChunk = 32768;
// What the drivers write into when their output is not wanted.
constexpr char kNowhere[] = "/dev/null";

// Deletes the temporary copy when the check ends, whichever way it ends.
struct TempCopy {
  std::string path;
  ~TempCopy() {
    if (!path.empty()) DeleteFile(path);
  }
};

// The cipher row of a member's codes; nullptr when the codes call no driver (as extraction
// decides it).
const CipherInfo* DecryptCipher(const MemberHeader& rec) {
  if (rec.encryption >= 1 && rec.encryption <= 3 && (rec.mode > 1 || rec.order > 1)) return nullptr;
  const CipherInfo* cipher = FindCipherCodes(rec.encryption, rec.mode, rec.order);
  return cipher && cipher->driver != Driver::kNone ? cipher : nullptr;
}

// Copies the member's data to a new temporary file with the CRC of its bytes. Returns 1, or 0
// with the status set.
int CopyOut(Context& ctx, File& container, uint32_t length, const std::string& folder,
            std::string* name, uint32_t* crc) {
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[kChunk]);
  if (!buffer) return ReportFailure(ctx, kOp, 2008, {kChunk, static_cast<long>(ENOMEM)});
  if (!GetFileNameTemp(ctx, name, folder)) return 0;
  File out;
  if (!CreateFileWrite(*name, &out, 0600))
    return ReportFailure(ctx, kOp, 2000, {*name, static_cast<long>(errno)});
  uLong running = crc32(0L, Z_NULL, 0);
  for (uint32_t left = length; left > 0;) {
    if (ctx.Aborted()) {
      SetLastErrorCode(2581);
      return 0;
    }
    uint32_t count = left < kChunk ? left : kChunk;
    long n = ReadFile(container, buffer.get(), count);
    if (n != static_cast<long>(count))
      return ReportFailure(ctx, kOp, 2007, {count, static_cast<long>(n < 0 ? errno : 0)});
    if (WriteFile(out, buffer.get(), count) != static_cast<long>(count))
      return ReportFailure(ctx, kOp, 2001, {count, static_cast<long>(errno)});
    running = crc32(running, buffer.get(), count);
    ctx.stage_bytes.fetch_add(count, std::memory_order_relaxed);
    left -= count;
  }
  if (!out.Close()) return ReportFailure(ctx, kOp, 2001, {0u, static_cast<long>(errno)});
  *crc = static_cast<uint32_t>(running);
  return 1;
}

// Inflates the gzip stream in path, keeping only the CRC of what comes out. Returns 1, or 0 with
// the status set.
int InflateCrc(Context& ctx, const std::string& path, uint32_t* crc) {
  gzFile in = gzopen(path.c_str(), "rb");
  if (!in) return ReportFailure(ctx, kOp, 2554, {path});
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[kChunk]);
  if (!buffer) {
    gzclose(in);
    return ReportFailure(ctx, kOp, 2008, {kChunk, static_cast<long>(ENOMEM)});
  }
  uLong running = crc32(0L, Z_NULL, 0);
  for (;;) {
    if (ctx.Aborted()) {
      gzclose(in);
      SetLastErrorCode(2581);
      return 0;
    }
    int n = gzread(in, buffer.get(), kChunk);
    if (n < 0) {
      gzclose(in);
      return ReportFailure(ctx, kOp, 2555, {kChunk});
    }
    if (n == 0) break;
    running = crc32(running, buffer.get(), static_cast<uInt>(n));
  }
  // A stream cut short reads as its end; only the close tells.
  if (gzclose(in) != Z_OK) return ReportFailure(ctx, kOp, 2556, {});
  *crc = static_cast<uint32_t>(running);
  return 1;
}

// The driver run of extraction, with the decrypted data going nowhere.
int Decrypt(Context& ctx, const CipherInfo& cipher, const MemberHeader& rec, const Secret& key_hex,
            const std::string& input, StreamResult* result) {
  Secret iv = bytes_to_hex(rec.iv.data(), rec.iv.size());
  if (cipher.driver == Driver::kBlowfish)
    return bf(ctx, input, kNowhere, key_hex, iv, cipher.mode, Direction::kDecrypt, result);
  CipherOrder order = cipher.order == 1 ? CipherOrder::kEee : CipherOrder::kEde;
  return des(ctx, input, kNowhere, key_hex, iv, cipher.des_algorithm, cipher.mode, order,
             Direction::kDecrypt, result);
}
}  // namespace

int verify(Context& ctx, File& container, const MemberHeader& rec, const Secret& key_hex,
           const std::string& temp_folder, MemberCheck* check) {
  *check = MemberCheck();
  // Codes that extraction would pass over cannot be checked either.
  if (rec.encryption >= 7 || rec.compression >= 2) {
    unsigned id = rec.encryption >= 7 ? 2551 : 2552;
    ReportFailure(ctx, id == 2551 ? "ValidEncryptionType" : "ValidCompressionType", id, {rec.name});
    if (!skip(ctx, container, rec.stored_length)) return 0;
    SetLastErrorCode(id);
    return 0;
  }
  int64_t position = 0;
  uint64_t size = 0;
  if (SeekFile(container, 0, SEEK_CUR, &position) && GetFileSize(container, &size) &&
      static_cast<uint64_t>(position) + rec.stored_length > size)
    return ReportFailure(ctx, kOp, 2007, {rec.stored_length, 0L});

  TempCopy copied;
  uint32_t crc = 0;
  if (!CopyOut(ctx, container, rec.stored_length, temp_folder, &copied.path, &crc)) return 0;
  if (rec.encryption != 0) {
    // Codes without a driver leave nothing decrypted, with the CRC of nothing.
    StreamResult plain;
    if (const CipherInfo* cipher = DecryptCipher(rec))
      if (!Decrypt(ctx, *cipher, rec, key_hex, copied.path, &plain)) return 0;
    check->crc = plain.crc;
    // The CRV32 codes carry no CRC: decrypted is all that can be told.
    if (rec.encryption > 3) {
      SetLastErrorCode(0);
      return 1;
    }
  } else if (rec.compression != 0) {
    if (!InflateCrc(ctx, copied.path, &check->crc)) return 0;
  } else {
    check->crc = crc;
  }
  check->crc_checked = true;
  if (check->crc != rec.crc) return ReportFailure(ctx, kOp, 2559, {check->crc, rec.crc, rec.name});
  SetLastErrorCode(0);
  return 1;
}

}  // namespace crv
