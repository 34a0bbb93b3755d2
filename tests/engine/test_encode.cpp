// Container assembly: a known container byte for byte, adding to existing containers under each
// replace mode and output answer, damaged old containers, self-extracting output, and failures
// that leave the destination as it was with no temporary file anywhere.
#include <gtest/gtest.h>
#include <openssl/des.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "container.h"
#include "display.h"
#include "encode.h"
#include "filetime.h"
#include "job.h"
#include "recording_host.h"
#include "scratch.h"
#include "sfx.h"
#include "status.h"

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

using namespace crv;

namespace {
using Bytes = std::vector<uint8_t>;

constexpr int64_t kT0 = 900000000;  // 1998-07-09
constexpr uint64_t kUnixEpochIn100ns = 116444736000000000ULL;

// Converts Unix seconds to a FILETIME, which counts 100-nanosecond ticks. It multiplies by 10^7
// ticks per second and adds the 1970 offset, so At(0) equals kUnixEpochIn100ns.
FILETIME At(int64_t seconds) {
  return static_cast<FILETIME>(seconds) * 10000000ULL + kUnixEpochIn100ns;
}

Bytes Text(const std::string& s) {
  return Bytes(s.begin(), s.end());
}

// Reads four bytes least significant first. The top byte is widened to uint32_t before the 24-bit
// shift, so a byte of 0x80 or more is not shifted inside a signed int.
uint32_t Get32(const Bytes& v, size_t at) {
  return v[at] | v[at + 1] << 8 | v[at + 2] << 16 | static_cast<uint32_t>(v[at + 3]) << 24;
}

// Writes the low width bytes of value, least significant first. For example, width 2 and value
// 0x0123 store 0x23 and then 0x01.
void PutLE(Bytes& v, size_t at, uint64_t value, int width) {
  for (int i = 0; i < width; ++i) v[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// One parsed record. body holds the header bytes that follow the length and checksum bytes, name
// is the NUL-terminated text at body offset 64, and data holds the stored payload.
struct Member {
  std::string name;
  Bytes body;
  Bytes data;
};

// The member records of a container that starts at offset at and must end with the terminator
// at the end of the file.
std::vector<Member> Members(const Bytes& file, size_t at = 0) {
  std::vector<Member> members;
  // Each record starts with a two-byte little-endian header length and one checksum byte. The loop
  // goes on only while a length field still fits.
  while (at + 2 <= file.size()) {
    size_t length = file[at] | file[at + 1] << 8;
    // A zero length is the terminator, and it must be the last two bytes of the file.
    if (length == 0) {
      EXPECT_EQ(at + 2, file.size()) << "bytes after the terminator";
      return members;
    }
    Member m;
    m.body.assign(file.begin() + static_cast<long>(at + 3),
                  file.begin() + static_cast<long>(at + 3 + length));
    // The name stops at its NUL. This works because the name length written into the header counts
    // that NUL, so it lies inside body.
    m.name = reinterpret_cast<const char*>(&m.body[64]);
    size_t data = at + 3 + length;
    m.data.assign(file.begin() + static_cast<long>(data),
                  file.begin() + static_cast<long>(data + Get32(m.body, 44)));
    members.push_back(m);
    at = data + m.data.size();
  }
  // Running out of bytes before a terminator fails the test, but the members parsed so far are
  // still returned.
  ADD_FAILURE() << "container without terminator";
  return members;
}

std::vector<std::string> Names(const std::vector<Member>& members) {
  std::vector<std::string> names;
  for (const Member& m : members) names.push_back(m.name);
  return names;
}

// Keeps only the permission, setuid, setgid and sticky bits, dropping the file-type bits.
unsigned ModeOf(const std::string& path) {
  struct stat st;
  EXPECT_EQ(stat(path.c_str(), &st), 0);
  return st.st_mode & 07777;
}

class EncodeTest : public ::testing::Test {
 protected:
  // umask 022 makes a freshly created destination 0644 (or 0755 when it is executable), as the
  // permission tests expect. Thread 7 appears in the abort line, and the IV string becomes the
  // eight IV bytes at body offset 56.
  EncodeTest() {
    umask(022);
    job.temp_folder = temps.path();
    job.thread_id = 7;
    job.current_iv = "A1B2C3D4E5F60718";
  }

  // Writes an input file and sets its times from seconds. This fixes the dates that headers and
  // replace messages show; the set call returns 1 on success.
  std::string Input(const std::string& name, const Bytes& bytes, int64_t seconds = kT0) {
    std::string path = dir / name;
    WriteBytes(path, bytes);
    EXPECT_EQ(SetFileTimes(path, {At(seconds), 0, At(seconds)}), 1);
    return path;
  }

  // The destination and the folders are as they were and no temporary file is left.
  void ExpectUntouched(const Bytes& before, const std::vector<std::string>& listing) {
    EXPECT_EQ(ReadBytes(dest), before);
    EXPECT_EQ(dir.List(), listing);
    EXPECT_TRUE(temps.List().empty());
  }

  // host and job are references into scoped, so scoped must be declared before them; members are
  // initialised in declaration order.
  ScopedRecordingHost scoped;
  RecordingHost& host = scoped.host;
  Job& job = scoped.job;
  ScratchDir dir;
  ScratchDir temps;
  // The destination lives in dir, so dir.List() covers it together with the inputs.
  std::string dest = dir / "archive.crv98";
};

// A container assembled from the format's layout, with the cipher block from OpenSSL.
TEST_F(EncodeTest, KnownContainerBytes) {
  std::string src = Input("hello.txt", Text("hello"));
  FileTimes times;
  // The stored creation time is whatever the file system reports, so the expected header takes it
  // from here rather than from kT0.
  ASSERT_EQ(GetFileTimes(src, &times), 1);  // the birth time, where the file system keeps one
  job.encryption_type = CipherType::kDes;
  job.current_key = "133457799BBCDFF1";
  job.files_left = 1;
  ASSERT_EQ(encode(job, dest, {src}), 1);
  EXPECT_EQ(GetLastErrorCode(), 0u);
  EXPECT_EQ(host.fields[2188], "0 file(s) left ");
  // Progress counts the 5 plaintext bytes, not the 9 stored ones.
  EXPECT_EQ(job.bytes_done.load(), 5u);

  // The name is the full input path, and its length counts the terminating NUL.
  const uint32_t name_length = static_cast<uint32_t>(src.size()) + 1;
  Bytes body(64 + name_length);
  PutLE(body, 0, 0x10071937, 4);
  body[5] = 2;  // platform: NT family
  body[8] = 1;  // DES, no compression, order 0, ECB
  PutLE(body, 12, At(kT0), 8);
  PutLE(body, 20, times.creation, 8);
  PutLE(body, 28, At(kT0), 8);
  PutLE(body, 36, 0x20, 4);  // archive
  PutLE(body, 40, crc32(0, reinterpret_cast<const Bytef*>("hello"), 5), 4);
  // "hello" is zero-padded to one 8-byte DES block, and a trailer byte follows it, giving 8 + 1 =
  // 9.
  PutLE(body, 44, 9, 4);  // one block and the trailer byte
  PutLE(body, 48, 5, 4);
  PutLE(body, 52, name_length, 2);
  const Bytes iv = {0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6, 0x07, 0x18};
  std::copy(iv.begin(), iv.end(), body.begin() + 56);
  std::copy(src.begin(), src.end(), body.begin() + 64);
  // The checksum byte is the body bytes summed modulo 256. It is stored after the two length
  // bytes.
  uint8_t sum = 0;
  for (uint8_t b : body) sum = static_cast<uint8_t>(sum + b);

  const_DES_cblock key = {0x13, 0x34, 0x57, 0x79, 0x9B, 0xBC, 0xDF, 0xF1};
  DES_key_schedule schedule;
  // The unchecked variant does not reject keys over their parity bits.
  DES_set_key_unchecked(&key, &schedule);
  DES_cblock plain = {'h', 'e', 'l', 'l', 'o', 0, 0, 0};
  DES_cblock cipher;
  DES_ecb_encrypt(&plain, &cipher, &schedule, DES_ENCRYPT);

  // Expected layout: the header length (little-endian), the checksum, the body, the cipher block,
  // the trailer byte 0x05 counted in the stored length, and then the two-byte zero terminator.
  Bytes expected = {static_cast<uint8_t>(body.size()), static_cast<uint8_t>(body.size() >> 8), sum};
  expected.insert(expected.end(), body.begin(), body.end());
  expected.insert(expected.end(), cipher, cipher + 8);
  expected.insert(expected.end(), {0x05, 0x00, 0x00});
  EXPECT_EQ(ReadBytes(dest), expected);
  // A destination that does not exist yet raises no output question.
  EXPECT_TRUE(host.questions.empty());
  EXPECT_EQ(host.fields[2187], " Output file: " + dest + " ");
  EXPECT_EQ(host.lines, std::vector<std::string>{"Encrypting hello.txt using DES I ECB"});
  EXPECT_TRUE(temps.List().empty());
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"archive.crv98", "hello.txt"}));
}

