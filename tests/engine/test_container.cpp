// Tests of the container format: member headers on disk, the checksum, damaged and truncated
// headers, legacy records, container recognition and member copying.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <numeric>
#include <string>
#include <vector>

#include "container.h"
#include "file.h"
#include "filetime.h"
#include "job.h"
#include "recording_host.h"
#include "scratch.h"
#include "status.h"

using namespace crv;

namespace {

// Every field has a distinct value. name_length counts the name plus its NUL: 21 for this
// 20-character path.
MemberHeader SampleHeader() {
  MemberHeader h;
  h.magic = kContainerMagic;
  h.platform = 2;
  h.compression = 1;
  h.encryption = 2;
  h.mode = 1;
  h.order = 1;
  h.access_time = 0x01BD4F1E12345678ULL;
  h.creation_time = 0x01BD4F1E9ABCDEF0ULL;
  h.write_time = 0x01BD4F1E0F1E2D3CULL;
  h.attributes = 0x21;
  h.crc = 0xCAFEBABE;
  h.stored_length = 5;
  h.original_size = 0x01020304;
  h.name = "/home/user/notes.txt";
  h.name_length = static_cast<uint32_t>(h.name.size()) + 1;
  h.iv = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77};
  return h;
}

// Writes the low `width` bytes of value at offset, least significant first.
void PutLE(std::vector<uint8_t>& v, size_t offset, uint64_t value, int width) {
  for (int i = 0; i < width; ++i) v[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Byte sum from `from` to the end, kept to its low 8 bits, the same checksum calc_headersum
// computes.
uint8_t Sum(const std::vector<uint8_t>& v, size_t from) {
  return static_cast<uint8_t>(std::accumulate(v.begin() + from, v.end(), 0u));
}

// A current-format record assembled from the layout: length bytes, checksum, body.
std::vector<uint8_t> CurrentRecord(uint32_t length, uint32_t name_length, uint32_t extra_length,
                                   const std::string& name) {
  // The body is exactly `length` zero bytes. Each field is written only where the length reaches
  // it, so records too short for a field can still be built. The magic goes at 0, two-byte name
  // and extra lengths at 52 and 54, and the name at 64.
  std::vector<uint8_t> body(length);
  if (length >= 4) PutLE(body, 0, 0x10071937, 4);
  if (length >= 56) {
    PutLE(body, 52, name_length, 2);
    PutLE(body, 54, extra_length, 2);
  }
  // The name is copied without its NUL; the reader must find the end from name_length.
  for (size_t i = 0; i < name.size() && 64 + i < length; ++i) body[64 + i] = name[i];
  // Two length bytes, low first, then the true checksum of the body. Only the lengths can be
  // inconsistent in a record built here.
  std::vector<uint8_t> record = {static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
                                 Sum(body, 0)};
  record.insert(record.end(), body.begin(), body.end());
  return record;
}

// A legacy record: one length byte, checksum, body with tag, lengths, time stamp and name.
std::vector<uint8_t> LegacyRecord(const char* tag, uint32_t length, uint32_t stamp,
                                  const std::string& name, uint32_t name_length) {
  // Built here with a 5-byte tag, 1234 at 5, 1200 at 9 and the time stamp at 13. The name length
  // byte sits at 19 and the name starts at 20. When the body is at least 25 bytes, two bytes go at
  // length - 5 and two at length - 2. The legacy test reads these as stored length, original size,
  // CRC and extra length.
  std::vector<uint8_t> body(length);
  for (int i = 0; i < 5; ++i) body[i] = tag[i];
  PutLE(body, 5, 1234, 4);
  PutLE(body, 9, 1200, 4);
  PutLE(body, 13, stamp, 4);
  body[19] = static_cast<uint8_t>(name_length);
  for (size_t i = 0; i < name.size() && 20 + i < length; ++i) body[20 + i] = name[i];
  if (length >= 25) {
    PutLE(body, length - 5, 0xBEEF, 2);
    PutLE(body, length - 2, 0x0D0A, 2);
  }
  // A single length byte, so a legacy body is at most 255 bytes.
  std::vector<uint8_t> record = {static_cast<uint8_t>(length), Sum(body, 0)};
  record.insert(record.end(), body.begin(), body.end());
  return record;
}

std::vector<uint8_t> Cat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Writes rec with write_header into path and returns the file's bytes.
std::vector<uint8_t> WrittenHeader(Context& ctx, const std::string& path, const MemberHeader& rec) {
  File out;
  EXPECT_EQ(CreateFileWrite(path, &out), 1);
  EXPECT_EQ(write_header(ctx, out, rec, HeaderLength(rec)), 1);
  out.Close();
  return ReadBytes(path);
}

// Reads the first header of the file at path; returns read_header's result.
int ReadFirst(Context& ctx, const std::string& path, MemberHeader* rec, int kind = kKindPlain) {
  File in;
  EXPECT_EQ(OpenFileRead(path, &in), 1);
  uint32_t length = 0;
  // kind selects plain, self-extracting or legacy parsing. The header length read is discarded.
  return read_header(ctx, in, rec, &length, kind);
}

// Sets TZ for one test and puts the previous value back.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* tz) {
    const char* old = std::getenv("TZ");
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv("TZ", tz, 1);
    // tzset makes the C library's local-time conversions use the new TZ straight away.
    tzset();
  }
  ~ScopedTimeZone() {
    // Restores or removes TZ, so later tests see the zone they started with.
    if (had_)
      setenv("TZ", old_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  bool had_ = false;
  std::string old_;
};

TEST(Container, HeadersRoundTripFieldByField) {
  ScopedRecordingHost scoped;
  ScratchDir dir;
  Job& job = scoped.job;
  MemberHeader first = SampleHeader();
  // Two headers with different IVs show that each member's IV is read from its own record.
  first.iv = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
  MemberHeader second = SampleHeader();
  second.iv = {0xF0, 0xE1, 0xD2, 0xC3, 0xB4, 0xA5, 0x96, 0x87};
  second.name = "b";
  second.name_length = 2;
  // The second member has 3 extra bytes and cipher 3, and no data. Two zero bytes follow it, a
  // zero length that makes the third read below return 0.
  second.extra = {9, 8, 7};
  second.extra_length = 3;
  second.encryption = 3;
  second.stored_length = 0;

  {
    File out;
    ASSERT_EQ(CreateFileWrite(dir / "c", &out), 1);
    ASSERT_EQ(write_header(job, out, first, HeaderLength(first)), 1);
    ASSERT_EQ(WriteFile(out, "DATA!", 5), 5);
    ASSERT_EQ(write_header(job, out, second, HeaderLength(second)), 1);
    ASSERT_EQ(WriteFile(out, "\0\0", 2), 2);
  }
  // Changed after writing, so a read that copied the member's IV into the job would show up.
  job.current_iv = "FFFFFFFFFFFFFFFF";

  File in;
  ASSERT_EQ(OpenFileRead(dir / "c", &in), 1);
  MemberHeader got;
  uint32_t length = 0;
  ASSERT_EQ(read_header(job, in, &got, &length, kKindPlain), 1);
  // The 64-byte fixed part plus the 21-byte name.
  EXPECT_EQ(length, 64u + 21u);
  EXPECT_EQ(got.magic, kContainerMagic);
  EXPECT_EQ(got.platform, 2);
  EXPECT_EQ(got.compression, 1);
  EXPECT_EQ(got.encryption, 2);
  EXPECT_EQ(got.mode, 1);
  EXPECT_EQ(got.order, 1);
  EXPECT_EQ(got.access_time, first.access_time);
  EXPECT_EQ(got.creation_time, first.creation_time);
  EXPECT_EQ(got.write_time, first.write_time);
  EXPECT_EQ(got.attributes, 0x21u);
  EXPECT_EQ(got.crc, 0xCAFEBABEu);
  EXPECT_EQ(got.stored_length, 5u);
  EXPECT_EQ(got.original_size, 0x01020304u);
  EXPECT_EQ(got.name_length, 21u);
  EXPECT_EQ(got.extra_length, 0u);
  EXPECT_TRUE(got.extra.empty());
  EXPECT_EQ(got.name, "/home/user/notes.txt");
  EXPECT_EQ(got.iv, (std::array<uint8_t, 8>{0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}));
  // The member's IV is in the record read; the IV of the job's own members is left alone.
  EXPECT_EQ(job.current_iv, "FFFFFFFFFFFFFFFF");
  EXPECT_EQ(GetLastErrorCode(), 0u);

  // The position is at the member data.
  char data[5];
  ASSERT_EQ(ReadFile(in, data, 5), 5);
  EXPECT_EQ(std::string(data, 5), "DATA!");

  ASSERT_EQ(read_header(job, in, &got, &length, kKindSfx), 1);
  // The self-extracting read returns the extra bytes and counts them: 64 + 2 + 3 = 69.
  EXPECT_EQ(length, 64u + 2u + 3u);
  EXPECT_EQ(got.name, "b");
  EXPECT_EQ(got.encryption, 3);
  EXPECT_EQ(got.extra, (std::vector<uint8_t>{9, 8, 7}));
  EXPECT_EQ(got.iv, (std::array<uint8_t, 8>{0xF0, 0xE1, 0xD2, 0xC3, 0xB4, 0xA5, 0x96, 0x87}));
  EXPECT_EQ(job.current_iv, "FFFFFFFFFFFFFFFF");

  // A leftover status is cleared: the zero length gives result 0, status 0 and no message.
  SetLastErrorCode(1234);
  EXPECT_EQ(read_header(job, in, &got, &length, kKindPlain), 0);
  EXPECT_EQ(GetLastErrorCode(), 0u);
  EXPECT_TRUE(scoped.host.messages.empty());
}

TEST(Container, WrittenHeaderMatchesTheLayout) {
  ScopedRecordingHost scoped;
  ScratchDir dir;
  MemberHeader rec;
  rec.magic = kContainerMagic;
  rec.platform = 2;
  rec.encryption = 1;
  rec.compression = 1;
  rec.order = 0;
  rec.mode = 1;
  rec.access_time = 0x0102030405060708ULL;
  rec.creation_time = 0x1112131415161718ULL;
  rec.write_time = 0x2122232425262728ULL;
  rec.attributes = 0x20;
  rec.crc = 0xA1B2C3D4;
  rec.stored_length = 0x00010009;
  rec.original_size = 0x00010000;
  rec.name = "a.txt";
  rec.name_length = 6;
  rec.iv = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x00};

  const std::vector<uint8_t> body = {
      0x37, 0x19, 0x07, 0x10,                          // magic
      0x00, 0x02, 0x00, 0x00,                          // reserved, platform, reserved
      0x01, 0x01, 0x00, 0x01,                          // cipher, compression, order, mode
      0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01,  // last access
      0x18, 0x17, 0x16, 0x15, 0x14, 0x13, 0x12, 0x11,  // creation
      0x28, 0x27, 0x26, 0x25, 0x24, 0x23, 0x22, 0x21,  // last write
      0x20, 0x00, 0x00, 0x00,                          // attributes
      0xD4, 0xC3, 0xB2, 0xA1,                          // CRC
      0x09, 0x00, 0x01, 0x00,                          // stored length
      0x00, 0x00, 0x01, 0x00,                          // original size
      0x06, 0x00, 0x00, 0x00,                          // name length, extra length
      0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x00,  // IV
      'a',  '.',  't',  'x',  't',  0x00,              // name
  };
  ASSERT_EQ(body.size(), 70u);
  // Prefix: the length 70 as two bytes, low first, then the byte sum of the body.
  std::vector<uint8_t> expected = {70, 0, Sum(body, 0)};
  expected.insert(expected.end(), body.begin(), body.end());

  EXPECT_EQ(WrittenHeader(scoped.job, dir / "h", rec), expected);
}

TEST(Container, ChecksumCatchesAChangeOfEveryBodyByte) {
  ScopedRecordingHost scoped;
  ScratchDir dir;
  const std::vector<uint8_t> good = WrittenHeader(scoped.job, dir / "good", SampleHeader());
  const uint8_t stored_sum = good[2];

  // Flips bit 0x40 of each body byte in turn. That changes the sum by 64 modulo 256 every time, so
  // every read must fail with 2550.
  for (size_t offset = 3; offset < good.size(); ++offset) {
    std::vector<uint8_t> bad = good;
    bad[offset] ^= 0x40;
    WriteBytes(dir / "bad", bad);
    scoped.host.messages.clear();
    MemberHeader rec;
    EXPECT_EQ(ReadFirst(scoped.job, dir / "bad", &rec), 0) << "body offset " << offset - 3;
    EXPECT_EQ(GetLastErrorCode(), 2550u);
    ASSERT_EQ(scoped.host.messages.size(), 1u);
    EXPECT_EQ(scoped.host.messages[0].caption, "read_header()");
    EXPECT_EQ(
        scoped.host.messages[0].text,
        "read_header() : calc_headersum() failed for headersum " + std::to_string(stored_sum));
  }
}

TEST(Container, HeaderSumIsTheByteSumModulo256) {
  const uint8_t bytes[] = {0xFF, 0x02, 0x80, 0x80};
  // 0xFF + 0x02 + 0x80 + 0x80 = 0x201, whose low byte is 0x01. Zero or negative lengths give 0.
  EXPECT_EQ(calc_headersum(bytes, 4), 0x01);
  EXPECT_EQ(calc_headersum(bytes, 1), 0xFF);
  EXPECT_EQ(calc_headersum(bytes, 0), 0);
  EXPECT_EQ(calc_headersum(bytes, -3), 0);
}

TEST(Container, NameWithoutNulIsCutAtTheFieldEnd) {
  ScopedRecordingHost scoped;
  ScratchDir dir;
  // A 4-byte name field holding "abcd" with no NUL. The last byte counts as the terminator, so
  // three characters are kept.
  WriteBytes(dir / "c", CurrentRecord(68, 4, 0, "abcd"));
  MemberHeader rec;
  ASSERT_EQ(ReadFirst(scoped.job, dir / "c", &rec), 1);
  EXPECT_EQ(rec.name, "abc");
  EXPECT_EQ(rec.name_length, 4u);
}

TEST(Container, ImpossibleLengthsAreReportedAsDamage) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int kind;
    const char* text;
  };
  // The fixed part, name and extra must add up to the body exactly. A body of 60 lacks the 64
  // fixed bytes. A name length of 0 leaves no room for the NUL. 64 + 10 and 64 + 6 + 4 overrun 70,
  // and 64 + 6 falls short of 80. A legacy name running into the trailing fields at length - 5 (20
  // + 1 > 20), or a legacy body under 25 bytes, is damage too.
  const Case cases[] = {
      {"body shorter than the fixed part", CurrentRecord(60, 4, 0, ""), kKindPlain,
       "read_header() : Damaged member header (header length 60, name length 4)"},
      {"empty name", CurrentRecord(64, 0, 0, ""), kKindPlain,
       "read_header() : Damaged member header (header length 64, name length 0)"},
      {"name past the body", CurrentRecord(70, 10, 0, "abcdef"), kKindPlain,
       "read_header() : Damaged member header (header length 70, name length 10)"},
      {"extra past the body", CurrentRecord(70, 6, 4, "abcde"), kKindSfx,
       "read_header() : Damaged member header (header length 70, name length 6)"},
      {"lengths short of the body", CurrentRecord(80, 6, 0, "abcde"), kKindPlain,
       "read_header() : Damaged member header (header length 80, name length 6)"},
      {"legacy name past the body", LegacyRecord("-DES-", 25, 0, "x", 1), kKindLegacy,
       "read_header() : Damaged member header (header length 25, name length 1)"},
      {"legacy body too short", LegacyRecord("-DES-", 24, 0, "", 0), kKindLegacy,
       "read_header() : Damaged member header (header length 24, name length 0)"},
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    ScopedRecordingHost scoped;
    WriteBytes(dir / "c", c.bytes);
    MemberHeader rec;
    EXPECT_EQ(ReadFirst(scoped.job, dir / "c", &rec, c.kind), 0) << c.what;
    EXPECT_EQ(GetLastErrorCode(), 2600u) << c.what;
    ASSERT_EQ(scoped.host.messages.size(), 1u) << c.what;
    EXPECT_EQ(scoped.host.messages[0].caption, "read_header()");
    EXPECT_EQ(scoped.host.messages[0].text, c.text) << c.what;
  }
}

