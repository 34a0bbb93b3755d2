// Decryption and extraction: round trips through every cipher, mode, order and compression, the
// CRC check, overwrite decisions, unknown codes, damaged containers, file times, output paths,
// legacy CRV32 records, and what is left on disk after failures.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <gtest/gtest.h>
#include <openssl/des.h>
#include <sys/stat.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "compress.h"
#include "container.h"
#include "decode.h"
#include "display.h"
#include "driver.h"
#include "file.h"
#include "filemode.h"
#include "filetime.h"
#include "folders.h"
#include "hex.h"
#include "job.h"
#include "listing.h"
#include "recording_host.h"
#include "scratch.h"
#include "status.h"

using namespace crv;

namespace {

// 56 key bytes: enough for Blowfish; the DES ciphers take their first 8, 16 or 24.
const std::string kKey =
    "0123456789ABCDEFFEDCBA98765432100F1E2D3C4B5A69788796A5B4C3D2E1F0"
    "13579BDF02468ACE2468ACE013579BDF00112233445566778899AABB";
// Same length as kKey with every byte '7', so only the key's content differs from the right one,
// not its size.
const std::string kWrongKey = std::string(kKey.size(), '7');

const FILETIME kAccess = FileTimeFromUnix(1000000000) + 2500000;
const FILETIME kCreation = FileTimeFromUnix(900000000) + 1;
const FILETIME kWrite = FileTimeFromUnix(950000000) + 7654321;

// zlib's crc32 started from 0 over the whole vector; Encode uses it to produce the value a writer
// would put in the header.
uint32_t Crc(const std::vector<uint8_t>& bytes) {
  return static_cast<uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
}

std::vector<uint8_t> Text(const std::string& s) {
  return std::vector<uint8_t>(s.begin(), s.end());
}

// One member as a container writer would store it.
struct Member {
  std::string name;
  std::vector<uint8_t> plain;
  uint8_t encryption = 0;
  uint8_t mode = 0;
  uint8_t order = 0;
  uint8_t compression = 0;
  // Sixteen hex digits; Build converts them with hex_to_bytes into the header's IV, and Encode
  // passes the same text to the cipher.
  std::string iv = "A1B2C3D4E5F60718";
  // Stored as they are, with the codes above (for codes nothing can read).
  bool raw = false;
};

// A member with all codes zero and the default IV; tests then set the codes they need.
Member Plain(const std::string& name, const std::vector<uint8_t>& bytes) {
  Member m;
  m.name = name;
  m.plain = bytes;
  return m;
}

// Fixture that points the job at separate scratch output and temporary folders and at kKey, so
// every test can check what each folder holds afterwards.
class Decode : public ::testing::Test {
 protected:
  void SetUp() override {
    job_.output_folder = out_.path();
    job_.temp_folder = temp_.path();
    job_.current_key = kKey;
  }

  // The data and CRC that a writer produces for m, through the system's own stages.
  void Encode(const Member& m, std::vector<uint8_t>* data, uint32_t* crc) {
    // Raw members skip every stage, so codes the system cannot write still reach the container
    // with their bytes untouched.
    if (m.raw) {
      *data = m.plain;
      *crc = Crc(m.plain);
      return;
    }
    // Compression runs before encryption, so the cipher sees the zipped bytes; code 1 is the only
    // compression code that changes the data.
    std::vector<uint8_t> stage = m.plain;
    if (m.compression == 1) {
      WriteBytes(work_ / "plain", m.plain);
      ASSERT_EQ(zip(job_, work_ / "plain", work_ / "zipped", nullptr), 1);
      stage = ReadBytes(work_ / "zipped");
    }
    *crc = Crc(m.encryption ? stage : m.plain);
    if (m.encryption == 0) {
      *data = stage;
      return;
    }
    WriteBytes(work_ / "stage", stage);
    // Code 3 goes to bf with no order code; codes 1 and 2 go to des, which takes the encryption
    // code as its variant together with the order code.
    const CipherMode mode = static_cast<CipherMode>(m.mode);
    int ok = m.encryption == 3
                 ? bf(job_, work_ / "stage", work_ / "cipher", kKey, m.iv, mode,
                      Direction::kEncrypt, nullptr)
                 : des(job_, work_ / "stage", work_ / "cipher", kKey, m.iv, m.encryption, mode,
                       static_cast<CipherOrder>(m.order), Direction::kEncrypt, nullptr);
    // A failing ASSERT here returns only from Encode; the enclosing test is marked failed.
    ASSERT_EQ(ok, 1);
    *data = ReadBytes(work_ / "cipher");
  }

