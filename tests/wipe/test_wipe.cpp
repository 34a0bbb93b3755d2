// Wiping real files: the pass schedule and its data, growth to whole clusters, the fallback to
// buffered passes, attribute skips, deletion and folder removal, failures, the wipe run with its
// question and abort, and drive types from mount tables.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"  // OpenSSL's DES_* API is the oracle
#include <gtest/gtest.h>
#include <openssl/des.h>
#include <sys/stat.h>

#include <cstring>
#include <deque>
#include <filesystem>

#include "filetime.h"
#include "job.h"
#include "mounts.h"
#include "recording_host.h"
#include "scratch.h"
#include "status.h"
#include "wipe.h"
#include "wipe_io.h"
#include "wipe_run.h"

using namespace crv;

namespace {
// The pass transform computed with OpenSSL: DES-ECB under the first 8 bytes of the path, a last
// partial block encrypted zero-padded and cut back.
std::vector<uint8_t> Encrypt(std::vector<uint8_t> data, const std::string& path) {
  // The key is the first 8 bytes of the path; a shorter path leaves the remaining key bytes zero.
  DES_cblock key = {};
  std::memcpy(key, path.data(), std::min<size_t>(path.size(), 8));
  DES_key_schedule ks;
  // The unchecked setup takes the bytes as they are, with no parity or weak-key check, so every
  // path gives a key schedule.
  DES_set_key_unchecked(&key, &ks);
  for (size_t at = 0; at < data.size(); at += 8) {
    // A fresh zeroed block pads the partial last block; only its n bytes are copied back, so the
    // output keeps the input's length: 13 bytes give one full block and then 5 bytes cut from an
    // encrypted block of 5 data bytes and 3 zeros.
    DES_cblock block = {};
    size_t n = std::min<size_t>(8, data.size() - at);
    std::memcpy(block, data.data() + at, n);
    DES_ecb_encrypt(&block, &block, &ks, DES_ENCRYPT);
    std::memcpy(data.data() + at, block, n);
  }
  return data;
}

// GetClusterSize returns 1 on success; the mapped method grows files to a whole number of these
// clusters.
uint64_t Cluster(const std::string& path) {
  uint64_t cluster = 0;
  EXPECT_EQ(GetClusterSize(path, &cluster), 1);
  return cluster;
}

// One entry per pass from the pass hook: the pass number, whether the mapped method ran it, the
// pass label shown at that moment and the file's content right after the pass.
struct Snapshot {
  int pass;
  bool mapped;
  std::string label;
  std::vector<uint8_t> bytes;
};

// A recording host that also answers the wipe question from a script.
struct WipeHost : RecordingHost {
  // Each question records its path and info; the next scripted pair gives the return value and the
  // value written into *confirm, and with no pair left the answer is 0 and *confirm is left alone.
  int AskWipe(const std::string& path, const std::string& info, uint32_t* confirm) override {
    asked.push_back(path);
    infos.push_back(info);
    if (wipe_answers.empty()) return 0;
    auto [answer, keep_confirming] = wipe_answers.front();
    wipe_answers.pop_front();
    *confirm = keep_confirming;
    return answer;
  }
  // Pairs of (return value, value written into *confirm), used front to back.
  std::deque<std::pair<int, uint32_t>> wipe_answers;
  std::vector<std::string> asked;
  std::vector<std::string> infos;
};

// SetUp forces a fixed drive so the mapped method is chosen unless a case sets another type;
// TearDown resets every hook, fault and window so none carries into the next test.
class Wipe : public ::testing::Test {
 protected:
  void SetUp() override { SetDriveTypeOverride(kDriveFixed); }
  void TearDown() override {
    SetWipePassHook({});
    SetDriveTypeOverride(kDriveUnknown);
    SetFlushFault(0);
    SetWipeMapWindow(0);
  }
  // Records the file's bytes and the pass label after every pass.
  void RecordPasses(const std::string& path) {
    // Captures a copy of path and reads the host field the tests compare with " Wipe Pass: ..." at
    // the moment each pass ends.
    SetWipePassHook([this, path](int pass, bool mapped) {
      snapshots.push_back({pass, mapped, host.fields[2202], ReadBytes(path)});
    });
  }