TEST(Container, TruncatedContainerIsAReadError) {
  ScratchDir dir;
  std::vector<uint8_t> full;
  {
    ScopedRecordingHost scoped;
    // The record plus the two-byte zero length, written under its own host so it leaves no
    // messages for the cases.
    full = Cat(WrittenHeader(scoped.job, dir / "full", SampleHeader()), {0, 0});
  }
  const uint32_t body_length = HeaderLength(SampleHeader());
  struct Case {
    size_t keep;
    int kind;
    std::string text;
  };
  // Cut after 0, 1 or 2 bytes, the read fails on a 1-byte read of a length or checksum byte. Cut
  // at 40 bytes, it fails reading the whole body it asked for.
  const Case cases[] = {
      {0, kKindPlain, "read_header() : ReadFile() failed for 1 bytes with errno 0"},
      {1, kKindPlain, "read_header() : ReadFile() failed for 1 bytes with errno 0"},
      {2, kKindPlain, "read_header() : ReadFile() failed for 1 bytes with errno 0"},
      {40, kKindPlain,
       "read_header() : ReadFile() failed for " + std::to_string(body_length) +
           " bytes with errno 0"},
      {0, kKindLegacy, "read_header() : ReadFile() failed for 1 bytes with errno 0"},
  };
  for (const Case& c : cases) {
    ScopedRecordingHost scoped;
    WriteBytes(dir / "cut", std::vector<uint8_t>(full.begin(), full.begin() + c.keep));
    MemberHeader rec;
    EXPECT_EQ(ReadFirst(scoped.job, dir / "cut", &rec, c.kind), 0) << c.keep;
    EXPECT_EQ(GetLastErrorCode(), 2007u) << c.keep;
    ASSERT_EQ(scoped.host.messages.size(), 1u) << c.keep;
    EXPECT_EQ(scoped.host.messages[0].caption, "read_header()");
    EXPECT_EQ(scoped.host.messages[0].text, c.text) << c.keep;
  }
}

