// The streaming stages beside the whole-file ones they stand in for: the cipher stream against
// des() and bf(), the deflater against zip(), the inflater against unzip(), fed in pieces of
// every awkward size: the same bytes out, the same failures.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "compress.h"
#include "driver.h"
#include "file.h"
#include "job.h"
#include "recording_host.h"
#include "scratch.h"
#include "status.h"

using namespace crv;

namespace {
using Bytes = std::vector<uint8_t>;

// Every case takes a prefix of this 120-character key, key_digits characters long, so each length
// in kCipherCases (16, 32, 48, 112) fits; the same prefix goes to the file driver and to the
// stream.
const std::string kKey =
    "0123456789ABCDEFFEDCBA98765432100F1E2D3C4B5A69788796A5B4C3D2E1F0"
    "13579BDF02468ACE2468ACE013579BDF00112233445566778899AABB";
// The same 16-character IV goes to both drivers in every case, so ECB and CBC outputs can be
// compared byte for byte.
const std::string kIv = "1122334455667788";

// Collects what a stage puts out.
struct Collect : ByteSink {
  // Always accepts and returns 1, so any failure seen in these tests comes from the stage under
  // test and never from its sink.
  int Put(const uint8_t* data, size_t size) override {
    bytes.insert(bytes.end(), data, data + size);
    return 1;
  }
  Bytes bytes;
};

// Puts input into sink in pieces of piece bytes.
int PutInPieces(ByteSink* sink, const Bytes& input, size_t piece) {
  // Splits input into consecutive slices, the last one shorter: 17 bytes with piece 5 go in as 5,
  // 5, 5 and 2. Empty input makes no Put call at all. The first Put that returns 0 stops the loop
  // and makes the result 0.
  for (size_t at = 0; at < input.size(); at += piece)
    if (!sink->Put(input.data() + at, std::min(piece, input.size() - at))) return 0;
  return 1;
}

struct Cipher {
  int algorithm;  // 0 for Blowfish
  CipherMode mode;
  CipherOrder order;
  // How many leading characters of kKey form the key for this case.
  size_t key_digits;
};

// Single DES takes only the EDE order with 16 digits, triple DES takes EDE with 32 digits and EEE
// with 48, and Blowfish takes 112 digits, each in both ECB and CBC.
const Cipher kCipherCases[] = {
    {kDesSingle, CipherMode::kEcb, CipherOrder::kEde, 16},
    {kDesSingle, CipherMode::kCbc, CipherOrder::kEde, 16},
    {kDesTriple, CipherMode::kEcb, CipherOrder::kEde, 32},
    {kDesTriple, CipherMode::kCbc, CipherOrder::kEde, 32},
    {kDesTriple, CipherMode::kEcb, CipherOrder::kEee, 48},
    {kDesTriple, CipherMode::kCbc, CipherOrder::kEee, 48},
    {0, CipherMode::kEcb, CipherOrder::kEde, 112},
    {0, CipherMode::kCbc, CipherOrder::kEde, 112},
};

// Both drivers share one job, one recording host and one scratch folder, so their messages and
// last error codes are compared under the same conditions.
class StreamTest : public ::testing::Test {
 protected:
  // The whole-file driver on input: its result, output and findings.
  int FileDriver(const Cipher& c, Direction direction, const Bytes& input, Bytes* output,
                 StreamResult* found) {
    // Each call overwrites dir/in and dir/out, so a later call never sees an earlier call's files.
    WriteBytes(dir / "in", input);
    Secret key(kKey.substr(0, c.key_digits));
    // A nonzero algorithm goes to des() together with the order, while 0 goes to bf(), which takes
    // no order.
    int ok = c.algorithm ? des(job, dir / "in", dir / "out", key, kIv, c.algorithm, c.mode, c.order,
                               direction, found)
                         : bf(job, dir / "in", dir / "out", key, kIv, c.mode, direction, found);
    *output = ReadBytes(dir / "out");
    return ok;
  }
  // The stream is given the same path that FileDriver writes, but it gets its bytes only through
  // Put.
  int StreamDriver(const Cipher& c, Direction direction, const Bytes& input, size_t piece,
                   Bytes* output, StreamResult* found) {
    Collect sink;
    // The stream writes into sink, which must outlive it; both are locals of this call.
    CipherStream stream(job, &sink, dir / "in");
    Secret key(kKey.substr(0, c.key_digits));
    int ok = c.algorithm ? stream.StartDes(key, kIv, c.algorithm, c.mode, c.order, direction)
                         : stream.StartBf(key, kIv, c.mode, direction);
    // Short-circuit order: a failed Start skips every Put, and a failed Put skips Finish. Output
    // and result are copied out even on failure, so callers can still compare them.
    ok = ok && PutInPieces(&stream, input, piece) && stream.Finish();
    *output = sink.bytes;
    *found = stream.result();
    return ok;
  }