  // Writes a container of members (after prefix bytes) and returns its bytes.
  std::vector<uint8_t> Build(const std::string& path, const std::vector<Member>& members,
                             const std::vector<uint8_t>& prefix = {}) {
    {
      // The inner block ends f's lifetime before the finished file is read back at the end of
      // Build.
      File f;
      EXPECT_EQ(CreateFileWrite(path, &f), 1);
      // Prefix bytes go in front of the first header, as a self-extracting stub would be.
      WriteFile(f, prefix.data(), prefix.size());
      for (const Member& m : members) {
        std::vector<uint8_t> data;
        uint32_t crc = 0;
        Encode(m, &data, &crc);
        MemberHeader h;
        h.magic = kContainerMagic;
        h.platform = 2;
        h.encryption = m.encryption;
        h.mode = m.mode;
        h.order = m.order;
        h.compression = m.compression;
        h.access_time = kAccess;
        h.creation_time = kCreation;
        h.write_time = kWrite;
        h.attributes = FILE_ATTRIBUTE_ARCHIVE;
        h.crc = crc;
        // stored_length is the size after compression and encryption, original_size the size of
        // the plain member; for an empty member both are 0.
        h.stored_length = static_cast<uint32_t>(data.size());
        h.original_size = static_cast<uint32_t>(m.plain.size());
        h.name = m.name;
        // The length counts one byte beyond the name's characters.
        h.name_length = static_cast<uint32_t>(m.name.size()) + 1;
        hex_to_bytes(m.iv, h.iv.data(), h.iv.size());
        EXPECT_EQ(write_header(job_, f, h, HeaderLength(h)), 1);
        EXPECT_EQ(WriteFile(f, data.data(), data.size()), static_cast<long>(data.size()));
      }
      // Two zero bytes follow the last member and end the container.
      EXPECT_EQ(WriteFile(f, "\0\0", 2), 2);
    }
    // Members are read with the IV of their own header, never the job's.
    job_.current_iv.clear();
    // Returns the whole file, so callers can cut it (truncation test) or read header bytes
    // (wrong-key test).
    return ReadBytes(path);
  }

  // Every member of a container, with nothing dropped from the names.
  ContainerEntry All(const std::string& path, const std::vector<Member>& members) {
    ContainerEntry entry;
    entry.path = path;
    // The 0 is the per-member count that All leaves at zero for every member.
    for (const Member& m : members) entry.members.push_back({m.name, 0});
    return entry;
  }

  // Builds c.crv98 in the work folder from members and extracts every one of them, returning
  // decode's result.
  int Run(const std::vector<Member>& members) {
    std::string path = work_ / "c.crv98";
    Build(path, members);
    return decode(job_, All(path, members));
  }

  // Only the texts, so a whole list of messages can be compared at once.
  std::vector<std::string> MessageTexts() const {
    std::vector<std::string> texts;
    for (const RecordedMessage& m : host_.messages) texts.push_back(m.text);
    return texts;
  }

