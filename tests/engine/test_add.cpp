// The encryption pipeline: what one added member holds on disk for each stage combination, the
// progress lines, the compression ratio, and failures that leave no temporary file behind.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "ciphers.h"
#include "compress.h"
#include "container.h"
#include "display.h"
#include "driver.h"
#include "encode.h"
#include "file.h"
#include "job.h"
#include "path.h"
#include "recording_host.h"
#include "scratch.h"
#include "status.h"
#include "temp_file.h"

using namespace crv;

namespace {
const std::string kKey8 = "0123456789ABCDEF";
const std::string kKey16 = "0123456789ABCDEFFEDCBA9876543210";
const std::string kKey24 = "0123456789ABCDEFFEDCBA987654321089ABCDEF01234567";
const std::string kKey56 =
    "000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F"
    "202122232425262728292A2B2C2D2E2F3031323334353637";
const std::string kIv = "1122334455667788";

// Reads four bytes starting at `at` as a little-endian value. The top byte is cast before it is
// shifted, so a byte of 0x80 or more cannot run into the sign bit of an int. Example: bytes 04 03
// 02 01 give 0x01020304.
uint32_t Get32(const std::vector<uint8_t>& v, size_t at) {
  return v[at] | v[at + 1] << 8 | v[at + 2] << 16 | static_cast<uint32_t>(v[at + 3]) << 24;
}

// zlib CRC-32 of the whole buffer, seeded with 0, in the form the records store. An empty buffer
// gives 0.
uint32_t Crc(const std::vector<uint8_t>& bytes) {
  return static_cast<uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
}

// Inflates a whole gzip stream in one call. Adding 16 to MAX_WBITS makes inflate expect the gzip
// wrapper rather than a raw zlib stream.
std::vector<uint8_t> Gunzip(const std::vector<uint8_t>& gz) {
  z_stream s{};
  EXPECT_EQ(inflateInit2(&s, 16 + MAX_WBITS), Z_OK);
  // The output is capped at 1 MiB. A stream that inflates to more than that cannot reach
  // Z_STREAM_END, so the expectation below would fail. The sources here are at most 43000 bytes.
  std::vector<uint8_t> out(1 << 20);
  s.next_in = const_cast<uint8_t*>(gz.data());
  s.avail_in = static_cast<uInt>(gz.size());
  s.next_out = out.data();
  s.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(inflate(&s, Z_FINISH), Z_STREAM_END);
  // total_out is the count actually produced, so the buffer is cut down to the inflated length.
  out.resize(s.total_out);
  inflateEnd(&s);
  return out;
}

// The pipeline as it was before it ran in one pass: each stage a whole-file transformation
// through temporary files (zip, then des or bf), the result appended with CopyTmpFile2ArcFile.
int MultiFileAdd(Job& job, File& container, MemberHeader* rec) {
  const std::string& source = rec->name;
  // Taken once and used for both header writes, so the final header takes exactly the room the
  // provisional one reserved.
  const uint32_t length = HeaderLength(*rec);
  int64_t position = 0;
  // Remembers where this member's header starts. The container may already hold bytes in front of
  // it; the comparison test writes "lead" first.
  if (!SeekFile(container, 0, SEEK_CUR, &position)) return 0;
  // A provisional header holds the record before its CRC and sizes are known. It is overwritten
  // once the data is in place.
  if (!write_header(job, container, *rec, length)) return 0;
  TemporaryFile compressed(job, "add"), encrypted(job, "add");
  // Each stage reports its byte count and CRC in its own result. Which of them feed the header
  // depends on which stages ran.
  StreamResult zipped, ciphered, stored;
  bool compression_ran = false, encryption_ran = false;
  if (job.compression_type == Compression::kDeflate) {
    if (!GetFileNameTemp(job, &compressed.path, job.temp_folder)) return 0;
    std::string line = FormatMsg("Compressing %s using ZIP", {NamePart(source)});
    int index = job.host->AddProgressLine(line);
    // zip reports the count and CRC of its uncompressed input, as the compression test checks.
    if (!zip(job, source, compressed.path, &zipped)) return 0;
    uint64_t size = 0;
    // The compressed size is taken from the temporary file on disk, not from zip's result.
    GetFileSizeByName(compressed.path, &size);
    // The ratio is in tenths of a percent, compressed over original. For example, 50 of 100 bytes
    // gives 500, shown as 50.0%.
    uint32_t ratio =
        CompressionRatio(static_cast<uint32_t>(size), static_cast<uint32_t>(zipped.size));
    // The in-progress line is removed before the finished line with its ratio is added. Only the
    // finished line reaches the run lines and the log.
    job.host->DeleteProgressLine(index);
    AddRunLine(job, FormatMsg("%s, Ratio: %d.%d%%", {line, ratio / 10, ratio % 10}),
               LogLevel::kAll);
    compression_ran = true;
  }
  if (job.encryption_type != CipherType::kNone) {
    // FindCipher gives null for a combination without a driver, such as mode 2. Then nothing is
    // encrypted, yet the header still carries the chosen codes.
    if (const CipherInfo* c =
            FindCipher(job.encryption_type, job.encryption_mode, job.encryption_order)) {
      if (!GetFileNameTemp(job, &encrypted.path, job.temp_folder)) return 0;
      // Encryption reads the compressed temporary file when zip ran, otherwise the source itself.
      const std::string& input = compression_ran ? compressed.path : source;
      AddRunLine(job, FormatMsg(c->encrypt_line, {NamePart(source)}), LogLevel::kAll);
      // Only CBC receives the IV; ECB gets an empty Secret.
      Secret iv = job.encryption_mode == CipherMode::kCbc ? job.current_iv : Secret();
      // Blowfish takes neither a DES algorithm nor an order. The DES driver gets the cipher's
      // des_algorithm together with the job's mode and order.
      int ok = c->driver == Driver::kBlowfish
                   ? bf(job, input, encrypted.path, job.current_key, iv, job.encryption_mode,
                        Direction::kEncrypt, &ciphered)
                   : des(job, input, encrypted.path, job.current_key, iv, c->des_algorithm,
                         job.encryption_mode, job.encryption_order, Direction::kEncrypt, &ciphered);
      if (!ok) return 0;
      encryption_ran = true;
    }
  }
  // The last stage that ran supplies the bytes appended to the container.
  const std::string& data = encryption_ran    ? encrypted.path
                            : compression_ran ? compressed.path
                                              : source;
  // Appends the chosen file at the current position, just past the provisional header. The byte
  // count and CRC of what was written come back in stored.
  if (!CopyTmpFile2ArcFile(job, container, data, &stored)) return 0;
  // Goes back to the header's start so the final header replaces the provisional one.
  if (!SeekFile(container, position, SEEK_SET)) return 0;
  // With encryption, the CRC is the cipher's CRC of its own input; the first test checks it
  // against the decrypted stream. Without encryption it is zip's CRC of the source, or the copy's
  // CRC when no stage ran.
  rec->crc = encryption_ran ? ciphered.crc : compression_ran ? zipped.crc : stored.crc;
  rec->stored_length = static_cast<uint32_t>(stored.size);
  // The original size comes from the first stage that read the source: zip's input count, else the
  // cipher's, else the copy's.
  rec->original_size = static_cast<uint32_t>(compression_ran  ? zipped.size
                                             : encryption_ran ? ciphered.size
                                                              : stored.size);
  if (!write_header(job, container, *rec, length)) return 0;
  // Leaves the position after the member data, at the end, for whatever the caller writes next;
  // the comparison test appends "end".
  return SeekFile(container, 0, SEEK_END);
}

// The one member record of a container file as it lies on disk.
struct Record {
  // The header body: everything after the two length bytes and the checksum byte.
  std::vector<uint8_t> body;
  // Everything after the header. Each test writes a single member, so this is that member's stored
  // data.
  std::vector<uint8_t> data;
  // Body offsets 40, 44 and 48 hold the CRC, the stored length and the original size, as the
  // layout test in the container tests shows.
  uint32_t crc() const { return Get32(body, 40); }
  uint32_t stored_length() const { return Get32(body, 44); }
  uint32_t original_size() const { return Get32(body, 48); }
};

// The first two bytes are the body length, low byte first. Byte 2 is the checksum and is skipped
// here; the body follows it. Example: a length of 70 puts the data at offset 73.
Record ReadRecord(const std::vector<uint8_t>& file) {
  Record r;
  long length = file.at(0) | file.at(1) << 8;
  r.body.assign(file.begin() + 3, file.begin() + 3 + length);
  r.data.assign(file.begin() + 3 + length, file.end());
  return r;
}

// Runs one job against a recording host. Temporary files go to their own scratch folder, so a test
// can check that the folder is empty after add. The key and IV start as kKey8 and kIv.
class AddTest : public ::testing::Test {
 protected:
  AddTest() {
    job.temp_folder = temps.path();
    job.current_key = kKey8;
    job.current_iv = kIv;
  }