// Adding a.txt again (and a new c.txt) to a container holding a.txt and b.txt, plain or behind a
// stub, under each replace mode; the result is a plain container either way.
TEST_F(EncodeTest, ReplaceModes) {
  // mode is the replace mode set before the run. input_time is when the new a.txt was written,
  // against the stored member's kT0. answers script the replace question, replaced says whether
  // the new a.txt ends up stored, and mode_after is the replace mode after the run.
  struct Case {
    uint32_t mode;
    int64_t input_time;
    std::vector<ScriptedAnswer> answers;
    bool replaced;
    uint32_t mode_after;
  };
  // Mode 1 keeps the member even against a newer input, and mode 2 replaces it with an older one.
  // Mode 3 replaces with a newer input but not an equal one, and mode 4 does the reverse. Mode 0
  // asks: answer 1 replaces and 0 keeps, and a second value 2 replaces and leaves the mode at 2.
  const Case cases[] = {
      {1, kT0 + 3600, {}, false, 1}, {2, kT0 - 3600, {}, true, 2}, {3, kT0 + 3600, {}, true, 3},
      {3, kT0, {}, false, 3},        {4, kT0, {}, true, 4},        {4, kT0 + 3600, {}, false, 4},
      {0, kT0, {{1}}, true, 0},      {0, kT0, {{0}}, false, 0},    {0, kT0, {{1, 2}}, true, 2},
  };
  for (bool old_sfx : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "sfx " << old_sfx << " mode " << c.mode << " time "
                                      << c.input_time - kT0 << " answers " << c.answers.size());
      // Each case starts without a destination, so the first encode creates the container even
      // though the previous case left kAdd set.
      DeleteFile(dest);
      std::string a = Input("a.txt", Text("old a"));
      std::string b = Input("b.txt", Text("old b"));
      ASSERT_EQ(encode(job, dest, {a, b}), 1);
      // The old container is put behind kSfxOffset bytes of filler. The result is still parsed
      // from offset 0 because job.sfx is false.
      if (old_sfx) {
        Bytes file(kSfxOffset, 0x5A);
        Bytes plain = ReadBytes(dest);
        file.insert(file.end(), plain.begin(), plain.end());
        WriteBytes(dest, file);
      }
      // Rewrites the same path as a, now 13 bytes long and written at the case's time. The stored
      // member keeps its 5 bytes and kT0.
      Input("a.txt", Text("new a, longer"), c.input_time);
      std::string cc = Input("c.txt", Text("c"));
      host.lines.clear();
      host.questions.clear();
      host.replace_answers.assign(c.answers.begin(), c.answers.end());
      job.output_question_mode = OutputQuestion::kAdd;
      job.replace_mode = static_cast<ReplaceMode>(c.mode);

      // New inputs are written first, then the old members are copied. A replaced a.txt comes
      // first and is not copied again; otherwise c.txt comes first and the old a.txt is copied
      // after it.
      ASSERT_EQ(encode(job, dest, {a, cc}), 1);
      std::vector<Member> members = Members(ReadBytes(dest));
      std::string member_info = "Date: " + FormatDateText(At(kT0)) + ", Size: 5 bytes";
      std::string input_info = "Date: " + FormatDateText(At(c.input_time)) + ", Size: 13 bytes";
      std::string replacing =
          "Replacing " + a + " (" + member_info + ") with " + a + " (" + input_info + ")";
      if (c.replaced) {
        EXPECT_EQ(Names(members), (std::vector<std::string>{a, cc, b}));
        EXPECT_EQ(members[0].data, Text("new a, longer"));
        // Copy lines show only the file name, while the replace line shows full paths.
        EXPECT_EQ(host.lines, (std::vector<std::string>{replacing, "Copying b.txt"}));
      } else {
        EXPECT_EQ(Names(members), (std::vector<std::string>{cc, a, b}));
        EXPECT_EQ(members[1].data, Text("old a"));
        EXPECT_EQ(host.lines, (std::vector<std::string>{"Copying a.txt", "Copying b.txt"}));
      }
      EXPECT_EQ(members.back().data, Text("old b"));
      // Only mode 0 raises the replace question.
      ASSERT_EQ(host.questions.size(), c.mode == 0 ? 1u : 0u);
      if (c.mode == 0) {
        EXPECT_EQ(host.questions[0].question, "replace");
        EXPECT_EQ(host.questions[0].subject, a);
        EXPECT_EQ(host.questions[0].first_info, member_info);
        EXPECT_EQ(host.questions[0].second_info, input_info);
      }
      EXPECT_EQ(Number(job.replace_mode), c.mode_after);
      EXPECT_TRUE(temps.List().empty());
    }
  }
}

