// File fingerprints agree with the one-shot digest at every size around the read size.
#include <gtest/gtest.h>

#include "fingerprint.h"
#include "rmd160.h"
#include "scratch.h"

using namespace crv;

namespace {
TEST(Fingerprint, EqualsTheDigestOfTheFileBytes) {
  ScratchDir dir;
  for (size_t size : {0, 1023, 1024, 1025, 5000}) {
    std::vector<uint8_t> data = RandomBytes(size, static_cast<uint32_t>(size));
    WriteBytes(dir / "k", data);
    uint8_t digest[20];
    ASSERT_EQ(rmd160_file(dir / "k", digest), 1);
    rmd160_digest expected = rmd160(data.data(), data.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), digest)) << size;
  }
  uint8_t digest[20];
  EXPECT_EQ(rmd160_file(dir / "missing", digest), 0);
  EXPECT_EQ(rmd160_file(dir.path(), digest), 0);  // a folder cannot be read
}
}  // namespace