  // Adds source as the only member of a fresh container file; returns add's result and, in
  // *added, the record add filled.
  int AddOne(const std::string& source, MemberHeader* added = nullptr) {
    File container;
    EXPECT_EQ(CreateFileWrite(out, &container), 1);
    MemberHeader rec;
    // GetHeader fills the record from the source file and the job's current stage choices.
    EXPECT_EQ(GetHeader(job, &rec, source), 1);
    // add fills the record's CRC and sizes in place. The record is copied out afterwards, so the
    // caller can compare it with the header on disk.
    int result = add(job, container, &rec);
    if (added) *added = rec;
    return result;
  }

  // Decrypts stored data through two scratch files. Type 3 runs bf; any other type is passed to
  // des as its algorithm argument. The IV is always kIv, the same value the fixture gives the job,
  // so it matches what add encrypted with.
  std::vector<uint8_t> Decrypt(const std::vector<uint8_t>& stream, int type, uint32_t mode,
                               uint32_t order, const std::string& key) {
    WriteBytes(dir / "stream", stream);
    int ok = type == 3 ? bf(job, dir / "stream", dir / "plain", key, kIv,
                            static_cast<CipherMode>(mode), Direction::kDecrypt, nullptr)
                       : des(job, dir / "stream", dir / "plain", key, kIv, type,
                             static_cast<CipherMode>(mode), static_cast<CipherOrder>(order),
                             Direction::kDecrypt, nullptr);
    EXPECT_EQ(ok, 1);
    return ReadBytes(dir / "plain");
  }

