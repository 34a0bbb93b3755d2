// The compression stage: gzip streams out and back, the stage results, abort and damage.
#include <gtest/gtest.h>
#include <zlib.h>

#include "compress.h"
#include "job.h"
#include "recording_host.h"
#include "scratch.h"
#include "status.h"

using namespace crv;

namespace {
// Three scratch paths: the plain input, its gzip file, and the file unzip restores.
class CompressTest : public ::testing::Test {
 protected:
  ScopedRecordingHost rec;
  ScratchDir dir;
  std::string plain = dir / "plain";
  std::string packed = dir / "plain.gz";
  std::string back = dir / "back";
};

TEST_F(CompressTest, RoundTripReturnsSizeAndCrc) {
  // Each input is half 'x' and half random bytes, so size 1 gives a single random byte.
  for (size_t size : {0, 1, 16384, 100000}) {
    // Compressible and incompressible halves.
    std::vector<uint8_t> data(size / 2, 'x');
    std::vector<uint8_t> noise = RandomBytes(size - size / 2, 7);
    data.insert(data.end(), noise.begin(), noise.end());
    WriteBytes(plain, data);
    StreamResult found{77, 99};  // zip starts its own CRC and count
    ASSERT_EQ(zip(rec.job, plain, packed, &found), 1);
    EXPECT_EQ(found.size, size);
    EXPECT_EQ(found.crc, crc32(0, data.data(), static_cast<uInt>(size)));
    // stage_bytes counts the uncompressed bytes for both zip and unzip, equal to the input size
    // each time.
    EXPECT_EQ(rec.job.stage_bytes.load(), size);
    std::vector<uint8_t> gz = ReadBytes(packed);
    // Even an empty input makes at least 18 bytes, the gzip header and trailer. The first two
    // bytes are the gzip magic.
    ASSERT_GE(gz.size(), 18u);
    EXPECT_EQ(gz[0], 0x1F);
    EXPECT_EQ(gz[1], 0x8B);

    found = {77, 99};  // unzip returns the size, and no CRC
    ASSERT_EQ(unzip(rec.job, packed, back, &found), 1);
    EXPECT_EQ(ReadBytes(back), data);
    EXPECT_EQ(found.size, size);
    EXPECT_EQ(found.crc, 0u);
    EXPECT_EQ(rec.job.stage_bytes.load(), size);
  }
  EXPECT_TRUE(rec.host.messages.empty());
}

TEST_F(CompressTest, AbortGives2581WithoutMessage) {
  WriteBytes(plain, RandomBytes(1000, 1));
  // An abort requested before the call fails it with 2581 and no message. ClearAbort is needed
  // before the next call can succeed.
  rec.job.RequestAbort();
  EXPECT_EQ(zip(rec.job, plain, packed, nullptr), 0);
  EXPECT_EQ(GetLastErrorCode(), 2581u);
  rec.job.ClearAbort();
  ASSERT_EQ(zip(rec.job, plain, packed, nullptr), 1);
  rec.job.RequestAbort();
  EXPECT_EQ(unzip(rec.job, packed, back, nullptr), 0);
  EXPECT_EQ(GetLastErrorCode(), 2581u);
  EXPECT_TRUE(rec.host.messages.empty());
}

// Damage anywhere in the stream is a failure, never a silently different file.
TEST_F(CompressTest, DamagedStreamsFail) {
  std::vector<uint8_t> data = RandomBytes(50000, 2);
  WriteBytes(plain, data);
  ASSERT_EQ(zip(rec.job, plain, packed, nullptr), 1);
  std::vector<uint8_t> gz = ReadBytes(packed);
  std::vector<uint8_t> truncated(gz.begin(), gz.begin() + static_cast<long>(gz.size() / 2));
  std::vector<uint8_t> bad_crc = gz;
  // Flips a bit in the trailer's stored CRC-32, which takes the 8th to 5th last bytes of the
  // stream.
  bad_crc[gz.size() - 6] ^= 1;
  std::vector<uint8_t> bad_data = gz;
  bad_data[gz.size() / 2] ^= 0x40;
  std::vector<uint8_t> not_gzip = data;
  for (const auto& bytes : {truncated, bad_crc, bad_data, not_gzip}) {
    rec.host.messages.clear();
    WriteBytes(packed, bytes);
    EXPECT_EQ(unzip(rec.job, packed, back, nullptr), 0);
    uint32_t code = GetLastErrorCode();
    // The code depends on where the damage is caught: 2555 comes with the gzread message, 2556
    // with the gzclose message.
    EXPECT_TRUE(code == 2555 || code == 2556) << code;
    ASSERT_EQ(rec.host.messages.size(), 1u);
    EXPECT_EQ(rec.host.messages[0].caption, "unzip()");
    EXPECT_EQ(rec.host.messages[0].text, code == 2555 ? "unzip() : gzread() failed for 16384 bytes"
                                                      : "unzip() : gzclose() failed");
  }
}

TEST_F(CompressTest, OpenFailuresNameTheFile) {
  EXPECT_EQ(zip(rec.job, dir / "missing", packed, nullptr), 0);
  EXPECT_EQ(GetLastErrorCode(), 2017u);
  WriteBytes(plain, {1, 2, 3});
  ASSERT_EQ(zip(rec.job, plain, packed, nullptr), 1);
  // A target inside a folder that does not exist fails to open with the same 2017 as a missing
  // input.
  EXPECT_EQ(unzip(rec.job, packed, dir / "no/such/folder", nullptr), 0);
  EXPECT_EQ(GetLastErrorCode(), 2017u);
  ASSERT_EQ(rec.host.messages.size(), 2u);
  EXPECT_EQ(rec.host.messages[0].text, "zip() : fopen() failed for " + (dir / "missing"));
  EXPECT_EQ(rec.host.messages[1].text, "unzip() : fopen() failed for " + (dir / "no/such/folder"));
}
}  // namespace