  ScopedRecordingHost scoped;
  WipeHost host;
  // Holds the host, bytes_done and files_left that the wipe calls update.
  Job job{&host};  // the wipe run the files are wiped in
  ScratchDir dir;
  std::vector<Snapshot> snapshots;
};

// WipeSettings is filled as {passes, zeros, attribute mask, keep folders, confirm}, going by how
// the tests use its fields.
TEST_F(Wipe, EachPassIsTheTransformOfThePassBeforeAndTheFileEndsDeleted) {
  const struct {
    uint32_t passes, zeros;
    size_t size;
    int drive;
    bool mapped;
  } kCases[] = {
      {3, 1, 10000, kDriveFixed, true},    // grows to whole clusters, two cipher passes, zeros
      {1, 1, 10000, kDriveFixed, true},    // zeros only
      {1, 0, 10000, kDriveFixed, true},    // one cipher pass, no zeros
      {2, 0, 8192, kDriveFixed, true},     // already whole clusters: no growth
      {2, 1, 70001, kDriveRemote, false},  // network drive: chunks of 32768, a partial block
      {3, 0, 70001, kDriveCdrom, false},   // CD-ROM and RAM disk take the buffered method too
      {2, 0, 13, kDriveRamdisk, false},    // shorter than the buffer, one partial block
      {3, 1, 0, kDriveFixed, false},       // an empty file cannot be mapped
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.passes << " passes, zeros " << c.zeros << ", " << c.size
                                    << " bytes, drive " << c.drive);
    snapshots.clear();
    std::string path = dir / "f.bin";
    // Seeding with the size gives each case its own data.
    std::vector<uint8_t> data = RandomBytes(c.size, static_cast<uint32_t>(c.size));
    WriteBytes(path, data);
    SetDriveTypeOverride(c.drive);
    RecordPasses(path);
    WipeSettings group{c.passes, c.zeros, 0, 1, 0};

    EXPECT_EQ(WipeFile(job, path, group, kRunTypeWipe), 1);

    // The mapped method first grows the file with zeros to whole clusters; with 4096-byte clusters
    // 10000 bytes become 12288, while 8192 stays as it is.
    if (c.mapped) {
      uint64_t cluster = Cluster(dir.path());
      data.resize((c.size + cluster - 1) / cluster * cluster, 0);
    }
    ASSERT_EQ(snapshots.size(), c.passes);
    // With zeros the last pass writes zeros and all the others are cipher passes: 3 passes with
    // zeros are 2 cipher passes and then zeros.
    uint32_t cipher_passes = c.zeros ? c.passes - 1 : c.passes;
    std::vector<uint8_t> expected = data;
    for (uint32_t k = 1; k <= c.passes; ++k) {
      const Snapshot& s = snapshots[k - 1];
      EXPECT_EQ(s.pass, static_cast<int>(k));
      EXPECT_EQ(s.mapped, c.mapped);
      if (k <= cipher_passes) {
        // Each cipher pass encrypts what the pass before it left, not the original data.
        expected = Encrypt(expected, path);
        EXPECT_EQ(s.label, " Wipe Pass: " + std::to_string(k) + " ");
      } else {
        expected.assign(data.size(), 0);
        EXPECT_EQ(s.label, " Wipe Pass: Zeros");
      }
      EXPECT_TRUE(s.bytes == expected) << "pass " << k;
    }
    EXPECT_FALSE(FileExists(path));
    EXPECT_EQ(GetLastErrorCode(), 0u);
    EXPECT_TRUE(host.messages.empty());
  }
  // bytes_done adds each file's original size once, whatever the pass count or growth: three
  // 10000-byte files, one of 8192, two of 70001, one of 13 and the empty file.
  EXPECT_EQ(job.bytes_done.load(), 10000u * 3 + 8192 + 70001 * 2 + 13);
}

// A run type of 0 instead of kRunTypeWipe still wipes and deletes, but sets no pass label and adds
// nothing to bytes_done.
TEST_F(Wipe, WipeOnSuccessShowsNoPassLabelsAndCountsNoBytes) {
  std::string path = dir / "f.bin";
  WriteBytes(path, RandomBytes(100, 1));
  EXPECT_EQ(WipeFile(job, path, WipeSettings{3, 1, 0, 1, 0}, 0), 1);
  EXPECT_FALSE(FileExists(path));
  EXPECT_EQ(host.fields.count(2202), 0u);
  EXPECT_EQ(job.bytes_done.load(), 0u);
}