  // Owns the job and the recording host. host and job are references into it and are declared
  // after it, so it is built first.
  ScopedRecordingHost scoped;
  RecordingHost& host = scoped.host;
  Job& job = scoped.job;
  ScratchDir dir;
  // The job's temporary folder, kept apart from dir so that an empty listing shows every stage
  // file was removed.
  ScratchDir temps;
  std::string out = dir / "out.crv98";
};

// The CRC covers the cipher input when encrypting and the plaintext otherwise; the original size
// is the source length, 0 for an empty source whatever the stages.
TEST_F(AddTest, CrcAndSizesForEveryStageCombination) {
  // 43000 bytes: a compressible run of 'a' followed by 3000 random bytes. The loop also uses an
  // empty source, and each source goes through all four stage combinations.
  std::vector<uint8_t> text(40000, 'a');
  std::vector<uint8_t> noise = RandomBytes(3000, 5);
  text.insert(text.end(), noise.begin(), noise.end());
  for (const std::vector<uint8_t>& source : {text, std::vector<uint8_t>{}}) {
    for (uint32_t compression : {0u, 1u}) {
      for (uint32_t encryption : {0u, 1u}) {
        SCOPED_TRACE(testing::Message() << "size " << source.size() << " zip " << compression
                                        << " des " << encryption);
        job.compression_type = static_cast<Compression>(compression);
        // Code 1 is decrypted below as single DES in mode 0 with the 8-byte key.
        job.encryption_type = static_cast<CipherType>(encryption);
        WriteBytes(dir / "src.bin", source);
        MemberHeader added;
        ASSERT_EQ(AddOne(dir / "src.bin", &added), 1);
        EXPECT_EQ(GetLastErrorCode(), 0u);
        Record r = ReadRecord(ReadBytes(out));
        // The record add returns holds what its header on disk holds.
        EXPECT_EQ(added.crc, r.crc());
        EXPECT_EQ(added.stored_length, r.stored_length());
        EXPECT_EQ(added.original_size, r.original_size());

        std::vector<uint8_t> stage = r.data;
        if (encryption) {
          stage = Decrypt(r.data, kDesSingle, 0, 0, kKey8);
          // The cipher stream is its input padded up to whole 8-byte blocks, plus one byte. For
          // example, 43000 bytes of input (already a multiple of 8) gives 43001, and an empty
          // input gives 1.
          EXPECT_EQ(r.data.size(), (stage.size() + 7) / 8 * 8 + 1);
        }
        // With encryption, the CRC is that of the decrypted stream, the cipher's input, which is
        // the compressed data when zip also ran.
        EXPECT_EQ(r.crc(), Crc(encryption ? stage : source));
        // The gzip stream of an empty source still has its wrapper, and it inflates back to zero
        // bytes.
        if (compression) stage = Gunzip(stage);
        EXPECT_EQ(stage, source);
        EXPECT_EQ(r.stored_length(), r.data.size());
        EXPECT_EQ(r.original_size(), source.size());
        // Temporary files of both stages are gone after each add.
        EXPECT_TRUE(temps.List().empty());
      }
    }
  }
  // None of the eight adds showed a message.
  EXPECT_TRUE(host.messages.empty());
}

// Each offered cipher choice runs the matching cipher and shows its line; other combinations
// store the data as it is.
TEST_F(AddTest, CipherChoiceSelectsCipherAndLine) {
  struct Case {
    uint32_t type, mode, order;
    const std::string& key;
    const char* line;
  };
  // Type 1 is single DES and type 2 triple DES: order 0 (EDE) uses the 16-byte key, order 1 (EEE)
  // the 24-byte key. Type 3 is Blowfish with the 56-byte key. Mode 0 is ECB and mode 1 is CBC.
  // Single DES and Blowfish lines name no order, whatever order is set.
  const Case cases[] = {
      {1, 0, 1, kKey8, "Encrypting src.bin using DES I ECB"},
      {1, 1, 0, kKey8, "Encrypting src.bin using DES I CBC"},
      {2, 0, 0, kKey16, "Encrypting src.bin using DES III ECB EDE"},
      {2, 0, 1, kKey24, "Encrypting src.bin using DES III ECB EEE"},
      {2, 1, 0, kKey16, "Encrypting src.bin using DES III CBC EDE"},
      {2, 1, 1, kKey24, "Encrypting src.bin using DES III CBC EEE"},
      {3, 0, 0, kKey56, "Encrypting src.bin using BlowFish ECB"},
      {3, 1, 1, kKey56, "Encrypting src.bin using BlowFish CBC"},
  };
  std::vector<uint8_t> source = RandomBytes(20000, 9);
  WriteBytes(dir / "src.bin", source);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Cleared for each case, so every add must show exactly its own encrypt line.
    host.lines.clear();
    job.encryption_type = static_cast<CipherType>(c.type);
    job.encryption_mode = static_cast<CipherMode>(c.mode);
    job.encryption_order = static_cast<CipherOrder>(c.order);
    job.current_key = c.key;
    ASSERT_EQ(AddOne(dir / "src.bin"), 1);
    EXPECT_EQ(host.lines, std::vector<std::string>{c.line});
    // The round trip through the matching decryptor shows that the selected cipher actually ran,
    // not only that its line appeared.
    EXPECT_EQ(Decrypt(ReadRecord(ReadBytes(out)).data, c.type, c.mode, c.order, c.key), source);
  }

