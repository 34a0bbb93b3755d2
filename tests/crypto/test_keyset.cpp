// The key set: index table, key forms, sealing against OpenSSL's two-key EDE, the key check and
// random key bytes.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"  // OpenSSL's DES_* API is the oracle
#include <gtest/gtest.h>
#include <openssl/des.h>

#include <array>
#include <string>
#include <vector>

#include "hex.h"
#include "keyset.h"
#include "recording_host.h"
#include "scratch.h"
#include "string_table.h"

using namespace crv;

namespace {

// Casts away const so read-only buffers fit OpenSSL's non-const DES_cblock parameters.
DES_cblock* Block(const uint8_t* p) {
  return reinterpret_cast<DES_cblock*>(const_cast<uint8_t*>(p));
}

// Each 8-byte block through OpenSSL's two-key EDE (E K1, D K2, E K1), ECB.
std::string OpensslSeal(const uint8_t master[16], const std::vector<uint8_t>& key, int enc) {
  // The first 8 master bytes are K1 and the next 8 are K2. Each block is encrypted on its own
  // (ECB), so the key length must be a whole number of blocks, which every KeyLength above 0 is.
  DES_key_schedule k1, k2;
  DES_set_key_unchecked(Block(master), &k1);
  DES_set_key_unchecked(Block(master + 8), &k2);
  std::vector<uint8_t> out(key.size());
  for (size_t i = 0; i < key.size(); i += 8)
    DES_ecb2_encrypt(Block(&key[i]), Block(&out[i]), &k1, &k2, enc);
  return bytes_to_hex(out.data(), out.size());
}

// A seeded master key makes every failure reproducible.
MasterKey Master(uint32_t seed) {
  MasterKey master;
  std::vector<uint8_t> bytes = RandomBytes(16, seed);
  std::copy(bytes.begin(), bytes.end(), master.bytes);
  return master;
}

struct IndexCase {
  uint32_t type, mode, order;
  int index;
  size_t length;
  const char* caption;
  const char* slot_name;  // the slot the index's key lives in
};

// Order changes the index only for DES3: DES gives 2 for CBC even with order 1, and Blowfish gives
// 8 and 9 whatever the order. Index 3 is absent here because it is the IV, checked separately.
constexpr IndexCase kIndexes[] = {
    {1, 0, 0, 1, 8, "DES ECB ( 8 Byte Key)", "DES  ECB"},
    {1, 1, 1, 2, 8, "DES CBC ( 8 Byte Key)", "DES  CBC"},
    {2, 0, 0, 4, 16, "DES3 ECB EDE (16 Byte Key)", "DES3 ECB EDE"},
    {2, 1, 0, 5, 16, "DES3 CBC EDE (16 Byte Key)", "DES3 CBC EDE"},
    {2, 0, 1, 6, 24, "DES3 ECB EEE (24 Byte Key)", "DES3 ECB EEE"},
    {2, 1, 1, 7, 24, "DES3 CBC EEE (24 Byte Key)", "DES3 CBC EEE"},
    {3, 0, 1, 8, 56, "BLOWFISH ECB (56 Byte Key)", "BF   ECB"},
    {3, 1, 0, 9, 56, "BLOWFISH CBC (56 Byte Key)", "BF   CBC"},
};

// Each row is checked four ways: the index from type, mode and order, and then the length, caption
// and slot name for that index.
TEST(KeyIndex, FollowsFromTypeModeAndOrder) {
  for (const IndexCase& c : kIndexes) {
    SCOPED_TRACE(c.caption);
    EXPECT_EQ(KeyIndexOf(static_cast<CipherType>(c.type), static_cast<CipherMode>(c.mode),
                         static_cast<CipherOrder>(c.order)),
              c.index);
    EXPECT_EQ(KeyLength(c.index), c.length);
    EXPECT_STREQ(LoadString(KeyCaption(c.index)), c.caption);
    EXPECT_STREQ(kKeySetSlots[KeySlotOfIndex(c.index)].value_name, c.slot_name);
  }
  // Cipher type kNone gives index 0 whatever the mode and order. Lengths outside the valid indexes
  // are 0, and index 0 has no slot (-1).
  EXPECT_EQ(KeyIndexOf(CipherType::kNone, CipherMode::kCbc, CipherOrder::kEee), 0);
  EXPECT_EQ(KeyLength(0), 0u);
  EXPECT_EQ(KeyLength(10), 0u);
  // The initialisation vector: 8 bytes, its own caption, edited in the "DES  IV" slot.
  EXPECT_EQ(KeyLength(3), 8u);
  EXPECT_STREQ(LoadString(KeyCaption(3)), "CBC IV  ( 8 Byte Key)");
  EXPECT_STREQ(kKeySetSlots[KeySlotOfIndex(3)].value_name, "DES  IV");
  EXPECT_EQ(KeySlotOfIndex(0), -1);
}

// Slot names are matched exactly, inner spaces included. Each IV slot sits just before the keys of
// its cipher family, and both IVs are 8 bytes.
TEST(KeySet, SlotsInResealOrderWithExactBlanks) {
  const char* names[kKeySetSize] = {"DES  ECB",     "DES  CBC",     "DES  IV",      "DES3 ECB EDE",
                                    "DES3 CBC EDE", "DES3 ECB EEE", "DES3 CBC EEE", "BF   IV",
                                    "BF   ECB",     "BF   CBC"};
  const size_t lengths[kKeySetSize] = {8, 8, 8, 16, 16, 24, 24, 8, 56, 56};
  for (size_t i = 0; i < kKeySetSize; ++i) {
    EXPECT_STREQ(kKeySetSlots[i].value_name, names[i]);
    EXPECT_EQ(KeyLength(kKeySetSlots[i].index), lengths[i]);
  }
}

// Text bytes are copied as they are, zero-padded and cut at L. "\xE9t\xE9" shows that each byte
// stays a single byte, E9 74 E9.
TEST(KeyForms, TypedTextIsPaddedWithZeroBytesAndCutAtTheLength) {
  struct {
    const char* text;
    size_t length;
    const char* hex;
  } cases[] = {
      {"abc", 8, "6162630000000000"},
      {"abcdefgh", 8, "6162636465666768"},
      {"abcdefghijk", 8, "6162636465666768"},
      {"", 8, "0000000000000000"},
      {"\xE9t\xE9", 16,
       "E974E90000000000"
       "0000000000000000"},
  };
  for (const auto& c : cases) EXPECT_EQ(TextKeyToHex(c.text, c.length), c.hex) << c.text;
}

// Hex input is upper-cased, padded with '0' digits to 2L and cut there. HexKeyToText reads at most
// L bytes and stops at the first zero byte, as with "abc".
TEST(KeyForms, HexDigitsAreCompletedWithZeroDigits) {
  EXPECT_EQ(HexKeyDigits("a", 8), "A000000000000000");
  EXPECT_EQ(HexKeyDigits("0123456789abcdefFF", 8), "0123456789ABCDEF");
  EXPECT_EQ(HexKeyDigits("", 16), std::string(32, '0'));
  EXPECT_EQ(HexKeyToText("6162630000000000", 8), "abc");
  EXPECT_EQ(HexKeyToText("41424344454647484950", 8), "ABCDEFGH");
}

// A known master key and key: the sealed text is OpenSSL's two-key EDE of each block.
TEST(Sealing, MatchesOpensslTwoKeyEdeBlockByBlock) {
  // Each index gets its own master and key. Sealed hex has two digits per key byte. Unsealing and
  // OpenSSL's decryption of the sealed bytes must both give back the key, so both directions
  // agree.
  for (int index = 1; index <= kKeyIndexCount; ++index) {
    SCOPED_TRACE(index);
    MasterKey master = Master(100 + index);
    std::vector<uint8_t> key = RandomBytes(KeyLength(index), 200 + index);
    std::string key_hex = bytes_to_hex(key.data(), key.size());
    std::string sealed;
    ASSERT_EQ(SealKey(master, key_hex, &sealed), 1);
    EXPECT_EQ(sealed, OpensslSeal(master.bytes, key, DES_ENCRYPT));
    EXPECT_EQ(sealed.size(), 2 * KeyLength(index));

    std::vector<uint8_t> sealed_bytes(key.size());
    hex_to_bytes(sealed, sealed_bytes.data(), sealed_bytes.size());
    std::string unsealed;
    ASSERT_EQ(UnsealKey(master, sealed, &unsealed), 1);
    EXPECT_EQ(unsealed, key_hex);
    EXPECT_EQ(OpensslSeal(master.bytes, sealed_bytes, DES_DECRYPT), key_hex);
  }
}

// With ECB, two equal 8-byte halves seal to equal halves. The sealed half must still differ from
// the plain one.
TEST(Sealing, EqualHalvesSealToEqualHalves) {
  MasterKey master = Master(7);
  std::string half = "0123456789ABCDEF";
  std::string sealed;
  ASSERT_EQ(SealKey(master, half + half, &sealed), 1);
  ASSERT_EQ(sealed.size(), 32u);
  EXPECT_EQ(sealed.substr(0, 16), sealed.substr(16));
  EXPECT_NE(sealed.substr(0, 16), half);
}

// Lower-case digits are accepted on input, and output is always upper-case.
TEST(Sealing, LowerCaseDigitsAreTakenAndWrittenUpperCase) {
  MasterKey master = Master(8);
  std::string sealed_lower, sealed_upper, unsealed;
  ASSERT_EQ(SealKey(master, "abcdef0123456789", &sealed_lower), 1);
  ASSERT_EQ(SealKey(master, "ABCDEF0123456789", &sealed_upper), 1);
  EXPECT_EQ(sealed_lower, sealed_upper);
  for (char& c : sealed_lower) c = static_cast<char>(std::tolower(c));
  ASSERT_EQ(UnsealKey(master, sealed_lower, &unsealed), 1);
  EXPECT_EQ(unsealed, "ABCDEF0123456789");
}

// Rejected inputs: empty, 15 digits, 18 digits (not a multiple of 16), a non-hex 'G' and an
// embedded space. Both calls must leave the output untouched.
TEST(Sealing, RefusesTextsThatAreNotWholeBlocksOfHexDigits) {
  MasterKey master = Master(9);
  for (const char* bad : {"", "0123456789ABCDE", "0123456789ABCDEF01", "0123456789ABCDEG",
                          "0123456789ABCDEF 123456789ABCDEF"}) {
    std::string out = "untouched";
    EXPECT_EQ(SealKey(master, bad, &out), 0) << bad;
    EXPECT_EQ(UnsealKey(master, bad, &out), 0) << bad;
    EXPECT_EQ(out, "untouched");
  }
}

// Both fields are converted to padded hex of length L before they are compared. At L = 8,
// "abcdefgh1" and "abcdefgh2" match, and "secret" becomes 7365637265740000.
TEST(CheckKeys, ComparesTheConvertedFields) {
  ScopedRecordingHost scoped;
  Secret key;
  // Confirmation off: the confirmation field does not count.
  EXPECT_EQ(CheckKeys(scoped.job, "secret", "other", false, 8, &key), 1);
  EXPECT_EQ(key.str(), "7365637265740000");
  // Only the first L characters count.
  EXPECT_EQ(CheckKeys(scoped.job, "abcdefgh1", "abcdefgh2", true, 8, &key), 1);
  EXPECT_EQ(key.str(), "6162636465666768");
  EXPECT_TRUE(scoped.host.messages.empty());

  // The comparison is case-sensitive. A mismatch leaves the key unchanged and shows one info
  // message.
  key = "kept";
  EXPECT_EQ(CheckKeys(scoped.job, "secret", "Secret", true, 8, &key), 0);
  EXPECT_EQ(key.str(), "kept");
  ASSERT_EQ(scoped.host.messages.size(), 1u);
  EXPECT_EQ(scoped.host.messages[0].caption, "CheckKeys()");
  EXPECT_EQ(scoped.host.messages[0].text, "Keys do not match");
  EXPECT_EQ(scoped.host.messages[0].icon, kIconInfo);
}

// Over a megabyte every value 0 to 254 turns up and 255 never does.
TEST(RandomBytes, CoverZeroTo254AndNever255) {
  // 1 << 20 bytes over 255 possible values gives about 4112 of each value, so a missing value is
  // very unlikely to be chance.
  std::vector<uint8_t> bytes(1 << 20);
  ASSERT_EQ(random_bytes(bytes.data(), bytes.size()), 1);
  std::array<size_t, 256> seen{};
  for (uint8_t b : bytes) ++seen[b];
  EXPECT_EQ(seen[255], 0u);
  for (int v = 0; v < 255; ++v) EXPECT_GT(seen[v], 0u) << v;

  // Two separate 56-byte draws must differ.
  std::vector<uint8_t> a(56), b(56);
  ASSERT_EQ(random_bytes(a.data(), a.size()), 1);
  ASSERT_EQ(random_bytes(b.data(), b.size()), 1);
  EXPECT_NE(a, b);
}

}  // namespace
