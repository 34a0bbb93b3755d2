// The cipher drivers. Files are streamed through one work buffer; CBC chains across chunks, and
// when decrypting the final block is held back until the trailer byte says how much of it is
// plaintext.
#include "driver.h"

#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include "blowfish.h"
#include "des.h"
#include "file.h"
#include "hex.h"
#include "job.h"
#include "secure.h"
#include "status.h"

namespace {
enum Cipher {
  kCipherDes,
  kCipherEde,
  kCipherEee,
  kCipherLegacy1,
  kCipherLegacy2,
  kCipherLegacy3,
  kCipherBf
};

// Key schedules and chaining value of one driver call; wiped when the call ends.
struct DriverKeys {
  int cipher = kCipherDes;
  int mode = kModeEcb;
  int direction = kEncrypt;
  des_key_schedule k1{}, k2{}, k3{};
  bf_context bf{};
  uint8_t cv[8] = {};

  DriverKeys() = default;
  DriverKeys(const DriverKeys&) = delete;
  DriverKeys& operator=(const DriverKeys&) = delete;
  ~DriverKeys() {
    SecureZero(&k1, sizeof k1);
    SecureZero(&k2, sizeof k2);
    SecureZero(&k3, sizeof k3);
    SecureZero(&bf, sizeof bf);
    SecureZero(cv, sizeof cv);
  }
};

size_t KeyLength(int cipher) {
  switch (cipher) {
    case kCipherDes:
    case kCipherLegacy1:
      return 8;
    case kCipherEde:
    case kCipherLegacy2:
      return 16;
    case kCipherEee:
    case kCipherLegacy3:
      return 24;
    default:
      return 56;
  }
}

void SetKeys(DriverKeys* k, const std::string& key_hex, const std::string& iv_hex) {
  uint8_t key[56];
  size_t len = KeyLength(k->cipher);
  hex_to_bytes(key_hex, key, len);
  switch (len) {
    case 8:
      des_set_key(key, &k->k1);
      break;
    case 16:
      des_set_key2(key, &k->k1, &k->k2);
      break;
    case 24:
      des_set_key3(key, &k->k1, &k->k2, &k->k3);
      break;
    default:
      bf_set_key(key, len, &k->bf);
  }
  SecureZero(key, sizeof key);
  if (k->mode == kModeCbc) hex_to_bytes(iv_hex, k->cv, 8);
}

// Runs n blocks in place through the call's cipher, mode and direction, carrying the chain.
void Transform(DriverKeys* k, uint8_t* p, size_t n) {
  const bool enc = k->direction == kEncrypt;
  const bool cbc = k->mode == kModeCbc;
  switch (k->cipher) {
    case kCipherDes:
      if (cbc)
        enc ? des_cbc_encrypt_n(p, p, n, k->cv, &k->k1) : des_cbc_decrypt_n(p, p, n, k->cv, &k->k1);
      else
        enc ? des_ecb_encrypt_n(p, p, n, &k->k1) : des_ecb_decrypt_n(p, p, n, &k->k1);
      break;
    case kCipherEde:
      if (cbc)
        enc ? des3_cbc_ede_encrypt_n(p, p, n, k->cv, &k->k1, &k->k2)
            : des3_cbc_ede_decrypt_n(p, p, n, k->cv, &k->k1, &k->k2);
      else
        enc ? des3_ede_encrypt_n(p, p, n, &k->k1, &k->k2)
            : des3_ede_decrypt_n(p, p, n, &k->k1, &k->k2);
      break;
    case kCipherEee:
      if (cbc)
        enc ? des3_cbc_eee_encrypt_n(p, p, n, k->cv, &k->k1, &k->k2, &k->k3)
            : des3_cbc_eee_decrypt_n(p, p, n, k->cv, &k->k1, &k->k2, &k->k3);
      else
        enc ? des3_eee_encrypt_n(p, p, n, &k->k1, &k->k2, &k->k3)
            : des3_eee_decrypt_n(p, p, n, &k->k1, &k->k2, &k->k3);
      break;
    case kCipherLegacy1:
      des_ecb_decrypt_n(p, p, n, &k->k1);
      break;
    case kCipherLegacy2:
      for (size_t i = 0; i < n; ++i) des2_legacy_decrypt(p + 8 * i, p + 8 * i, &k->k1, &k->k2);
      break;
    case kCipherLegacy3:
      for (size_t i = 0; i < n; ++i)
        des3_legacy_decrypt(p + 8 * i, p + 8 * i, &k->k1, &k->k2, &k->k3);
      break;
    case kCipherBf:
      if (cbc)
        enc ? bf_cbc_encrypt_n(p, p, n, k->cv, &k->bf) : bf_cbc_decrypt_n(p, p, n, k->cv, &k->bf);
      else
        enc ? bf_ecb_encrypt_n(p, p, n, &k->bf) : bf_ecb_decrypt_n(p, p, n, &k->bf);
      break;
  }
}

// One driver call: its name for messages, whether failures go to the log, and its files.
struct Stream {
  const char* op;
  int report;
  std::string input;
  File in;
  File out;
  size_t size;  // work buffer size
  std::unique_ptr<uint8_t[]> buffer;