  host.lines.clear();
  job.encryption_type = CipherType::kDes;
  // Mode 2 has no driver: the data is stored unchanged and no line is shown.
  job.encryption_mode = static_cast<CipherMode>(2);
  ASSERT_EQ(AddOne(dir / "src.bin"), 1);
  Record r = ReadRecord(ReadBytes(out));
  EXPECT_EQ(r.data, source);
  EXPECT_EQ(r.body[8], 1);  // the header keeps the chosen code
  EXPECT_TRUE(host.lines.empty());
}

TEST_F(AddTest, CompressionLineShowsRatio) {
  // A log file sends the run lines to disk as well, at a logging level that admits the finished
  // line.
  LogRecord log;
  log.path = dir / "run.log";
  ASSERT_EQ(CreateFileWrite(log.path, &log.file), 1);
  job.log = &log;
  job.logging_level = LogLevel::kAll;
  job.compression_type = Compression::kDeflate;
  // For an empty source, CompressionRatio(x, 0) is 0, so the line shows 0.0%.
  WriteBytes(dir / "empty.txt", {});
  ASSERT_EQ(AddOne(dir / "empty.txt"), 1);
  EXPECT_EQ(host.lines, std::vector<std::string>{"Compressing empty.txt using ZIP, Ratio: 0.0%"});
  // Only the finished line is logged.
  std::vector<uint8_t> logged = ReadBytes(log.path);
  // Logged lines end in CR LF.
  EXPECT_EQ(std::string(logged.begin(), logged.end()),
            "Compressing empty.txt using ZIP, Ratio: 0.0%\r\n");

  host.lines.clear();
  WriteBytes(dir / "zeros.bin", std::vector<uint8_t>(100000, 0));
  ASSERT_EQ(AddOne(dir / "zeros.bin"), 1);
  uint64_t stored = ReadRecord(ReadBytes(out)).stored_length();
  // The expected ratio in tenths of a percent, rounded half up by adding half the 100000-byte
  // source. For example, 150 stored bytes give (150000 + 50000) / 100000 = 2, shown as 0.2%.
  uint64_t tenths = (stored * 1000 + 50000) / 100000;
  EXPECT_EQ(host.lines, std::vector<std::string>{"Compressing zeros.bin using ZIP, Ratio: " +
                                                 std::to_string(tenths / 10) + "." +
                                                 std::to_string(tenths % 10) + "%"});
  // After the add, recording-host field 2186 is expected to hold the input path between spaces.
  EXPECT_EQ(host.fields[2186], " Input file: " + (dir / "zeros.bin") + " ");
}

