// DES and triple DES: published vectors, OpenSSL as an independent oracle, the bulk forms against
// the single-block steps at every width of the wide form, and the key edge cases (weak keys,
// parity bits, equal EDE halves).
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"  // OpenSSL's DES_* API is the oracle
#include <gtest/gtest.h>
#include <openssl/des.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "des.h"
#include "des_wide.h"
#include "hex.h"
#include "scratch.h"

using namespace crv;

namespace {

using Bytes = std::vector<uint8_t>;

// Two hex digits make one byte. The vectors use 16 digits for 8 bytes, and the wide keys use 48
// digits for 24 bytes.
Bytes FromHex(const std::string& hex) {
  Bytes out(hex.size() / 2);
  hex_to_bytes(hex, out.data(), out.size());
  return out;
}

// Renders a key in hex for the scoped failure traces.
std::string hex_of(const Bytes& bytes) {
  return bytes_to_hex(bytes.data(), bytes.size());
}

// Builds a single-DES schedule from the 8 bytes at key and returns it by value.
des_key_schedule Schedule(const uint8_t* key) {
  des_key_schedule ks;
  des_set_key(key, &ks);
  return ks;
}

struct Vector {
  const char* key;
  const char* plain;
  const char* cipher;
};

// The worked example "Now is the time" of FIPS 81 and the textbook example of J. O. Grabbe,
// "The DES Algorithm Illustrated", then a selection of the NBS Special Publication 500-20
// validation vectors: variable plaintext and variable key (both under the weak key 01..01 or with
// a zero plaintext), the permutation operation test and the complete substitution table test.
constexpr Vector kVectors[] = {
    {"0123456789ABCDEF", "4E6F772069732074", "3FA40E8A984D4815"},
    {"133457799BBCDFF1", "0123456789ABCDEF", "85E813540F0AB405"},
    // Variable plaintext.
    {"0101010101010101", "8000000000000000", "95F8A5E5DD31D900"},
    {"0101010101010101", "4000000000000000", "DD7F121CA5015619"},
    {"0101010101010101", "2000000000000000", "2E8653104F3834EA"},
    {"0101010101010101", "1000000000000000", "4BD388FF6CD81D4F"},
    {"0101010101010101", "0800000000000000", "20B9E767B2FB1456"},
    {"0101010101010101", "0400000000000000", "55579380D77138EF"},
    {"0101010101010101", "0200000000000000", "6CC5DEFAAF04512F"},
    {"0101010101010101", "0100000000000000", "0D9F279BA5D87260"},
    {"0101010101010101", "0080000000000000", "D9031B0271BD5A0A"},
    {"0101010101010101", "0040000000000000", "424250B37C3DD951"},
    {"0101010101010101", "0000000000000001", "166B40B44ABA4BD6"},
    // Variable key.
    {"8001010101010101", "0000000000000000", "95A8D72813DAA94D"},
    {"4001010101010101", "0000000000000000", "0EEC1487DD8C26D5"},
    {"2001010101010101", "0000000000000000", "7AD16FFB79C45926"},
    {"1001010101010101", "0000000000000000", "D3746294CA6A6CF3"},
    {"0801010101010101", "0000000000000000", "809F5F873C1FD761"},
    {"0401010101010101", "0000000000000000", "C02FAFFEC989D1FC"},
    {"0201010101010101", "0000000000000000", "4615AA1D33E72F10"},
    {"0180010101010101", "0000000000000000", "2055123350C00858"},
    {"0101010101010102", "0000000000000000", "869EFD7F9F265A09"},
    // Permutation operation.
    {"1046913489980131", "0000000000000000", "88D55E54F54C97B4"},
    {"1007103489988020", "0000000000000000", "0C0CC00C83EA48FD"},
    {"10071034C8980120", "0000000000000000", "83BC8EF3A6570183"},
    {"1046103489988020", "0000000000000000", "DF725DCAD94EA2E9"},
    {"1086911519190101", "0000000000000000", "E652B53B550BE8B0"},
    {"1086911519580101", "0000000000000000", "AF527120C485CBB0"},
    {"5107B01519580101", "0000000000000000", "0F04CE393DB926D5"},
    {"1007B01519190101", "0000000000000000", "C9F00FFC74079067"},
    {"3107915498080101", "0000000000000000", "7CFD82A593252B4E"},
    {"3107919498080101", "0000000000000000", "CB49A2F9E91363E3"},
    // Substitution table.
    {"7CA110454A1A6E57", "01A1D6D039776742", "690F5B0D9A26939B"},
    {"0131D9619DC1376E", "5CD54CA83DEF57DA", "7A389D10354BD271"},
    {"07A1133E4A0B2686", "0248D43806F67172", "868EBB51CAB4599A"},
    {"3849674C2602319E", "51454B582DDF440A", "7178876E01F19B2A"},
    {"04B915BA43FEB5B6", "42FD443059577FA2", "AF37FB421F8C4095"},
    {"0113B970FD34F2CE", "059B5E0851CF143A", "86A560F10EC6D85B"},
    {"0170F175468FB5E6", "0756D8E0774761D2", "0CD3DA020021DC09"},
    {"43297FAD38E373FE", "762514B829BF486A", "EA676B2CB7DB2B7A"},
    {"07A7137045DA2A16", "3BDD119049372802", "DFD64A815CAF1A0F"},
    {"04689104C2FD3B2F", "26955F6835AF609A", "5C513C9C4886C088"},
    {"37D06BB516CB7546", "164D5E404F275232", "0A2AEEAE3FF4AB77"},
    {"1F08260D1AC2465E", "6B056E18759F5CCA", "EF1BF03E5DFA575A"},
    {"584023641ABA6176", "004BD6EF09176062", "88BF0DB6D70DEE56"},
    {"025816164629B007", "480D39006EE762F2", "A1F9915541020B56"},
    {"49793EBC79B3258F", "437540C8698F3CFA", "6FBF1CAFCFFD0556"},
    {"4FB05E1515AB73A7", "072D43A077075292", "2F22E49BAB7CA1AC"},
    {"49E95D6D4CA229BF", "02FE55778117F12A", "5A6B612CC26CCE4A"},
    {"018310DC409B26D6", "1D9D5C5018F728C2", "5F4C038ED12B2E41"},
    {"1C587F1C13924FEF", "305532286D6F295A", "63FAC0D034D9F793"},
};

// Names a failing vector by its key and plain text in gtest's output.
void PrintTo(const Vector& v, std::ostream* os) {
  *os << "key " << v.key << " plain " << v.plain;
}

class DesVector : public ::testing::TestWithParam<Vector> {};

// Each vector checks both directions under one schedule: plain text to cipher text, then cipher
// text back to plain text.
TEST_P(DesVector, EncryptsAndDecrypts) {
  const des_key_schedule ks = Schedule(FromHex(GetParam().key).data());
  const Bytes plain = FromHex(GetParam().plain);
  const Bytes cipher = FromHex(GetParam().cipher);
  uint8_t out[8];
  des_ecb_encrypt(plain.data(), out, &ks);
  EXPECT_EQ(Bytes(out, out + 8), cipher);
  des_ecb_decrypt(cipher.data(), out, &ks);
  EXPECT_EQ(Bytes(out, out + 8), plain);
}

INSTANTIATE_TEST_SUITE_P(Published, DesVector, ::testing::ValuesIn(kVectors));

// ---- The three constructions against OpenSSL ----

// Our schedules and OpenSSL's for the same 24 key bytes.
struct Keys {
  // Our three schedules come from one 24-byte key as K1, K2 and K3. OpenSSL's three are built from
  // the same bytes at offsets 0, 8 and 16.
  des_key_schedule k1, k2, k3;
  DES_key_schedule o1, o2, o3;
};

// OpenSSL's block type; its "const" variant is not const, hence the cast.
DES_cblock* Block(const uint8_t* p) {
  // Casts away const only to fit OpenSSL's parameter types. Both input and output pointers go
  // through it.
  return reinterpret_cast<DES_cblock*>(const_cast<uint8_t*>(p));
}

Keys MakeKeys(const Bytes& key) {
  Keys k;
  des_set_key3(key.data(), &k.k1, &k.k2, &k.k3);
  // The unchecked OpenSSL setter gives a schedule even for weak keys and keys with wrong parity,
  // which the edge-case tests also feed to our setter.
  DES_set_key_unchecked(Block(key.data()), &k.o1);
  DES_set_key_unchecked(Block(key.data() + 8), &k.o2);
  DES_set_key_unchecked(Block(key.data() + 16), &k.o3);
  return k;
}

// Runs one OpenSSL single-DES block in the direction given by enc, which is DES_ENCRYPT or
// DES_DECRYPT.
void OsslDes(const uint8_t* in, uint8_t* out, DES_key_schedule* ks, int enc) {
  DES_ecb_encrypt(Block(in), Block(out), ks, enc);
}

using BlockFn = void (*)(const uint8_t* in, uint8_t* out, Keys& k);
using CbcFn = void (*)(const uint8_t* in, uint8_t* out, const uint8_t* cv, Keys& k);
using BulkFn = void (*)(const uint8_t* in, uint8_t* out, size_t n, uint8_t* cv, Keys& k);

// One construction: our single-block and bulk operations, and a reference block cipher made of
// OpenSSL calls (OpenSSL's two-key EDE; EEE as three single-DES encryptions).
struct Construction {
  // Each construction bundles eight of our operations with two reference steps. All of them take
  // the shared Keys, so one table can drive every test.
  const char* name;
  BlockFn enc, dec;
  CbcFn cbc_enc, cbc_dec;
  BulkFn ecb_enc_n, ecb_dec_n, cbc_enc_n, cbc_dec_n;
  BlockFn ref_enc, ref_dec;
};

// The table has three rows. DES uses only k1, EDE uses k1 and k2, and EEE uses all three
// schedules.
const Construction kConstructions[] = {
    {"DES", [](const uint8_t* in, uint8_t* out, Keys& k) { des_ecb_encrypt(in, out, &k.k1); },
     [](const uint8_t* in, uint8_t* out, Keys& k) { des_ecb_decrypt(in, out, &k.k1); },
     [](const uint8_t* in, uint8_t* out, const uint8_t* cv, Keys& k) {
       des_cbc_encrypt(in, out, cv, &k.k1);
     },
     [](const uint8_t* in, uint8_t* out, const uint8_t* cv, Keys& k) {
       des_cbc_decrypt(in, out, cv, &k.k1);
     },
     [](const uint8_t* in, uint8_t* out, size_t n, uint8_t*, Keys& k) {
       des_ecb_encrypt_n(in, out, n, &k.k1);
     },
     [](const uint8_t* in, uint8_t* out, size_t n, uint8_t*, Keys& k) {
       des_ecb_decrypt_n(in, out, n, &k.k1);
     },
     [](const uint8_t* in, uint8_t* out, size_t n, uint8_t* cv, Keys& k) {
       des_cbc_encrypt_n(in, out, n, cv, &k.k1);
     },
     [](const uint8_t* in, uint8_t* out, size_t n, uint8_t* cv, Keys& k) {
       des_cbc_decrypt_n(in, out, n, cv, &k.k1);
     },
     [](const uint8_t* in, uint8_t* out, Keys& k) { OsslDes(in, out, &k.o1, DES_ENCRYPT); },
     [](const uint8_t* in, uint8_t* out, Keys& k) { OsslDes(in, out, &k.o1, DES_DECRYPT); }},
    {"EDE",
     [](const uint8_t* in, uint8_t* out, Keys& k) { des3_ede_encrypt(in, out, &k.k1, &k.k2); },
     [](const uint8_t* in, uint8_t* out, Keys& k) { des3_ede_decrypt(in, out, &k.k1, &k.k2); },
     [](const uint8_t* in, uint8_t* out, const uint8_t* cv, Keys& k) {
       des3_cbc_ede_encrypt(in, out, cv, &k.k1, &k.k2);
     },
     [](const uint8_t* in, uint8_t* out, const uint8_t* cv, Keys& k) {
       des3_cbc_ede_decrypt(in, out, cv, &k.k1, &k.k2);
     },
     [](const uint8_t* in, uint8_t* out, size_t n, uint8_t*, Keys& k) {
       des3_ede_encrypt_n(in, out, n, &k.k1, &k.k2);
     },
     [](const uint8_t* in, uint8_t* out, size_t n, uint8_t*, Keys& k) {
       des3_ede_decrypt_n(in, out, n, &k.k1, &k.k2);
     },
     [](const uint8_t* in, uint8_t* out, size_t n, uint8_t* cv, Keys& k) {
       des3_cbc_ede_encrypt_n(in, out, n, cv, &k.k1, &k.k2);
     },
     [](const uint8_t* in, uint8_t* out, size_t n, uint8_t* cv, Keys& k) {
       des3_cbc_ede_decrypt_n(in, out, n, cv, &k.k1, &k.k2);
     },
     [](const uint8_t* in, uint8_t* out, Keys& k) {
       // OpenSSL's two-key EDE runs K1, K2, K1. The same call with DES_DECRYPT undoes it.
       DES_ecb2_encrypt(Block(in), Block(out), &k.o1, &k.o2, DES_ENCRYPT);
     },
     [](const uint8_t* in, uint8_t* out, Keys& k) {
       DES_ecb2_encrypt(Block(in), Block(out), &k.o1, &k.o2, DES_DECRYPT);
     }},
    {"EEE",
     [](const uint8_t* in, uint8_t* out, Keys& k) {
       des3_eee_encrypt(in, out, &k.k1, &k.k2, &k.k3);
     },
     [](const uint8_t* in, uint8_t* out, Keys& k) {
       des3_eee_decrypt(in, out, &k.k1, &k.k2, &k.k3);
     },
     [](const uint8_t* in, uint8_t* out, const uint8_t* cv, Keys& k) {
       des3_cbc_eee_encrypt(in, out, cv, &k.k1, &k.k2, &k.k3);
     },
     [](const uint8_t* in, uint8_t* out, const uint8_t* cv, Keys& k) {
       des3_cbc_eee_decrypt(in, out, cv, &k.k1, &k.k2, &k.k3);
     },
     [](const uint8_t* in, uint8_t* out, size_t n, uint8_t*, Keys& k) {
       des3_eee_encrypt_n(in, out, n, &k.k1, &k.k2, &k.k3);
     },
     [](const uint8_t* in, uint8_t* out, size_t n, uint8_t*, Keys& k) {
       des3_eee_decrypt_n(in, out, n, &k.k1, &k.k2, &k.k3);
     },
     [](const uint8_t* in, uint8_t* out, size_t n, uint8_t* cv, Keys& k) {
       des3_cbc_eee_encrypt_n(in, out, n, cv, &k.k1, &k.k2, &k.k3);
     },
     [](const uint8_t* in, uint8_t* out, size_t n, uint8_t* cv, Keys& k) {
       des3_cbc_eee_decrypt_n(in, out, n, cv, &k.k1, &k.k2, &k.k3);
     },
     [](const uint8_t* in, uint8_t* out, Keys& k) {
       // EEE encryption is three single-DES encryptions in turn, under K1, then K2, then K3.
       uint8_t a[8], b[8];
       OsslDes(in, a, &k.o1, DES_ENCRYPT);
       OsslDes(a, b, &k.o2, DES_ENCRYPT);
       OsslDes(b, out, &k.o3, DES_ENCRYPT);
     },
     [](const uint8_t* in, uint8_t* out, Keys& k) {
       uint8_t a[8], b[8];
       // EEE decryption undoes them in reverse order: K3, then K2, then K1.
       OsslDes(in, a, &k.o3, DES_DECRYPT);
       OsslDes(a, b, &k.o2, DES_DECRYPT);
       OsslDes(b, out, &k.o1, DES_DECRYPT);
     }},
};

void PrintTo(const Construction& c, std::ostream* os) {
  *os << c.name;
}

class DesConstruction : public ::testing::TestWithParam<Construction> {};

// XORs two equal-length blocks byte by byte. The CBC references are built from the ECB ones this
// way.
Bytes Xor(const Bytes& a, const Bytes& b) {
  Bytes out(a.size());
  for (size_t i = 0; i < a.size(); ++i) out[i] = a[i] ^ b[i];
  return out;
}

// Every single-block step against the reference, with random keys and blocks, both into a
// separate buffer and in place.
TEST_P(DesConstruction, SingleBlockStepsMatchOpenSsl) {
  const Construction& c = GetParam();
  std::mt19937 gen(46);
  // Runs 200 trials, each with a fresh random 24-byte key, input block and chaining value, all
  // from one fixed seed.
  for (int trial = 0; trial < 200; ++trial) {
    Keys k = MakeKeys(RandomBytes(24, gen()));
    const Bytes in = RandomBytes(8, gen());
    const Bytes cv = RandomBytes(8, gen());
    Bytes ref_enc(8), ref_dec(8);
    c.ref_enc(in.data(), ref_enc.data(), k);
    c.ref_dec(in.data(), ref_dec.data(), k);
    Bytes ref_cbc_enc(8);
    // A single CBC encryption step is defined as the block cipher applied to in XOR cv.
    c.ref_enc(Xor(in, cv).data(), ref_cbc_enc.data(), k);
    // A single CBC decryption step is the block decryption of in, followed by XOR with cv.
    const Bytes ref_cbc_dec = Xor(ref_dec, cv);

    // The out-of-place checks reuse one output buffer, and each step overwrites all 8 bytes of it.
    Bytes out(8);
    c.enc(in.data(), out.data(), k);
    EXPECT_EQ(out, ref_enc) << c.name << " encrypt, trial " << trial;
    c.dec(in.data(), out.data(), k);
    EXPECT_EQ(out, ref_dec) << c.name << " decrypt, trial " << trial;
    c.cbc_enc(in.data(), out.data(), cv.data(), k);
    EXPECT_EQ(out, ref_cbc_enc) << c.name << " CBC encrypt, trial " << trial;
    c.cbc_dec(in.data(), out.data(), cv.data(), k);
    EXPECT_EQ(out, ref_cbc_dec) << c.name << " CBC decrypt, trial " << trial;

    // buf is reset to the input before each in-place step, because every step overwrites it.
    Bytes buf = in;
    c.enc(buf.data(), buf.data(), k);
    EXPECT_EQ(buf, ref_enc) << c.name << " encrypt in place";
    buf = in;
    c.dec(buf.data(), buf.data(), k);
    EXPECT_EQ(buf, ref_dec) << c.name << " decrypt in place";
    buf = in;
    c.cbc_enc(buf.data(), buf.data(), cv.data(), k);
    EXPECT_EQ(buf, ref_cbc_enc) << c.name << " CBC encrypt in place";
    buf = in;
    c.cbc_dec(buf.data(), buf.data(), cv.data(), k);
    EXPECT_EQ(buf, ref_cbc_dec) << c.name << " CBC decrypt in place";
  }
}

// Reference loops over the single-block steps, keeping the chain as a caller does.
void EcbLoop(BlockFn step, const uint8_t* in, uint8_t* out, size_t n, Keys& k) {
  // ECB needs no chain, because each block is processed independently of the others.
  for (size_t i = 0; i < n; ++i) step(in + 8 * i, out + 8 * i, k);
}

void CbcEncLoop(CbcFn step, const uint8_t* in, uint8_t* out, size_t n, uint8_t* cv, Keys& k) {
  for (size_t i = 0; i < n; ++i) {
    step(in + 8 * i, out + 8 * i, cv, k);
    // After each encryption step, the output block becomes the chaining value for the next block.
    std::memcpy(cv, out + 8 * i, 8);
  }
}

void CbcDecLoop(CbcFn step, const uint8_t* in, uint8_t* out, size_t n, uint8_t* cv, Keys& k) {
  for (size_t i = 0; i < n; ++i) {
    step(in + 8 * i, out + 8 * i, cv, k);
    // For decryption, the input cipher block becomes the next chaining value. The callers pass
    // separate input and output buffers here.
    std::memcpy(cv, in + 8 * i, 8);
  }
}

// Block counts around the interleaving widths and one full 16 KiB driver chunk.
constexpr size_t kBlockCounts[] = {0, 1, 2, 3, 5, 8, 2048};

// Each construction's four bulk forms must equal the single-block loops for every count in
// kBlockCounts, both out of place and in place.
TEST_P(DesConstruction, BulkFormsEqualSingleBlockLoop) {
  const Construction& c = GetParam();
  // The fixed seeds 7 and 8 give the key and IV, the same for all three constructions.
  Keys k = MakeKeys(RandomBytes(24, 7));
  const Bytes iv = RandomBytes(8, 8);
  enum Mode { kEcbEnc, kEcbDec, kCbcEnc, kCbcDec };
  for (const Mode mode : {kEcbEnc, kEcbDec, kCbcEnc, kCbcDec}) {
    // Picks this mode's bulk form from the construction's four.
    const BulkFn bulk = mode == kEcbEnc   ? c.ecb_enc_n
                        : mode == kEcbDec ? c.ecb_dec_n
                        : mode == kCbcEnc ? c.cbc_enc_n
                                          : c.cbc_dec_n;
    for (const size_t n : kBlockCounts) {
      // Adding 100 × mode to the seed gives each mode different data for the same count. For
      // example, n = 5 uses seeds 5, 105, 205 and 305.
      const Bytes data = RandomBytes(8 * n, static_cast<uint32_t>(n + 100 * mode));
      Bytes expected(8 * n);
      uint8_t expected_cv[8];
      std::memcpy(expected_cv, iv.data(), 8);
      // The expected output comes from the single-block steps looped by hand, which the test above
      // ties to OpenSSL.
      switch (mode) {
        case kEcbEnc:
          EcbLoop(c.enc, data.data(), expected.data(), n, k);
          break;
        case kEcbDec:
          EcbLoop(c.dec, data.data(), expected.data(), n, k);
          break;
        case kCbcEnc:
          CbcEncLoop(c.cbc_enc, data.data(), expected.data(), n, expected_cv, k);
          break;
        case kCbcDec:
          CbcDecLoop(c.cbc_dec, data.data(), expected.data(), n, expected_cv, k);
          break;
      }
      // ECB bulk forms receive a chaining value they do not use, so only the two CBC modes compare
      // it afterwards.
      const bool chained = mode == kCbcEnc || mode == kCbcDec;

      // Out of place, with a guard block after the output.
      Bytes out(8 * n + 8, 0xA5);
      uint8_t cv[8];
      std::memcpy(cv, iv.data(), 8);
      // The out-of-place run's output must fill exactly 8 × n bytes and leave the guard block
      // untouched.
      bulk(data.data(), out.data(), n, cv, k);
      EXPECT_EQ(Bytes(out.begin(), out.end() - 8), expected)
          << c.name << " mode " << mode << ", n = " << n;
      EXPECT_EQ(Bytes(out.end() - 8, out.end()), Bytes(8, 0xA5)) << c.name << " wrote past n";
      if (chained) {
        EXPECT_EQ(0, std::memcmp(cv, expected_cv, 8)) << c.name << " chaining value, n = " << n;
      }

      Bytes inplace = data;
      std::memcpy(cv, iv.data(), 8);
      // Input and output at one address must give the same blocks and chaining value as the
      // out-of-place run.
      bulk(inplace.data(), inplace.data(), n, cv, k);
      EXPECT_EQ(inplace, expected) << c.name << " mode " << mode << " in place, n = " << n;
      if (chained) {
        EXPECT_EQ(0, std::memcmp(cv, expected_cv, 8)) << c.name << " in place chaining value";
      }
    }
  }
}

// Each test instance takes the construction's name, so failures read as DES, EDE or EEE.
INSTANTIATE_TEST_SUITE_P(All, DesConstruction, ::testing::ValuesIn(kConstructions),
                         [](const auto& info) { return std::string(info.param.name); });

// OpenSSL's own CBC code, independent of our chaining, for single DES and two-key EDE; a stream
// split across two bulk calls continues through the chaining value.
TEST(Des, CbcMatchesOpenSslCbc) {
  std::mt19937 gen(81);
  for (int trial = 0; trial < 20; ++trial) {
    Keys k = MakeKeys(RandomBytes(24, gen()));
    // Each trial has 1 to 64 blocks and a split point from 0 to blocks, so either of the two bulk
    // calls may cover no blocks.
    const size_t blocks = 1 + gen() % 64;
    // For example, with blocks = 5 and split = 2, the first call covers blocks 0 and 1. The second
    // starts 16 bytes in and covers blocks 2 to 4, carrying cv between the calls.
    const size_t split = gen() % (blocks + 1);
    const Bytes data = RandomBytes(8 * blocks, gen());
    const Bytes iv = RandomBytes(8, gen());
    for (const bool ede : {false, true}) {
      for (const int enc : {DES_ENCRYPT, DES_DECRYPT}) {
        Bytes theirs(data.size());
        DES_cblock ref_cv;
        std::memcpy(ref_cv, iv.data(), 8);
        const long len = static_cast<long>(data.size());
        if (ede) {
          // OpenSSL processes the whole buffer in one call and leaves its chaining value in ref_cv
          // for the comparison below.
          DES_ede2_cbc_encrypt(data.data(), theirs.data(), len, &k.o1, &k.o2, &ref_cv, enc);
        } else {
          DES_ncbc_encrypt(data.data(), theirs.data(), len, &k.o1, &ref_cv, enc);
        }

        Bytes ours(data.size());
        uint8_t cv[8];
        std::memcpy(cv, iv.data(), 8);
        // Makes two bulk calls, the second continuing from the cv the first left. Together they
        // must equal one uninterrupted OpenSSL run.
        for (const auto& [from, count] : {std::pair{size_t{0}, split}, {split, blocks - split}}) {
          const uint8_t* in = data.data() + 8 * from;
          uint8_t* out = ours.data() + 8 * from;
          // Exactly one of the four branches applies to each combination of ede and enc.
          if (ede && enc == DES_ENCRYPT) des3_cbc_ede_encrypt_n(in, out, count, cv, &k.k1, &k.k2);
          if (ede && enc == DES_DECRYPT) des3_cbc_ede_decrypt_n(in, out, count, cv, &k.k1, &k.k2);
          if (!ede && enc == DES_ENCRYPT) des_cbc_encrypt_n(in, out, count, cv, &k.k1);
          if (!ede && enc == DES_DECRYPT) des_cbc_decrypt_n(in, out, count, cv, &k.k1);
        }
        EXPECT_EQ(ours, theirs) << (ede ? "EDE" : "DES") << " enc " << enc << ", trial " << trial;
        EXPECT_EQ(0, std::memcmp(cv, ref_cv, 8)) << "chaining value, trial " << trial;
      }
    }
  }
}

// The legacy constructions undo double and triple single-DES encryption done by OpenSSL.
TEST(Des, LegacyDecryptUndoesChainedEncryption) {
  std::mt19937 gen(32);
  for (int trial = 0; trial < 200; ++trial) {
    Keys k = MakeKeys(RandomBytes(24, gen()));
    const Bytes plain = RandomBytes(8, gen());
    uint8_t once[8], twice[8], thrice[8], out[8];
    // The cipher text is built from two and three successive OpenSSL single-DES encryptions under
    // K1, K2 and K3.
    OsslDes(plain.data(), once, &k.o1, DES_ENCRYPT);
    OsslDes(once, twice, &k.o2, DES_ENCRYPT);
    OsslDes(twice, thrice, &k.o3, DES_ENCRYPT);

    // The legacy double decryption must undo E_K2(E_K1(p)) when given the keys in encryption
    // order.
    des2_legacy_decrypt(twice, out, &k.k1, &k.k2);
    EXPECT_EQ(Bytes(out, out + 8), plain) << "double, trial " << trial;
    des3_legacy_decrypt(thrice, out, &k.k1, &k.k2, &k.k3);
    EXPECT_EQ(Bytes(out, out + 8), plain) << "triple, trial " << trial;

    // The same calls with output written over input must also recover the plain text.
    des2_legacy_decrypt(twice, twice, &k.k1, &k.k2);
    EXPECT_EQ(Bytes(twice, twice + 8), plain) << "double in place";
    des3_legacy_decrypt(thrice, thrice, &k.k1, &k.k2, &k.k3);
    EXPECT_EQ(Bytes(thrice, thrice + 8), plain) << "triple in place";
  }
}

// ---- Key edge cases ----

struct KeyPair {
  const char* a;
  const char* b;
};

// The weak keys (paired with themselves) and semi-weak key pairs of DES, as listed in NIST
// SP 800-67: encrypting under one key of a pair and then under the other gives the plain text
// back. Holding that shows the keys are used exactly as given, never rejected or adjusted.
constexpr KeyPair kWeakPairs[] = {
    {"0101010101010101", "0101010101010101"}, {"FEFEFEFEFEFEFEFE", "FEFEFEFEFEFEFEFE"},
    {"E0E0E0E0F1F1F1F1", "E0E0E0E0F1F1F1F1"}, {"1F1F1F1F0E0E0E0E", "1F1F1F1F0E0E0E0E"},
    {"01FE01FE01FE01FE", "FE01FE01FE01FE01"}, {"1FE01FE00EF10EF1", "E01FE01FF10EF10E"},
    {"01E001E001F101F1", "E001E001F101F101"}, {"1FFE1FFE0EFE0EFE", "FE1FFE1FFE0EFE0E"},
    {"011F011F010E010E", "1F011F010E010E01"}, {"E0FEE0FEF1FEF1FE", "FEE0FEE0FEF1FEF1"},
};

TEST(Des, WeakAndSemiWeakKeysAreUsedAsGiven) {
  const Bytes plain = RandomBytes(8, 74);
  for (const KeyPair& p : kWeakPairs) {
    // Each key of a pair gets its own schedule. For a weak key, both entries are the same key.
    const des_key_schedule a = Schedule(FromHex(p.a).data());
    const des_key_schedule b = Schedule(FromHex(p.b).data());
    uint8_t mid[8], out[8];
    des_ecb_encrypt(plain.data(), mid, &a);
    // The first encryption must change the block, so the round trip is more than a no-op.
    EXPECT_NE(Bytes(mid, mid + 8), plain) << p.a;
    // Encrypting the intermediate block under the partner key must give the plain text back.
    des_ecb_encrypt(mid, out, &b);
    EXPECT_EQ(Bytes(out, out + 8), plain) << p.a << " then " << p.b;
  }
}

TEST(Des, ParityBitsAreIgnored) {
  std::mt19937 gen(1977);
  for (int trial = 0; trial < 50; ++trial) {
    // Each of 50 trials draws a random key and a variant of it differing only in low bits.
    const Bytes key = RandomBytes(8, gen());
    Bytes other = key;
    // Flips the low bit of each byte at random. That bit is the DES parity bit and takes no part
    // in the key.
    for (uint8_t& b : other) b ^= static_cast<uint8_t>(gen() & 1);
    other[gen() % 8] ^= 1;  // at least one byte differs
    const des_key_schedule a = Schedule(key.data());
    const des_key_schedule b = Schedule(other.data());
    // Keys that differ only in parity bits must yield byte-identical schedules.
    EXPECT_EQ(0, std::memcmp(&a, &b, sizeof a)) << "trial " << trial;

    const Bytes data = RandomBytes(64, gen());
    Bytes out_a(64), out_b(64);
    // Eight blocks, 64 bytes in all, run through the bulk form under each schedule must also give
    // identical output.
    des_ecb_encrypt_n(data.data(), out_a.data(), 8, &a);
    des_ecb_encrypt_n(data.data(), out_b.data(), 8, &b);
    EXPECT_EQ(out_a, out_b);
  }
}

// With K1 = K2, EDE collapses to single DES, and the double legacy decryption to two single-DES
// decryptions.
TEST(Des, EqualKeyHalvesReduceToSingleDes) {
  std::mt19937 gen(2);
  for (int trial = 0; trial < 50; ++trial) {
    const Bytes half = RandomBytes(8, gen());
    // The 16-byte key is the same 8 bytes twice, so K1 = K2.
    Bytes key = half;
    key.insert(key.end(), half.begin(), half.end());
    des_key_schedule k1, k2;
    des_set_key2(key.data(), &k1, &k2);
    const des_key_schedule single = Schedule(half.data());
    const Bytes data = RandomBytes(8, gen());

    uint8_t ours[8], ref[8];
    // With K1 = K2, encrypt-decrypt-encrypt cancels its first two steps, leaving one DES
    // encryption under the shared key.
    des3_ede_encrypt(data.data(), ours, &k1, &k2);
    des_ecb_encrypt(data.data(), ref, &single);
    EXPECT_EQ(Bytes(ours, ours + 8), Bytes(ref, ref + 8)) << "EDE encrypt, trial " << trial;
    // EDE decryption likewise collapses to a single DES decryption.
    des3_ede_decrypt(data.data(), ours, &k1, &k2);
    des_ecb_decrypt(data.data(), ref, &single);
    EXPECT_EQ(Bytes(ours, ours + 8), Bytes(ref, ref + 8)) << "EDE decrypt, trial " << trial;

    // With equal keys, the legacy double decryption is two DES decryptions under the one key,
    // applied to ref in place.
    des2_legacy_decrypt(data.data(), ours, &k1, &k2);
    des_ecb_decrypt(data.data(), ref, &single);
    des_ecb_decrypt(ref, ref, &single);
    EXPECT_EQ(Bytes(ours, ours + 8), Bytes(ref, ref + 8)) << "double decrypt, trial " << trial;
  }
}

// ---- The wide form at every width the processor has ----

// Runs each test at one forced width, and puts the widest back afterwards.
class DesWide : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    // A width this processor lacks skips the test instead of failing it.
    if (!des_wide_supported(GetParam())) GTEST_SKIP() << "this processor has no such unit";
    // Forcing a supported width must succeed, and des_wide_width must then report that width.
    ASSERT_TRUE(des_wide_force_width(GetParam()));
    ASSERT_EQ(des_wide_width(), GetParam());
  }
  void TearDown() override { des_wide_force_width(0); }
};