  // Declared before host and job, because members are built in declaration order and both
  // references below bind to this object.
  ScopedRecordingHost scoped;
  RecordingHost& host = scoped.host;
  Job& job = scoped.job;
  ScratchDir dir;
};

// 1 feeds byte by byte, 7 and 9 fall just below and just above one 8-byte cipher block, and 1 <<
// 20 is larger than every input, so the whole input arrives in a single Put.
const size_t kPieces[] = {1, 7, 9, 4096, 16385, 1 << 20};

TEST_F(StreamTest, CipherStreamWritesWhatTheDriversWrite) {
  // Sizes: empty, one byte, one 8-byte block, a block plus 5, and the neighbours of 16384. Each
  // size seeds its own random data, so every run repeats the same bytes.
  for (size_t size : {0, 1, 8, 13, 16383, 16384, 16385, 40000}) {
    Bytes plain = RandomBytes(size, static_cast<uint32_t>(size));
    for (const Cipher& c : kCipherCases) {
      Bytes encrypted;
      StreamResult file_found;
      // The file driver's ciphertext and findings are the reference that every piece size is
      // checked against.
      ASSERT_EQ(FileDriver(c, Direction::kEncrypt, plain, &encrypted, &file_found), 1);
      for (size_t piece : kPieces) {
        // Only the 40000-byte input is skipped here, and only for 1- and 7-byte pieces; it is
        // still fed in pieces of 9 and larger.
        if (size > 20000 && piece < 9) continue;
        SCOPED_TRACE(testing::Message()
                     << "size " << size << " algorithm " << c.algorithm << " mode "
                     << static_cast<int>(c.mode) << " piece " << piece);
        Bytes out;
        StreamResult found;
        ASSERT_EQ(StreamDriver(c, Direction::kEncrypt, plain, piece, &out, &found), 1);
        EXPECT_EQ(out, encrypted);
        EXPECT_EQ(found.crc, file_found.crc);
        EXPECT_EQ(found.size, file_found.size);
        // Decrypts the file driver's ciphertext rather than the stream's own, so this step checks
        // against the reference even if stream encryption were off.
        ASSERT_EQ(StreamDriver(c, Direction::kDecrypt, encrypted, piece, &out, &found), 1);
        EXPECT_EQ(out, plain);
        // Decryption must report the same crc the file driver reported while encrypting, and a
        // size equal to the plaintext length.
        EXPECT_EQ(found.crc, file_found.crc);
        EXPECT_EQ(found.size, size);
      }
    }
  }
  // None of the sizes, cases or piece sizes may show a message through the host.
  EXPECT_TRUE(host.messages.empty());
}

// Streams this system did not write fail alike, with the same message.
TEST_F(StreamTest, CipherStreamRefusesWhatTheDriversRefuse) {
  // Sixteen bytes followed by one more byte; the variants below change or extend only what comes
  // after the sixteen.
  Bytes good = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 5};
  // Streams too short for any whole block: empty, single bytes, two bytes, and one 8-byte block
  // with nothing after it.
  std::vector<Bytes> streams = {{}, {0}, {3}, {1, 2}, {1, 2, 3, 4, 5, 6, 7, 8}, good};
  Bytes count_9 = good;
  count_9.back() = 9;
  Bytes zero_after_blocks = good;
  zero_after_blocks.back() = 0;
  Bytes extra = good;
  extra.push_back(0);
  // 16386 random bytes, with a seed different from any plaintext above.
  Bytes long_tail = RandomBytes(16384 + 2, 1);
  for (const Bytes& b : {count_9, zero_after_blocks, extra, long_tail}) streams.push_back(b);
  // Single DES in CBC mode, the second entry of kCipherCases.
  const Cipher& c = kCipherCases[1];
  for (const Bytes& stream : streams) {
    SCOPED_TRACE(testing::Message() << "stream of " << stream.size());
    Bytes file_out, out;
    StreamResult file_found, found;
    // Messages are cleared before each driver runs and the last error code is read right after it,
    // so each comparison covers exactly one call.
    host.messages.clear();
    int file_ok = FileDriver(c, Direction::kDecrypt, stream, &file_out, &file_found);
    uint32_t file_status = GetLastErrorCode();
    std::vector<RecordedMessage> file_messages = host.messages;
    host.messages.clear();
    for (size_t piece : {1, 5, 4096}) {
      // The stream must match the file driver on success and on failure alike: the same result,
      // the same code and the same message texts in the same order.
      EXPECT_EQ(StreamDriver(c, Direction::kDecrypt, stream, piece, &out, &found), file_ok);
      EXPECT_EQ(GetLastErrorCode(), file_status);
      ASSERT_EQ(host.messages.size(), file_messages.size());
      for (size_t i = 0; i < file_messages.size(); ++i)
        EXPECT_EQ(host.messages[i].text, file_messages[i].text);
      // Outputs are compared only when the file driver succeeded.
      if (file_ok) {
        EXPECT_EQ(out, file_out);
      }
      host.messages.clear();
    }
  }
}