TEST(CompressionRatio, RoundsAndAvoidsOverflow) {
  struct Case {
    uint32_t compressed, source, ratio;
  };
  // The ratio is compressed over source in tenths of a percent, rounded half up, and 0 for an
  // empty source. It exceeds 1000 when the data grew: 30 over 20 gives 1500. 1 over 2000 is
  // exactly 0.5 and rounds to 1, while 1 over 2001 falls just short of half and gives 0.
  constexpr Case kCases[] = {
      {0, 0, 0},
      {5, 0, 0},
      {50, 100, 500},
      {1, 3, 333},
      {2, 3, 667},
      {30, 20, 1500},
      {1, 2000, 1},  // 0.5 rounds up
      {1, 2001, 0},
      // Large values would overflow x 1000; the denominator shrinks instead.
      {3000000000u, 4000000000u, 750},
      {429496730, 429496730, 1000},
      {0xFFFFFFFFu, 0xFFFFFFFFu, 1000},
      {1000000, 4000000000u, 0},
  };
  for (const Case& c : kCases)
    EXPECT_EQ(CompressionRatio(c.compressed, c.source), c.ratio)
        << c.compressed << " / " << c.source;
}

// A write failure inside a stage fails add and removes its intermediate files.
TEST_F(AddTest, FailedStageLeavesNoTemporaryFile) {
  // Both stages are on, so a temporary file exists when the fault strikes.
  job.compression_type = Compression::kDeflate;
  job.encryption_type = CipherType::kDes;
  WriteBytes(dir / "src.bin", RandomBytes(50000, 3));
  // Writes 1 to 4 are the provisional header; 5 is the cipher's first.
  SetWriteFault(5, EIO);
  EXPECT_EQ(AddOne(dir / "src.bin"), 0);
  // The failed write leaves a nonzero status.
  EXPECT_NE(GetLastErrorCode(), 0u);
  EXPECT_TRUE(temps.List().empty());

  // An abort requested before add also fails it, with status 2581, and leaves the temporary folder
  // empty as well.
  job.RequestAbort();
  EXPECT_EQ(AddOne(dir / "src.bin"), 0);
  EXPECT_EQ(GetLastErrorCode(), 2581u);
  EXPECT_TRUE(temps.List().empty());
}

