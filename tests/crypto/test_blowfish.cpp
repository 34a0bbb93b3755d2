// Blowfish: published vectors, OpenSSL as an independent oracle, and the bulk forms against the
// single-block steps.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"  // OpenSSL's BF_* API is the oracle
#include <gtest/gtest.h>
#include <openssl/blowfish.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "blowfish.h"
#include "hex.h"
#include "scratch.h"

using namespace crv;

namespace {

using Bytes = std::vector<uint8_t>;

// Two hex digits make one byte, so a 16-digit string gives 8 bytes. An odd final digit is dropped
// by the integer division.
Bytes FromHex(const std::string& hex) {
  Bytes out(hex.size() / 2);
  hex_to_bytes(hex, out.data(), out.size());
  return out;
}

// Builds a context from every byte of the key and returns it by value, so each caller holds its
// own copy.
bf_context Keyed(const Bytes& key) {
  bf_context ctx;
  bf_set_key(key.data(), key.size(), &ctx);
  return ctx;
}

struct EcbVector {
  const char* key;
  const char* plain;
  const char* cipher;
};

// Eric Young's Blowfish test data, published by the designer (schneier.com/code/vectors.txt):
// first the "ecb test data" of 8-byte keys (its one repeated entry listed once), then the "set_key
// test data" that encrypts FEDCBA9876543210 under every prefix of one 24-byte key.
constexpr EcbVector kEcbVectors[] = {
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
    {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
    {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
    {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
    {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
    {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
    {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
    {"0131D9619DC1376E", "5CD54CA83DEF57DA", "B1B8CC0B250F09A0"},
    {"07A1133E4A0B2686", "0248D43806F67172", "1730E5778BEA1DA4"},
    {"3849674C2602319E", "51454B582DDF440A", "A25E7856CF2651EB"},
    {"04B915BA43FEB5B6", "42FD443059577FA2", "353882B109CE8F1A"},
    {"0113B970FD34F2CE", "059B5E0851CF143A", "48F4D0884C379918"},
    {"0170F175468FB5E6", "0756D8E0774761D2", "432193B78951FC98"},
    {"43297FAD38E373FE", "762514B829BF486A", "13F04154D69D1AE5"},
    {"07A7137045DA2A16", "3BDD119049372802", "2EEDDA93FFD39C79"},
    {"04689104C2FD3B2F", "26955F6835AF609A", "D887E0393C2DA6E3"},
    {"37D06BB516CB7546", "164D5E404F275232", "5F99D04F5B163969"},
    {"1F08260D1AC2465E", "6B056E18759F5CCA", "4A057A3B24D3977B"},
    {"584023641ABA6176", "004BD6EF09176062", "452031C1E4FADA8E"},
    {"025816164629B007", "480D39006EE762F2", "7555AE39F59B87BD"},
    {"49793EBC79B3258F", "437540C8698F3CFA", "53C55F9CB49FC019"},
    {"4FB05E1515AB73A7", "072D43A077075292", "7A8E7BFA937E89A3"},
    {"49E95D6D4CA229BF", "02FE55778117F12A", "CF9C5D7A4986ADB5"},
    {"018310DC409B26D6", "1D9D5C5018F728C2", "D1ABB290658BC778"},
    {"1C587F1C13924FEF", "305532286D6F295A", "55CB3774D13EF201"},
    {"0101010101010101", "0123456789ABCDEF", "FA34EC4847B268B2"},  // DES weak key
    {"1F1F1F1F0E0E0E0E", "0123456789ABCDEF", "A790795108EA3CAE"},
    {"E0FEE0FEF1FEF1FE", "0123456789ABCDEF", "C39E072D9FAC631D"},
    {"0000000000000000", "FFFFFFFFFFFFFFFF", "014933E0CDAFF6E4"},
    {"FFFFFFFFFFFFFFFF", "0000000000000000", "F21E9A77B71C49BC"},
    {"0123456789ABCDEF", "0000000000000000", "245946885754369A"},
    {"FEDCBA9876543210", "FFFFFFFFFFFFFFFF", "6B5C5A9C5D9E0A5A"},
    {"F0", "FEDCBA9876543210", "F9AD597C49DB005E"},
    {"F0E1", "FEDCBA9876543210", "E91D21C1D961A6D6"},
    {"F0E1D2", "FEDCBA9876543210", "E9C2B70A1BC65CF3"},
    {"F0E1D2C3", "FEDCBA9876543210", "BE1E639408640F05"},
    {"F0E1D2C3B4", "FEDCBA9876543210", "B39E44481BDB1E6E"},
    {"F0E1D2C3B4A5", "FEDCBA9876543210", "9457AA83B1928C0D"},
    {"F0E1D2C3B4A596", "FEDCBA9876543210", "8BB77032F960629D"},
    {"F0E1D2C3B4A59687", "FEDCBA9876543210", "E87A244E2CC85E82"},
    {"F0E1D2C3B4A5968778", "FEDCBA9876543210", "15750E7A4F4EC577"},
    {"F0E1D2C3B4A596877869", "FEDCBA9876543210", "122BA70B3AB64AE0"},
    {"F0E1D2C3B4A5968778695A", "FEDCBA9876543210", "3A833C9AFFC537F6"},
    {"F0E1D2C3B4A5968778695A4B", "FEDCBA9876543210", "9409DA87A90F6BF2"},
    {"F0E1D2C3B4A5968778695A4B3C", "FEDCBA9876543210", "884F80625060B8B4"},
    {"F0E1D2C3B4A5968778695A4B3C2D", "FEDCBA9876543210", "1F85031C19E11968"},
    {"F0E1D2C3B4A5968778695A4B3C2D1E", "FEDCBA9876543210", "79D9373A714CA34F"},
    {"F0E1D2C3B4A5968778695A4B3C2D1E0F", "FEDCBA9876543210", "93142887EE3BE15C"},
    {"F0E1D2C3B4A5968778695A4B3C2D1E0F00", "FEDCBA9876543210", "03429E838CE2D14B"},
    {"F0E1D2C3B4A5968778695A4B3C2D1E0F0011", "FEDCBA9876543210", "A4299E27469FF67B"},
    {"F0E1D2C3B4A5968778695A4B3C2D1E0F001122", "FEDCBA9876543210", "AFD5AED1C1BC96A8"},
    {"F0E1D2C3B4A5968778695A4B3C2D1E0F00112233", "FEDCBA9876543210", "10851C0E3858DA9F"},
    {"F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344", "FEDCBA9876543210", "E6F51ED79B9DB21F"},
    {"F0E1D2C3B4A5968778695A4B3C2D1E0F001122334455", "FEDCBA9876543210", "64A6E14AFD36B46F"},
    {"F0E1D2C3B4A5968778695A4B3C2D1E0F00112233445566", "FEDCBA9876543210", "80C7D7D45A5479AD"},
    {"F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677", "FEDCBA9876543210", "05044B62FA52D080"},
};

// Lets gtest name a failing parameter by its key and plain text instead of printing raw struct
// bytes.
void PrintTo(const EcbVector& v, std::ostream* os) {
  *os << "key " << v.key << " plain " << v.plain;
}

class BlowfishVector : public ::testing::TestWithParam<EcbVector> {};

TEST_P(BlowfishVector, EncryptsAndDecrypts) {
  const Bytes key = FromHex(GetParam().key);
  const Bytes plain = FromHex(GetParam().plain);
  const Bytes cipher = FromHex(GetParam().cipher);
  // The key walk is cyclic, so an 8-byte key repeated seven times is the same key: the form the
  // file drivers always pass.
  std::vector<Bytes> keys = {key};
  // Only 8-byte keys get the repeated form. Seven copies make 8 × 7 = 56 bytes, which must give
  // the same results as the 8-byte key.
  if (key.size() == 8) {
    Bytes repeated;
    for (int i = 0; i < 7; ++i) repeated.insert(repeated.end(), key.begin(), key.end());
    keys.push_back(repeated);
  }
  // Both key forms must map the plain text to the cipher text and back through the same context.
  for (const Bytes& k : keys) {
    const bf_context ctx = Keyed(k);
    uint8_t out[8];
    bf_ecb_encrypt(plain.data(), out, &ctx);
    EXPECT_EQ(Bytes(out, out + 8), cipher) << "key length " << k.size();
    bf_ecb_decrypt(cipher.data(), out, &ctx);
    EXPECT_EQ(Bytes(out, out + 8), plain) << "key length " << k.size();
  }
}

INSTANTIATE_TEST_SUITE_P(Published, BlowfishVector, ::testing::ValuesIn(kEcbVectors));

// The "chaining mode test data" of the same file: 28 bytes of text and four zero bytes.
TEST(Blowfish, PublishedCbcVector) {
  // Uses a 16-byte key, and the IV below serves as the starting chaining value.
  const bf_context ctx = Keyed(FromHex("0123456789ABCDEFF0E1D2C3B4A59687"));
  const Bytes iv = FromHex("FEDCBA9876543210");
  Bytes plain(32, 0);
  // Only 28 of the 32 bytes are text. The last four stay zero, so the run is exactly four 8-byte
  // blocks.
  std::memcpy(plain.data(), "7654321 Now is the time for ", 28);
  const Bytes cipher = FromHex("6B77B4D63006DEE605B156E27403979358DEB9E7154616D959F1652BD5FF92CC");

  Bytes out(32);
  uint8_t cv[8];
  std::memcpy(cv, iv.data(), 8);
  bf_cbc_encrypt_n(plain.data(), out.data(), 4, cv, &ctx);
  EXPECT_EQ(out, cipher);
  // After the run, the chaining value holds the last cipher block, so a following call would
  // continue the same stream.
  EXPECT_EQ(Bytes(cv, cv + 8), Bytes(cipher.end() - 8, cipher.end()));

  std::memcpy(cv, iv.data(), 8);
  bf_cbc_decrypt_n(cipher.data(), out.data(), 4, cv, &ctx);
  EXPECT_EQ(out, plain);
  // Decryption also leaves the last cipher block in the chaining value, because it chains on the
  // cipher text it read.
  EXPECT_EQ(Bytes(cv, cv + 8), Bytes(cipher.end() - 8, cipher.end()));
}

TEST(Blowfish, MatchesOpenSsl) {
  // A fixed seed makes every trial reproducible. Each trial draws a 56-byte key and 1 to 40
  // blocks.
  std::mt19937 gen(98);
  for (int trial = 0; trial < 20; ++trial) {
    const Bytes key = RandomBytes(56, gen());
    const size_t blocks = 1 + gen() % 40;
    const Bytes plain = RandomBytes(8 * blocks, gen());
    const Bytes iv = RandomBytes(8, gen());
    const bf_context ctx = Keyed(key);
    BF_KEY ref;
    // OpenSSL builds its own schedule from the same 56 key bytes and serves as the independent
    // reference.
    BF_set_key(&ref, static_cast<int>(key.size()), key.data());

    Bytes ours(plain.size()), theirs(plain.size());
    bf_ecb_encrypt_n(plain.data(), ours.data(), blocks, &ctx);
    // OpenSSL's ECB call handles one 8-byte block at a time, so the reference walks the buffer
    // block by block.
    for (size_t i = 0; i < plain.size(); i += 8) {
      BF_ecb_encrypt(plain.data() + i, theirs.data() + i, &ref, BF_ENCRYPT);
    }
    EXPECT_EQ(ours, theirs) << "ECB, trial " << trial;
    // Any random bytes serve as cipher text, so the plain buffer is reused as the decryption
    // input.
    bf_ecb_decrypt_n(plain.data(), ours.data(), blocks, &ctx);
    for (size_t i = 0; i < plain.size(); i += 8) {
      BF_ecb_encrypt(plain.data() + i, theirs.data() + i, &ref, BF_DECRYPT);
    }
    EXPECT_EQ(ours, theirs) << "ECB decryption, trial " << trial;

    // Both chains start from their own copy of the same IV. Afterwards the chaining values must
    // agree too, so a later call would continue identically.
    for (const int enc : {BF_ENCRYPT, BF_DECRYPT}) {
      uint8_t cv[8], ref_cv[8];
      std::memcpy(cv, iv.data(), 8);
      std::memcpy(ref_cv, iv.data(), 8);
      if (enc == BF_ENCRYPT) {
        bf_cbc_encrypt_n(plain.data(), ours.data(), blocks, cv, &ctx);
      } else {
        bf_cbc_decrypt_n(plain.data(), ours.data(), blocks, cv, &ctx);
      }
      // OpenSSL's CBC call takes a byte length and a direction flag. The bulk forms take a block
      // count and have one function per direction.
      BF_cbc_encrypt(plain.data(), theirs.data(), static_cast<long>(plain.size()), &ref, ref_cv,
                     enc);
      EXPECT_EQ(ours, theirs) << "CBC " << enc << ", trial " << trial;
      EXPECT_EQ(0, std::memcmp(cv, ref_cv, 8)) << "CBC " << enc << " chaining value";
    }
  }
}

// Reference loops over the single-block steps, chaining CBC by hand.
void EcbEncryptLoop(const uint8_t* in, uint8_t* out, size_t n, uint8_t*, const bf_context* ctx) {
  for (size_t i = 0; i < n; ++i) bf_ecb_encrypt(in + 8 * i, out + 8 * i, ctx);
}
void EcbDecryptLoop(const uint8_t* in, uint8_t* out, size_t n, uint8_t*, const bf_context* ctx) {
  for (size_t i = 0; i < n; ++i) bf_ecb_decrypt(in + 8 * i, out + 8 * i, ctx);
}
// The single-block CBC step uses the chaining value without advancing it, so the loop copies each
// cipher block into cv itself.
void CbcEncryptLoop(const uint8_t* in, uint8_t* out, size_t n, uint8_t* cv, const bf_context* ctx) {
  for (size_t i = 0; i < n; ++i) {
    bf_cbc_encrypt(in + 8 * i, out + 8 * i, cv, ctx);
    std::memcpy(cv, out + 8 * i, 8);
  }
}
// The cipher block is copied before the step. The next chaining value then stays available even if
// the step writes its output over its input.
void CbcDecryptLoop(const uint8_t* in, uint8_t* out, size_t n, uint8_t* cv, const bf_context* ctx) {
  for (size_t i = 0; i < n; ++i) {
    uint8_t block[8];
    std::memcpy(block, in + 8 * i, 8);
    bf_cbc_decrypt(block, out + 8 * i, cv, ctx);
    std::memcpy(cv, block, 8);
  }
}
// The ECB wrappers give the bulk calls the shared BlockRun signature and ignore the chaining
// value.
void EcbEncryptBulk(const uint8_t* in, uint8_t* out, size_t n, uint8_t*, const bf_context* ctx) {
  bf_ecb_encrypt_n(in, out, n, ctx);
}
void EcbDecryptBulk(const uint8_t* in, uint8_t* out, size_t n, uint8_t*, const bf_context* ctx) {
  bf_ecb_decrypt_n(in, out, n, ctx);
}

using BlockRun = void (*)(const uint8_t*, uint8_t*, size_t, uint8_t*, const bf_context*);

// Pairs a bulk function with the hand-written loop that defines its expected result.
struct BulkCase {
  const char* name;
  BlockRun bulk;
  BlockRun loop;
};

// The CBC bulk functions already have the BlockRun signature and go in directly. The ECB ones need
// the wrappers above.
constexpr BulkCase kBulkCases[] = {
    {"ECB encrypt", EcbEncryptBulk, EcbEncryptLoop},
    {"ECB decrypt", EcbDecryptBulk, EcbDecryptLoop},
    {"CBC encrypt", bf_cbc_encrypt_n, CbcEncryptLoop},
    {"CBC decrypt", bf_cbc_decrypt_n, CbcDecryptLoop},
};

TEST(Blowfish, BulkFormsEqualSingleBlockSteps) {
  const bf_context ctx = Keyed(RandomBytes(56, 1));
  const Bytes iv = RandomBytes(8, 2);
  for (const BulkCase& c : kBulkCases) {
    // Zero blocks checks that an empty call writes nothing and leaves the chaining value as it
    // was. 2048 blocks make 16 KiB.
    for (const size_t n : {0, 1, 2, 3, 5, 2048}) {
      // The block count doubles as the data seed, so each count gets its own reproducible input.
      const Bytes data = RandomBytes(8 * n, static_cast<uint32_t>(n));
      Bytes expected = data;
      uint8_t expected_cv[8];
      std::memcpy(expected_cv, iv.data(), 8);
      c.loop(data.data(), expected.data(), n, expected_cv, &ctx);

      // Out of place with a guard block after the output, then in place.
      Bytes out(8 * n + 8, 0xA5);
      uint8_t cv[8];
      std::memcpy(cv, iv.data(), 8);
      c.bulk(data.data(), out.data(), n, cv, &ctx);
      EXPECT_EQ(Bytes(out.begin(), out.end() - 8), expected) << c.name << ", n = " << n;
      EXPECT_EQ(Bytes(out.end() - 8, out.end()), Bytes(8, 0xA5)) << c.name << " wrote past n";
      EXPECT_EQ(0, std::memcmp(cv, expected_cv, 8)) << c.name << " chaining value, n = " << n;

      Bytes inplace = data;
      std::memcpy(cv, iv.data(), 8);
      // Input and output at one address must give the same blocks and chaining value as the
      // out-of-place run.
      c.bulk(inplace.data(), inplace.data(), n, cv, &ctx);
      EXPECT_EQ(inplace, expected) << c.name << " in place, n = " << n;
      EXPECT_EQ(0, std::memcmp(cv, expected_cv, 8)) << c.name << " in place chaining value";
    }
  }
}

TEST(Blowfish, SingleStepsRoundTripInPlace) {
  const bf_context ctx = Keyed(RandomBytes(56, 3));
  const Bytes plain = RandomBytes(8, 4);
  // cv is const and reused for both CBC steps. This works only because a single step does not
  // change the chaining value it is given.
  const Bytes cv = RandomBytes(8, 5);
  Bytes buf = plain;
  bf_ecb_encrypt(buf.data(), buf.data(), &ctx);
  // The encrypted block must differ from the plain text, which shows the step actually ran on the
  // shared buffer.
  EXPECT_NE(buf, plain);
  bf_ecb_decrypt(buf.data(), buf.data(), &ctx);
  EXPECT_EQ(buf, plain);
  bf_cbc_encrypt(buf.data(), buf.data(), cv.data(), &ctx);
  EXPECT_NE(buf, plain);
  bf_cbc_decrypt(buf.data(), buf.data(), cv.data(), &ctx);
  EXPECT_EQ(buf, plain);
}

// Keys of 73, 80 and 200 bytes must each build a context byte for byte equal to the one from their
// first 72 bytes.
TEST(Blowfish, KeysBeyond72BytesUseTheirFirst72) {
  for (const size_t len : {73, 80, 200}) {
    const Bytes key = RandomBytes(len, static_cast<uint32_t>(len));
    const bf_context full = Keyed(key);
    const bf_context cut = Keyed(Bytes(key.begin(), key.begin() + 72));
    // The comparison covers the whole context, so every value derived from the key must match, not
    // just the output of one block.
    EXPECT_EQ(0, std::memcmp(&full, &cut, sizeof full)) << "key length " << len;
  }
  // The 72nd byte itself is still part of the key.
  const Bytes key = RandomBytes(72, 6);
  const bf_context full = Keyed(key);
  const bf_context shorter = Keyed(Bytes(key.begin(), key.end() - 1));
  // Dropping the last of 72 bytes must change the context, so the cut falls after byte 72 and not
  // before it.
  EXPECT_NE(0, std::memcmp(&full, &shorter, sizeof full));
}

}  // namespace