TEST(Container, LegacyRecordsReadIntoTheMemberRecord) {
  ScopedRecordingHost scoped;
  // UTC fixes the local-time step of the legacy stamp conversion.
  ScopedTimeZone tz("UTC");
  ScratchDir dir;
  Job& job = scoped.job;
  job.current_iv = "0011223344556677";
  // A -DE3- record followed by its 1234 data bytes, then a -SRT- record, with nothing after it.
  WriteBytes(dir / "old", Cat(Cat(LegacyRecord("-DE3-", 40, 889941600, "C:\\A\\x.doc", 10),
                                  std::vector<uint8_t>(1234, 0x55)),
                              LegacyRecord("-SRT-", 30, 0, "y", 1)));

  File in;
  ASSERT_EQ(OpenFileRead(dir / "old", &in), 1);
  MemberHeader rec;
  uint32_t length = 0;
  ASSERT_EQ(read_header(job, in, &rec, &length, kKindLegacy), 1);
  EXPECT_EQ(length, 40u);
  // -DE3- maps to encryption 6 with order 1, mode 0 and no compression; -SRT- below maps to 7.
  EXPECT_EQ(rec.encryption, 6);
  EXPECT_EQ(rec.compression, 0);
  EXPECT_EQ(rec.mode, 0);
  EXPECT_EQ(rec.order, 1);
  EXPECT_EQ(rec.attributes, 0x80u);
  EXPECT_EQ(rec.stored_length, 1234u);
  EXPECT_EQ(rec.original_size, 1200u);
  EXPECT_EQ(rec.crc, 0xBEEFu);
  // The two bytes at length - 2 land in extra_length, yet no extra bytes are read.
  EXPECT_EQ(rec.extra_length, 0x0D0Au);
  EXPECT_TRUE(rec.extra.empty());
  EXPECT_EQ(rec.name, "C:\\A\\x.doc");
  // The record's 10 becomes 11, the name plus its NUL.
  EXPECT_EQ(rec.name_length, 11u);
  // 889941600 is 06:00 UTC. Moved back six hours it becomes 889920000, midnight of the same day,
  // and that value is used for all three times.
  EXPECT_EQ(rec.write_time, FileTimeFromUnix(889920000));
  EXPECT_EQ(rec.access_time, rec.write_time);
  EXPECT_EQ(rec.creation_time, rec.write_time);
  // A legacy record holds no IV.
  EXPECT_EQ(rec.iv, (std::array<uint8_t, 8>{}));
  EXPECT_EQ(job.current_iv, "0011223344556677");

  // skip moves past the 1234 data bytes to the next record.
  ASSERT_EQ(skip(job, in, rec.stored_length), 1);
  ASSERT_EQ(read_header(job, in, &rec, &length, kKindLegacy), 1);
  EXPECT_EQ(rec.encryption, 7);
  EXPECT_EQ(rec.name, "y");
  // The legacy sequence ends at the end of the file without its terminator byte.
  EXPECT_EQ(read_header(job, in, &rec, &length, kKindLegacy), 0);
  EXPECT_EQ(GetLastErrorCode(), 2007u);
}

