// The file layer: whole-or-nothing copies, the write-fault switch, temporary names, FILETIME
// conversion and attribute bits.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

#include "file.h"
#include "filetime.h"
#include "recording_host.h"
#include "scratch.h"
#include "status.h"
#include "temp_file.h"

using namespace crv;

namespace {
TEST(CopyFileReplace, ReplacesWholeOrLeavesTheDestinationAlone) {
  ScratchDir dir;
  // The destination starts at 1000 bytes and the source has 200000, so the copy must write more
  // than once before the fault can land.
  std::vector<uint8_t> old_bytes = RandomBytes(1000, 1), new_bytes = RandomBytes(200000, 2);
  WriteBytes(dir / "dest", old_bytes);
  WriteBytes(dir / "src", new_bytes);
  for (int error : {EIO, ENOSPC}) {
    // Set anew on each pass, so the second write of the copy fails with this errno.
    SetWriteFault(2, error);
    EXPECT_EQ(CopyFileReplace(dir / "src", dir / "dest"), 0);
    // The injected error number must still be in errno after CopyFileReplace returns.
    EXPECT_EQ(errno, error);
    EXPECT_EQ(ReadBytes(dir / "dest"), old_bytes);
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"dest", "src"}));  // no temporary left
  }
  // 0 turns the fault off, so the next copy must succeed.
  SetWriteFault(0, 0);
  ASSERT_EQ(CopyFileReplace(dir / "src", dir / "dest"), 1);
  EXPECT_EQ(ReadBytes(dir / "dest"), new_bytes);
  // A missing source fails before the destination is touched, which keeps the bytes of the
  // previous copy.
  EXPECT_EQ(CopyFileReplace(dir / "missing", dir / "dest"), 0);
  EXPECT_EQ(ReadBytes(dir / "dest"), new_bytes);
}

TEST(WriteFault, FailsExactlyTheNthWrite) {
  ScratchDir dir;
  File f;
  ASSERT_EQ(CreateFileWrite(dir / "f", &f), 1);
  // Counting starts from this call: writes 1 and 2 succeed, write 3 returns -1 with EIO, and write
  // 4 works again.
  SetWriteFault(3, EIO);
  EXPECT_EQ(WriteFile(f, "ab", 2), 2);
  EXPECT_EQ(WriteFile(f, "cd", 2), 2);
  EXPECT_EQ(WriteFile(f, "ef", 2), -1);
  EXPECT_EQ(errno, EIO);
  EXPECT_EQ(WriteFile(f, "gh", 2), 2);
  f.Close();
  // The failed write left no bytes in the file.
  EXPECT_EQ(ReadBytes(dir / "f"), (std::vector<uint8_t>{'a', 'b', 'c', 'd', 'g', 'h'}));
}

TEST(GetFileNameTemp, CreatesAPrivateFileWithThePrefix) {
  ScopedRecordingHost rec;
  ScratchDir dir;
  std::string name;
  ASSERT_EQ(GetFileNameTemp(rec.job, &name, dir.path()), 1);
  // rfind with start position 0 is a prefix test: the name is dir/crv98c followed by something.
  EXPECT_EQ(name.rfind(dir / "crv98c", 0), 0u);
  struct stat st;
  ASSERT_EQ(stat(name.c_str(), &st), 0);
  // The file already exists when the call returns: empty, and readable and writable only by its
  // owner.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 0);

  // The system temporary folder is $TMPDIR.
  const char* saved = getenv("TMPDIR");
  // Both whether TMPDIR was set and its value are kept, so it can be restored at the end, or unset
  // again.
  std::string saved_value = saved ? saved : "";
  setenv("TMPDIR", dir.path().c_str(), 1);
  std::string other;
  // With no folder argument, the folder comes from TMPDIR, which now points at dir.
  ASSERT_EQ(GetFileNameTemp(rec.job, &other), 1);
  EXPECT_EQ(other.rfind(dir / "crv98c", 0), 0u);
  // A second call in the same folder gets a different name.
  EXPECT_NE(other, name);

  // A folder that does not exist gives code 2011 and one message carrying errno 2; the successful
  // calls above showed nothing.
  EXPECT_EQ(GetFileNameTemp(rec.job, &other, dir / "missing"), 0);
  EXPECT_EQ(GetLastErrorCode(), 2011u);
  ASSERT_EQ(rec.host.messages.size(), 1u);
  EXPECT_EQ(rec.host.messages[0].text,
            "GetFileNameTemp() : GetTempFileName() failed for directory " + (dir / "missing") +
                " with errno 2");
  // No temporary folder at all.
  setenv("TMPDIR", (dir / "missing").c_str(), 1);
  // When TMPDIR names a missing folder, the call fails earlier, with code 2009 and a different
  // message.
  EXPECT_EQ(GetFileNameTemp(rec.job, &other), 0);
  EXPECT_EQ(GetLastErrorCode(), 2009u);
  ASSERT_EQ(rec.host.messages.size(), 2u);
  EXPECT_EQ(rec.host.messages[1].text, "GetFileNameTemp() : GetTempPath() failed with errno 2");
  if (saved)
    setenv("TMPDIR", saved_value.c_str(), 1);
  else
    unsetenv("TMPDIR");
}

