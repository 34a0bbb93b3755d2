// Listing: member entries and their texts, characters to drop per folder mode, lists of chosen
// members per container, and the contents view order.
#include <gtest/gtest.h>

#include "container.h"
#include "job.h"
#include "listing.h"
#include "recording_host.h"
#include "scratch.h"
#include "status.h"

using namespace crv;

namespace {
// Writes a container of members with the given names (one data byte each).
void WriteContainer(Context& ctx, const std::string& path, const std::vector<std::string>& names,
                    bool sfx = false) {
  // With sfx, kSfxOffset zero bytes stand in front of the records. Each member carries crc
  // 0x9ABCDEF0, encryption 3, mode 1, compression 1 and one data byte.
  File f;
  ASSERT_EQ(CreateFileWrite(path, &f), 1);
  if (sfx) {
    std::vector<uint8_t> stub(kSfxOffset, 0);
    ASSERT_EQ(WriteFile(f, stub.data(), stub.size()), static_cast<long>(stub.size()));
  }
  for (const std::string& n : names) {
    MemberHeader rec;
    rec.magic = kContainerMagic;
    rec.name = n;
    rec.name_length = static_cast<uint32_t>(n.size() + 1);
    rec.stored_length = rec.original_size = 1;
    rec.crc = 0x9ABCDEF0;
    rec.encryption = 3;
    rec.mode = 1;
    rec.compression = 1;
    rec.write_time = FileTimeFromUnix(946684800 + 3723);  // 2000-01-01 01:02:03 UTC
    ASSERT_EQ(write_header(ctx, f, rec, HeaderLength(rec)), 1);
    ASSERT_EQ(WriteFile(f, "x", 1), 1);
  }
  // The zero-length terminator ends the container.
  ASSERT_EQ(WriteFile(f, "\0\0", 2), 2);
}

// Runs ComputeDrop on bare entries and returns each entry's drop, the count of leading name
// characters to drop.
std::vector<uint32_t> Drops(const std::vector<std::string>& names, FolderMode mode, int kind) {
  std::vector<MemberEntry> members;
  for (const std::string& n : names) {
    MemberEntry e;
    e.name = n;
    members.push_back(e);
  }
  ComputeDrop(&members, mode, kind);
  std::vector<uint32_t> drops;
  for (const MemberEntry& e : members) drops.push_back(e.drop);
  return drops;
}

TEST(Listing, CharactersToDropPerFolderMode) {
  using enum FolderMode;
  const struct {
    std::vector<std::string> names;
    FolderMode mode;
    int kind;
    std::vector<uint32_t> drops;
  } kCases[] = {
      // Minimal: the common folder cut back to its last separator.
      {{"C:\\A\\B\\x.txt", "C:\\A\\C\\y.txt"}, kMinimal, 1, {5, 5}},
      {{"C:\\A\\B\\x.txt"}, kMinimal, 1, {5}},
      {{"C:\\x.txt", "C:\\y.txt"}, kMinimal, 1, {3, 3}},
      {{"/home/u/a/x", "/home/u/b/y"}, kMinimal, 1, {8, 8}},
      // Different drives: no common prefix, so the maximal rule applies.
      {{"C:\\A\\x", "D:\\A\\y"}, kMinimal, 1, {3, 3}},
      {{"C:\\A\\x", "\\\\server\\share\\y", "/abs/z", "rel/w"}, kMaximal, 1, {3, 2, 1, 0}},
      {{"C:\\A\\x", "\\\\server\\share\\y"}, kMaximal, 2, {0, 2}},
      {{"C:\\A\\x.txt", "D:y", "plain"}, kNone, 1, {5, 2, 0}},
      {{"C:\\A\\x.txt"}, kComplete, 1, {0}},
  };
  // Worked cases: "C:\A\" is common to both names, so 5 characters are dropped. Under kMaximal
  // with kind 1, "C:\" gives 3, a leading "\\" gives 2, "/" gives 1 and a relative name gives 0.
  // kNone keeps only the file name, so "D:y" drops 2, and kComplete drops nothing.
  for (const auto& t : kCases) EXPECT_EQ(Drops(t.names, t.mode, t.kind), t.drops) << t.names[0];
}

TEST(Listing, TwoContainersListLastReadFirstAndFillTheChosenMembers) {
  ScopedRecordingHost rec;
  ScratchDir dir;
  WriteContainer(rec.job, dir / "a.crv98", {"C:\\A\\B\\x.txt", "C:\\A\\C\\y.txt"});
  WriteContainer(rec.job, dir / "b.exe", {"C:\\A\\B\\z.txt"}, true);
  std::vector<ContainerEntry> containers = {{dir / "a.crv98", {}}, {dir / "b.exe", {}}};
  std::vector<MemberEntry> members;
  std::vector<std::string> shown;
  ASSERT_EQ(ListArcFiles(rec.job, &containers, &members, FolderMode::kMinimal,
                         [&](const MemberEntry& e) { shown.push_back(e.name); }),
            1);
  // The container listed last is shown first, and each container's members appear last-written
  // first.
  EXPECT_EQ(shown,
            (std::vector<std::string>{"C:\\A\\B\\z.txt", "C:\\A\\C\\y.txt", "C:\\A\\B\\x.txt"}));
  ASSERT_EQ(containers[0].members.size(), 2u);
  EXPECT_EQ(containers[0].members[1].name, "C:\\A\\C\\y.txt");
  // The drop is computed across both containers: z.txt in b.exe also drops "C:\A\".
  EXPECT_EQ(containers[0].members[1].drop, 5u);
  EXPECT_EQ(containers[1].members[0].drop, 5u);

  const MemberEntry& e = members[0];
  EXPECT_EQ(e.crc_text, "9ABCDEF0");
  EXPECT_EQ(e.org_size_text, "1");
  EXPECT_EQ(e.encryption_name, "BF-CBC");
  EXPECT_EQ(e.compression_name, "ZIP");
  // The date text is 10 characters, then two spaces and the time.
  EXPECT_EQ(e.date_text.substr(10), "  01:02:03");
  EXPECT_NE(e.date_text.find("2000"), std::string::npos);
  // The totals count the three one-byte members.
  EXPECT_EQ(rec.host.fields[1], "3 file(s) ");
  EXPECT_EQ(rec.host.fields[2], "3 bytes ");
}

TEST(Listing, NotAContainerEndsTheListingWithoutMessage) {
  ScopedRecordingHost rec;
  ScratchDir dir;
  WriteBytes(dir / "text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'});
  std::vector<ContainerEntry> containers = {{dir / "text", {}}};
  std::vector<MemberEntry> members;
  // A readable file that is not a container ends the listing with 0, with no error code and no
  // message.
  EXPECT_EQ(ListArcFiles(rec.job, &containers, &members, FolderMode::kMinimal), 0);
  EXPECT_EQ(GetLastErrorCode(), 0u);
  EXPECT_TRUE(rec.host.messages.empty());
  containers = {{dir / "missing", {}}};
  // A missing file sets an error code and shows a message.
  EXPECT_EQ(ListArcFiles(rec.job, &containers, &members, FolderMode::kMinimal), 0);
  EXPECT_EQ(GetLastErrorCode(), 2014u);
  EXPECT_EQ(rec.host.messages.at(0).caption, "ListArcFiles()");
}

TEST(Listing, GetArcFilesSortsDescendingWithOneEntryPerName) {
  ScopedRecordingHost rec;
  ScratchDir dir;
  // The name "b" is written twice; the list keeps it once, ordered descending.
  WriteContainer(rec.job, dir / "a", {"b", "a", "c", "b"});
  std::vector<MemberEntry> list;
  ASSERT_EQ(GetArcFiles(rec.job, &list, dir / "a", true), 1);
  std::vector<std::string> names;
  for (const auto& e : list) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"c", "b", "a"}));
  EXPECT_NE(FindMember(list, "a"), nullptr);
  EXPECT_EQ(FindMember(list, "B"), nullptr);  // case-sensitive
  EXPECT_EQ(FindMember(list, "d"), nullptr);
}

TEST(Listing, ContentsViewComparison) {
  MemberEntry small, big;
  small.name = "alpha";
  big.name = "Beta";
  small.crc = 0x10;
  // If the crc were compared as signed, 0x80000000 would be the smaller one.
  big.crc = 0x80000000;  // above the signed range: still the larger
  small.org_size = 5;
  big.org_size = 50;
  // In columns 0, 2 and 4, small sorts first with true and last with false. "alpha" precedes
  // "Beta" only when case is ignored.
  for (int column : {0, 2, 4}) {
    EXPECT_LT(CompareMemberEntries(small, big, column, true), 0) << column;
    EXPECT_GT(CompareMemberEntries(small, big, column, false), 0) << column;
  }
  EXPECT_EQ(CompareMemberEntries(small, small, 1, true), 0);
}
}  // namespace