TEST(Container, LegacyTimeStampsMoveSixHoursBackInLocalTime) {
  struct Case {
    const char* tz;
    uint32_t stamp;
    int64_t expected;
  };
  const Case cases[] = {
      {"UTC", 889941600, 889920000},  // 06:00 -> 00:00 the same day
      {"UTC", 889939800, 890004600},  // 05:30 -> 23:30 the same day
      // The shifted local fields become the stored time as they are, as the listing shows them.
      {"EET-2", 889934400, 889920000},  // 04:00 UTC is 06:00 local -> 00:00 the same day
      {"EET-2", 889927200, 889999200},  // 02:00 UTC is 04:00 local -> 22:00 the same day
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    ScopedRecordingHost scoped;
    ScopedTimeZone tz(c.tz);
    WriteBytes(dir / "old", LegacyRecord("-DES-", 25, c.stamp, "", 0));
    MemberHeader rec;
    ASSERT_EQ(ReadFirst(scoped.job, dir / "old", &rec, kKindLegacy), 1) << c.tz << " " << c.stamp;
    EXPECT_EQ(rec.write_time, FileTimeFromUnix(c.expected)) << c.tz << " " << c.stamp;
  }
}

TEST(Container, RecognisesContainerKindsAndLegacyTags) {
  auto at = [](size_t offset, std::vector<uint8_t> record) {
    std::vector<uint8_t> bytes(offset, 0xAA);
    return Cat(std::move(bytes), record);
  };
  // A current-format start: length 70, an arbitrary checksum byte, then the magic low byte first.
  // Recognition succeeds without a matching checksum.
  const std::vector<uint8_t> current = {70, 0, 0x11, 0x37, 0x19, 0x07, 0x10, 0, 0};
  // A legacy start: length 30, a checksum byte, then the five-character tag.
  auto tag = [](const char* t) {
    return std::vector<uint8_t>{
        30, 0x11, uint8_t(t[0]), uint8_t(t[1]), uint8_t(t[2]), uint8_t(t[3]), uint8_t(t[4])};
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int container;
    int legacy;
  };
  // A current container at offset 0 is kind 1 and at 174592 kind 2; one byte earlier nothing is
  // found. Legacy tags give 1, 2, 4 and 8 at offset 0, and the same plus 16 at offset 20220.
  const Case cases[] = {
      {"plain", at(0, current), 1, 0},
      {"self-extracting", at(174592, current), 2, 0},
      {"magic one byte off", at(174591, current), 0, 0},
      {"terminator only", {0, 0}, 0, 0},
      {"empty", {}, 0, 0},
      {"-DES-", at(0, tag("-DES-")), 0, 1},
      {"-DE2-", at(0, tag("-DE2-")), 0, 2},
      {"-DE3-", at(0, tag("-DE3-")), 0, 4},
      {"-SRT-", at(0, tag("-SRT-")), 0, 8},
      {"sfx -DES-", at(20220, tag("-DES-")), 0, 17},
      {"sfx -DE2-", at(20220, tag("-DE2-")), 0, 18},
      {"sfx -DE3-", at(20220, tag("-DE3-")), 0, 20},
      {"sfx -SRT-", at(20220, tag("-SRT-")), 0, 24},
      {"unknown tag", at(0, tag("-XYZ-")), 0, 0},
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    WriteBytes(dir / "f", c.bytes);
    EXPECT_EQ(GetContainerType(dir / "f"), c.container) << c.what;
    EXPECT_EQ(GetLegacyType(dir / "f"), c.legacy) << c.what;
  }
  // A missing file gives 0 from both checks.
  EXPECT_EQ(GetContainerType(dir / "missing"), 0);
  EXPECT_EQ(GetLegacyType(dir / "missing"), 0);
}

