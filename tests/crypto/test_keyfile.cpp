// Key files: counting and reading keys by number, the fingerprint, and generation checked
// against a DES-CBC chain computed with OpenSSL.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"  // OpenSSL's DES_* API is the oracle
#include <gtest/gtest.h>
#include <openssl/des.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "file.h"
#include "hex.h"
#include "job.h"
#include "keyfile.h"
#include "process.h"
#include "recording_host.h"
#include "scratch.h"
#include "status.h"

using namespace crv;

namespace {
// Records every progress update, in order.
class ProgressHost : public RecordingHost {
 public:
  // Keeps every update as a (field, text) pair so tests can compare the whole sequence. Forwarding
  // to the base keeps its latest-value record up to date, and that record is read through
  // host_.fields.
  void SetProgressField(int field, const std::string& text) override {
    updates.emplace_back(field, text);
    RecordingHost::SetProgressField(field, text);
  }
  std::vector<std::pair<int, std::string>> updates;
};

// Members are built in declaration order, so host_ exists before ctx_ takes its address. Every
// key-file call in these tests reports progress and messages through ctx_ to host_.
class KeyFileTest : public ::testing::Test {
 protected:
  ScopedRecordingHost rec_;
  ProgressHost host_;
  Context ctx_{&host_};
  ScratchDir dir_;
};

// Turns a key or IV string into exactly 8 bytes: the first 8 characters, zero-padded when shorter.
// For example, "k" gives 'k' and seven zero bytes, and "secret12-ignored" gives "secret12".
std::vector<uint8_t> Material(const std::string& text) {
  std::vector<uint8_t> out(8, 0);
  std::memcpy(out.data(), text.data(), std::min<size_t>(text.size(), 8));
  return out;
}

// The key file OpenSSL computes: the first min(size & ~7, 32768) bytes CBC-encrypted again and
// again, each pass starting from the last cipher block of the one before.
std::vector<uint8_t> ExpectedKeys(std::vector<uint8_t> data, const std::string& key,
                                  const std::string& iv, size_t count) {
  // Rounds down to whole 8-byte blocks, then caps the size: 29 bytes become 24, and 40000 become
  // 32768.
  data.resize(std::min<size_t>(data.size() / 8 * 8, 32768));
  std::vector<uint8_t> k = Material(key), v = Material(iv);
  DES_key_schedule ks;
  DES_set_key_unchecked(reinterpret_cast<DES_cblock*>(k.data()), &ks);
  DES_cblock chain;
  std::memcpy(chain, v.data(), 8);
  std::vector<uint8_t> out;
  // Each pass yields data.size() / 8 keys. With 24 bytes and 7 keys, the passes give 3, 6 and then
  // 9 keys, and the result is cut back to 7.
  while (out.size() < count * 8) {
    std::vector<uint8_t> pass(data.size());
    DES_ncbc_encrypt(data.data(), pass.data(), static_cast<long>(data.size()), &ks, &chain,
                     DES_ENCRYPT);  // leaves the last cipher block in chain
    out.insert(out.end(), pass.begin(), pass.end());
    // The next pass encrypts this pass's ciphertext, and the carried chain makes it one continuous
    // CBC stream.
    data = pass;
  }
  out.resize(count * 8);
  return out;
}

// A 20-byte file holds 20 / L whole keys of length L: 2 of 8, 1 of 16 and none of 24. The last 4
// bytes belong to no 8-byte key.
TEST_F(KeyFileTest, TwentyByteFileHoldsKeysOfEachLength) {
  std::string path = dir_ / "twenty.key";
  std::vector<uint8_t> bytes = RandomBytes(20, 7);
  WriteBytes(path, bytes);
  EXPECT_EQ(KeyFileKeyCount(path, 8), 2u);
  EXPECT_EQ(KeyFileKeyCount(path, 16), 1u);
  EXPECT_EQ(KeyFileKeyCount(path, 24), 0u);
  // A missing file or a folder counts as zero keys, not as an error.
  EXPECT_EQ(KeyFileKeyCount(dir_ / "missing.key", 8), 0u);
  EXPECT_EQ(KeyFileKeyCount(dir_.path(), 8), 0u);  // a folder holds no keys

  // Key n of length L is file bytes (n-1)*L to n*L-1, returned as hex. Key 2 of 8 is bytes 8 to
  // 15.
  Secret key;
  ASSERT_EQ(GetKeyFilePassword(ctx_, path, 2, &key, 8), 1);
  EXPECT_EQ(key.str(), bytes_to_hex(bytes.data() + 8, 8));
  ASSERT_EQ(GetKeyFilePassword(ctx_, path, 1, &key, 16), 1);
  EXPECT_EQ(key.str(), bytes_to_hex(bytes.data(), 16));

  // Key numbers out of range, including 0, fail quietly: no error code, no message, and the key is
  // left as it was.
  key = "unchanged";
  for (auto [n, length] : {std::pair{3u, 8u}, {2u, 16u}, {1u, 24u}, {0u, 8u}}) {
    EXPECT_EQ(GetKeyFilePassword(ctx_, path, n, &key, length), 0) << n << " x " << length;
    EXPECT_EQ(GetLastErrorCode(), 0u);
  }
  EXPECT_EQ(key.str(), "unchanged");
  EXPECT_TRUE(host_.messages.empty());
}

// A missing file and a folder cannot be opened as key files.
TEST_F(KeyFileTest, UnreadableKeyFileIsReported) {
  // Both cases share one error code and one message form, and only the errno differs. Messages are
  // cleared each round so each case is checked on its own.
  for (auto [path, error] : {std::pair{dir_ / "missing.key", ENOENT}, {dir_.path(), EISDIR}}) {
    host_.messages.clear();
    Secret key;
    EXPECT_EQ(GetKeyFilePassword(ctx_, path, 1, &key, 8), 0);
    EXPECT_EQ(GetLastErrorCode(), 2014u);
    ASSERT_EQ(host_.messages.size(), 1u);
    EXPECT_EQ(host_.messages[0].caption, "GetKeyFilePassword()");
    EXPECT_EQ(host_.messages[0].text, "GetKeyFilePassword() : CreateFile(read) failed for " + path +
                                          " with errno " + std::to_string(error));
  }
}

// The fingerprint is the RIPEMD-160 of the file bytes in upper-case hex. On failure it returns 0
// and leaves the output string as it was.
TEST_F(KeyFileTest, FingerprintIsRipemd160InUpperCaseHex) {
  std::string path = dir_ / "abc.key";
  WriteBytes(path, {'a', 'b', 'c'});
  std::string hex = "old text";
  ASSERT_EQ(KeyFileFingerprint(path, &hex), 1);
  EXPECT_EQ(hex, "8EB208F7E05D987A9B044A8E98C6B087F15A0BFC");  // ISO/IEC 10118-3 "abc"
  EXPECT_EQ(KeyFileFingerprint(dir_ / "missing", &hex), 0);
  EXPECT_EQ(hex, "8EB208F7E05D987A9B044A8E98C6B087F15A0BFC");
}

// One generated case. The name becomes the test-name suffix through the lambda passed to
// INSTANTIATE_TEST_SUITE_P.
struct ChainCase {
  const char* name;
  size_t data_size;
  size_t keys;
  const char* key;
  const char* iv;
};

class KeyFileChain : public KeyFileTest, public ::testing::WithParamInterface<ChainCase> {};

// The key file must hold exactly keys * 8 bytes, matching the chain ExpectedKeys builds from the
// same inputs.
TEST_P(KeyFileChain, GeneratedKeysFollowTheCbcChain) {
  const ChainCase& c = GetParam();
  std::string data_path = dir_ / "data.bin", key_path = dir_ / "new.key";
  std::vector<uint8_t> data = RandomBytes(c.data_size, 11);
  WriteBytes(data_path, data);
  ASSERT_EQ(CreateKeyFile(ctx_, key_path, data_path, c.key, c.iv, c.keys), 1);
  EXPECT_EQ(GetLastErrorCode(), 0u);
  std::vector<uint8_t> written = ReadBytes(key_path);
  EXPECT_EQ(written.size(), c.keys * 8);
  EXPECT_EQ(written, ExpectedKeys(data, c.key, c.iv, c.keys));
  EXPECT_TRUE(host_.messages.empty());
}

// WrapsAroundTheBuffer needs three passes of 3 keys to reach 7, and EightByteData makes one key
// per pass. TrailingBytesIgnored uses only 24 of 29 bytes. LargeDataCutTo32768 gives 4096 keys per
// pass, so 5000 keys spill into a second pass.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeyFileChain,
    ::testing::Values(ChainCase{"OneKey", 64, 1, "secret12", "initvec!"},
                      ChainCase{"WrapsAroundTheBuffer", 24, 7, "k", "iv"},
                      ChainCase{"EightByteData", 8, 5, "secret12", "initvec!"},
                      ChainCase{"TrailingBytesIgnored", 29, 9, "abcdefgh", "12345678"},
                      ChainCase{"OnlyFirstEightKeyCharsCount", 40, 6, "secret12-ignored",
                                "initvec!-ignored"},
                      ChainCase{"LargeDataCutTo32768", 40000, 5000, "secret12", "initvec!"}),
    [](const auto& info) { return std::string(info.param.name); });

