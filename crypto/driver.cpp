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
#include "ciphers.h"
#include "des.h"
#include "file.h"
#include "hex.h"
#include "job.h"
#include "secure.h"
#include "status.h"

namespace crv {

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
  CipherMode mode = CipherMode::kEcb;
  Direction direction = Direction::kEncrypt;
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

void SetKeys(DriverKeys* k, size_t len, const Secret& key_hex, const std::string& iv_hex) {
  uint8_t key[56];
  hex_to_bytes(key_hex.str(), key, len);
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
  if (k->mode == CipherMode::kCbc) hex_to_bytes(iv_hex, k->cv, 8);
}

// Runs n blocks in place through the call's cipher, mode and direction, carrying the chain.
void Transform(DriverKeys* k, uint8_t* p, size_t n) {
  const bool enc = k->direction == Direction::kEncrypt;
  const bool cbc = k->mode == CipherMode::kCbc;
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
      des2_legacy_decrypt_n(p, p, n, &k->k1, &k->k2);
      break;
    case kCipherLegacy3:
      des3_legacy_decrypt_n(p, p, n, &k->k1, &k->k2, &k->k3);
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
  Context& ctx;
  const char* op;
  int report;
  std::string input;
  File in;
  File out;
  size_t size;  // work buffer size
  std::unique_ptr<uint8_t[]> buffer;
  StreamResult found;

  int Fail(unsigned id, std::initializer_list<MsgArg> args) {
    return ReportFailure(ctx, op, id, args, report);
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
    Count(p, n);
    return 1;
  }
  // Counts plaintext into the call's CRC and size and the context's stage progress.
  void Count(const uint8_t* p, size_t n) {
    found.crc = static_cast<uint32_t>(crc32(found.crc, p, static_cast<uInt>(n)));
    found.size += n;
    ctx.stage_bytes.fetch_add(n, std::memory_order_relaxed);
  }
  // Reads a whole buffer (less only at the end of the input); a read error is not an end.
  long Read() {
    long n = ReadFile(in, buffer.get(), size);
    if (n < 0) Fail(2007, {static_cast<unsigned long>(size), static_cast<long>(errno)});
    return n;
  }
};

// Key bytes of a driver cipher, from the cipher table's row of its codes.
size_t KeyBytes(int cipher) {
  // Encryption and order codes in the order of the Cipher enumeration.
  static constexpr uint8_t kCodes[][2] = {{1, 0}, {2, 0}, {2, 1}, {4, 0}, {5, 0}, {6, 0}, {3, 0}};
  return FindCipherCodes(kCodes[cipher][0], 0, kCodes[cipher][1])->key_bytes;
}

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
    if (s->ctx.Aborted()) return Aborted();
    size_t bytes = static_cast<size_t>(n);
    size_t blocks = (bytes + 7) / 8;
    last_count = static_cast<uint8_t>(bytes % 8 ? bytes % 8 : 8);
    s->Count(s->buffer.get(), bytes);
    // The fill bytes of a partial last block are zeros.
    std::memset(s->buffer.get() + bytes, 0, blocks * 8 - bytes);
    Transform(k, s->buffer.get(), blocks);
    if (!s->Write(s->buffer.get(), blocks * 8)) return 0;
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
    if (s->ctx.Aborted()) return Aborted();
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

int Run(Context& ctx, const char* op, int report, const std::string& input,
        const std::string& output, DriverKeys* k, size_t key_bytes, const Secret& key_hex,
        const Secret& iv_hex, StreamResult* result) {
  Stream s{ctx, op, report, input, File(), File(), 0, nullptr, {}};
  if (!OpenFileRead(input, &s.in)) return s.Fail(2014, {input, static_cast<long>(errno)});
  if (!CreateFileWrite(output, &s.out, 0600))
    return s.Fail(2000, {output, static_cast<long>(errno)});
  // The largest buffer that can be had, down to 2048 bytes; 8 spare bytes for the fill.
  for (size_t size = 16384; size >= 2048 && !s.buffer; size /= 2) {
    s.buffer.reset(new (std::nothrow) uint8_t[size + 8]());
    s.size = size;
  }
  if (!s.buffer) return s.Fail(2008, {1024UL, static_cast<long>(ENOMEM)});
  SetKeys(k, key_bytes, key_hex, iv_hex.str());
  ctx.stage_bytes.store(0, std::memory_order_relaxed);
  int ok = k->direction == Direction::kEncrypt ? Encrypt(&s, k) : Decrypt(&s, k);
  SecureZero(s.buffer.get(), s.size + 8);
  if (!ok) return 0;
  if (!s.out.Close()) return s.Fail(2001, {1UL, static_cast<long>(errno)});
  if (result) *result = s.found;
  SetLastErrorCode(0);
  return 1;
}
}  // namespace