TEST_F(Wipe, AFailedViewFlushRunsTheWholeScheduleAgainBuffered) {
  std::string path = dir / "f.bin";
  WriteBytes(path, RandomBytes(10000, 2));
  RecordPasses(path);
  SetFlushFault(2);

  EXPECT_EQ(WipeFile(job, path, WipeSettings{3, 1, 0, 1, 0}, kRunTypeWipe), 1);

  ASSERT_EQ(snapshots.size(), 4u);
  std::vector<std::pair<int, bool>> order;
  for (const Snapshot& s : snapshots) order.push_back({s.pass, s.mapped});
  EXPECT_EQ(order,
            (std::vector<std::pair<int, bool>>{{1, true}, {1, false}, {2, false}, {3, false}}));
  // The buffered passes start again from pass 1 over the file as the mapping left it.
  EXPECT_EQ(snapshots[1].label, " Wipe Pass: 1 ");
  // The buffered rerun works on the file at its grown size; nothing cuts it back to 10000 bytes
  // before pass 1 starts again.
  EXPECT_EQ(snapshots[1].bytes.size(), Cluster(dir.path()) * 3);
  EXPECT_TRUE(snapshots[2].bytes == Encrypt(snapshots[1].bytes, path));
  EXPECT_EQ(snapshots[3].bytes, std::vector<uint8_t>(snapshots[1].bytes.size(), 0));
  EXPECT_FALSE(FileExists(path));
  EXPECT_TRUE(host.messages.empty());
}

// The mapped method goes through the file a window at a time: every pass is still the transform
// of the whole region, flushed window by window; a failed flush in a later window of a pass
// falls back to the buffered method from pass 1.
TEST_F(Wipe, MappedPassesGoWindowByWindow) {
  // A 4096-byte window over 3 × 4096 + 100 bytes makes each mapped pass cross several windows, the
  // last one partial.
  SetWipeMapWindow(4096);
  std::string path = dir / "f.bin";
  const uint64_t cluster = Cluster(dir.path());
  const size_t size = 3 * 4096 + 100;
  std::vector<uint8_t> data = RandomBytes(size, 8);
  WriteBytes(path, data);
  RecordPasses(path);
  EXPECT_EQ(WipeFile(job, path, WipeSettings{3, 1, 0, 1, 0}, kRunTypeWipe), 1);
  data.resize((size + cluster - 1) / cluster * cluster, 0);
  ASSERT_EQ(snapshots.size(), 3u);
  // DES-ECB treats each 8-byte block on its own and 4096 is a multiple of 8, so going window by
  // window must give the same bytes as one pass over the whole grown file.
  std::vector<uint8_t> expected = Encrypt(data, path);
  EXPECT_TRUE(snapshots[0].mapped);
  EXPECT_TRUE(snapshots[0].bytes == expected);
  EXPECT_TRUE(snapshots[1].bytes == Encrypt(expected, path));
  EXPECT_EQ(snapshots[2].bytes, std::vector<uint8_t>(data.size(), 0));
  EXPECT_FALSE(FileExists(path));

  snapshots.clear();
  WriteBytes(path, RandomBytes(size, 9));
  // This flush fault leaves no mapped snapshot at all: the hook never runs for a mapped pass, and
  // the three recorded passes are all buffered.
  SetFlushFault(3);
  EXPECT_EQ(WipeFile(job, path, WipeSettings{3, 1, 0, 1, 0}, kRunTypeWipe), 1);
  std::vector<std::pair<int, bool>> order;
  for (const Snapshot& s : snapshots) order.push_back({s.pass, s.mapped});
  EXPECT_EQ(order, (std::vector<std::pair<int, bool>>{{1, false}, {2, false}, {3, false}}));
  EXPECT_FALSE(FileExists(path));
  EXPECT_TRUE(host.messages.empty());
}

TEST_F(Wipe, AttributeMaskDecidesWhichFilesAreSkipped) {
  constexpr uint32_t R = FILE_ATTRIBUTE_READONLY, H = FILE_ATTRIBUTE_HIDDEN,
                     S = FILE_ATTRIBUTE_SYSTEM, A = FILE_ATTRIBUTE_ARCHIVE;
  const struct {
    uint32_t attributes, mask;
    const char* text;
  } kCases[] = {
      {R | A, 1, "%s: Read-Only item skipped"},
      {R | A, 0, nullptr},
      {R | A, 6, nullptr},
      {R | S, 5, "%s: Read-Only item skipped"},
      {R | S, 4, "%s: System item skipped"},
      {H | S, 6, "%s: System item skipped"},
      {H | A, 2, "%s: Hidden item skipped"},
      {H | A, 5, nullptr},
      {A, 7, nullptr},
  };
  // Returns nullptr when the file is not skipped, otherwise a format whose %s the caller fills
  // with the name; bits 1, 2 and 4 of the mask select read-only, hidden and system, and when two
  // match, read-only goes before system and system before hidden, as the rows for R|S with mask 5
  // and H|S with mask 6 show.
  for (const auto& c : kCases) {
    const char* text = WipeSkipText(c.attributes, c.mask);
    EXPECT_STREQ(text ? text : "", c.text ? c.text : "")
        << "attributes " << c.attributes << " mask " << c.mask;
  }
}