  // Members are constructed in declaration order, so scoped_ exists before host_ and job_ bind to
  // its host and job.
  ScopedRecordingHost scoped_;
  RecordingHost& host_ = scoped_.host;
  Job& job_ = scoped_.job;
  ScratchDir work_, out_, temp_;
};

// ---- round trips ----

struct Codes {
  uint8_t encryption, mode, order, compression;
  // nullptr when no "Decrypting" line is expected, which is the case for encryption 0.
  const char* line;  // progress line for "a.bin"
};

class DecodeRoundTrip : public Decode, public ::testing::WithParamInterface<Codes> {};

TEST_P(DecodeRoundTrip, MembersComeBackByteForByte) {
  const Codes c = GetParam();
  Member a = Plain("a.bin", RandomBytes(20001, 1));  // crosses the 16 KiB stage buffers
  // The backslash in the stored name becomes a folder on output, as the check for sub/b.txt shows.
  Member b = Plain("sub\\b.txt", Text("seven.."));
  // Zero-length member: its file must still be created, empty.
  Member empty = Plain("empty", {});
  for (Member* m : {&a, &b, &empty}) {
    m->encryption = c.encryption;
    m->mode = c.mode;
    m->order = c.order;
    m->compression = c.compression;
  }
  // A different IV on b means a read that used a's IV for b would not reproduce b.
  b.iv = "0011223344556677";  // every member is read with its own IV

  EXPECT_EQ(Run({a, b, empty}), 1);
  EXPECT_EQ(GetLastErrorCode(), 0u);
  // The first message is streamed only when the check fails, which is exactly when one exists.
  EXPECT_TRUE(host_.messages.empty()) << host_.messages[0].text;
  EXPECT_EQ(ReadBytes(out_ / "a.bin"), a.plain);
  EXPECT_EQ(ReadBytes(out_ / "sub/b.txt"), b.plain);
  EXPECT_EQ(ReadBytes(out_ / "empty"), std::vector<uint8_t>());
  EXPECT_TRUE(temp_.List().empty());
  if (c.line) {
    EXPECT_EQ(host_.lines.at(0), c.line);
  }
  if (c.compression) {
    // With both stages the decompress line follows the decrypt line, so its index is 1; without a
    // cipher it is the first line.
    EXPECT_EQ(host_.lines.at(c.line ? 1 : 0), "Decompressing a.bin using ZIP");
  }
  // Three members each give one line per stage: Codes{2,1,1,1} gives 3*(1+1)=6 lines,
  // Codes{0,0,0,1} gives 3, and Codes{0,0,0,0} gives none.
  EXPECT_EQ(host_.lines.size(), 3u * ((c.line ? 1 : 0) + c.compression));
  // The last member extracted is "empty", so the field holds its shortened path.
  EXPECT_EQ(host_.fields[2187], " Output file: " + ShortenPath(out_ / "empty") + " ");
}

// Ten combinations: the expected lines show mode 0 as ECB, mode 1 as CBC, and for encryption 2
// order 0 as EDE and order 1 as EEE.
INSTANTIATE_TEST_SUITE_P(
    AllCodes, DecodeRoundTrip,
    ::testing::Values(Codes{0, 0, 0, 0, nullptr}, Codes{0, 0, 0, 1, nullptr},
                      Codes{1, 0, 0, 0, "Decrypting a.bin using DES I ECB"},
                      Codes{1, 1, 0, 1, "Decrypting a.bin using DES I CBC"},
                      Codes{2, 0, 0, 1, "Decrypting a.bin using DES III ECB EDE"},
                      Codes{2, 0, 1, 0, "Decrypting a.bin using DES III ECB EEE"},
                      Codes{2, 1, 0, 0, "Decrypting a.bin using DES III CBC EDE"},
                      Codes{2, 1, 1, 1, "Decrypting a.bin using DES III CBC EEE"},
                      Codes{3, 0, 0, 0, "Decrypting a.bin using BlowFish ECB"},
                      Codes{3, 1, 0, 1, "Decrypting a.bin using BlowFish CBC"}));

// The container begins after kSfxOffset filler bytes, so decode has to look for it past the stub
// rather than at byte 0.
TEST_F(Decode, SelfExtractingContainerStartsAfterTheStub) {
  Member m = Plain("x.txt", Text("from a self-extracting file"));
  m.encryption = 3;
  m.mode = 1;
  std::string path = work_ / "c.bin";
  Build(path, {m}, std::vector<uint8_t>(kSfxOffset, 0x90));
  EXPECT_EQ(decode(job_, All(path, {m})), 1);
  EXPECT_EQ(ReadBytes(out_ / "x.txt"), m.plain);
  EXPECT_EQ(host_.fields[2186], " Input file: " + ShortenPath(path) + " ");
}

TEST_F(Decode, FileWithoutContainerIsPassedOverWithoutMessage) {
  WriteBytes(work_ / "c.crv98", RandomBytes(300, 5));
  // Cleared first, so a nonzero code afterwards could only have come from decode.
  SetLastErrorCode(0);
  ContainerEntry entry;
  entry.path = work_ / "c.crv98";
  EXPECT_EQ(decode(job_, entry), 0);
  EXPECT_EQ(GetLastErrorCode(), 0u);
  EXPECT_TRUE(host_.messages.empty());
}

// ---- the CRC check ----

class DecodeWrongKey : public Decode, public ::testing::WithParamInterface<Codes> {};

// decode stops at the first CRC failure, so "after" is never extracted and the run returns 0.
TEST_P(DecodeWrongKey, EndsWithTheCrcMessageAndWritesNothing) {
  const Codes c = GetParam();
  Member m = Plain("dir/secret.txt", RandomBytes(5000, 2));
  m.encryption = c.encryption;
  m.mode = c.mode;
  m.order = c.order;
  m.compression = c.compression;
  Member after = Plain("after.txt", Text("not reached"));
  std::string path = work_ / "c.crv98";
  std::vector<uint8_t> bytes = Build(path, {m, after});
  uint32_t stored = 0;
  // Reads four bytes from byte 43 on, lowest first, where the first header's CRC sits: bytes 78 56
  // 34 12 give 0x12345678.
  for (int i = 3; i >= 0; --i) stored = stored << 8 | bytes[3 + 40 + i];
  // An existing file of that name survives whole.
  ASSERT_EQ(CreateFolder(out_ / "dir"), 1);
  WriteBytes(out_ / "dir/secret.txt", Text("old"));
  // Even with overwriting always allowed, a member that fails its check must not replace the
  // existing file.
  job_.overwrite_mode = OverwriteMode::kAlways;
  job_.current_key = kWrongKey;

  EXPECT_EQ(decode(job_, All(path, {m, after})), 0);
  EXPECT_EQ(GetLastErrorCode(), 2559u);
  ASSERT_EQ(host_.messages.size(), 1u);
  const std::string& text = host_.messages[0].text;
  // rfind from position 0 returning 0 means the text starts with that prefix.
  EXPECT_EQ(text.rfind("extract() : CRC error (", 0), 0u) << text;
  char tail[64];
  // The stored CRC is printed in lowercase hex without leading zeros, as %x gives.
  std::snprintf(tail, sizeof tail, " != %x) -> corruption of ", stored);
  EXPECT_NE(text.find(std::string(tail) + out_ / "dir/secret.txt" + " or wrong key !"),
            std::string::npos)
      << text;
  EXPECT_EQ(host_.messages[0].caption, "extract()");
  EXPECT_EQ(ReadBytes(out_ / "dir/secret.txt"), Text("old"));
  // Only the folder made before the run remains: no partial output file is left next to the old
  // one.
  EXPECT_EQ(out_.List(), std::vector<std::string>{"dir"});
  EXPECT_TRUE(temp_.List().empty());
}

// Covers single DES, both DES III orders and Blowfish, with and without compression, so the check
// happens after every stage combination.
INSTANTIATE_TEST_SUITE_P(EncryptedCodes, DecodeWrongKey,
                         ::testing::Values(Codes{1, 0, 0, 0, nullptr}, Codes{2, 1, 1, 1, nullptr},
                                           Codes{2, 0, 0, 1, nullptr}, Codes{3, 1, 0, 1, nullptr}));

// ---- overwrite decisions ----

struct OverwriteCase {
  uint32_t mode;
  int64_t existing_minus_stored;  // seconds: the existing file's age against the member's
  int answer;                     // mode 0 only
  bool replaced;
};

class DecodeOverwrite : public Decode, public ::testing::WithParamInterface<OverwriteCase> {};

TEST_P(DecodeOverwrite, DecidesByModeAndTimes) {
  const OverwriteCase c = GetParam();
  Member m = Plain("f.txt", RandomBytes(1234, 3));
  m.encryption = 1;
  WriteBytes(out_ / "f.txt", Text("old"));
  FileTimes t;
  // Sets all three times of the existing file; 60 seconds becomes 600000000 units on top of
  // kWrite.
  t.access = t.creation = t.write = kWrite + c.existing_minus_stored * 10000000;
  ASSERT_EQ(SetFileTimes(out_ / "f.txt", t), 1);
  job_.overwrite_mode = static_cast<OverwriteMode>(c.mode);
  // The answer is consumed only when mode 0 asks; the other modes must not ask at all.
  host_.overwrite_answers.push_back({c.answer, -1, ""});

  EXPECT_EQ(Run({m}), 1);
  EXPECT_EQ(GetLastErrorCode(), 0u);
  EXPECT_EQ(ReadBytes(out_ / "f.txt"), c.replaced ? m.plain : Text("old"));
  EXPECT_EQ(host_.questions.size(), c.mode == 0 ? 1u : 0u);
  // The member's 1234 bytes count as done whether it replaced the file or was kept.
  EXPECT_EQ(job_.bytes_done.load(), 1234u);
  EXPECT_TRUE(temp_.List().empty());
}

// Mode 1 never replaces and mode 2 always does; in modes 3 and 4 equal times keep the old file; in
// mode 0 the queued answer decides.
INSTANTIATE_TEST_SUITE_P(
    ModesAndTimes, DecodeOverwrite,
    ::testing::Values(OverwriteCase{1, -60, 0, false}, OverwriteCase{1, 0, 0, false},
                      OverwriteCase{1, 60, 0, false}, OverwriteCase{2, -60, 0, true},
                      OverwriteCase{2, 0, 0, true}, OverwriteCase{2, 60, 0, true},
                      // 3: the file on disk is the later one.
                      OverwriteCase{3, -60, 0, false}, OverwriteCase{3, 0, 0, false},
                      OverwriteCase{3, 60, 0, true},
                      // 4: the file on disk is the earlier one.
                      OverwriteCase{4, -60, 0, true}, OverwriteCase{4, 0, 0, false},
                      OverwriteCase{4, 60, 0, false}, OverwriteCase{0, 0, 1, true},
                      OverwriteCase{0, 60, 0, false}));

TEST_F(Decode, OverwriteQuestionShowsBothFilesAndItsChoiceDecidesLaterConflicts) {
  Member a = Plain("a.txt", RandomBytes(1234, 4));
  Member b = Plain("b.txt", Text("bee"));
  WriteBytes(out_ / "a.txt", Text("old"));
  WriteBytes(out_ / "b.txt", Text("old"));
  FileTimes t;
  t.access = t.creation = t.write = FileTimeFromUnix(1200000000);
  ASSERT_EQ(SetFileTimes(out_ / "a.txt", t), 1);
  job_.overwrite_mode = OverwriteMode::kAsk;
  // After this answer the job's mode becomes kAlways, so b.txt is replaced without a second
  // question.
  host_.overwrite_answers.push_back({1, 2, ""});  // "&Yes" with "Always" chosen

  EXPECT_EQ(Run({a, b}), 1);
  ASSERT_EQ(host_.questions.size(), 1u);
  EXPECT_EQ(host_.questions[0].question, "overwrite");
  EXPECT_EQ(host_.questions[0].subject, out_ / "a.txt");
  EXPECT_EQ(host_.questions[0].first_info,
            "Date: " + FormatDateText(t.write) + ", Size: " + FormatThousands(3) + " bytes");
  EXPECT_EQ(host_.questions[0].second_info,
            "Date: " + FormatDateText(kWrite) + ", Size: " + FormatThousands(1234) + " bytes");
  EXPECT_EQ(job_.overwrite_mode, OverwriteMode::kAlways);
  EXPECT_EQ(ReadBytes(out_ / "a.txt"), a.plain);
  EXPECT_EQ(ReadBytes(out_ / "b.txt"), b.plain);
}

// ---- members passed over ----

TEST_F(Decode, UnknownCodesSkipOnlyTheirMember) {
  // Encode cannot produce encryption 7 or compression 2, so x and y are stored raw with those
  // codes in their headers.
  Member x = Plain("x.bin", RandomBytes(40, 6));
  x.encryption = 7;
  x.raw = true;
  Member y = Plain("y.bin", RandomBytes(40, 7));
  y.compression = 2;
  y.raw = true;
  Member z = Plain("z.txt", Text("next member"));
  z.encryption = 2;
  z.compression = 1;

  // z follows the two skipped members, so decode has to step over their stored data to reach it.
  EXPECT_EQ(Run({x, y, z}), 1);
  EXPECT_EQ(GetLastErrorCode(), 0u);
  EXPECT_EQ(MessageTexts(),
            (std::vector<std::string>{
                "ValidEncryptionType() : Unknown encryption type for file x.bin, trying to skip",
                "ValidCompressionType() : Unknown compression type for file y.bin, trying to "
                "skip"}));
  EXPECT_EQ(out_.List(), std::vector<std::string>{"z.txt"});
  EXPECT_EQ(ReadBytes(out_ / "z.txt"), z.plain);
  EXPECT_TRUE(temp_.List().empty());
}

TEST_F(Decode, MemberNotChosenIsPassedOverAndCountedDone) {
  Member a = Plain("a.txt", RandomBytes(700, 8));
  a.encryption = 3;
  Member b = Plain("b.txt", Text("chosen"));
  std::string path = work_ / "c.crv98";
  Build(path, {a, b});
  ContainerEntry entry;
  entry.path = path;
  entry.members.push_back({"b.txt", 0});
  // The upper-case name matches no stored name, so a.txt is passed over.
  entry.members.push_back({"A.TXT", 0});  // names compare exactly
  job_.files_left = 2;

  EXPECT_EQ(decode(job_, entry), 1);
  EXPECT_EQ(out_.List(), std::vector<std::string>{"b.txt"});
  // a's 700 bytes are counted although it was passed over, plus the 6 bytes of "chosen".
  EXPECT_EQ(job_.bytes_done.load(), 700u + 6u);
  EXPECT_EQ(job_.files_left.load(), 0u);
  // Both members were counted off the 2 files left, the chosen one and the passed-over one.
  EXPECT_EQ(host_.fields[2188], "0 file(s) left ");
}

// ---- damaged containers ----

TEST_F(Decode, TruncatedContainerKeepsTheMembersBeforeTheDamage) {
  Member a = Plain("a.txt", Text("first"));
  Member b = Plain("b.txt", RandomBytes(3000, 9));
  b.encryption = 1;
  b.mode = 1;
  Member c = Plain("c.txt", RandomBytes(3000, 10));
  std::string path = work_ / "c.crv98";
  // The first Build's size less the two end bytes is the offset where c's header starts in the
  // three-member container; the second Build then rewrites the same path.
  size_t two = Build(path, {a, b}).size() - 2;
  std::vector<uint8_t> whole = Build(path, {a, b, c});
  const struct {
    size_t keep;
    const char* message;
  } kCuts[] = {
      {two + 40, "read_header() : ReadFile() failed for 70 bytes with errno 0"},  // c's header
      {whole.size() - 100, "decode() : ReadFile() failed for 3000 bytes with errno 0"},  // data
  };
  job_.overwrite_mode = OverwriteMode::kAlways;
  for (const auto& cut : kCuts) {
    SCOPED_TRACE(cut.keep);
    // Deleted each round so the check of a.txt and b.txt shows they were extracted again from the
    // cut file.
    DeleteFile(out_ / "a.txt");
    DeleteFile(out_ / "b.txt");
    WriteBytes(path, std::vector<uint8_t>(whole.begin(), whole.begin() + cut.keep));
    host_.messages.clear();
    // Damage after complete members does not fail the run: it returns 1 with a zero error code.
    EXPECT_EQ(decode(job_, All(path, {a, b, c})), 1);
    EXPECT_EQ(GetLastErrorCode(), 0u);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{cut.message});
    EXPECT_EQ(ReadBytes(out_ / "a.txt"), a.plain);
    EXPECT_EQ(ReadBytes(out_ / "b.txt"), b.plain);
    EXPECT_FALSE(FileExists(out_ / "c.txt"));
    EXPECT_TRUE(temp_.List().empty());
  }
}