// 24 key bytes: K1, K2, K3.
struct WideKey {
  const char* name;
  const char* hex;
};

// Weak and semi-weak keys (the wipe takes its key from a path, unchecked), keys whose parity bits
// are all wrong, and equal parts.
constexpr WideKey kWideKeys[] = {
    {"weak", "0101010101010101FEFEFEFEFEFEFEFEE0E0E0E0F1F1F1F1"},
    {"semi-weak", "01FE01FE01FE01FEFE01FE01FE01FE011FE01FE00EF10EF1"},
    {"bad parity", "0022446688AACCEE1032547698BADCFE00000000FFFFFFFE"},
    {"equal parts", "133457799BBCDFF1133457799BBCDFF1133457799BBCDFF1"},
};

// A bulk form of one construction and its reference made of single-block steps.
struct WideCase {
  const char* name;
  bool chained;  // CBC decryption
  void (*bulk)(const uint8_t* in, uint8_t* out, size_t n, uint8_t* cv, Keys& k);
  // The single-block step. For chained cases the test itself applies the XOR with the previous
  // cipher block, not the step.
  void (*step)(const uint8_t* in, uint8_t* out, Keys& k);
};

// Holds three DES cases, three EDE cases, three EEE cases and the two legacy decryptions. CBC
// appears only as decryption.
const WideCase kWideCases[] = {
    {"DES ECB encrypt", false,
     [](const uint8_t* in, uint8_t* out, size_t n, uint8_t*, Keys& k) {
       des_ecb_encrypt_n(in, out, n, &k.k1);
     },
     [](const uint8_t* in, uint8_t* out, Keys& k) { des_ecb_encrypt(in, out, &k.k1); }},
    {"DES ECB decrypt", false,
     [](const uint8_t* in, uint8_t* out, size_t n, uint8_t*, Keys& k) {
       des_ecb_decrypt_n(in, out, n, &k.k1);
     },
     [](const uint8_t* in, uint8_t* out, Keys& k) { des_ecb_decrypt(in, out, &k.k1); }},
    {"DES CBC decrypt", true,
     [](const uint8_t* in, uint8_t* out, size_t n, uint8_t* cv, Keys& k) {
       des_cbc_decrypt_n(in, out, n, cv, &k.k1);
     },
     [](const uint8_t* in, uint8_t* out, Keys& k) { des_ecb_decrypt(in, out, &k.k1); }},
    {"EDE ECB encrypt", false,
     [](const uint8_t* in, uint8_t* out, size_t n, uint8_t*, Keys& k) {
       des3_ede_encrypt_n(in, out, n, &k.k1, &k.k2);
     },
     [](const uint8_t* in, uint8_t* out, Keys& k) { des3_ede_encrypt(in, out, &k.k1, &k.k2); }},
    {"EDE ECB decrypt", false,
     [](const uint8_t* in, uint8_t* out, size_t n, uint8_t*, Keys& k) {
       des3_ede_decrypt_n(in, out, n, &k.k1, &k.k2);
     },
     [](const uint8_t* in, uint8_t* out, Keys& k) { des3_ede_decrypt(in, out, &k.k1, &k.k2); }},
    {"EDE CBC decrypt", true,
     [](const uint8_t* in, uint8_t* out, size_t n, uint8_t* cv, Keys& k) {
       des3_cbc_ede_decrypt_n(in, out, n, cv, &k.k1, &k.k2);
     },
     [](const uint8_t* in, uint8_t* out, Keys& k) { des3_ede_decrypt(in, out, &k.k1, &k.k2); }},
    {"EEE ECB encrypt", false,
     [](const uint8_t* in, uint8_t* out, size_t n, uint8_t*, Keys& k) {
       des3_eee_encrypt_n(in, out, n, &k.k1, &k.k2, &k.k3);
     },
     [](const uint8_t* in, uint8_t* out, Keys& k) {
       des3_eee_encrypt(in, out, &k.k1, &k.k2, &k.k3);
     }},
    {"EEE ECB decrypt", false,
     [](const uint8_t* in, uint8_t* out, size_t n, uint8_t*, Keys& k) {
       des3_eee_decrypt_n(in, out, n, &k.k1, &k.k2, &k.k3);
     },
     [](const uint8_t* in, uint8_t* out, Keys& k) {
       des3_eee_decrypt(in, out, &k.k1, &k.k2, &k.k3);
     }},
    {"EEE CBC decrypt", true,
     [](const uint8_t* in, uint8_t* out, size_t n, uint8_t* cv, Keys& k) {
       des3_cbc_eee_decrypt_n(in, out, n, cv, &k.k1, &k.k2, &k.k3);
     },
     [](const uint8_t* in, uint8_t* out, Keys& k) {
       des3_eee_decrypt(in, out, &k.k1, &k.k2, &k.k3);
     }},
    {"legacy double decrypt", false,
     [](const uint8_t* in, uint8_t* out, size_t n, uint8_t*, Keys& k) {
       des2_legacy_decrypt_n(in, out, n, &k.k1, &k.k2);
     },
     [](const uint8_t* in, uint8_t* out, Keys& k) { des2_legacy_decrypt(in, out, &k.k1, &k.k2); }},
    {"legacy triple decrypt", false,
     [](const uint8_t* in, uint8_t* out, size_t n, uint8_t*, Keys& k) {
       des3_legacy_decrypt_n(in, out, n, &k.k1, &k.k2, &k.k3);
     },
     [](const uint8_t* in, uint8_t* out, Keys& k) {
       des3_legacy_decrypt(in, out, &k.k1, &k.k2, &k.k3);
     }},
};