// Checks key 1 without ExpectedKeys: it is DES-ECB of (first data block XOR IV), the first CBC
// step, read back through GetKeyFilePassword.
TEST_F(KeyFileTest, KeyOneIsOneCbcStepOfTheFirstDataBlock) {
  std::string data_path = dir_ / "data.bin", key_path = dir_ / "new.key";
  std::vector<uint8_t> data = RandomBytes(100, 3);
  WriteBytes(data_path, data);
  ASSERT_EQ(CreateKeyFile(ctx_, key_path, data_path, "Passw0rd", "Vector01", 3), 1);
  std::vector<uint8_t> k = Material("Passw0rd"), iv = Material("Vector01"), block(8);
  for (int i = 0; i < 8; ++i) block[i] = data[i] ^ iv[i];
  DES_key_schedule ks;
  DES_set_key_unchecked(reinterpret_cast<DES_cblock*>(k.data()), &ks);
  DES_cblock expected;
  DES_ecb_encrypt(reinterpret_cast<DES_cblock*>(block.data()), &expected, &ks, DES_ENCRYPT);
  Secret key;
  ASSERT_EQ(GetKeyFilePassword(ctx_, key_path, 1, &key, 8), 1);
  EXPECT_EQ(key.str(), bytes_to_hex(expected, 8));
}

