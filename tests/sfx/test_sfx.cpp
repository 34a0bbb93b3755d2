// Self-extracting files: the stored stub, write_sfx and its failures, and the stub program run on
// a real self-extracting file with the key and output folder given on its standard input.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>

#include "compress.h"
#include "container.h"
#include "encode.h"
#include "hex.h"
#include "job.h"
#include "recording_host.h"
#include "scratch.h"
#include "sfx.h"
#include "status.h"

// Passed to posix_spawn so the stub runs with the test's environment.
extern char** environ;

using namespace crv;

namespace {
struct RunResult {
  // Stays -1 when the program could not be started, the input could not be written, or the program
  // did not exit normally.
  int status = -1;
  std::string out;
  std::string err;
};

std::string ReadText(const std::string& path) {
  std::vector<uint8_t> bytes = ReadBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// Runs program with input written to its stdin through a pipe; stdout and stderr go to files.
RunResult RunProgram(const std::string& program, const std::string& input, const ScratchDir& dir,
                     const std::string& folder = std::string()) {
  RunResult result;
  int fds[2];
  if (pipe(fds) != 0) return result;
  std::string out = dir / "stdout", err = dir / "stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's stdin becomes the pipe's read end. Closing the write end in the child lets it see
  // end of input once the parent closes its own copy.
  posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
  posix_spawn_file_actions_addclose(&actions, fds[1]);
  // posix_spawn_file_actions_addchdir_np is a glibc extension. The program starts in folder when
  // one is given.
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  pid_t pid = 0;
  int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent keeps only the write end. It writes all the input, then closes the pipe so the
  // stub's reads end.
  close(fds[0]);
  if (rc == 0 && write(fds[1], input.data(), input.size()) != static_cast<ssize_t>(input.size()))
    rc = errno;
  close(fds[1]);
  if (rc != 0) return result;
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  // A program killed by a signal yields -1.
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  result.out = ReadText(out);
  result.err = ReadText(err);
  return result;
}

// The key block the stub makes of a typed key: its bytes, then zero bytes up to 56.
std::string KeyHex(const std::string& text) {
  // "secret" gives its 6 bytes followed by 50 zeros, which is 112 hex digits.
  std::vector<uint8_t> block(56, 0);
  std::copy(text.begin(), text.end(), block.begin());
  return bytes_to_hex(block.data(), block.size());
}

class SfxTest : public ::testing::Test {
 protected:
  std::vector<uint8_t> CompressedStub() {
    const uint8_t* data = nullptr;
    size_t size = 0;
    GetCompressedStub(&data, &size);
    return std::vector<uint8_t>(data, data + size);
  }

  // Appends a member for path, ciphered and compressed as given.
  void AddMember(File& container, const std::string& path, CipherType encryption, CipherMode mode,
                 Compression compression) {
    Job& job = rec.job;
    job.encryption_type = encryption;
    job.encryption_mode = mode;
    job.encryption_order = CipherOrder::kEee;
    job.compression_type = compression;
    // This is the block the stub builds from the typed "secret", so only that word extracts the
    // members.
    job.current_key = KeyHex("secret");
    job.current_iv = "0123456789ABCDEF";
    MemberHeader member;
    // The header is filled from the job settings above before add writes the member.
    ASSERT_EQ(GetHeader(job, &member, path), 1);
    ASSERT_EQ(add(job, container, &member), 1);
  }

  // A self-extracting file built as the writer builds one: the stub inflated, then a container
  // of the two input files.
  std::string BuildSfx() {
    std::string packed = dir / "stub.gz", exe = dir / "files.exe";
    EXPECT_GT(write_sfx(rec.job, packed), 0);
    StreamResult inflated;
    // Inflating the stored stub gives the program image that the members are appended to.
    EXPECT_EQ(unzip(rec.job, packed, exe, &inflated), 1);
    File container;
    EXPECT_EQ(OpenFileReadWrite(exe, &container), 1);
    // Members go after the whole image, which is kSfxOffset bytes long.
    EXPECT_EQ(SeekFile(container, 0, SEEK_END), 1);
    AddMember(container, first, CipherType::kBlowfish, CipherMode::kCbc, Compression::kNone);
    // Triple DES CBC EEE, deflate.
    AddMember(container, second, CipherType::kTripleDes, CipherMode::kCbc, Compression::kDeflate);
    // Two zero bytes end the member list.
    const uint8_t terminator[2] = {0, 0};
    EXPECT_EQ(WriteFile(container, terminator, 2), 2);
    container.Close();
    // Made executable so posix_spawn can run it.
    chmod(exe.c_str(), 0755);
    return exe;
  }

  ScopedRecordingHost rec;
  ScratchDir dir;
  std::string first = dir / "in/notes.txt";
  std::string second = dir / "in/sub/data.bin";
  std::string output = dir / "out";
  std::vector<uint8_t> first_bytes = RandomBytes(20000, 1);
  // A long run of one byte, so deflate actually shrinks the second member.
  std::vector<uint8_t> second_bytes = std::vector<uint8_t>(70000, 'z');

  void SetUp() override {
    // The member folders must exist before the files are written.
    mkdir((dir / "in").c_str(), 0700);
    mkdir((dir / "in/sub").c_str(), 0700);
    WriteBytes(first, first_bytes);
    WriteBytes(second, second_bytes);
  }
};

TEST_F(SfxTest, WriteSfxWritesTheCompressedStub) {
  std::string packed = dir / "stub.gz";
  std::vector<uint8_t> stub = CompressedStub();
  // write_sfx returns the number of bytes it wrote, which here equals the stub's size.
  EXPECT_EQ(write_sfx(rec.job, packed), static_cast<int>(stub.size()));
  EXPECT_EQ(GetLastErrorCode(), 0u);
  std::vector<uint8_t> bytes = ReadBytes(packed);
  EXPECT_EQ(bytes, stub);
  // One gzip stream without a name or time, holding exactly the reserved size.
  ASSERT_GT(bytes.size(), 18u);
  // The gzip magic 1F 8B, method 8 (deflate), no flags and a zero modification time.
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 8),
            (std::vector<uint8_t>{0x1F, 0x8B, 8, 0, 0, 0, 0, 0}));
  size_t n = bytes.size();
  // The gzip trailer ends with the inflated size, least significant byte first.
  uint32_t isize = bytes[n - 4] | bytes[n - 3] << 8 | bytes[n - 2] << 16 | bytes[n - 1] << 24;
  EXPECT_EQ(isize, kSfxOffset);
  EXPECT_TRUE(rec.host.messages.empty());
}