// Block counts around the width: below and at the share of a batch worth running wide, a batch
// less one, one and one more, and a run of batches with a padded tail.
std::vector<size_t> WideCounts(size_t w) {
  // For w = 64 the counts are 0, 1, 7, 8, 63, 64, 65 and 147, the last being two batches, a
  // quarter batch and three more.
  return {0, 1, w / 8 - 1, w / 8, w - 1, w, w + 1, 2 * w + w / 4 + 3};
}

TEST_P(DesWide, BulkFormsEqualSingleBlockSteps) {
  const size_t w = static_cast<size_t>(GetParam());
  // Uses the four fixed edge keys, then two random 24-byte keys.
  std::vector<Bytes> keys;
  for (const WideKey& key : kWideKeys) keys.push_back(FromHex(key.hex));
  std::mt19937 gen(512);
  for (int i = 0; i < 2; ++i) keys.push_back(RandomBytes(24, gen()));
  for (const Bytes& key : keys) {
    Keys k = MakeKeys(key);
    for (const WideCase& c : kWideCases) {
      for (const size_t n : WideCounts(w)) {
        SCOPED_TRACE(testing::Message() << c.name << ", key " << hex_of(key) << ", n = " << n);
        // Data and IV are drawn fresh for every case and count from one running generator, so the
        // whole sequence is reproducible.
        const Bytes data = RandomBytes(8 * n, gen());
        const Bytes iv = RandomBytes(8, gen());
        Bytes expected(8 * n);
        for (size_t i = 0; i < n; ++i) {
          // The CBC decryption reference decrypts block i, then XORs it with cipher block i − 1,
          // or with the IV for the first block.
          c.step(data.data() + 8 * i, expected.data() + 8 * i, k);
          if (c.chained) {
            const uint8_t* prev = i == 0 ? iv.data() : data.data() + 8 * (i - 1);
            for (int b = 0; b < 8; ++b) expected[8 * i + b] ^= prev[b];
          }
        }
        // The chaining value afterwards is the last cipher block read. With no blocks, it stays
        // the IV.
        const Bytes expected_cv = n > 0 ? Bytes(data.end() - 8, data.end()) : iv;

        Bytes out(8 * n + 8, 0xA5);
        Bytes cv = iv;
        // Every case gets a cv, but the ECB and legacy forms ignore it, and only chained cases
        // compare it.
        c.bulk(data.data(), out.data(), n, cv.data(), k);
        EXPECT_EQ(Bytes(out.begin(), out.end() - 8), expected);
        EXPECT_EQ(Bytes(out.end() - 8, out.end()), Bytes(8, 0xA5)) << "wrote past n";
        if (c.chained) {
          EXPECT_EQ(cv, expected_cv);
        }

        // The in-place run gets a fresh copy of the data and the IV again, since the out-of-place
        // run advanced cv.
        Bytes inplace = data;
        cv = iv;
        c.bulk(inplace.data(), inplace.data(), n, cv.data(), k);
        EXPECT_EQ(inplace, expected) << "in place";
        if (c.chained) {
          EXPECT_EQ(cv, expected_cv) << "in place";
        }
      }
    }
  }
}