  int Fail(unsigned id, std::initializer_list<MsgArg> args) {
    return ReportFailure(op, id, args, report);
  }
  int Write(const uint8_t* p, size_t n) {
    if (n == 0) return 1;
    if (WriteFile(out, p, n) != static_cast<long>(n))
      return Fail(2001, {static_cast<unsigned long>(n), static_cast<long>(errno)});
    return 1;
  }
  // Writes plaintext when decrypting: counted into the CRC and the size counter.
  int WritePlain(const uint8_t* p, size_t n) {
    if (!Write(p, n)) return 0;
    uint32_t crc = g_job.running_crc.load(std::memory_order_relaxed);
    g_job.running_crc.store(static_cast<uint32_t>(crc32(crc, p, static_cast<uInt>(n))),
                            std::memory_order_relaxed);
    g_job.size_counter.fetch_add(n, std::memory_order_relaxed);
    return 1;
  }
  // Reads a whole buffer (less only at the end of the input); a read error is not an end.
  long Read() {
    long n = ReadFile(in, buffer.get(), size);
    if (n < 0) Fail(2007, {static_cast<unsigned long>(size), static_cast<long>(errno)});
    return n;
  }
};

int Aborted() {
  SetLastErrorCode(2581);
  return 0;
}

int Encrypt(Stream* s, DriverKeys* k) {
  uint8_t last_count = 0;
  bool wrote = false;
  for (;;) {
    long n = s->Read();
    if (n < 0) return 0;
    if (n == 0) break;
    if (AbortRequested()) return Aborted();
    uint32_t crc = g_job.running_crc.load(std::memory_order_relaxed);
    g_job.running_crc.store(
        static_cast<uint32_t>(crc32(crc, s->buffer.get(), static_cast<uInt>(n))),
        std::memory_order_relaxed);
    size_t bytes = static_cast<size_t>(n);
    size_t blocks = (bytes + 7) / 8;
    last_count = static_cast<uint8_t>(bytes % 8 ? bytes % 8 : 8);
    // The fill bytes of a partial last block are zeros.
    std::memset(s->buffer.get() + bytes, 0, blocks * 8 - bytes);
    Transform(k, s->buffer.get(), blocks);
    if (!s->Write(s->buffer.get(), blocks * 8)) return 0;
    g_job.size_counter.fetch_add(bytes, std::memory_order_relaxed);
    wrote = true;
  }
  uint8_t trailer = wrote ? last_count : 0;
  if (WriteFile(s->out, &trailer, 1) != 1) return s->Fail(2001, {1UL, static_cast<long>(errno)});
  return 1;
}

int Decrypt(Stream* s, DriverKeys* k) {
  // The last block of each chunk waits here until the next read shows whether the stream ends.
  uint8_t held[8];
  bool have_held = false;
  for (;;) {
    long n = s->Read();
    if (n < 0) return 0;
    if (n == 0) break;
    if (AbortRequested()) return Aborted();
    size_t bytes = static_cast<size_t>(n);
    size_t blocks = bytes / 8;
    uint8_t* p = s->buffer.get();
    Transform(k, p, blocks);
    if (bytes % 8 == 0) {
      if (have_held && !s->WritePlain(held, 8)) return 0;
      if (!s->WritePlain(p, blocks * 8 - 8)) return 0;
      std::memcpy(held, p + blocks * 8 - 8, 8);
      have_held = true;
      continue;
    }
    // The final chunk: whole blocks, then the trailer byte.
    uint8_t c = p[blocks * 8];
    bool has_final = blocks > 0 || have_held;
    if (bytes % 8 != 1 || c > 8 || (c == 0) == has_final) break;
    if (blocks > 0) {
      if (have_held && !s->WritePlain(held, 8)) return 0;
      std::memcpy(held, p + blocks * 8 - 8, 8);
      if (!s->WritePlain(p, blocks * 8 - 8)) return 0;
    }
    if (has_final && !s->WritePlain(held, c)) return 0;
    // Nothing may follow the trailer byte.
    long more = s->Read();
    if (more < 0) return 0;
    if (more == 0) return 1;
    break;
  }
  // No trailer byte, a count above 8, or bytes after the trailer: not a stream this system wrote.
  return s->Fail(2601, {s->input});
}

int Run(const char* op, int report, const std::string& input, const std::string& output,
        DriverKeys* k, const std::string& key_hex, const std::string& iv_hex) {
  Stream s{op, report, input, File(), File(), 0, nullptr};
  if (!OpenFileRead(input, &s.in)) return s.Fail(2014, {input, static_cast<long>(errno)});
  if (!CreateFileWrite(output, &s.out, 0600))
    return s.Fail(2000, {output, static_cast<long>(errno)});
  // The largest buffer that can be had, down to 2048 bytes; 8 spare bytes for the fill.
  for (size_t size = 16384; size >= 2048 && !s.buffer; size /= 2) {
    s.buffer.reset(new (std::nothrow) uint8_t[size + 8]());
    s.size = size;
  }
  if (!s.buffer) return s.Fail(2008, {1024UL, static_cast<long>(ENOMEM)});
  SetKeys(k, key_hex, iv_hex);
  g_job.size_counter.store(0, std::memory_order_relaxed);
  g_job.running_crc.store(0, std::memory_order_relaxed);
  int ok = k->direction == kEncrypt ? Encrypt(&s, k) : Decrypt(&s, k);
  SecureZero(s.buffer.get(), s.size + 8);
  if (!ok) return 0;
  if (!s.out.Close()) return s.Fail(2001, {1UL, static_cast<long>(errno)});
  SetLastErrorCode(0);
  return 1;
}
}  // namespace