TEST(Container, GetHeaderDescribesTheFileToAdd) {
  ScopedRecordingHost scoped;
  ScratchDir dir;
  const std::string path = dir / "input.bin";
  WriteBytes(path, RandomBytes(100, 1));
  FileTimes times;
  times.access = FileTimeFromUnix(900000000);
  times.write = FileTimeFromUnix(800000000);
  // Access and write times are set so they can be checked. Creation time is only checked for being
  // nonzero.
  ASSERT_EQ(SetFileTimes(path, times), 1);
  Job& job = scoped.job;
  job.encryption_type = CipherType::kBlowfish;
  job.encryption_mode = CipherMode::kCbc;
  job.encryption_order = CipherOrder::kEee;
  job.compression_type = Compression::kDeflate;
  job.current_iv = "0123456789abcdzz";  // either case; other characters count as 0

  MemberHeader rec;
  ASSERT_EQ(GetHeader(job, &rec, path), 1);
  EXPECT_EQ(rec.magic, kContainerMagic);
  EXPECT_EQ(rec.platform, 2);
  // Blowfish is 3, and CBC, EEE and deflate are each 1, the same codes the add tests cast from.
  EXPECT_EQ(rec.encryption, 3);
  EXPECT_EQ(rec.mode, 1);
  EXPECT_EQ(rec.order, 1);
  EXPECT_EQ(rec.compression, 1);
  // Each pair of IV characters becomes one byte, high digit first, so the trailing "zz" gives
  // 0x00.
  EXPECT_EQ(rec.iv, (std::array<uint8_t, 8>{0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0x00}));
  EXPECT_EQ(rec.name, path);
  EXPECT_EQ(rec.name_length, path.size() + 1);
  EXPECT_EQ(rec.extra_length, 0u);
  EXPECT_EQ(rec.access_time, times.access);
  EXPECT_EQ(rec.write_time, times.write);
  EXPECT_NE(rec.creation_time, 0u);
  EXPECT_EQ(rec.attributes, FILE_ATTRIBUTE_ARCHIVE);
  // 64 fixed bytes plus the path and its NUL.
  EXPECT_EQ(HeaderLength(rec), 64 + path.size() + 1);
  EXPECT_EQ(GetLastErrorCode(), 0u);

  // A missing file fails with 2014 and the CreateFile(read) message with ENOENT.
  ASSERT_EQ(GetHeader(job, &rec, dir / "missing"), 0);
  EXPECT_EQ(GetLastErrorCode(), 2014u);
  ASSERT_EQ(scoped.host.messages.size(), 1u);
  EXPECT_EQ(scoped.host.messages[0].caption, "GetHeader()");
  EXPECT_EQ(scoped.host.messages[0].text, "GetHeader() : CreateFile(read) failed for " +
                                              dir / "missing" + " with errno " +
                                              std::to_string(ENOENT));
}