TEST(FileTime, ConvertsFromAndToUnixTime) {
  EXPECT_EQ(FileTimeFromUnix(0), 116444736000000000ULL);
  struct timespec ts = {1700000000, 123456700};
  FILETIME ft = FileTimeFromTimespec(ts);
  // FILETIME counts 100-nanosecond ticks: 1700000000 s is 17000000000000000 ticks and 123456700 ns
  // is 1234567 ticks, added to the offset for time 0.
  EXPECT_EQ(ft, 116444736000000000ULL + 17000000000000000ULL + 1234567ULL);
  struct timespec back = TimespecFromFileTime(ft);
  EXPECT_EQ(back.tv_sec, ts.tv_sec);
  // 123456700 ns is a whole number of ticks, so the round trip is expected to give back the exact
  // value.
  EXPECT_EQ(back.tv_nsec, ts.tv_nsec);
}

TEST(FileTime, SetTimesReadBackAndCreationIsNeverLaterThanWrite) {
  ScratchDir dir;
  WriteBytes(dir / "f", {1});
  FileTimes t;
  t.access = FileTimeFromUnix(1000000000);
  // The extra 5000 ticks are 0.5 ms, so the check also shows that sub-second precision survives
  // the set and the get.
  t.write = FileTimeFromUnix(1100000000) + 5000;
  ASSERT_EQ(SetFileTimes(dir / "f", t), 1);
  FileTimes r;
  ASSERT_EQ(GetFileTimes(dir / "f", &r), 1);
  EXPECT_EQ(r.access, t.access);
  EXPECT_EQ(r.write, t.write);
  // Creation time is not set here; it is only required to be nonzero after the read.
  EXPECT_GT(r.creation, 0u);
  // A missing path fails with 0.
  EXPECT_EQ(GetFileTimes(dir / "missing", &r), 0);
}

TEST(Attributes, MapPosixStateToWin32Bits) {
  ScratchDir dir;
  WriteBytes(dir / "plain", {1});
  WriteBytes(dir / ".hidden", {1});
  const struct {
    std::string path;
    uint32_t bits;
  } kCases[] = {
      {dir / "plain", FILE_ATTRIBUTE_ARCHIVE},
      {dir / ".hidden", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN},
      {dir.path(), FILE_ATTRIBUTE_DIRECTORY},
  };
  for (const auto& t : kCases) {
    uint32_t a = 0;
    ASSERT_EQ(GetFileAttributesW32(t.path, &a), 1);
    EXPECT_EQ(a, t.bits) << t.path;
  }
  // Setting READONLY keeps ARCHIVE in the bits read back; setting NORMAL then clears READONLY
  // again.
  ASSERT_EQ(SetFileAttributesW32(dir / "plain", FILE_ATTRIBUTE_READONLY), 1);
  uint32_t a = 0;
  ASSERT_EQ(GetFileAttributesW32(dir / "plain", &a), 1);
  EXPECT_EQ(a, FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY);
  ASSERT_EQ(SetFileAttributesW32(dir / "plain", FILE_ATTRIBUTE_NORMAL), 1);
  ASSERT_EQ(GetFileAttributesW32(dir / "plain", &a), 1);
  EXPECT_EQ(a, FILE_ATTRIBUTE_ARCHIVE);
}
}  // namespace