TEST_F(StreamTest, DeflaterWritesWhatZipWrites) {
  // 20000 'q', then 30000 random bytes, then the remaining 30000 'q': 80000 bytes in total, with
  // long repeats on both sides of data that does not compress.
  Bytes mixed(50000, 'q');
  Bytes noise = RandomBytes(30000, 3);
  mixed.insert(mixed.begin() + 20000, noise.begin(), noise.end());
  // Cases: empty, a single byte, 16384 random bytes, and the mixed buffer.
  for (const Bytes& plain : {Bytes{}, Bytes{'a'}, RandomBytes(16384, 2), mixed}) {
    WriteBytes(dir / "plain", plain);
    StreamResult zipped;
    // zip()'s whole-file output is the expected deflater output, byte for byte.
    ASSERT_EQ(zip(job, dir / "plain", dir / "gz", &zipped), 1);
    Bytes expected = ReadBytes(dir / "gz");
    for (size_t piece : kPieces) {
      SCOPED_TRACE(testing::Message() << "size " << plain.size() << " piece " << piece);
      Collect sink;
      Deflater deflater(job, &sink, dir / "plain");
      ASSERT_EQ(deflater.Start(), 1);
      ASSERT_EQ(PutInPieces(&deflater, plain, piece), 1);
      ASSERT_EQ(deflater.Finish(), 1);
      EXPECT_EQ(sink.bytes, expected);
      // The size the deflater reports must equal the number of bytes it handed to the sink.
      EXPECT_EQ(deflater.output_size(), expected.size());
    }
  }
}