TEST_F(Wipe, SkippedFilesStayAndGuardedFilesAreWipedWhenTheMaskAllows) {
  const struct {
    const char* name;
    bool read_only;
    uint32_t mask;
    const char* line;  // nullptr: the file is wiped
  } kCases[] = {
      {"ro.txt", true, 1, "ro.txt: Read-Only item skipped"},
      {"ro.txt", true, 0, nullptr},
      {".hidden", false, 2, ".hidden: Hidden item skipped"},
      {".hidden", false, 1, nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    host.lines.clear();
    job.bytes_done = 0;
    std::string path = dir / c.name;
    std::vector<uint8_t> data = RandomBytes(50, 3);
    WriteBytes(path, data);
    // Mode 0444 makes the file read-only, while a leading dot is what makes ".hidden" hidden.
    if (c.read_only) chmod(path.c_str(), 0444);

    EXPECT_EQ(WipeFile(job, path, WipeSettings{2, 1, c.mask, 1, 0}, kRunTypeWipe), 1);

    EXPECT_EQ(GetLastErrorCode(), 0u);
    // A skipped file still returns 1 with no error and still adds its 50 bytes to bytes_done.
    EXPECT_EQ(job.bytes_done.load(), 50u);
    if (c.line) {
      EXPECT_EQ(host.lines, std::vector<std::string>{c.line});
      EXPECT_EQ(ReadBytes(path), data);
      // Removing the skipped file lets the next case write a fresh file under the same name.
      std::filesystem::remove(path);
    } else {
      EXPECT_FALSE(FileExists(path));
    }
  }
  EXPECT_TRUE(host.messages.empty());
}

TEST_F(Wipe, FoldersLeftEmptyAreRemovedUpToTheFirstThatIsNot) {
  const struct {
    uint32_t keep_folders;
    bool sibling;  // a/other.txt beside a/b
    std::vector<std::string> left;
  } kCases[] = {
      {0, false, {"keep.txt"}},
      {0, true, {"a", "a/other.txt", "keep.txt"}},
      {1, false, {"a", "a/b", "keep.txt"}},
  };
  // With keep folders 0, the empty a/b and then a are removed after the wipe, stopping at the
  // first folder that still holds something (a with other.txt, or the root with keep.txt); with 1
  // both folders stay.
  for (const auto& c : kCases) {
    ScratchDir root;
    WriteBytes(root / "keep.txt", {1});
    std::filesystem::create_directories(root / "a/b");
    if (c.sibling) WriteBytes(root / "a/other.txt", {2});
    WriteBytes(root / "a/b/f.txt", RandomBytes(10, 4));

    EXPECT_EQ(WipeFile(job, root / "a/b/f.txt", WipeSettings{1, 0, 0, c.keep_folders, 0}, 2), 1);

    std::vector<std::string> left;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root.path()))
      left.push_back(std::filesystem::relative(e.path(), root.path()).string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, c.left) << "keep folders " << c.keep_folders << " sibling " << c.sibling;
  }
}