TEST_F(EncodeTest, OutputQuestionAnswers) {
  std::string other = dir / "other.crv98";
  // In the answer, result 0 aborts, 1 adds, 2 overwrites and 3 writes to the path given as the
  // third value. With answer {1, 1}, the second value becomes the output question mode.
  struct Case {
    ScriptedAnswer answer;
    int result;
    std::vector<std::string> at_destination;  // empty: the destination unchanged
    uint32_t mode_after;
  };
  std::string a = Input("a.txt", Text("aaa"));
  std::string c = Input("c.txt", Text("ccc"));
  const Case cases[] = {
      {{0}, 0, {}, 0},
      {{1, 1}, 1, {c, a}, 1},
      {{2}, 1, {c}, 0},
      {{3, -1, other}, 1, {}, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.answer.result);
    job.output_question_mode = OutputQuestion::kOverwrite;
    // Each case first overwrites the destination, so it holds a.txt alone before the question.
    ASSERT_EQ(encode(job, dest, {a}), 1);
    // other.crv98 is removed before the listing is taken, so only answer 3 creates it.
    DeleteFile(other);
    Bytes before = ReadBytes(dest);
    std::vector<std::string> listing = dir.List();
    FileTimes written;
    // The question's info shows the destination's write time and size, so both are captured here.
    ASSERT_EQ(GetFileTimes(dest, &written), 1);
    host.lines.clear();
    host.questions.clear();
    host.output_answers = {k.answer};
    job.output_question_mode = OutputQuestion::kAsk;

    EXPECT_EQ(encode(job, dest, {c}), k.result);
    ASSERT_EQ(host.questions.size(), 1u);
    EXPECT_EQ(host.questions[0].question, "output");
    EXPECT_EQ(host.questions[0].subject, dest);
    EXPECT_TRUE(host.questions[0].is_container);
    EXPECT_EQ(host.questions[0].first_info, "Date: " + FormatDateText(written.write) + ", Size: " +
                                                FormatThousands(before.size()) + " bytes");
    EXPECT_EQ(Number(job.output_question_mode), k.mode_after);
    if (k.result == 0) {
      EXPECT_EQ(GetLastErrorCode(), 2581u);
      EXPECT_EQ(host.lines, std::vector<std::string>{"Current thread 7 aborted by user !"});
    }
    if (k.at_destination.empty()) {
      // Answer 3 adds other.crv98 to the folder, so the folder is compared with its current
      // listing. The destination bytes must still be unchanged.
      ExpectUntouched(before, k.answer.result == 3 ? dir.List() : listing);
    } else {
      EXPECT_EQ(Names(Members(ReadBytes(dest))), k.at_destination);
    }
    if (k.answer.result == 3) {
      EXPECT_EQ(job.current_output_name, other);
      EXPECT_EQ(Names(Members(ReadBytes(other))), std::vector<std::string>{c});
    }
  }
}

