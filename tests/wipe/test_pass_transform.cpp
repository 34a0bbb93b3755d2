// The wipe's pass transform at every width of the wide DES, against OpenSSL's DES: keys taken
// from paths as they are (weak keys and wrong parity bits included), lengths with and without a
// partial last block.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"  // OpenSSL's DES_* API is the oracle
#include <gtest/gtest.h>
#include <openssl/des.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "des_wide.h"
#include "pass_transform.h"
#include "scratch.h"

using namespace crv;

namespace {

// DES-ECB under the first 8 bytes of the path (zeros after a shorter one), the last partial block
// encrypted zero-padded and cut back.
std::vector<uint8_t> Reference(std::vector<uint8_t> data, const std::string& path) {
  DES_cblock key = {};
  std::memcpy(key, path.data(), std::min<size_t>(path.size(), 8));
  DES_key_schedule ks;
  DES_set_key_unchecked(&key, &ks);
  for (size_t at = 0; at < data.size(); at += 8) {
    DES_cblock block = {};
    const size_t n = std::min<size_t>(8, data.size() - at);
    std::memcpy(block, data.data() + at, n);
    DES_ecb_encrypt(&block, &block, &ks, DES_ENCRYPT);
    std::memcpy(data.data() + at, block, n);
  }
  return data;
}

class PassTransform : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    if (!des_wide_supported(GetParam())) GTEST_SKIP() << "this processor has no such unit";
    ASSERT_TRUE(des_wide_force_width(GetParam()));
  }
  void TearDown() override { des_wide_force_width(0); }
};

TEST_P(PassTransform, EqualsDesEcbUnderThePathKey) {
  const std::string paths[] = {
      "/home/user/report.txt",
      std::string("\x01\x01\x01\x01\x01\x01\x01\x01/weak", 13),  // the weak key 0101010101010101
      std::string("\xFE\x01\xFE\x01\xFE\x01\xFE\x01", 8),        // semi-weak
      "/tmp/a",                                                  // shorter than a key
  };
  const size_t w = static_cast<size_t>(GetParam());
  const size_t lengths[] = {0, 7, 8, 8 * (w / 8) + 3, 8 * w, 8 * (2 * w + 9) + 5, 32768};
  uint32_t seed = 1;
  for (const std::string& path : paths) {
    for (const size_t length : lengths) {
      SCOPED_TRACE(testing::Message()
                   << "path of " << path.size() << " bytes, " << length << " bytes of data");
      std::vector<uint8_t> data = RandomBytes(length, seed++);
      const std::vector<uint8_t> expected = Reference(data, path);
      WipePassTransform(data.data(), data.size(), path);
      EXPECT_EQ(data, expected);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Widths, PassTransform, ::testing::Values(64, 128, 256, 512),
                         [](const auto& info) { return "w" + std::to_string(info.param); });

}  // namespace