TEST_F(Wipe, AFailureIsReportedAndLeavesTheFileInPlace) {
  std::string missing = dir / "missing.txt";
  // Failures are reported to the host as one error message, and the call still returns 1 so a run
  // can go on to its next file.
  EXPECT_EQ(WipeFile(job, missing, WipeSettings{3, 1, 0, 0, 0}, kRunTypeWipe), 1);
  EXPECT_EQ(GetLastErrorCode(), 2014u);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].caption, "WipeFile()");
  EXPECT_EQ(host.messages[0].text,
            "WipeFile() : CreateFile(read) failed for " + missing + " with errno 2");
  EXPECT_EQ(host.messages[0].icon, kIconError);

  // A symbolic link is not followed: neither it nor the file it names changes.
  std::string target = dir / "target.txt", link = dir / "link.txt";
  WriteBytes(target, {1, 2, 3});
  std::filesystem::create_symlink(target, link);
  EXPECT_EQ(WipeFile(job, link, WipeSettings{3, 1, 0, 0, 0}, kRunTypeWipe), 1);
  EXPECT_EQ(GetLastErrorCode(), 2014u);
  EXPECT_EQ(host.messages.back().text,
            "WipeFile() : CreateFile(read) failed for " + link + " with errno 40");
  // Reading through the link gives the target's three bytes unchanged.
  EXPECT_EQ(ReadBytes(link), (std::vector<uint8_t>{1, 2, 3}));

  // A failed write in the buffered method: the file keeps its name and size.
  std::string path = dir / "f.bin";
  WriteBytes(path, RandomBytes(100, 5));
  SetDriveTypeOverride(kDriveRemote);
  job.bytes_done = 0;
  SetWriteFault(2, EIO);
  EXPECT_EQ(WipeFile(job, path, WipeSettings{3, 1, 0, 0, 0}, kRunTypeWipe), 1);
  EXPECT_EQ(GetLastErrorCode(), 2001u);
  EXPECT_EQ(host.messages.back().text,
            "WipeFile() : WriteFile() failed for 100 bytes with errno 5");
  EXPECT_EQ(ReadBytes(path).size(), 100u);
  // bytes_done counts the 100 bytes even though the wipe failed.
  EXPECT_EQ(job.bytes_done.load(), 100u);
}

// A pass that could not read its data, or overwrites that could not be flushed to the disk, are
// failures: the file is not deleted as if it had been wiped.
TEST_F(Wipe, UnreadOrUnflushedPassesLeaveTheFileInPlace) {
  // Each case injects one read or flush fault with EIO into the buffered method; the 100-byte file
  // keeps its size.
  SetDriveTypeOverride(kDriveRemote);  // the buffered method
  const struct {
    const char* what;
    unsigned read_fault, flush_fault;
    uint32_t code;
    std::string text;
  } kCases[] = {
      {"read", 2, 0, 2007, "WipeFile() : ReadFile() failed for 32768 bytes with errno 5"},
      {"flush after the cipher passes", 0, 1, 2604,
       "WipeFile() : FlushFileBuffers() failed for " + (dir / "f.bin") + " with errno 5"},
      {"flush before truncation", 0, 2, 2604,
       "WipeFile() : FlushFileBuffers() failed for " + (dir / "f.bin") + " with errno 5"},
  };
  for (const auto& t : kCases) {
    SCOPED_TRACE(t.what);
    WriteBytes(dir / "f.bin", RandomBytes(100, 6));
    SetReadFault(t.read_fault, EIO);
    SetFileFlushFault(t.flush_fault, EIO);
    EXPECT_EQ(WipeFile(job, dir / "f.bin", WipeSettings{3, 1, 0, 0, 0}, kRunTypeWipe), 1);
    // Faults are cleared right after the call so the next case starts from a clean state.
    ClearFileFaults();
    EXPECT_EQ(GetLastErrorCode(), t.code);
    EXPECT_EQ(host.messages.back().text, t.text);
    EXPECT_EQ(ReadBytes(dir / "f.bin").size(), 100u);
  }
}

// The pass hook asks for an abort after every pass, so the first file gets one pass and stays as
// that single encryption of its grown data, the run returns 0, and the second file is never
// touched.
TEST_F(Wipe, AbortBetweenPassesStopsTheRunAndLeavesTheFile) {
  std::string first = dir / "a.bin", second = dir / "b.bin";
  std::vector<uint8_t> data = RandomBytes(10000, 6);
  WriteBytes(first, data);
  WriteBytes(second, data);
  SetWipePassHook([&](int, bool) { job.RequestAbort(); });
  WipeSettings group{3, 1, 0, 0, 0};

  EXPECT_EQ(WipeFiles(job, {first, second}, &group), 0);

  EXPECT_EQ(GetLastErrorCode(), 2581u);
  data.resize(Cluster(dir.path()) * 3, 0);
  EXPECT_TRUE(ReadBytes(first) == Encrypt(data, first));
  EXPECT_EQ(ReadBytes(second).size(), 10000u);
  EXPECT_TRUE(host.messages.empty());
}