// 32768 bytes make 4096 blocks per pass, and 4100 keys push into a second pass. Byte 32768 lies
// past the cap, so changing it alters nothing. Byte 32767 is in block 4095 (bytes 32760 to 32767),
// so keys 1 to 4095 stay equal and key 4096 changes.
TEST_F(KeyFileTest, OnlyTheFirst32768DataBytesCount) {
  std::string a = dir_ / "a.bin", b = dir_ / "b.bin";
  std::vector<uint8_t> data = RandomBytes(40000, 5);
  WriteBytes(a, data);
  data[32768] ^= 0xFF;  // beyond the limit: same keys
  WriteBytes(b, data);
  ASSERT_EQ(CreateKeyFile(ctx_, dir_ / "a.key", a, "k", "v", 4100), 1);
  ASSERT_EQ(CreateKeyFile(ctx_, dir_ / "b.key", b, "k", "v", 4100), 1);
  EXPECT_EQ(ReadBytes(dir_ / "a.key"), ReadBytes(dir_ / "b.key"));
  data[32767] ^= 0xFF;  // the last byte used: different keys from its block on
  WriteBytes(b, data);
  ASSERT_EQ(CreateKeyFile(ctx_, dir_ / "b.key", b, "k", "v", 4100), 1);
  std::vector<uint8_t> ka = ReadBytes(dir_ / "a.key"), kb = ReadBytes(dir_ / "b.key");
  // 32760 bytes are the 4095 keys that come before the changed block.
  EXPECT_TRUE(std::equal(ka.begin(), ka.begin() + 32760, kb.begin()));
  EXPECT_NE(std::vector<uint8_t>(ka.begin() + 32760, ka.begin() + 32768),
            std::vector<uint8_t>(kb.begin() + 32760, kb.begin() + 32768));
}