// Every write of the extraction failing in turn: the run ends with the failure, nothing is
// left in the temporary folder, and the existing output file stays whole.
TEST_F(Decode, FailedWriteLeavesNoTemporaryFileAndTheOldFileWhole) {
  Member m = Plain("f.bin", RandomBytes(70000, 11));
  m.encryption = 2;
  m.mode = 1;
  m.compression = 1;
  std::string path = work_ / "c.crv98";
  Build(path, {m});
  job_.overwrite_mode = OverwriteMode::kAlways;
  bool completed = false;
  // Write number nth fails with ENOSPC each round, one more write succeeding each time, until a
  // run gets through; 70000 bytes through DES III CBC and ZIP give many writes to fail.
  for (unsigned nth = 1; nth < 100 && !completed; ++nth) {
    SCOPED_TRACE(nth);
    WriteBytes(out_ / "f.bin", Text("old"));
    SetWriteFault(nth, ENOSPC);
    int result = decode(job_, All(path, {m}));
    // Cleared right after decode so the checks and the next round's setup write normally.
    SetWriteFault(0, 0);
    completed = result == 1;
    if (completed) break;
    EXPECT_NE(GetLastErrorCode(), 0u);
    EXPECT_EQ(ReadBytes(out_ / "f.bin"), Text("old"));
    EXPECT_EQ(out_.List(), std::vector<std::string>{"f.bin"});
    EXPECT_TRUE(temp_.List().empty());
  }
  EXPECT_TRUE(completed);
  EXPECT_EQ(ReadBytes(out_ / "f.bin"), m.plain);
}