// A file that is not a container can be overwritten, never added to.
TEST_F(EncodeTest, ExistingFileThatIsNoContainer) {
  std::string c = Input("c.txt", Text("ccc"));
  WriteBytes(dest, Text("some other file"));
  // Adds to containers only: the question is still asked.
  job.output_question_mode = OutputQuestion::kAdd;
  // The first answer, add, cannot apply to a file that is not a container, and the run aborts. The
  // second answer, overwrite, serves the next run.
  host.output_answers = {{1}, {2}};
  EXPECT_EQ(encode(job, dest, {c}), 0);
  EXPECT_EQ(GetLastErrorCode(), 2581u);
  EXPECT_EQ(ReadBytes(dest), Text("some other file"));
  ASSERT_EQ(host.questions.size(), 1u);
  EXPECT_FALSE(host.questions[0].is_container);

  EXPECT_EQ(encode(job, dest, {c}), 1);
  EXPECT_EQ(Names(Members(ReadBytes(dest))), std::vector<std::string>{c});

  job.output_question_mode = OutputQuestion::kOverwrite;  // overwrites without asking
  WriteBytes(dest, Text("some other file"));
  EXPECT_EQ(encode(job, dest, {c}), 1);
  EXPECT_EQ(Names(Members(ReadBytes(dest))), std::vector<std::string>{c});
  // The kOverwrite run asked nothing, so the count stays at the two earlier questions.
  EXPECT_EQ(host.questions.size(), 2u);
}