TEST_F(AddTest, CopyFailuresReportTheirMessage) {
  File container;
  ASSERT_EQ(CreateFileWrite(out, &container), 1);
  // A missing input fails when it is opened: status 2014 and one message giving the function, the
  // path and errno 2 (ENOENT).
  EXPECT_EQ(CopyTmpFile2ArcFile(job, container, dir / "missing", nullptr), 0);
  EXPECT_EQ(GetLastErrorCode(), 2014u);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].caption, "CopyTmpFile2ArcFile()");
  EXPECT_EQ(host.messages[0].text, "CopyTmpFile2ArcFile() : CreateFile(read) failed for " +
                                       (dir / "missing") + " with errno 2");

  WriteBytes(dir / "src.bin", RandomBytes(40000, 4));
  // 40000 bytes fit the copy as 32768 and then 40000 - 32768 = 7232 bytes. Failing the second
  // write reports 7232 bytes with errno 28 (ENOSPC).
  SetWriteFault(2, ENOSPC);
  EXPECT_EQ(CopyTmpFile2ArcFile(job, container, dir / "src.bin", nullptr), 0);
  EXPECT_EQ(GetLastErrorCode(), 2001u);
  EXPECT_EQ(host.messages.back().text,
            "CopyTmpFile2ArcFile() : WriteFile() failed for 7232 bytes with errno 28");
}

// A file too long for the 32-bit size fields is refused before its header is written.
TEST_F(AddTest, RefusesFileOf4GiB) {
  std::string big = dir / "big.bin";
  WriteBytes(big, {});
  // Grows the empty file to 2^32 bytes, one more than the largest value a 32-bit size field can
  // hold.
  ASSERT_EQ(truncate(big.c_str(), int64_t{1} << 32), 0);
  EXPECT_EQ(AddOne(big), 0);
  EXPECT_EQ(GetLastErrorCode(), 2603u);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].text,
            "add() : " + big + " is 4 GB or larger and cannot be stored in a container");
  // Refused before anything is written: the container stays empty.
  EXPECT_TRUE(ReadBytes(out).empty());
  EXPECT_TRUE(temps.List().empty());
}
// The one-pass pipeline writes the very bytes the pipeline through temporary files wrote, with
// the same progress lines and log, for every stage combination and sizes around the block,
// chunk and buffer lengths.
TEST_F(AddTest, OnePassWritesTheBytesOfTheMultiFilePipeline) {
  struct Choice {
    uint32_t type, mode, order;
    const std::string& key;
  };
  // Each choice gives type, mode, order and key; type 0 means no cipher. The key follows the type
  // as in the cipher choice test.
  const Choice choices[] = {
      {0, 0, 0, kKey8},  {1, 0, 0, kKey8},  {1, 1, 0, kKey8},  {2, 0, 0, kKey16},
      {2, 0, 1, kKey24}, {2, 1, 0, kKey16}, {2, 1, 1, kKey24}, {3, 0, 0, kKey56},
      {3, 1, 0, kKey56}, {1, 2, 0, kKey8},  // a mode without a driver: stored as it is
  };
  std::vector<uint8_t> mixed(20000, 'x');
  std::vector<uint8_t> noise = RandomBytes(40000, 21);
  mixed.insert(mixed.begin() + 10000, noise.begin(), noise.end());
  // Sizes at the edges: empty, one byte, 7 and 8 around an 8-byte block, 16383 and 16384 around
  // 16384, and 32769 just past 32768. mixed is 60000 bytes with 40000 random bytes inside a run of
  // 'x'.
  std::vector<std::vector<uint8_t>> sources = {{},
                                               {'a'},
                                               RandomBytes(7, 1),
                                               RandomBytes(8, 2),
                                               RandomBytes(16383, 3),
                                               RandomBytes(16384, 4),
                                               RandomBytes(32769, 5),
                                               mixed};
  // Large enough for the cipher to run on a thread of its own behind the compressor.
  std::vector<uint8_t> large;
  while (large.size() < (3u << 19)) large.insert(large.end(), mixed.begin(), mixed.end());
  // Built from whole copies of mixed until it reaches 3 << 19 = 1572864 bytes, so it ends at 27
  // copies, 1620000 bytes.
  sources.push_back(large);
  LogRecord log;
  log.path = dir / "run.log";
  // Only the path is set here. The log file is opened again for each pipeline run below.
  job.log = &log;
  job.logging_level = LogLevel::kAll;
  for (const std::vector<uint8_t>& source : sources) {
    WriteBytes(dir / "src.bin", source);
    for (uint32_t compression : {0u, 1u}) {
      for (const Choice& c : choices) {
        SCOPED_TRACE(testing::Message() << "size " << source.size() << " zip " << compression
                                        << " cipher " << c.type << "/" << c.mode << "/" << c.order);
        job.compression_type = static_cast<Compression>(compression);
        job.encryption_type = static_cast<CipherType>(c.type);
        job.encryption_mode = static_cast<CipherMode>(c.mode);
        job.encryption_order = static_cast<CipherOrder>(c.order);
        job.current_key = c.key;
        std::vector<uint8_t> bytes[2];
        std::vector<std::string> lines[2];
        std::vector<uint8_t> logged[2];
        // One header for both: reading the source may change its access time.
        MemberHeader header;
        ASSERT_EQ(GetHeader(job, &header, dir / "src.bin"), 1);
        // old 0 runs add and old 1 runs MultiFileAdd. Each run gets its own container and log, and
        // the results are compared afterwards.
        for (int old = 0; old < 2; ++old) {
          host.lines.clear();
          ASSERT_EQ(CreateFileWrite(log.path, &log.file), 1);
          File container;
          ASSERT_EQ(CreateFileWrite(out, &container), 1);
          // Something in front, as in a container with a stub or earlier members.
          ASSERT_EQ(WriteFile(container, "lead", 4), 4);
          MemberHeader rec = header;
          // Both pipelines start 4 bytes into the file, so each must return to a header that is
          // not at offset 0.
          ASSERT_EQ(old ? MultiFileAdd(job, container, &rec) : add(job, container, &rec), 1);
          // Written after the pipeline returns, so the comparison also checks that each one left
          // the position right after its member.
          ASSERT_EQ(WriteFile(container, "end", 3), 3);
          container.Close();
          log.file.Close();
          bytes[old] = ReadBytes(out);
          lines[old] = host.lines;
          logged[old] = ReadBytes(log.path);
        }
        // Container bytes, progress lines and log must match byte for byte.
        EXPECT_EQ(bytes[0], bytes[1]);
        EXPECT_EQ(lines[0], lines[1]);
        EXPECT_EQ(logged[0], logged[1]);
        EXPECT_TRUE(temps.List().empty());
      }
    }
  }
  EXPECT_TRUE(host.messages.empty());
}

}  // namespace