TEST_F(Decode, FolderThatIsAFileEndsTheRunWithItsMessage) {
  Member f = Plain("f", Text("a file"));
  Member inside = Plain("f\\x.txt", Text("under a file"));
  // Member "f" is written as a file, so the folder needed for f\x.txt cannot be created and the
  // run returns 0.
  EXPECT_EQ(Run({f, inside}), 0);
  EXPECT_EQ(GetLastErrorCode(), 2040u);
  EXPECT_EQ(MessageTexts(),
            std::vector<std::string>{"CreateSubDirs() : CreateDirectory() failed for "
                                     "non-existent folder '" +
                                     out_ / "f" + "'"});
  EXPECT_TRUE(temp_.List().empty());
}

// ---- file times ----

TEST_F(Decode, StoredTimesAreApplied) {
  Member a = Plain("a.txt", Text("dated"));
  a.encryption = 3;
  a.compression = 1;
  Member empty = Plain("empty.txt", {});
  // Both an encrypted, compressed member and an empty one must carry the stored times, including
  // their fractions.
  job_.file_time_mode = FileTimeMode::kStored;
  EXPECT_EQ(Run({a, empty}), 1);
  for (const char* name : {"a.txt", "empty.txt"}) {
    SCOPED_TRACE(name);
    FileTimes t;
    ASSERT_EQ(GetFileTimes(out_ / name, &t), 1);
    EXPECT_EQ(t.write, kWrite);
    EXPECT_EQ(t.access, kAccess);
  }
  EXPECT_EQ(ReadBytes(out_ / "empty.txt").size(), 0u);
}