// OpenSSL's ECB and CBC code over a few batches, at each width.
TEST_P(DesWide, MatchesOpenSsl) {
  // Uses three full batches and five more blocks, for example 197 blocks for w = 64, so a partial
  // tail follows the batches.
  const size_t n = 3 * static_cast<size_t>(GetParam()) + 5;
  std::mt19937 gen(1999);
  for (const WideKey& key : kWideKeys) {
    SCOPED_TRACE(key.name);
    Keys k = MakeKeys(FromHex(key.hex));
    const Bytes data = RandomBytes(8 * n, gen());
    const Bytes iv = RandomBytes(8, gen());
    const long len = static_cast<long>(data.size());
    for (const int enc : {DES_ENCRYPT, DES_DECRYPT}) {
      Bytes des_ref(data.size()), ede_ref(data.size()), ours(data.size());
      for (size_t i = 0; i < n; ++i) {
        OsslDes(data.data() + 8 * i, des_ref.data() + 8 * i, &k.o1, enc);
        // OpenSSL's three-key ECB with K1, K2, K1 is two-key EDE, the reference for des3_ede.
        DES_ecb3_encrypt(Block(data.data() + 8 * i), Block(ede_ref.data() + 8 * i), &k.o1, &k.o2,
                         &k.o1, enc);
      }
      // Both bulk forms write into the same buffer in turn, and each result is compared before the
      // next call overwrites it.
      enc == DES_ENCRYPT ? des_ecb_encrypt_n(data.data(), ours.data(), n, &k.k1)
                         : des_ecb_decrypt_n(data.data(), ours.data(), n, &k.k1);
      EXPECT_EQ(ours, des_ref) << "DES ECB, enc " << enc;
      enc == DES_ENCRYPT ? des3_ede_encrypt_n(data.data(), ours.data(), n, &k.k1, &k.k2)
                         : des3_ede_decrypt_n(data.data(), ours.data(), n, &k.k1, &k.k2);
      EXPECT_EQ(ours, ede_ref) << "EDE ECB, enc " << enc;
    }

    Bytes theirs(data.size()), ours(data.size());
    DES_cblock ref_cv;
    std::memcpy(ref_cv, iv.data(), 8);
    // Only CBC decryption is compared against OpenSSL here, matching the CBC rows of the wide
    // cases.
    DES_ncbc_encrypt(data.data(), theirs.data(), len, &k.o1, &ref_cv, DES_DECRYPT);
    Bytes cv = iv;
    des_cbc_decrypt_n(data.data(), ours.data(), n, cv.data(), &k.k1);
    EXPECT_EQ(ours, theirs) << "DES CBC decrypt";
    EXPECT_EQ(0, std::memcmp(cv.data(), ref_cv, 8));

    std::memcpy(ref_cv, iv.data(), 8);
    // The same K1, K2, K1 arrangement gives the two-key EDE reference for CBC decryption.
    DES_ede3_cbc_encrypt(data.data(), theirs.data(), len, &k.o1, &k.o2, &k.o1, &ref_cv,
                         DES_DECRYPT);
    cv = iv;
    des3_cbc_ede_decrypt_n(data.data(), ours.data(), n, cv.data(), &k.k1, &k.k2);
    EXPECT_EQ(ours, theirs) << "EDE CBC decrypt";

    // EEE as three single-DES decryptions, chained.
    Bytes eee_ref(data.size());
    // The EEE reference decrypts under K3, K2 and K1 in turn, then XORs with the previous cipher
    // block, or with the IV for the first block.
    for (size_t i = 0; i < n; ++i) {
      uint8_t a[8], b[8];
      OsslDes(data.data() + 8 * i, a, &k.o3, DES_DECRYPT);
      OsslDes(a, b, &k.o2, DES_DECRYPT);
      OsslDes(b, eee_ref.data() + 8 * i, &k.o1, DES_DECRYPT);
      const uint8_t* prev = i == 0 ? iv.data() : data.data() + 8 * (i - 1);
      for (int j = 0; j < 8; ++j) eee_ref[8 * i + j] ^= prev[j];
    }
    cv = iv;
    des3_cbc_eee_decrypt_n(data.data(), ours.data(), n, cv.data(), &k.k1, &k.k2, &k.k3);
    EXPECT_EQ(ours, eee_ref) << "EEE CBC decrypt";
  }
}

// Covers widths 64, 128, 256 and 512, and the test names become w64, w128, w256 and w512.
INSTANTIATE_TEST_SUITE_P(Widths, DesWide, ::testing::Values(64, 128, 256, 512),
                         [](const auto& info) { return "w" + std::to_string(info.param); });

TEST(Des, WideFormRunsTheWidestUnitByDefault) {
  int widest = 0;
  // The list is ascending, so widest ends up as the largest supported width, or 0 if none is
  // supported.
  for (const int w : {64, 128, 256, 512})
    if (des_wide_supported(w)) widest = w;
  // 64 is the portable width and must be reported as supported.
  EXPECT_TRUE(des_wide_supported(64)) << "the portable form runs everywhere";
  EXPECT_EQ(des_wide_width(), widest);
  // 100 is not one of the widths, so forcing it must fail and leave the current width unchanged.
  EXPECT_FALSE(des_wide_force_width(100));
  EXPECT_EQ(des_wide_width(), widest);
}

}  // namespace