// A container write that fails on the cipher's thread ends the member like one on the worker's:
// the copy's message, its number as the status, and no temporary file.
TEST_F(AddTest, AFailedWriteBehindTheCompressorIsReportedOnce) {
  // 1 MiB of random bytes followed by 2 MiB of 'z', 3 MiB in all. That is larger than the 1.5 MiB
  // the comparison test uses to put the cipher on its own thread behind the compressor.
  std::vector<uint8_t> source = RandomBytes(1 << 20, 31);
  source.resize(3 << 20, 'z');
  WriteBytes(dir / "src.bin", source);
  job.compression_type = Compression::kDeflate;
  job.encryption_type = CipherType::kDes;
  job.encryption_mode = CipherMode::kCbc;
  job.current_key = kKey8;
  MemberHeader rec;
  ASSERT_EQ(GetHeader(job, &rec, dir / "src.bin"), 1);
  File container;
  ASSERT_EQ(CreateFileWrite(out, &container), 1);
  SetWriteFault(10, ENOSPC);  // the header takes four writes; the data's sixth fails
  EXPECT_EQ(add(job, container, &rec), 0);
  // The same status, 2001, that a failed container write gives in CopyTmpFile2ArcFile when it runs
  // alone.
  EXPECT_EQ(GetLastErrorCode(), 2001u);
  // Exactly one message, even though the write fails on the cipher's thread.
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].caption, "CopyTmpFile2ArcFile()");
  EXPECT_TRUE(temps.List().empty());
}