int des(const std::string& input, const std::string& output, const std::string& key_hex,
        const std::string& iv_hex, int algorithm, int mode, int order, int direction) {
  DriverKeys k;
  k.mode = mode == kModeCbc ? kModeCbc : kModeEcb;
  k.direction = direction == kDecrypt ? kDecrypt : kEncrypt;
  switch (algorithm) {
    case kDesSingle:
      k.cipher = kCipherDes;
      break;
    case kDesTriple:
      k.cipher = order == 1 ? kCipherEee : kCipherEde;
      break;
    case kDesLegacy1:
    case kDesLegacy2:
    case kDesLegacy3:
      // The legacy constructions exist only for reading, in ECB.
      if (k.direction != kDecrypt || k.mode != kModeEcb) return ReportFailure("des", 2551, {input});
      k.cipher = algorithm == kDesLegacy1   ? kCipherLegacy1
                 : algorithm == kDesLegacy2 ? kCipherLegacy2
                                            : kCipherLegacy3;
      break;
    default:
      return ReportFailure("des", 2551, {input});
  }
  return Run("des", kReportLogAndShow, input, output, &k, key_hex, iv_hex);
}

int bf(const std::string& input, const std::string& output, const std::string& key_hex,
       const std::string& iv_hex, int mode, int direction) {
  DriverKeys k;
  k.cipher = kCipherBf;
  k.mode = mode == kModeCbc ? kModeCbc : kModeEcb;
  k.direction = direction == kDecrypt ? kDecrypt : kEncrypt;
  return Run("bf", kReportShow, input, output, &k, key_hex, iv_hex);
}

namespace {
int Run1024(DriverKeys* k, std::string* plain_hex, std::string* cipher_hex,
            const std::string& iv_hex, const std::string& key_hex) {
  SetKeys(k, key_hex, iv_hex);
  uint8_t work[1024];
  const std::string& in = k->direction == kEncrypt ? *plain_hex : *cipher_hex;
  hex_to_bytes(in, work, sizeof work);
  Transform(k, work, sizeof work / 8);
  (k->direction == kEncrypt ? *cipher_hex : *plain_hex) = bytes_to_hex(work, sizeof work);
  SecureZero(work, sizeof work);
  return 1;
}
}  // namespace

int des1024(std::string* plain_hex, std::string* cipher_hex, const std::string& iv_hex,
            const std::string& key_hex, int code, int direction) {
  DriverKeys k;
  k.direction = direction == kDecrypt ? kDecrypt : kEncrypt;
  switch (code) {
    case 1:
    case 2:
      k.cipher = kCipherDes;
      break;
    case 4:
    case 5:
      k.cipher = kCipherEde;
      break;
    case 6:
    case 7:
      k.cipher = kCipherEee;
      break;
    default:
      return 0;
  }
  k.mode = code == 2 || code == 5 || code == 7 ? kModeCbc : kModeEcb;
  return Run1024(&k, plain_hex, cipher_hex, iv_hex, key_hex);
}

int bf1024(std::string* plain_hex, std::string* cipher_hex, const std::string& iv_hex,
           const std::string& key_hex, int code, int direction) {
  if (code != 8 && code != 9) return 0;
  DriverKeys k;
  k.cipher = kCipherBf;
  k.direction = direction == kDecrypt ? kDecrypt : kEncrypt;
  k.mode = code == 9 ? kModeCbc : kModeEcb;
  return Run1024(&k, plain_hex, cipher_hex, iv_hex, key_hex);
}