TEST_F(EncodeTest, NothingAddedLeavesDestinationUnchanged) {
  std::string a = Input("a.txt", Text("aaa"));
  ASSERT_EQ(encode(job, dest, {a}), 1);
  // An unusual mode reveals any rewrite, since a recreated file would come back as 0644.
  chmod(dest.c_str(), 0640);
  Bytes before = ReadBytes(dest);
  std::vector<std::string> listing = dir.List();
  job.output_question_mode = OutputQuestion::kAdd;
  // a.txt is already a member and kNever keeps it, so the run has nothing new to store.
  job.replace_mode = ReplaceMode::kNever;
  EXPECT_EQ(encode(job, dest, {a}), 1);
  EXPECT_EQ(GetLastErrorCode(), 0u);
  ExpectUntouched(before, listing);
  EXPECT_EQ(ModeOf(dest), 0640u);
}

// The permissions a user sees: those of a new file, or of the replaced one.
TEST_F(EncodeTest, DestinationPermissions) {
  std::string a = Input("a.txt", Text("aaa"));
  ASSERT_EQ(encode(job, dest, {a}), 1);
  // This is 0666 masked by the fixture's umask 022.
  EXPECT_EQ(ModeOf(dest), 0644u);
  chmod(dest.c_str(), 0600);
  job.output_question_mode = OutputQuestion::kOverwrite;
  ASSERT_EQ(encode(job, dest, {a}), 1);
  EXPECT_EQ(ModeOf(dest), 0600u);
}