int des(Context& ctx, const std::string& input, const std::string& output, const Secret& key_hex,
        const Secret& iv_hex, int algorithm, CipherMode mode, CipherOrder order,
        Direction direction, StreamResult* result) {
  DriverKeys k;
  k.mode = mode;
  k.direction = direction;
  switch (algorithm) {
    case kDesSingle:
      k.cipher = kCipherDes;
      break;
    case kDesTriple:
      k.cipher = order == CipherOrder::kEee ? kCipherEee : kCipherEde;
      break;
    case kDesLegacy1:
    case kDesLegacy2:
    case kDesLegacy3:
      // The legacy constructions exist only for reading, in ECB.
      if (direction != Direction::kDecrypt || mode != CipherMode::kEcb)
        return ReportFailure(ctx, "des", 2551, {input});
      k.cipher = algorithm == kDesLegacy1   ? kCipherLegacy1
                 : algorithm == kDesLegacy2 ? kCipherLegacy2
                                            : kCipherLegacy3;
      break;
    default:
      return ReportFailure(ctx, "des", 2551, {input});
  }
  return Run(ctx, "des", kReportLogAndShow, input, output, &k, KeyBytes(k.cipher), key_hex, iv_hex,
             result);
}

int bf(Context& ctx, const std::string& input, const std::string& output, const Secret& key_hex,
       const Secret& iv_hex, CipherMode mode, Direction direction, StreamResult* result) {
  DriverKeys k;
  k.cipher = kCipherBf;
  k.mode = mode;
  k.direction = direction;
  return Run(ctx, "bf", kReportShow, input, output, &k, KeyBytes(k.cipher), key_hex, iv_hex,
             result);
}

namespace {
int Run1024(DriverKeys* k, std::string* plain_hex, std::string* cipher_hex,
            const std::string& iv_hex, const Secret& key_hex) {
  SetKeys(k, KeyBytes(k->cipher), key_hex, iv_hex);
  uint8_t work[1024];
  const std::string& in = k->direction == Direction::kEncrypt ? *plain_hex : *cipher_hex;
  hex_to_bytes(in, work, sizeof work);
  Transform(k, work, sizeof work / 8);
  (k->direction == Direction::kEncrypt ? *cipher_hex : *plain_hex) =
      bytes_to_hex(work, sizeof work);
  SecureZero(work, sizeof work);
  return 1;
}

// The driver call of a test-vector code: the key index's row of the cipher table.
int SetUp1024(DriverKeys* k, int code, Direction direction) {
  for (size_t i = 0; i < kCipherCount; ++i) {
    const CipherInfo& c = kCiphers[i];
    if (c.legacy || c.key_index != code) continue;
    k->direction = direction;
    k->mode = c.mode;
    k->cipher = c.driver == Driver::kBlowfish   ? kCipherBf
                : c.des_algorithm == kDesSingle ? kCipherDes
                : c.order == 1                  ? kCipherEee
                                                : kCipherEde;
    return 1;
  }
  return 0;
}
}  // namespace

int des1024(std::string* plain_hex, std::string* cipher_hex, const std::string& iv_hex,
            const Secret& key_hex, int code, Direction direction) {
  DriverKeys k;
  if (!SetUp1024(&k, code, direction) || k.cipher == kCipherBf) return 0;
  return Run1024(&k, plain_hex, cipher_hex, iv_hex, key_hex);
}

int bf1024(std::string* plain_hex, std::string* cipher_hex, const std::string& iv_hex,
           const Secret& key_hex, int code, Direction direction) {
  DriverKeys k;
  if (!SetUp1024(&k, code, direction) || k.cipher != kCipherBf) return 0;
  return Run1024(&k, plain_hex, cipher_hex, iv_hex, key_hex);
}

// The streaming form of the drivers: the same key set-up, Transform and stream format as Run,
// fed by the caller instead of read from a file.
struct CipherStream::State {
  Context& ctx;
  ByteSink* next;
  std::string name;
  const char* op = "des";
  int report = kReportLogAndShow;
  DriverKeys keys;
  // Input not yet transformed: up to one chunk, plus a held-back final block when decrypting.
  static constexpr size_t kChunk = 16384;
  uint8_t buffer[kChunk + 16] = {};
  size_t fill = 0;
  // Decrypting: the last decrypted block, written once it is known not to be the final one.
  uint8_t held[8] = {};
  bool have_held = false;
  uint64_t input_size = 0;
  StreamResult found;

  State(Context& ctx, ByteSink* next, const std::string& name) : ctx(ctx), next(next), name(name) {}
  ~State() {
    SecureZero(buffer, sizeof buffer);
    SecureZero(held, sizeof held);
  }

  int Fail(unsigned id, std::initializer_list<MsgArg> args) {
    return ReportFailure(ctx, op, id, args, report);
  }
  void Count(const uint8_t* p, size_t n) {
    found.crc = static_cast<uint32_t>(crc32(found.crc, p, static_cast<uInt>(n)));
    found.size += n;
  }
  int PutPlain(const uint8_t* p, size_t n) {
    if (n == 0) return 1;
    Count(p, n);
    return next->Put(p, n);
  }