// With confirm set, each file is asked about: the answer (0, 1) declines a.txt and keeps asking,
// and (1, 0) wipes b.txt and writes 0 into confirm, so c.txt is wiped without a question;
// bytes_done still counts all three files, and the info shows a thousands separator (1,234).
TEST_F(Wipe, TheQuestionDecidesEachFileUntilConfirmingIsSwitchedOff) {
  std::string a = dir / "a.txt", b = dir / "b.txt", c = dir / "c.txt";
  for (const std::string& p : {a, b, c}) WriteBytes(p, RandomBytes(1234, 7));
  host.wipe_answers = {{0, 1}, {1, 0}};  // no to a; yes to b and stop asking
  job.files_left = 3;
  WipeSettings group{2, 1, 0, 1, 1};

  EXPECT_EQ(WipeFiles(job, {a, b, c}, &group), 1);

  EXPECT_EQ(GetLastErrorCode(), 0u);
  EXPECT_EQ(host.asked, (std::vector<std::string>{a, b}));
  EXPECT_TRUE(host.infos[0].rfind("Date: ", 0) == 0);
  EXPECT_TRUE(host.infos[0].ends_with(", Size: 1,234 bytes")) << host.infos[0];
  EXPECT_EQ(group.confirm, 0u);
  EXPECT_EQ(dir.List(), std::vector<std::string>{"a.txt"});
  EXPECT_EQ(host.lines, (std::vector<std::string>{"Wiping b.txt", "Wiping c.txt"}));
  EXPECT_EQ(host.fields[2188], "0 file(s) left ");
  EXPECT_EQ(job.bytes_done.load(), 3u * 1234);
}

// With no host no question can be answered, so while confirming the file is left as it is, yet the
// call returns 1.
TEST_F(Wipe, WithoutAHostNothingIsWipedWhileConfirming) {
  std::string a = dir / "a.txt";
  WriteBytes(a, {1, 2, 3});
  job.host = nullptr;
  WipeSettings group{2, 1, 0, 1, 1};
  EXPECT_EQ(WipeFiles(job, {a}, &group), 1);
  EXPECT_EQ(ReadBytes(a), (std::vector<uint8_t>{1, 2, 3}));
}

// Among mount points that are whole leading components of the path, the deepest decides: /tmpx is
// not under /tmp, "\040" in a mount point is read as a space, tmpfs gives a RAM disk, nfs4, cifs
// and fuse.sshfs a remote drive, iso9660 a CD-ROM, and a relative path kDriveNoRoot.
TEST(DriveType, TheDeepestMountThatHoldsThePathDecides) {
  const std::string kMountInfo =
      "28 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n"
      "29 28 0:26 / /tmp rw,relatime shared:5 - tmpfs tmpfs rw\n"
      "30 28 0:27 / /mnt/net rw - nfs4 server:/export rw\n"
      "31 28 0:28 / /mnt/cd ro - iso9660 /dev/sr0 ro\n"
      "32 28 0:29 / /mnt/smb rw - cifs //host/share rw\n"
      "33 28 0:30 / /mnt/ssh rw - fuse.sshfs user@host: rw\n"
      "34 28 0:31 / /mnt/my\\040disk rw - vfat /dev/sdb1 rw\n"
      "35 28 0:32 / /mnt/over rw - overlay overlay rw\n"
      "36 28 0:33 / /mnt/over rw - ext4 /dev/sdc1 rw\n";
  const struct {
    const char* path;
    int type;
  } kCases[] = {
      {"/home/u/f.txt", kDriveFixed}, {"/tmp/f.txt", kDriveRamdisk},   {"/tmpx/f.txt", kDriveFixed},
      {"/mnt/net/a/f", kDriveRemote}, {"/mnt/cd/f", kDriveCdrom},      {"/mnt/smb/f", kDriveRemote},
      {"/mnt/ssh/f", kDriveRemote},   {"/mnt/my disk/f", kDriveFixed}, {"/mnt/over/f", kDriveFixed},
      {"relative/f", kDriveNoRoot},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(DriveTypeFromMountInfo(kMountInfo, c.path), c.type) << c.path;
}

// Reads this system's mount table, so only the existing file gets a drive type and a missing path
// gives kDriveNoRoot.
TEST(DriveType, AnExistingPathIsFoundInThisSystemsMountTable) {
  ScratchDir dir;
  WriteBytes(dir / "f.txt", {1});
  EXPECT_NE(GetDriveTypeOfPath(dir / "f.txt"), kDriveNoRoot);
  EXPECT_EQ(GetDriveTypeOfPath(dir / "missing.txt"), kDriveNoRoot);
}
}  // namespace