TEST_F(EncodeTest, DamagedOldContainerKeepsMembersBeforeTheDamage) {
  std::string a = Input("a.txt", Text("aaa"));
  std::string b = Input("b.txt", Text("bbb"));
  std::string c = Input("c.txt", Text("ccc"));
  std::string d = Input("d.txt", Text("ddd"));
  ASSERT_EQ(encode(job, dest, {a, b, c}), 1);
  Bytes file = ReadBytes(dest);
  // The second record starts after the first one's 3 prefix bytes, its header, and a.txt's 3
  // unencrypted data bytes.
  size_t second = 3 + (file[0] | file[1] << 8) + 3;
  // Offset second + 3 + 64 is the first byte of b.txt's name inside its header body.
  file[second + 3 + 64] ^= 0x01;  // a byte of b's name: the checksum no longer matches
  WriteBytes(dest, file);
  job.output_question_mode = OutputQuestion::kAdd;

  EXPECT_EQ(encode(job, dest, {d}), 1);
  // Members from the damaged header onward are dropped, so only a.txt is copied after the new
  // d.txt.
  EXPECT_EQ(Names(Members(ReadBytes(dest))), (std::vector<std::string>{d, a}));
  ASSERT_FALSE(host.messages.empty());
  for (const RecordedMessage& m : host.messages) EXPECT_EQ(m.caption, "read_header()");
  EXPECT_TRUE(temps.List().empty());
}

// Members written on Windows keep their backslash names; the copy line shows their file name.
TEST_F(EncodeTest, CopyLineOfAWindowsNameShowsItsFileName) {
  {
    // The block ends out's lifetime before encode opens the destination.
    File out;
    ASSERT_EQ(CreateFileWrite(dest, &out, 0600), 1);
    MemberHeader rec;
    rec.magic = kContainerMagic;
    rec.name = "C:\\Docs\\old.txt";
    rec.name_length = static_cast<uint32_t>(rec.name.size()) + 1;
    rec.stored_length = rec.original_size = 3;
    ASSERT_EQ(write_header(job, out, rec, HeaderLength(rec)), 1);
    // Three data bytes, then the two zero bytes of the terminator.
    ASSERT_EQ(WriteFile(out, "old\0\0", 5), 5);
  }
  std::string a = Input("a.txt", Text("aaa"));
  job.output_question_mode = OutputQuestion::kAdd;

  ASSERT_EQ(encode(job, dest, {a}), 1);
  EXPECT_EQ(Names(Members(ReadBytes(dest))), (std::vector<std::string>{a, "C:\\Docs\\old.txt"}));
  // The copy line keeps only the text after the last backslash.
  EXPECT_EQ(host.lines, (std::vector<std::string>{"Copying old.txt"}));
}

// Every write of a run failing in turn (the stub, in add, the copy phase, the terminator and the
// final copy) leaves the old destination whole and no temporary file anywhere.
TEST_F(EncodeTest, WriteFailuresLeaveDestinationUnchanged) {
  // Inputs this large give the run many writes, so failing write n in turn reaches each phase.
  std::string a = Input("a.txt", RandomBytes(70000, 1));
  std::string b = Input("b.txt", RandomBytes(100, 2));
  std::string c = Input("c.txt", RandomBytes(40000, 3));
  ASSERT_EQ(encode(job, dest, {a, b}), 1);
  Bytes before = ReadBytes(dest);
  std::vector<std::string> listing = dir.List();
  job.output_question_mode = OutputQuestion::kAdd;
  job.encryption_type = CipherType::kDes;
  job.current_key = "133457799BBCDFF1";

  for (bool sfx : {false, true}) {
    for (int error : {EIO, ENOSPC}) {
      job.sfx = sfx;
      unsigned n = 1;
      // SetWriteFault makes the nth write fail with error. n rises until a run succeeds, which
      // means the fault fell past the run's last write, and every failed run before it must leave
      // the destination untouched.
      for (; n < 300; ++n) {
        SCOPED_TRACE(testing::Message() << "sfx " << sfx << " write " << n << " errno " << error);
        SetWriteFault(n, error);
        if (encode(job, dest, {c}) == 1) break;
        EXPECT_NE(GetLastErrorCode(), 0u);
        ExpectUntouched(before, listing);
      }
      SetWriteFault(0, 0);
      EXPECT_GT(n, 10u);  // the faults did reach the run's writes
      // With sfx the container follows the stub, so parsing starts at kSfxOffset.
      EXPECT_EQ(Names(Members(ReadBytes(dest), sfx ? kSfxOffset : 0)),
                (std::vector<std::string>{c, a, b}));
      // Restores the plain container for the next combination.
      WriteBytes(dest, before);
    }
  }
}