  // Encrypts the whole blocks of a full buffer.
  int EncryptFull() {
    Count(buffer, fill);
    Transform(&keys, buffer, fill / 8);
    int ok = next->Put(buffer, fill);
    fill = 0;
    return ok;
  }

  // Decrypts every block that is followed by at least one more byte; all but the last of them
  // go out, the last waits in held. 1 to 8 bytes stay in the buffer.
  int DecryptSome() {
    size_t blocks = (fill - 1) / 8;
    if (blocks == 0) return 1;
    Transform(&keys, buffer, blocks);
    if (have_held && !PutPlain(held, 8)) return 0;
    if (!PutPlain(buffer, blocks * 8 - 8)) return 0;
    std::memcpy(held, buffer + blocks * 8 - 8, 8);
    have_held = true;
    std::memmove(buffer, buffer + blocks * 8, fill - blocks * 8);
    fill -= blocks * 8;
    return 1;
  }
};

CipherStream::CipherStream(Context& ctx, ByteSink* next, const std::string& name)
    : state_(std::make_unique<State>(ctx, next, name)) {}

CipherStream::~CipherStream() = default;

int CipherStream::StartDes(const Secret& key_hex, const Secret& iv_hex, int algorithm,
                           CipherMode mode, CipherOrder order, Direction direction) {
  State& s = *state_;
  DriverKeys& k = s.keys;
  k.mode = mode;
  k.direction = direction;
  switch (algorithm) {
    case kDesSingle:
      k.cipher = kCipherDes;
      break;
    case kDesTriple:
      k.cipher = order == CipherOrder::kEee ? kCipherEee : kCipherEde;
      break;
    case kDesLegacy1:
    case kDesLegacy2:
    case kDesLegacy3:
      if (direction != Direction::kDecrypt || mode != CipherMode::kEcb)
        return ReportFailure(s.ctx, "des", 2551, {s.name});
      k.cipher = algorithm == kDesLegacy1   ? kCipherLegacy1
                 : algorithm == kDesLegacy2 ? kCipherLegacy2
                                            : kCipherLegacy3;
      break;
    default:
      return ReportFailure(s.ctx, "des", 2551, {s.name});
  }
  SetKeys(&k, KeyBytes(k.cipher), key_hex, iv_hex.str());
  return 1;
}

int CipherStream::StartBf(const Secret& key_hex, const Secret& iv_hex, CipherMode mode,
                          Direction direction) {
  State& s = *state_;
  s.op = "bf";
  s.report = kReportShow;
  s.keys.cipher = kCipherBf;
  s.keys.mode = mode;
  s.keys.direction = direction;
  SetKeys(&s.keys, KeyBytes(kCipherBf), key_hex, iv_hex.str());
  return 1;
}

int CipherStream::Put(const uint8_t* data, size_t size) {
  State& s = *state_;
  const bool encrypting = s.keys.direction == Direction::kEncrypt;
  s.input_size += size;
  while (size > 0) {
    size_t room = State::kChunk + (encrypting ? 0 : 8) - s.fill;
    size_t n = size < room ? size : room;
    std::memcpy(s.buffer + s.fill, data, n);
    s.fill += n;
    data += n;
    size -= n;
    if (s.fill < State::kChunk + (encrypting ? 0 : 8)) break;
    if (!(encrypting ? s.EncryptFull() : s.DecryptSome())) return 0;
  }
  return 1;
}

int CipherStream::Finish() {
  State& s = *state_;
  if (s.keys.direction == Direction::kEncrypt) {
    size_t bytes = s.fill;
    if (bytes > 0) {
      size_t blocks = (bytes + 7) / 8;
      // The fill bytes of a partial last block are zeros.
      std::memset(s.buffer + bytes, 0, blocks * 8 - bytes);
      s.Count(s.buffer, bytes);
      Transform(&s.keys, s.buffer, blocks);
      s.fill = 0;
      if (!s.next->Put(s.buffer, blocks * 8)) return 0;
    }
    uint8_t trailer =
        s.input_size == 0 ? 0 : static_cast<uint8_t>(s.input_size % 8 ? s.input_size % 8 : 8);
    return s.next->Put(&trailer, 1);
  }
  if (s.fill > 0 && !s.DecryptSome()) return 0;
  // What is left must be the trailer byte alone, counting the bytes of the final block.
  uint8_t c = s.buffer[0];
  if (s.fill != 1 || c > 8 || (c == 0) == s.have_held) return s.Fail(2601, {s.name});
  if (s.have_held && !s.PutPlain(s.held, c)) return 0;
  s.have_held = false;
  s.fill = 0;
  return 1;
}

const StreamResult& CipherStream::result() const {
  return state_->found;
}

}  // namespace crv