TEST_F(Decode, CurrentTimeModeStampsTheFileNow) {
  job_.file_time_mode = FileTimeMode::kCurrent;
  FILETIME before = CurrentFileTime();
  EXPECT_EQ(Run({Plain("a.txt", Text("now"))}), 1);
  FILETIME after = CurrentFileTime();
  FileTimes t;
  ASSERT_EQ(GetFileTimes(out_ / "a.txt", &t), 1);
  // Up to 2 seconds (20000000 units) earlier is accepted, since the stored time may be rounded
  // down.
  EXPECT_GE(t.write, before - 20000000);  // file systems may keep coarser times
  EXPECT_LE(t.write, after);
  EXPECT_GE(t.access, before - 20000000);
}

// The private mode of the temporary files does not carry over: a new file gets the mode of any
// new file, a replaced one keeps its own.
TEST_F(Decode, ExtractedFileGetsTheModeOfANewFileOrKeepsTheReplacedOnes) {
  // With umask 022 a new file gets 0666 & ~022 = 0644; the old mask is restored once the run is
  // done.
  mode_t saved = umask(022);
  Member a = Plain("a.txt", Text("new"));
  a.encryption = 1;
  Member b = Plain("b.sh", Text("replaced"));
  WriteBytes(out_ / "b.sh", Text("old"));
  // b.sh's own mode 0750 must survive its replacement.
  ASSERT_EQ(SetFileMode(out_ / "b.sh", 0750), 1);
  job_.overwrite_mode = OverwriteMode::kAlways;
  EXPECT_EQ(Run({a, b}), 1);
  umask(saved);
  unsigned mode = 0;
  ASSERT_EQ(GetFileMode(out_ / "a.txt", &mode), 1);
  EXPECT_EQ(mode, 0644u);
  ASSERT_EQ(GetFileMode(out_ / "b.sh", &mode), 1);
  EXPECT_EQ(mode, 0750u);
  EXPECT_EQ(ReadBytes(out_ / "b.sh"), Text("replaced"));
}

// ---- output paths ----

TEST(OutputPath, StoredNamesArePlacedBelowTheFolder) {
  const struct {
    const char* stored;
    uint32_t drop;
    const char* path;
  } kCases[] = {
      {"C:\\A\\x.txt", 0, "/out/C/A/x.txt"},
      {"C:\\A\\x.txt", 3, "/out/A/x.txt"},
      {"c:x.txt", 0, "/out/c/x.txt"},
      {"\\\\server\\share\\x", 0, "/out/server/share/x"},
      {"\\\\server\\share\\x", 2, "/out/server/share/x"},
      {"/home/u/x", 0, "/out/home/u/x"},
      {"/home/u/x", 1, "/out/home/u/x"},
      {"/home/u/x", 6, "/out/u/x"},
      {"a/./b/../c.txt", 0, "/out/a/c.txt"},
      {"C:\\..\\x", 0, "/out/x"},
      {"odd:name", 0, "/out/odd:name"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.stored);
    std::string path;
    EXPECT_EQ(BuildOutputPath("/out/", c.stored, c.drop, &path), 1);
    EXPECT_EQ(path, c.path);
  }
}