TEST_F(EncodeTest, InputOf4GiBEndsTheRunWithDestinationUnchanged) {
  std::string a = Input("a.txt", Text("aaa"));
  ASSERT_EQ(encode(job, dest, {a}), 1);
  std::string big = dir / "big.bin";
  WriteBytes(big, {});
  // Creates a file of exactly 2^32 bytes. This is one more than the 32-bit size field at body
  // offset 48 can hold.
  ASSERT_EQ(truncate(big.c_str(), int64_t{1} << 32), 0);
  Bytes before = ReadBytes(dest);
  std::vector<std::string> listing = dir.List();
  job.output_question_mode = OutputQuestion::kAdd;
  EXPECT_EQ(encode(job, dest, {big}), 0);
  EXPECT_EQ(GetLastErrorCode(), 2603u);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].text,
            "add() : " + big + " is 4 GB or larger and cannot be stored in a container");
  ExpectUntouched(before, listing);
}

Bytes StubImage() {
  const uint8_t* data = nullptr;
  size_t size = 0;
  GetCompressedStub(&data, &size);
  z_stream s{};
  // 16 + MAX_WBITS makes zlib expect a gzip wrapper.
  EXPECT_EQ(inflateInit2(&s, 16 + MAX_WBITS), Z_OK);
  // The buffer is one byte larger than kSfxOffset. A stub that fits still reaches Z_STREAM_END,
  // while a longer one runs out of room and fails that check.
  Bytes out(kSfxOffset + 1);
  s.next_in = const_cast<uint8_t*>(data);
  s.avail_in = static_cast<uInt>(size);
  s.next_out = out.data();
  s.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(inflate(&s, Z_FINISH), Z_STREAM_END);
  out.resize(s.total_out);
  inflateEnd(&s);
  return out;
}

// A self-extracting output is the stub followed by the container, and may be run.
TEST_F(EncodeTest, SelfExtractingOutput) {
  const Bytes stub = StubImage();
  // The stub exactly fills the space before the container offset.
  ASSERT_EQ(stub.size(), kSfxOffset);
  std::string a = Input("a.txt", Text("aaa"));
  std::string c = Input("c.txt", Text("ccc"));
  ASSERT_EQ(encode(job, dest, {a}), 1);
  job.sfx = true;
  job.output_question_mode = OutputQuestion::kAdd;

  ASSERT_EQ(encode(job, dest, {c}), 1);
  Bytes file = ReadBytes(dest);
  ASSERT_GT(file.size(), kSfxOffset);
  EXPECT_TRUE(std::equal(stub.begin(), stub.end(), file.begin()));
  EXPECT_EQ(Names(Members(file, kSfxOffset)), (std::vector<std::string>{c, a}));
  // Self-extracting output is made executable.
  EXPECT_EQ(ModeOf(dest), 0755u);
  EXPECT_EQ(GetContainerType(dest), kKindSfx);

  // A new path gets the stub and mode 0755 too, not only a rewritten container.
  std::string fresh = dir / "fresh.crv98.exe";
  ASSERT_EQ(encode(job, fresh, {a}), 1);
  EXPECT_EQ(ModeOf(fresh), 0755u);
  EXPECT_EQ(Names(Members(ReadBytes(fresh), kSfxOffset)), std::vector<std::string>{a});
  EXPECT_TRUE(temps.List().empty());
}
}  // namespace