// Builds a container with one member of data_length bytes and returns the member's bytes.
std::vector<uint8_t> MakeMember(Context& ctx, const std::string& path, uint32_t data_length) {
  MemberHeader rec = SampleHeader();
  rec.stored_length = data_length;
  rec.iv = {0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
  return Cat(WrittenHeader(ctx, path, rec), RandomBytes(data_length, 7));
}

TEST(Container, CopyMovesAMemberBetweenContainers) {
  ScopedRecordingHost scoped;
  ScratchDir dir;
  Job& job = scoped.job;
  const std::vector<uint8_t> member = MakeMember(job, dir / "src", 70000);
  WriteBytes(dir / "src", Cat(member, {0, 0}));
  job.current_iv.clear();  // the copied header keeps the IV it was read with

  File source, target;
  ASSERT_EQ(OpenFileRead(dir / "src", &source), 1);
  ASSERT_EQ(CreateFileWrite(dir / "dst", &target), 1);
  MemberHeader rec;
  uint32_t length = 0;
  ASSERT_EQ(read_header(job, source, &rec, &length, kKindPlain), 1);
  // copy writes the header it is given, with the length read_header returned, then stored_length
  // data bytes: 70000 bytes in 32768-byte chunks, three reads.
  ASSERT_EQ(copy(job, source, target, rec, length, rec.stored_length), 1);
  EXPECT_EQ(GetLastErrorCode(), 0u);
  target.Close();
  // The target equals the member without the two zero bytes, so copy does not write them.
  EXPECT_EQ(ReadBytes(dir / "dst"), member);
}

TEST(Container, CopyFromASourceThatEndsEarlyIsAReadError) {
  ScopedRecordingHost scoped;
  ScratchDir dir;
  Job& job = scoped.job;
  const std::vector<uint8_t> member = MakeMember(job, dir / "src", 70000);
  // 40000 data bytes remain. The first 32768-byte chunk reads in full, and the second asks for
  // 32768 but finds only 7232.
  WriteBytes(dir / "src", std::vector<uint8_t>(member.begin(), member.end() - 30000));

  File source, target;
  ASSERT_EQ(OpenFileRead(dir / "src", &source), 1);
  ASSERT_EQ(CreateFileWrite(dir / "dst", &target), 1);
  MemberHeader rec;
  uint32_t length = 0;
  ASSERT_EQ(read_header(job, source, &rec, &length, kKindPlain), 1);
  EXPECT_EQ(copy(job, source, target, rec, length, rec.stored_length), 0);
  EXPECT_EQ(GetLastErrorCode(), 2007u);
  ASSERT_EQ(scoped.host.messages.size(), 1u);
  EXPECT_EQ(scoped.host.messages[0].caption, "copy()");
  EXPECT_EQ(scoped.host.messages[0].text,
            "copy() : ReadFile() failed for 32768 bytes with errno 0");
}

TEST(Container, WriteFailuresAreReported) {
  ScratchDir dir;
  const std::vector<uint8_t> member = [&] {
    ScopedRecordingHost scoped;
    return MakeMember(scoped.job, dir / "src", 40000);
  }();
  WriteBytes(dir / "src", member);
  const uint32_t body = HeaderLength(SampleHeader());
  struct Case {
    unsigned nth_write;
    const char* caption;
    uint32_t count;
  };
  // write_header writes the two length bytes, the checksum and the body; copy then the chunks.
  const Case cases[] = {
      {1, "write_header()", 1},    {2, "write_header()", 1}, {3, "write_header()", 1},
      {4, "write_header()", body}, {5, "copy()", 32768},     {6, "copy()", 40000 - 32768},
  };
  // A fresh host and source read for each case, failing one write in turn. The message names the
  // function that made the write and the size it asked for.
  for (const Case& c : cases) {
    ScopedRecordingHost scoped;
    File source, target;
    ASSERT_EQ(OpenFileRead(dir / "src", &source), 1);
    ASSERT_EQ(CreateFileWrite(dir / "dst", &target), 1);
    MemberHeader rec;
    uint32_t length = 0;
    ASSERT_EQ(read_header(scoped.job, source, &rec, &length, kKindPlain), 1);
    // Set after read_header, so the count covers only the writes copy makes.
    SetWriteFault(c.nth_write, ENOSPC);
    EXPECT_EQ(copy(scoped.job, source, target, rec, length, rec.stored_length), 0) << c.nth_write;
    EXPECT_EQ(GetLastErrorCode(), 2001u) << c.nth_write;
    ASSERT_EQ(scoped.host.messages.size(), 1u) << c.nth_write;
    EXPECT_EQ(scoped.host.messages[0].caption, c.caption) << c.nth_write;
    EXPECT_EQ(scoped.host.messages[0].text, std::string(c.caption) + " : WriteFile() failed for " +
                                                std::to_string(c.count) + " bytes with errno " +
                                                std::to_string(ENOSPC))
        << c.nth_write;
  }
}

}  // namespace