TEST(OutputPath, NamesLeadingOutsideOrTooLongAreRefused) {
  // Refused: names that climb above the folder, an empty name, "a/.." which resolves to nothing, a
  // single 300-character component and a path of 4201 characters.
  const std::string kRefused[] = {"..\\evil.txt",
                                  "a/../../evil",
                                  "C:\\..\\..\\evil",
                                  "/../evil",
                                  "",
                                  "a/..",
                                  std::string(300, 'n'),
                                  std::string(2100, 'd') + "/" + std::string(2100, 'e')};
  for (const std::string& stored : kRefused) {
    SCOPED_TRACE(stored.substr(0, 40));
    std::string path = "unchanged";
    EXPECT_EQ(BuildOutputPath("/out", stored, 0, &path), 0);
    // On refusal the output string is left as it was.
    EXPECT_EQ(path, "unchanged");
  }
}

TEST_F(Decode, NameClimbingOutIsRefusedAndTheRunGoesOn) {
  LogRecord log;
  // With a log attached, the refusal message is also written to run.log followed by CRLF.
  ASSERT_EQ(CreateFileWrite(work_ / "run.log", &log.file), 1);
  job_.log = &log;
  Member evil = Plain("..\\evil.txt", Text("escaped"));
  evil.encryption = 1;
  Member good = Plain("good.txt", Text("stays inside"));

  EXPECT_EQ(Run({evil, good}), 1);
  EXPECT_EQ(GetLastErrorCode(), 0u);
  const std::string message =
      "extract() : The stored name ..\\evil.txt leads outside the output folder, skipped";
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{message});
  std::vector<uint8_t> logged = ReadBytes(work_ / "run.log");
  EXPECT_EQ(std::string(logged.begin(), logged.end()), message + "\r\n");
  EXPECT_EQ(out_.List(), std::vector<std::string>{"good.txt"});
  // The file one level above the output folder, where "..\\evil.txt" would have landed.
  EXPECT_FALSE(FileExists(out_.path() + "/../evil.txt"));
  job_.log = nullptr;
}

TEST_F(Decode, WindowsAndAbsoluteNamesLandBelowTheOutputFolder) {
  Member drive = Plain("C:\\A\\x.txt", Text("drive"));
  Member unc = Plain("\\\\server\\share\\y.txt", Text("unc"));
  Member absolute = Plain("/tmp/crv98-absolute-name.txt", Text("absolute"));
  EXPECT_EQ(Run({drive, unc, absolute}), 1);
  EXPECT_EQ(ReadBytes(out_ / "C/A/x.txt"), drive.plain);
  EXPECT_EQ(ReadBytes(out_ / "server/share/y.txt"), unc.plain);
  EXPECT_EQ(ReadBytes(out_ / "tmp/crv98-absolute-name.txt"), absolute.plain);
  // An absolute stored name must not be written at its own path.
  EXPECT_FALSE(FileExists("/tmp/crv98-absolute-name.txt"));
}

// ---- legacy CRV32 records, made with OpenSSL's DES ----

// Cipher blocks of the zero-padded plaintext, each encrypted under rounds successive keys
// (E(K2, E(K1, x)) for two), then the trailer byte with the count of bytes in the last block.
std::vector<uint8_t> LegacyData(const std::vector<uint8_t>& plain, const std::string& key_hex,
                                int rounds) {
  // The first 24 bytes of kKey; round i uses the eight bytes at 8*i, so rounds 1, 2 and 3 take 8,
  // 16 and 24 key bytes.
  uint8_t key[24];
  hex_to_bytes(key_hex, key, sizeof key);
  DES_key_schedule k[3];
  for (int i = 0; i < rounds; ++i)
    DES_set_key_unchecked(reinterpret_cast<const_DES_cblock*>(key + 8 * i), &k[i]);
  // Rounded up to whole blocks and zero-filled: 27 bytes become 32, 16 stay 16.
  std::vector<uint8_t> data((plain.size() + 7) / 8 * 8, 0);
  std::copy(plain.begin(), plain.end(), data.begin());
  // Each 8-byte block is encrypted separately, with no chaining, by each key schedule in turn.
  for (size_t at = 0; at < data.size(); at += 8)
    for (int i = 0; i < rounds; ++i) {
      DES_cblock block;
      // The block is copied out first because the result is written back over the same bytes.
      std::copy(data.begin() + at, data.begin() + at + 8, block);
      DES_ecb_encrypt(&block, reinterpret_cast<DES_cblock*>(data.data() + at), &k[i], DES_ENCRYPT);
    }
  // Count of bytes in the last block: 27 gives 3, 1000 and 16 give 8, empty gives 0.
  data.push_back(
      static_cast<uint8_t>(plain.empty() ? 0 : (plain.size() % 8 ? plain.size() % 8 : 8)));
  return data;
}