// Key material is for its owner's eyes: a new key file, and one that replaces a file others could
// read, end up readable by the owner only, holding the new keys alone.
TEST_F(KeyFileTest, KeyFileIsReadableByItsOwnerOnlyAlsoWhenReplacingOne) {
  // The loop runs twice: once for a new path, and once over an 800-byte file left at mode 0644.
  // Both runs must end at mode 0600 holding only the 24 bytes of 3 keys, so the old content does
  // not survive past the new keys.
  std::string data_path = dir_ / "data.bin";
  WriteBytes(data_path, RandomBytes(64, 2));
  for (bool existing : {false, true}) {
    SCOPED_TRACE(existing);
    std::string key_path = dir_ / (existing ? "old.key" : "new.key");
    if (existing) {
      WriteBytes(key_path, RandomBytes(800, 4));
      ASSERT_EQ(chmod(key_path.c_str(), 0644), 0);
    }
    ASSERT_EQ(CreateKeyFile(ctx_, key_path, data_path, "k", "v", 3), 1);
    struct stat st;
    ASSERT_EQ(stat(key_path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(ReadBytes(key_path), ExpectedKeys(ReadBytes(data_path), "k", "v", 3));
  }
}

// Seven bytes are fewer than one 8-byte block, so no key can be made. The call fails with one
// message, and the code is checked as it stands.
TEST_F(KeyFileTest, SevenByteDataFileFails) {
  std::string data_path = dir_ / "seven.bin";
  WriteBytes(data_path, RandomBytes(7, 1));
  EXPECT_EQ(CreateKeyFile(ctx_, dir_ / "new.key", data_path, "k", "v", 10), 0);
  EXPECT_EQ(GetLastErrorCode(), 2558u);
  ASSERT_EQ(host_.messages.size(), 1u);
  EXPECT_EQ(host_.messages[0].caption, "CreateKeyFile()");
  EXPECT_EQ(host_.messages[0].text, "CreateKeyFile() : Size of random data file " + data_path +
                                        " hast to be greater than 7 bytes!");
}

// Three failures are checked in call order: the key path's folder does not exist, the data file is
// missing, and the data path is a folder. Each leaves exactly one message.
TEST_F(KeyFileTest, UnwritableKeyFileAndMissingDataFileAreReported) {
  std::string data_path = dir_ / "data.bin";
  WriteBytes(data_path, RandomBytes(64, 1));
  std::string bad = dir_ / "no-such-folder/new.key";
  EXPECT_EQ(CreateKeyFile(ctx_, bad, data_path, "k", "v", 10), 0);
  EXPECT_EQ(GetLastErrorCode(), 2000u);
  std::string missing = dir_ / "missing.bin";
  EXPECT_EQ(CreateKeyFile(ctx_, dir_ / "new.key", missing, "k", "v", 10), 0);
  EXPECT_EQ(GetLastErrorCode(), 2014u);
  EXPECT_EQ(CreateKeyFile(ctx_, dir_ / "new.key", dir_.path(), "k", "v", 10), 0);  // a folder
  EXPECT_EQ(GetLastErrorCode(), 2014u);
  ASSERT_EQ(host_.messages.size(), 3u);
  EXPECT_EQ(host_.messages[0].text,
            "CreateKeyFile() : CreateFile(write) failed for " + bad + " with errno 2");
  EXPECT_EQ(host_.messages[1].text,
            "CreateKeyFile() : CreateFile(read) failed for " + missing + " with errno 2");
  EXPECT_EQ(host_.messages[2].text, "CreateKeyFile() : CreateFile(read) failed for " + dir_.path() +
                                        " with errno " + std::to_string(EISDIR));
}

// Keys are written in runs of 1000 (8000 bytes), as the message shows. With 2500 keys, the first
// run lands and the second fails, so the file keeps exactly the first 1000 keys. The fault is
// reset right after the call so it cannot reach later tests.
TEST_F(KeyFileTest, WriteFailureIsReportedAndThePartialFileStays) {
  std::string data_path = dir_ / "data.bin", key_path = dir_ / "new.key";
  WriteBytes(data_path, RandomBytes(256, 9));
  SetWriteFault(2, EIO);  // the second run of 1000 keys
  int result = CreateKeyFile(ctx_, key_path, data_path, "k", "v", 2500);
  SetWriteFault(0, 0);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(GetLastErrorCode(), 2001u);
  ASSERT_EQ(host_.messages.size(), 1u);
  EXPECT_EQ(
      host_.messages[0].text,
      "CreateKeyFile() : WriteFile() failed for 8000 bytes with errno " + std::to_string(EIO));
  EXPECT_EQ(ReadBytes(key_path), ExpectedKeys(ReadBytes(data_path), "k", "v", 1000));
}

// The range is set once to 1001, since the step is 1, before any keys are made. One update follows
// the only full run of 1000. The final single key brings no further update.
TEST_F(KeyFileTest, ThousandAndOneKeysShowProgressOnce) {
  std::string data_path = dir_ / "data.bin", key_path = dir_ / "new.key";
  WriteBytes(data_path, RandomBytes(256, 9));
  ASSERT_EQ(CreateKeyFile(ctx_, key_path, data_path, "k", "v", 1001), 1);
  EXPECT_EQ(ReadBytes(key_path).size(), 8008u);
  std::vector<std::pair<int, std::string>> expected = {
      {kKeyFileRangeField, "1001"}, {kKeyFileCreatedField, "1000"}, {kKeyFileBarField, "1000"}};
  EXPECT_EQ(host_.updates, expected);
}

TEST_F(KeyFileTest, ProgressBarIsScaledForManyKeys) {
  std::string data_path = dir_ / "data.bin", key_path = dir_ / "new.key";
  WriteBytes(data_path, RandomBytes(256, 9));
  ASSERT_EQ(CreateKeyFile(ctx_, key_path, data_path, "k", "v", 70000), 1);
  // step = 70000 / 65535 + 1 = 2: range 35000, bar at count / 2.
  EXPECT_EQ(host_.updates.front(), std::make_pair(kKeyFileRangeField, std::string("35000")));
  // 70000 is a whole number of runs, so the last update shows every key, with the bar at 70000 /
  // 2.
  EXPECT_EQ(host_.fields[kKeyFileCreatedField], "70000");
  EXPECT_EQ(host_.fields[kKeyFileBarField], "35000");
}

// An abort requested before the call still lets the first run of 1000 keys (8000 bytes) be
// written. The call then returns 0 without a message and leaves the partial file.
TEST_F(KeyFileTest, AbortStopsAtTheNextThousandKeysAndKeepsThePartialFile) {
  std::string data_path = dir_ / "data.bin", key_path = dir_ / "new.key";
  WriteBytes(data_path, RandomBytes(256, 9));
  ctx_.RequestAbort();
  EXPECT_EQ(CreateKeyFile(ctx_, key_path, data_path, "k", "v", 5000), 0);
  EXPECT_EQ(GetLastErrorCode(), 2581u);
  EXPECT_TRUE(host_.messages.empty());
  EXPECT_EQ(ReadBytes(key_path).size(), 8000u);
}

// With an empty data path, the program's own executable is the data. The keys therefore match the
// chain over its first 32768 bytes.
TEST_F(KeyFileTest, EmptyDataPathUsesTheProgramsOwnFile) {
  std::string self;
  ASSERT_EQ(GetExecutablePath(&self), 1);
  std::string key_path = dir_ / "new.key";
  ASSERT_EQ(CreateKeyFile(ctx_, key_path, "", "k", "v", 20), 1);
  EXPECT_EQ(ReadBytes(key_path), ExpectedKeys(ReadBytes(self), "k", "v", 20));
}
}  // namespace