TEST_F(SfxTest, StubInflatesToThePaddedProgram) {
  ASSERT_GT(write_sfx(rec.job, dir / "stub.gz"), 0);
  StreamResult inflated;
  ASSERT_EQ(unzip(rec.job, dir / "stub.gz", dir / "stub", &inflated), 1);
  std::vector<uint8_t> image = ReadBytes(dir / "stub");
  EXPECT_EQ(image.size(), kSfxOffset);
  // The inflated stub equals the stub program file byte for byte, and both are kSfxOffset long.
  EXPECT_EQ(image, ReadBytes(CRV_SFX_STUB));
}

TEST_F(SfxTest, WriteFaultReports2001) {
  size_t size = CompressedStub().size();
  SetWriteFault(1, ENOSPC);
  EXPECT_EQ(write_sfx(rec.job, dir / "stub.gz"), 0);
  // The fault is cleared before any assertion, so a failing check cannot leave it armed for later
  // tests.
  SetWriteFault(0, 0);
  EXPECT_EQ(GetLastErrorCode(), 2001u);
  ASSERT_EQ(rec.host.messages.size(), 1u);
  EXPECT_EQ(rec.host.messages[0].caption, "write_sfx()");
  EXPECT_EQ(rec.host.messages[0].text, "write_sfx() : WriteFile() failed for " +
                                           std::to_string(size) + " bytes with errno 28");
}

TEST_F(SfxTest, UnwritableNameReports2000) {
  // The folder "missing" does not exist, so the create fails with ENOENT.
  EXPECT_EQ(write_sfx(rec.job, dir / "missing/stub.gz"), 0);
  EXPECT_EQ(GetLastErrorCode(), 2000u);
  ASSERT_EQ(rec.host.messages.size(), 1u);
  EXPECT_EQ(rec.host.messages[0].text, "write_sfx() : CreateFile(write) failed for " +
                                           dir / "missing/stub.gz" + " with errno 2");
}

TEST_F(SfxTest, StubListsAndExtractsEveryMember) {
  std::string exe = BuildSfx();
  ASSERT_EQ(GetContainerType(exe), kKindSfx);
  // The stub reads two lines from stdin: the key, then the output folder.
  RunResult run = RunProgram(exe, "secret\n" + output + "\n", dir);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find(first), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(second), std::string::npos) << run.out;
  // Only the folders above the last one the stored names share are dropped.
  EXPECT_EQ(ReadBytes(output + "/in/notes.txt"), first_bytes);
  EXPECT_EQ(ReadBytes(output + "/in/sub/data.bin"), second_bytes);
}

TEST_F(SfxTest, KeyAloneOnAPipeExtractsIntoTheCurrentFolder) {
  std::string exe = BuildSfx();
  mkdir(output.c_str(), 0700);
  // With only the key given, the stub runs in output and extracts there.
  RunResult run = RunProgram(exe, "secret\n", dir, output);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadBytes(output + "/in/notes.txt"), first_bytes);
  EXPECT_EQ(ReadBytes(output + "/in/sub/data.bin"), second_bytes);
}

TEST_F(SfxTest, WrongKeyFailsWithTheCrcMessageAndWritesNothing) {
  std::string exe = BuildSfx();
  RunResult run = RunProgram(exe, "guess\n" + output + "\n", dir);
  EXPECT_EQ(run.status, 1);
  char stored[16];
  // The expected CRC is written in lower-case hex without padding, as the stub's message prints
  // it.
  std::snprintf(stored, sizeof stored, "%x",
                static_cast<unsigned>(crc32(0, first_bytes.data(), first_bytes.size())));
  EXPECT_NE(run.err.find("extract() : CRC error ("), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(std::string(" != ") + stored + ") -> corruption of " + output +
                         "/in/notes.txt or wrong key !"),
            std::string::npos)
      << run.err;
  // The first member fails its check, so neither file is left behind, including the second member
  // that was never reached.
  EXPECT_FALSE(FileExists(output + "/in/notes.txt"));
  EXPECT_FALSE(FileExists(output + "/in/sub/data.bin"));
}
}  // namespace
