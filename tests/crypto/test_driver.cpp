// The cipher drivers: the encrypted stream format and its edges, chaining across chunks, the
// stage results, failures, and agreement with OpenSSL's DES and Blowfish.
#include <gtest/gtest.h>
#include <openssl/blowfish.h>
#include <openssl/des.h>
#include <zlib.h>

#include <cerrno>

#include "driver.h"
#include "hex.h"
#include "job.h"
#include "recording_host.h"
#include "scratch.h"
#include "status.h"

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

using namespace crv;

namespace {
// Tests the DES and Blowfish file drivers and their hex test-vector counterparts. Each case writes
// a file into a scratch folder, runs a driver through a recording host, and checks the result
// code, the last error code, the reported messages and the bytes on disk. Encrypted output is
// checked byte for byte against an independent OpenSSL rendering built by OracleEncrypt, and
// decrypting that output must give back the original data. The stream format is whole 8-byte
// blocks followed by one trailer byte holding the count of real bytes in the final block.
constexpr CipherMode kModeEcb = CipherMode::kEcb;
constexpr CipherMode kModeCbc = CipherMode::kCbc;
constexpr Direction kEncrypt = Direction::kEncrypt;
constexpr Direction kDecrypt = Direction::kDecrypt;

const std::string kIv = "0123456789ABCDEF";
const std::string kKey8 = "133457799BBCDFF1";
const std::string kKey16 = kKey8 + "0E329232EA6D0D73";
const std::string kKey24 = kKey16 + "FEDCBA9876543210";
// Random bytes from seed 5, kept as 112 hex digits: a 56-byte Blowfish key.
const std::string kKey56 = bytes_to_hex(RandomBytes(56, 5).data(), 56);

struct CipherCase {
  const char* name;
  // Any nonzero value is passed to des() as its algorithm code, and order is cast to CipherOrder;
  // in the oracle, order 0 means K1,K2,K1 and 1 means K1,K2,K3.
  int algorithm;  // 0 = Blowfish
  int order;
  const std::string* key;
};
const CipherCase kCiphers[] = {
    {"des", kDesSingle, 0, &kKey8},
    {"ede", kDesTriple, 0, &kKey16},
    {"eee", kDesTriple, 1, &kKey24},
    {"bf", 0, 0, &kKey56},
};

// Sends a case to des() or bf() with the shared IV, so the tests can loop over kCiphers; a null
// result is redirected to a local so the drivers always get somewhere to write.
int RunDriver(Context& ctx, const CipherCase& c, const std::string& in, const std::string& out,
              CipherMode mode, Direction dir, const std::string& key,
              StreamResult* result = nullptr) {
  StreamResult ignored;
  if (!result) result = &ignored;
  return c.algorithm ? des(ctx, in, out, key, kIv, c.algorithm, mode,
                           static_cast<CipherOrder>(c.order), dir, result)
                     : bf(ctx, in, out, key, kIv, mode, dir, result);
}

// OpenSSL's view of the same stream: zero-filled blocks plus the trailer byte.
std::vector<uint8_t> OracleEncrypt(const CipherCase& c, CipherMode mode,
                                   std::vector<uint8_t> plain) {
  // Keep the real length before padding, because the trailer byte is worked out from it: n = 3
  // pads to 8 and gives trailer 3.
  size_t n = plain.size();
  plain.resize((n + 7) / 8 * 8, 0);
  std::vector<uint8_t> out(plain.size());
  // A hex key shorter than 112 digits leaves the rest of this buffer zero, so a single-DES key
  // gives all-zero bytes for k2 and k3, which are then never used.
  uint8_t key[56];
  hex_to_bytes(*c.key, key, 56);
  unsigned char iv[8];
  hex_to_bytes(kIv, iv, 8);
  if (c.algorithm == 0) {
    BF_KEY k;
    BF_set_key(&k, 56, key);
    if (mode == kModeCbc) {
      // BF_cbc_encrypt updates iv as it goes, so one call chains across the whole buffer.
      BF_cbc_encrypt(plain.data(), out.data(), static_cast<long>(plain.size()), &k, iv, BF_ENCRYPT);
    } else {
      for (size_t i = 0; i < plain.size(); i += 8)
        BF_ecb_encrypt(plain.data() + i, out.data() + i, &k, BF_ENCRYPT);
    }
  } else {
    DES_key_schedule k1, k2, k3;
    DES_set_key_unchecked(reinterpret_cast<const_DES_cblock*>(key), &k1);
    DES_set_key_unchecked(reinterpret_cast<const_DES_cblock*>(key + 8), &k2);
    DES_set_key_unchecked(reinterpret_cast<const_DES_cblock*>(key + 16), &k3);
    // DES chaining is done by hand: each block is XORed with the previous ciphertext (the IV for
    // the first block) before it is encrypted.
    for (size_t i = 0; i < plain.size(); i += 8) {
      DES_cblock b;
      memcpy(b, plain.data() + i, 8);
      if (mode == kModeCbc)
        for (int j = 0; j < 8; ++j) b[j] ^= iv[j];
      DES_cblock o;
      if (c.algorithm == kDesSingle) {
        DES_ecb_encrypt(&b, &o, &k1, DES_ENCRYPT);
      } else if (c.order == 0) {
        // Two-key triple DES runs K1, K2, K1.
        DES_ecb3_encrypt(&b, &o, &k1, &k2, &k1, DES_ENCRYPT);
      } else {
        // Three-key triple DES is built from three single-DES steps, each taking the previous
        // output.
        DES_cblock t1, t2;
        DES_ecb_encrypt(&b, &t1, &k1, DES_ENCRYPT);
        DES_ecb_encrypt(&t1, &t2, &k2, DES_ENCRYPT);
        DES_ecb_encrypt(&t2, &o, &k3, DES_ENCRYPT);
      }
      memcpy(out.data() + i, o, 8);
      if (mode == kModeCbc) memcpy(iv, o, 8);
    }
  }
  // Count of bytes in the final block, 1 to 8; an empty input gives 0. For example, 16384 bytes
  // gives 8 rather than 0, so a full last block can be told apart from an empty stream.
  out.push_back(static_cast<uint8_t>(n == 0 ? 0 : (n % 8 ? n % 8 : 8)));
  return out;
}

// Each test gets a new recording host and a new scratch folder, with fixed paths for the
// plaintext, the ciphertext and the decrypted copy.
class DriverTest : public ::testing::Test {
 protected:
  ScopedRecordingHost rec;
  ScratchDir dir;
  std::string plain = dir / "plain";
  std::string cipher = dir / "cipher";
  std::string back = dir / "back";
};

// Sizes around the block and the 16 KiB chunk: the trailer alone in the last chunk (16384), a
// partial final block, several chunks with CBC chained across them.
TEST_F(DriverTest, EveryCipherAndModeMatchesOpenSslAndRoundTrips) {
  for (const CipherCase& c : kCiphers) {
    for (CipherMode mode : {kModeEcb, kModeCbc}) {
      for (size_t size : {0, 1, 3, 7, 8, 9, 16383, 16384, 16385, 50001}) {
        SCOPED_TRACE(std::string(c.name) + " mode " + std::to_string(Number(mode)) + " size " +
                     std::to_string(size));
        // The data is seeded by its size, so a failing size always gives the same bytes.
        std::vector<uint8_t> data = RandomBytes(size, static_cast<uint32_t>(size));
        WriteBytes(plain, data);
        // Garbage starting values show that the driver resets the CRC and count itself rather than
        // adding to them.
        StreamResult found{0x12345678, 99};  // the driver starts its own CRC and count
        ASSERT_EQ(RunDriver(rec.job, c, plain, cipher, mode, kEncrypt, *c.key, &found), 1);
        EXPECT_EQ(GetLastErrorCode(), 0u);
        EXPECT_EQ(ReadBytes(cipher), OracleEncrypt(c, mode, data));
        uint32_t crc = static_cast<uint32_t>(crc32(0, data.data(), static_cast<uInt>(size)));
        EXPECT_EQ(found.crc, crc);
        EXPECT_EQ(found.size, size);
        // The stage byte counter counts plaintext bytes, not stream bytes with padding and
        // trailer.
        EXPECT_EQ(rec.job.stage_bytes.load(), size);

        found = {0x12345678, 99};
        ASSERT_EQ(RunDriver(rec.job, c, cipher, back, mode, kDecrypt, *c.key, &found), 1);
        EXPECT_EQ(ReadBytes(back), data);
        EXPECT_EQ(found.crc, crc);
        EXPECT_EQ(found.size, size);
      }
    }
  }
  // None of these runs may post a message to the host.
  EXPECT_TRUE(rec.host.messages.empty());
}

TEST_F(DriverTest, StreamLengthAndTrailerByte) {
  const struct {
    size_t size;
    size_t stream;
    uint8_t trailer;
  } kCases[] = {{0, 1, 0}, {3, 9, 3}, {16383, 16385, 7}, {16384, 16385, 8}, {16385, 16393, 1}};
  for (const auto& t : kCases) {
    WriteBytes(plain, std::vector<uint8_t>(t.size, 0x5A));
    ASSERT_EQ(bf(rec.job, plain, cipher, kKey56, kIv, kModeCbc, kEncrypt, nullptr), 1);
    std::vector<uint8_t> s = ReadBytes(cipher);
    ASSERT_EQ(s.size(), t.stream) << t.size;
    EXPECT_EQ(s.back(), t.trailer) << t.size;
  }
}

TEST_F(DriverTest, EcbRepeatsEqualBlocksAndCbcDoesNot) {
  // Two identical 8-byte plaintext blocks.
  WriteBytes(plain, std::vector<uint8_t>(16, 0x41));
  for (CipherMode mode : {kModeEcb, kModeCbc}) {
    ASSERT_EQ(des(rec.job, plain, cipher, kKey8, kIv, kDesSingle, mode, CipherOrder::kEde, kEncrypt,
                  nullptr),
              1);
    std::vector<uint8_t> s = ReadBytes(cipher);
    // Compares the first ciphertext block with the second.
    bool equal = std::equal(s.begin(), s.begin() + 8, s.begin() + 8);
    EXPECT_EQ(equal, mode == kModeEcb);
  }
}

TEST_F(DriverTest, WrongKeySucceedsWithAnotherCrc) {
  std::vector<uint8_t> data = RandomBytes(1000, 1);
  WriteBytes(plain, data);
  StreamResult encrypted, decrypted;
  ASSERT_EQ(des(rec.job, plain, cipher, kKey16, kIv, kDesTriple, kModeCbc, CipherOrder::kEde,
                kEncrypt, &encrypted),
            1);
  std::string wrong = kKey16;
  // Changes the first hex digit of the key, so the first key byte changes.
  wrong[0] = 'F';
  // The driver cannot detect a wrong key: it succeeds, keeps the length and reports no message, so
  // only the CRC shows the difference.
  ASSERT_EQ(des(rec.job, cipher, back, wrong, kIv, kDesTriple, kModeCbc, CipherOrder::kEde,
                kDecrypt, &decrypted),
            1);
  EXPECT_EQ(GetLastErrorCode(), 0u);
  EXPECT_EQ(ReadBytes(back).size(), data.size());
  EXPECT_NE(decrypted.crc, encrypted.crc);
  EXPECT_TRUE(rec.host.messages.empty());
}

TEST_F(DriverTest, LegacyCodesUndoSingleDoubleAndTripleEncryption) {
  // The predecessor wrote E(K1, x), E(K2, E(K1, x)) and E(K3, E(K2, E(K1, x))) in ECB.
  std::vector<uint8_t> data = RandomBytes(100, 2);
  uint8_t key[24];
  hex_to_bytes(kKey24, key, 24);
  DES_key_schedule k[3];
  for (int i = 0; i < 3; ++i)
    DES_set_key_unchecked(reinterpret_cast<const_DES_cblock*>(key + 8 * i), &k[i]);
  for (int code : {kDesLegacy1, kDesLegacy2, kDesLegacy3}) {
    std::vector<uint8_t> padded = data;
    // 100 bytes pad to 104, which is 13 blocks, and the trailer pushed below is 100 % 8 = 4.
    padded.resize(104, 0);
    for (size_t i = 0; i < padded.size(); i += 8)
      for (int r = 0; r <= code - kDesLegacy1; ++r) {
        DES_cblock b;
        memcpy(b, padded.data() + i, 8);
        DES_ecb_encrypt(&b, reinterpret_cast<DES_cblock*>(padded.data() + i), &k[r], DES_ENCRYPT);
      }
    padded.push_back(4);
    WriteBytes(cipher, padded);
    // The key is a prefix of kKey24 that grows by 16 hex digits for each step in the code, and the
    // IV is empty because these codes only run in ECB.
    ASSERT_EQ(des(rec.job, cipher, back, kKey24.substr(0, 16 * (code - 3)), "", code, kModeEcb,
                  CipherOrder::kEee, kDecrypt, nullptr),
              1);
    EXPECT_EQ(ReadBytes(back), data) << code;
  }
}

TEST_F(DriverTest, AbortStopsWithStatus2581AndNoMessage) {
  WriteBytes(plain, RandomBytes(40000, 3));
  // The abort is requested before the run, so the driver has to notice it and stop, even though
  // 40000 bytes span several chunks.
  rec.job.RequestAbort();
  // An abort returns 0 with error 2581 but no host message, unlike the I/O failures below.
  EXPECT_EQ(bf(rec.job, plain, cipher, kKey56, kIv, kModeEcb, kEncrypt, nullptr), 0);
  EXPECT_EQ(GetLastErrorCode(), 2581u);
  EXPECT_TRUE(rec.host.messages.empty());
}

TEST_F(DriverTest, FailuresAreReportedWithTheDriversName) {
  WriteBytes(plain, RandomBytes(100, 4));
  const struct {
    const char* what;
    std::string input;
    std::string output;
    unsigned fault;
    unsigned code;
    std::string text;
  } kCases[] = {
      {"missing input", dir / "none", cipher, 0, 2014,
       "des() : CreateFile(read) failed for " + (dir / "none") + " with errno 2"},
      {"no output folder", plain, dir / "no/out", 0, 2000,
       "des() : CreateFile(write) failed for " + (dir / "no/out") + " with errno 2"},
      {"read error", dir.path(), cipher, 0, 2007,
       "des() : ReadFile() failed for 16384 bytes with errno 21"},
      {"disk full on the blocks", plain, cipher, 1, 2001,
       "des() : WriteFile() failed for 104 bytes with errno 28"},
      {"disk full on the trailer", plain, cipher, 2, 2001,
       "des() : WriteFile() failed for 1 bytes with errno 28"},
  };
  for (const auto& t : kCases) {
    rec.host.messages.clear();
    // Set on every pass, so a fault from one case does not carry over into the next.
    SetWriteFault(t.fault, ENOSPC);
    EXPECT_EQ(des(rec.job, t.input, t.output, kKey8, kIv, kDesSingle, kModeCbc, CipherOrder::kEde,
                  kEncrypt, nullptr),
              0)
        << t.what;
    EXPECT_EQ(GetLastErrorCode(), t.code) << t.what;
    // Each failure posts exactly one message, with the driver name as both caption and text
    // prefix.
    ASSERT_EQ(rec.host.messages.size(), 1u) << t.what;
    EXPECT_EQ(rec.host.messages[0].caption, "des()");
    EXPECT_EQ(rec.host.messages[0].text, t.text);
  }
}

// A stream that this system cannot have written is refused, not half-decrypted as success.
TEST_F(DriverTest, DamagedStreamsFailWith2601) {
  WriteBytes(plain, RandomBytes(100, 6));
  ASSERT_EQ(bf(rec.job, plain, cipher, kKey56, kIv, kModeCbc, kEncrypt, nullptr), 1);
  std::vector<uint8_t> good = ReadBytes(cipher);
  // Each variant breaks the format in a different way: 104 bytes with no trailer, a count above 8,
  // a stream cut inside a block (101 bytes), a zero count after data, and an empty file.
  std::vector<uint8_t> no_trailer(good.begin(), good.end() - 1);
  std::vector<uint8_t> bad_count = good;
  bad_count.back() = 9;
  std::vector<uint8_t> cut_block(good.begin(), good.end() - 4);
  std::vector<uint8_t> zero_count = good;
  zero_count.back() = 0;
  for (const auto& bytes : {no_trailer, bad_count, cut_block, zero_count, std::vector<uint8_t>{}}) {
    rec.host.messages.clear();
    WriteBytes(cipher, bytes);
    EXPECT_EQ(bf(rec.job, cipher, back, kKey56, kIv, kModeCbc, kDecrypt, nullptr), 0);
    EXPECT_EQ(GetLastErrorCode(), 2601u);
    ASSERT_EQ(rec.host.messages.size(), 1u);
    EXPECT_EQ(rec.host.messages[0].text, "bf() : Damaged encrypted stream in " + cipher);
  }
}

TEST(Hex, DigitsOfEitherCaseOthersCountAsZero) {
  uint8_t bytes[4];
  // "zz" has no hex digits and becomes 0; the fourth byte has no text at all and is also 0.
  hex_to_bytes("a1B2zz", bytes, 4);  // short text: missing digits are 0
  EXPECT_EQ(bytes[0], 0xA1);
  EXPECT_EQ(bytes[1], 0xB2);
  EXPECT_EQ(bytes[2], 0x00);
  EXPECT_EQ(bytes[3], 0x00);
  const uint8_t out[] = {0x00, 0x9F, 0xFA};
  EXPECT_EQ(bytes_to_hex(out, 3), "009FFA");
}

// The test-vector drivers agree with the file drivers' ECB/CBC output for the same key and IV.
TEST_F(DriverTest, TestVectorDriversMatchTheFileDrivers) {
  std::vector<uint8_t> data = RandomBytes(1024, 9);
  WriteBytes(plain, data);
  const struct {
    int code;
    int cipher;
  } kCodes[] = {{1, 0}, {2, 0}, {4, 1}, {5, 1}, {6, 2}, {7, 2}, {8, 3}, {9, 3}};
  for (const auto& t : kCodes) {
    const CipherCase& c = kCiphers[t.cipher];
    CipherMode mode =
        t.code == 2 || t.code == 5 || t.code == 7 || t.code == 9 ? kModeCbc : kModeEcb;
    ASSERT_EQ(RunDriver(rec.job, c, plain, cipher, mode, kEncrypt, *c.key), 1);
    std::vector<uint8_t> expected = ReadBytes(cipher);
    // 1024 bytes is whole blocks, so the file output is the same as the hex output apart from the
    // trailer byte.
    expected.pop_back();  // no trailer byte here
    std::string plain_hex = bytes_to_hex(data.data(), data.size()), cipher_hex;
    int (*fn)(std::string*, std::string*, const std::string&, const Secret&, int, Direction) =
        t.code >= 8 ? bf1024 : des1024;
    // The first argument holds plaintext hex and the second ciphertext hex; the direction decides
    // which one is read and which one is filled.
    ASSERT_EQ(fn(&plain_hex, &cipher_hex, kIv, *c.key, t.code, kEncrypt), 1);
    EXPECT_EQ(cipher_hex, bytes_to_hex(expected.data(), expected.size())) << t.code;
    std::string decrypted;
    ASSERT_EQ(fn(&decrypted, &cipher_hex, kIv, *c.key, t.code, kDecrypt), 1);
    EXPECT_EQ(decrypted, plain_hex) << t.code;
  }
  std::string p, q;
  // A code that belongs to the other driver is refused with 0.
  EXPECT_EQ(des1024(&p, &q, kIv, kKey8, 8, kEncrypt), 0);
  EXPECT_EQ(bf1024(&p, &q, kIv, kKey56, 1, kEncrypt), 0);
}
}  // namespace