// Sound, damaged and odd gzip streams: the inflater accepts what unzip() accepts with the same
// plaintext, and refuses the rest with unzip()'s message.
TEST_F(StreamTest, InflaterReadsWhatUnzipReads) {
  // zip()'s result is not checked here and no findings are asked for; the gzip bytes are read back
  // from dir/gz.
  auto gzip = [this](const Bytes& plain) {
    WriteBytes(dir / "plain", plain);
    zip(job, dir / "plain", dir / "gz", nullptr);
    return ReadBytes(dir / "gz");
  };
  // 30000 'z' followed by 20000 random bytes.
  Bytes text(30000, 'z');
  Bytes noise = RandomBytes(20000, 4);
  text.insert(text.end(), noise.begin(), noise.end());
  const Bytes one = gzip(text);
  const Bytes two = gzip({'t', 'w', 'o'});
  auto cat = [](Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // Keeps the first n bytes; n must not exceed a.size().
  auto cut = [](const Bytes& a, size_t n) { return Bytes(a.begin(), a.begin() + n); };
  Bytes bad_crc = one;
  // A gzip member ends with a 4-byte CRC-32 and a 4-byte length, so size minus 6 falls inside the
  // CRC; this flips its lowest bit.
  bad_crc[bad_crc.size() - 6] ^= 1;
  Bytes bad_data = one;
  // Inverts every bit of byte 40 of the first stream.
  bad_data[40] ^= 0xff;
  Bytes bad_flags = two;
  // Byte 3 of a gzip header is the flag byte; 0xe0 sets its three top bits, which the gzip format
  // reserves.
  bad_flags[3] = 0xe0;
  // Trailing data runs from a whole second member down to bare garbage and partial magic bytes
  // (0x1f, 0x1f 0x8b, and those plus method 8). After those come truncations, the damaged streams,
  // and gzip of nothing.
  std::vector<Bytes> streams = {
      one,
      cat(one, two),
      cat(one, {'x'}),
      cat(one, {'x', 'y', 'z'}),
      cat(one, {0x1f}),
      cat(one, {0x1f, 0x8b}),
      cat(one, {0x1f, 0x8b, 8}),
      cat(one, cut(two, 12)),
      {},
      {0x1f},
      {0x1f, 0x8b},
      {'p', 'l', 'a', 'i', 'n'},
      cut(one, 5),
      cut(one, 10),
      cut(one, one.size() / 2),
      cut(one, one.size() - 1),
      bad_crc,
      bad_data,
      bad_flags,
      gzip({}),
  };
  for (size_t i = 0; i < streams.size(); ++i) {
    const Bytes& stream = streams[i];
    WriteBytes(dir / "in.gz", stream);
    host.messages.clear();
    // The code and messages are captured right after unzip(), before any later call can replace
    // them; dir/out is read even when unzip() failed.
    int unzip_ok = unzip(job, dir / "in.gz", dir / "out", nullptr);
    uint32_t unzip_status = GetLastErrorCode();
    std::vector<RecordedMessage> unzip_messages = host.messages;
    Bytes unzipped = ReadBytes(dir / "out");
    for (size_t piece : {1, 3, 4096, 1 << 20}) {
      SCOPED_TRACE(testing::Message() << "stream " << i << " piece " << piece);
      host.messages.clear();
      Collect sink;
      Inflater inflater(job, &sink);
      // Put must accept every piece of every stream, damaged ones included, so each verdict has to
      // come from Finish.
      ASSERT_EQ(PutInPieces(&inflater, stream, piece), 1);
      EXPECT_EQ(inflater.Finish(), unzip_ok);
      EXPECT_EQ(GetLastErrorCode(), unzip_status);
      ASSERT_EQ(host.messages.size(), unzip_messages.size());
      for (size_t m = 0; m < unzip_messages.size(); ++m) {
        // Captions are compared as well as texts, because the inflater must report under unzip()'s
        // name.
        EXPECT_EQ(host.messages[m].caption, unzip_messages[m].caption);
        EXPECT_EQ(host.messages[m].text, unzip_messages[m].text);
      }
      if (unzip_ok) {
        EXPECT_EQ(sink.bytes, unzipped);
      }
    }
  }
}
}  // namespace