// Writes width bytes lowest first: 0xBEEF with width 2 becomes EF BE.
void PutLE(std::vector<uint8_t>& v, size_t at, uint32_t value, int width) {
  for (int i = 0; i < width; ++i) v[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// One legacy record: length byte, checksum, body (tag, sizes, time stamp, name, check word,
// trailer word), data.
std::vector<uint8_t> LegacyRecord(const char* tag, const std::string& name, uint32_t size,
                                  const std::vector<uint8_t>& data) {
  // Body layout: tag at 0, stored size at 5, original size at 9, time at 13, name length at 19,
  // name from 20, check word at length-5 and trailer at length-2; "ONE.TXT" gives length 32.
  const uint32_t length = 25 + static_cast<uint32_t>(name.size());
  std::vector<uint8_t> body(length, 0);
  std::copy(tag, tag + 5, body.begin());
  PutLE(body, 5, static_cast<uint32_t>(data.size()), 4);
  PutLE(body, 9, size, 4);
  PutLE(body, 13, 900000000, 4);
  body[19] = static_cast<uint8_t>(name.size());
  std::copy(name.begin(), name.end(), body.begin() + 20);
  PutLE(body, length - 5, 0xBEEF, 2);
  PutLE(body, length - 2, 0x0D0A, 2);
  uint8_t sum = 0;
  // The checksum is the byte sum of the body, wrapping at 256.
  for (uint8_t b : body) sum = static_cast<uint8_t>(sum + b);
  std::vector<uint8_t> record(2 + body.size() + data.size());
  // The length byte holds the body length, so a name longer than 230 characters would not fit.
  record[0] = static_cast<uint8_t>(length);
  record[1] = sum;
  std::copy(body.begin(), body.end(), record.begin() + 2);
  std::copy(data.begin(), data.end(), record.begin() + 2 + body.size());
  return record;
}

struct LegacyCase {
  size_t offset;  // 0, or where a legacy self-extracting file keeps its records
  bool right_key;
};

class DecodeLegacy : public Decode, public ::testing::WithParamInterface<LegacyCase> {};

TEST_P(DecodeLegacy, DesRecordsDecryptWithoutCrcCheckAndScrambledOneIsSkipped) {
  const LegacyCase c = GetParam();
  // "one" is 27 bytes, so its last block is padded; "three" is exactly two blocks.
  const std::vector<uint8_t> one = Text("single DES, eight-aligned!!"), two = RandomBytes(1000, 12),
                             three = RandomBytes(16, 13), scrambled = RandomBytes(30, 14);
  // Filler of offset bytes in front of the first record; none when offset is 0.
  std::vector<uint8_t> bytes(c.offset, 0x4D);
  for (const auto& r : {LegacyRecord("-DES-", "ONE.TXT", 27, LegacyData(one, kKey, 1)),
                        LegacyRecord("-DE2-", "TWO.BIN", 1000, LegacyData(two, kKey, 2)),
                        LegacyRecord("-SRT-", "SRT.TXT", 30, scrambled),
                        LegacyRecord("-DE3-", "THREE.BIN", 16, LegacyData(three, kKey, 3))})
    bytes.insert(bytes.end(), r.begin(), r.end());
  // A zero byte after the last record ends the records.
  bytes.push_back(0);
  const std::string path = work_ / "old.crv";
  WriteBytes(path, bytes);
  ContainerEntry entry;
  entry.path = path;
  for (const char* name : {"ONE.TXT", "TWO.BIN", "SRT.TXT", "THREE.BIN"})
    entry.members.push_back({name, 0});
  // With the wrong key the three DES records are still written, just with different contents,
  // since these records are not checked by CRC.
  if (!c.right_key) job_.current_key = kWrongKey;

  EXPECT_EQ(decode(job_, entry), 1);
  EXPECT_EQ(GetLastErrorCode(), 0u);
  EXPECT_EQ(MessageTexts(),
            std::vector<std::string>{
                "ValidEncryptionType() : Unknown encryption type for file SRT.TXT, trying to "
                "skip"});
  // SRT.TXT is the one member not written; the three DES records all produce files.
  EXPECT_EQ(out_.List(), (std::vector<std::string>{"ONE.TXT", "THREE.BIN", "TWO.BIN"}));
  EXPECT_EQ(ReadBytes(out_ / "ONE.TXT") == one, c.right_key);
  EXPECT_EQ(ReadBytes(out_ / "TWO.BIN") == two, c.right_key);
  EXPECT_EQ(ReadBytes(out_ / "THREE.BIN") == three, c.right_key);
  EXPECT_EQ(host_.lines,
            (std::vector<std::string>{"Decrypting ONE.TXT using CRV32 DES I ECB",
                                      "Decrypting TWO.BIN using CRV32 DES II ECB",
                                      "Decrypting THREE.BIN using CRV32 DES III ECB"}));
}

// Records at the start of the file, after kLegacySfxOffset filler, and once with the wrong key.
INSTANTIATE_TEST_SUITE_P(Records, DecodeLegacy,
                         ::testing::Values(LegacyCase{0, true}, LegacyCase{kLegacySfxOffset, true},
                                           LegacyCase{0, false}));

}  // namespace
