// The file list: both orders and the duplicate rule, list files in and out, the folder walk with
// recursion and filters, the adding step and the output list of an encryption run.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <string>
#include <vector>

#include "filelist.h"
#include "filter.h"
#include "job.h"
#include "recording_host.h"
#include "scratch.h"
#include "status.h"
#include "string_table.h"

using namespace crv;

namespace {

// Copies each character of text into one byte, so test contents and odd path bytes reach
// WriteBytes unchanged.
std::vector<uint8_t> Bytes(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

// Turns file bytes back into a string so whole file contents can be compared with an expected
// text.
std::string Text(const std::vector<uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// Collects node paths front to back, so a test can check the exact order an insert or removal left
// in the chain.
std::vector<std::string> Paths(const FileList& list) {
  std::vector<std::string> paths;
  for (const FileNode& node : list.nodes) paths.push_back(node.path);
  return paths;
}

void WriteText(const std::string& path, const std::string& text) {
  WriteBytes(path, Bytes(text));
}

// A recording host that keeps every field text set and, the first time field abort_on_field is
// set, raises the abort flag of the work it shows, as a user pressing Abort would.
class AbortingHost : public RecordingHost {
 public:
  // Forwards to RecordingHost first, so fields still holds the latest text of each field, then
  // appends to the history. abort_on_field is cleared before RequestAbort, so the abort fires only
  // on the first match even if the same field is set again.
  void SetProgressField(int field, const std::string& text) override {
    RecordingHost::SetProgressField(field, text);
    field_history.emplace_back(field, text);
    if (field == abort_on_field) {
      abort_on_field = 0;
      ctx->RequestAbort();
    }
  }
  // Context whose abort flag is raised; ScopedAbortingHost points it at its own context before any
  // field can match.
  Context* ctx = nullptr;
  // Field number whose first setting raises the abort; tests that want no abort leave it at 0.
  int abort_on_field = 0;
  // Every field text in the order it was set, which lets tests compare the full sequence rather
  // than only the last text.
  std::vector<std::pair<int, std::string>> field_history;
};

// An aborting host and the context of work outside a run that shows through it.
class ScopedAbortingHost {
 public:
  // Clearing the last error code lets each test read only codes set by its own calls. ctx is
  // declared after host, so it is built after host and receives an already valid host address.
  ScopedAbortingHost() {
    SetLastErrorCode(0);
    host.ctx = &ctx;
  }
  AbortingHost host;
  // Built with the host, so progress fields and abort questions of this context reach
  // AbortingHost.
  Context ctx{&host};
};

TEST(FileList, SortedInsertKeepsDescendingOrderAndOneNodePerPath) {
  ScratchDir dir;
  WriteText(dir / "A", "a");
  WriteText(dir / "B", "bb");
  FileList list;
  // B goes in first and A second, yet the chain ends as B, A: sorted inserts keep paths in
  // descending order.
  FileNode* b = InsertFile(list, dir / "B", true);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(InsertFile(list, dir / "A", true), nullptr);
  // A sorted insert of a path already in the list returns the existing node and adds nothing.
  EXPECT_EQ(InsertFile(list, dir / "B", true), b);
  EXPECT_EQ(Paths(list), (std::vector<std::string>{dir / "B", dir / "A"}));
  EXPECT_EQ(FindFile(list, dir / "A", true)->path, dir / "A");
  EXPECT_EQ(FindFile(list, dir / "C", true), nullptr);

  Context ctx;
  // Writes each path on its own LF-ended line in chain order; 1 means success.
  ASSERT_EQ(SaveListToFile(ctx, dir / "list.enc", list), 1);
  EXPECT_EQ(Text(ReadBytes(dir / "list.enc")), dir / "B" + "\n" + dir / "A" + "\n");
}

// Some locales hold names equal whose bytes are no valid text for them; such names are still
// two files, and a sorted list keeps both.
TEST(FileList, NamesTheLocaleHoldsEqualStayTwoFiles) {
  // Copied into a string because the pointer setlocale returns may be overwritten by the next
  // setlocale call.
  std::string saved = std::setlocale(LC_COLLATE, nullptr);
  if (!std::setlocale(LC_COLLATE, "de_DE.UTF-8")) GTEST_SKIP() << "no de_DE.UTF-8 locale";
  ScratchDir dir;
  const std::string a = dir / "\xff.txt", b = dir / "\xfe.txt";
  WriteText(a, "a");
  WriteText(b, "b");
  FileList list;
  ASSERT_NE(InsertFile(list, a, true), nullptr);
  ASSERT_NE(InsertFile(list, b, true), nullptr);
  // Restored before the checks so later tests do not run under the German collation.
  std::setlocale(LC_COLLATE, saved.c_str());
  EXPECT_EQ(list.nodes.size(), 2u);
  // Two nodes in the order a, b is what a descending byte comparison gives, since 0xff is above
  // 0xfe.
  EXPECT_EQ(Paths(list), (std::vector<std::string>{a, b}));
}

TEST(FileList, UnsortedInsertGoesInFrontAndKeepsDuplicates) {
  ScratchDir dir;
  for (const char* name : {"x1", "x2"}) WriteText(dir / name, name);
  FileList list;
  InsertFile(list, dir / "x1", false);
  InsertFile(list, dir / "x2", false);
  // An unsorted insert does not look for the path, so a second x1 node goes in front of the chain.
  FileNode* again = InsertFile(list, dir / "x1", false);
  EXPECT_EQ(Paths(list), (std::vector<std::string>{dir / "x1", dir / "x2", dir / "x1"}));
  // The unsorted search goes from the front, so it finds the newest x1 node.
  EXPECT_EQ(FindFile(list, dir / "x1", false), again);
  // Exactly one node is removed, the front x1, and the older x1 stays at the back.
  EXPECT_EQ(RemoveFile(list, dir / "x1", false), 1);
  EXPECT_EQ(Paths(list), (std::vector<std::string>{dir / "x2", dir / "x1"}));
  EXPECT_EQ(CountFiles(list), 2u);
  // A sorted insert into a chain that unsorted inserts left out of order still finds the path.
  EXPECT_EQ(InsertFile(list, dir / "x2", true), &list.nodes.front());
  // After FreeFileList the list is empty and can be reused, as the walk tests do.
  FreeFileList(list);
  EXPECT_EQ(CountFiles(list), 0u);
}

TEST(FileList, MixedOrdersAndRemovalKeepTheSortedChainRight) {
  ScratchDir dir;
  for (const char* name : {"a", "b", "c", "d"}) WriteText(dir / name, name);
  FileList list;
  // Inserted as b, d, a, c, but read back as d, c, b, a.
  for (const char* name : {"b", "d", "a", "c"}) InsertFile(list, dir / name, true);
  EXPECT_EQ(Paths(list), (std::vector<std::string>{dir / "d", dir / "c", dir / "b", dir / "a"}));
  EXPECT_EQ(RemoveFile(list, dir / "c", true), 1);
  // Removing a path that is no longer listed returns 0 and leaves the chain as it was.
  EXPECT_EQ(RemoveFile(list, dir / "c", true), 0);
  // Re-inserting c puts it back between d and b, so removal left the descending links intact.
  InsertFile(list, dir / "c", true);
  EXPECT_EQ(Paths(list), (std::vector<std::string>{dir / "d", dir / "c", dir / "b", dir / "a"}));
}

TEST(FileList, NodeHoldsTheFilesData) {
  ScratchDir dir;
  WriteText(dir / "note.txt", "hello");
  FileTimes times;
  times.access = times.write = FileTimeFromUnix(889099200);  // 1998-03-05 12:00:00 UTC
  ASSERT_TRUE(SetFileTimes(dir / "note.txt", times));
  // A folder, used below to check the type text of a directory node.
  mkdir((dir / "sub").c_str(), 0755);

  FileList list;
  FileNode* node = InsertFile(list, dir / "note.txt", true);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->size, 5u);
  // The size text is right-aligned in ten characters: nine blanks, then "5".
  EXPECT_EQ(node->size_text, "         5");
  // time_value holds the write time in Unix seconds, the same value given to FileTimeFromUnix
  // above.
  EXPECT_EQ(node->time_value, 889099200);
  // Only the last eight characters, the time of day, are compared.
  EXPECT_EQ(node->date_text.substr(node->date_text.size() - 8), "12:00:00");
  EXPECT_EQ(node->type_text, "TXT File");
  EXPECT_EQ(InsertFile(list, dir / "sub", true)->type_text, "File Folder");
  // A path that does not exist gives nullptr and adds no node, so the count below stays at 2.
  EXPECT_EQ(InsertFile(list, dir / "missing", true), nullptr);
  EXPECT_EQ(CountFiles(list), 2u);
  // Pipes and other special files never become nodes.
  ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
  EXPECT_EQ(InsertFile(list, dir / "pipe", true), nullptr);
}

// One line-end variant of a list file. Every variant must load the same two paths.
struct ListFileCase {
  const char* name;
  const char* separator;  // between and after lines
  const char* trailing;   // after each path, before the line end
  // Whether the separator also follows the last path.
  bool final_line_end;
};

class ListFileTest : public testing::TestWithParam<ListFileCase> {};

TEST_P(ListFileTest, LoadsTheSamePaths) {
  ScopedAbortingHost recording;
  ScratchDir dir;
  WriteText(dir / "one.txt", "1");
  WriteText(dir / "two.txt", "22");
  const ListFileCase& c = GetParam();
  // Each path gets the trailing blanks before its line end, so the loader must strip them to find
  // the file.
  std::string text = dir / "one.txt" + c.trailing + c.separator + dir / "two.txt" + c.trailing;
  if (c.final_line_end) text += c.separator;
  WriteText(dir / "list.enc", text);

  FileList list;
  std::vector<std::string> added;
  // Loads sorted and records each node passed to the add routine.
  ASSERT_EQ(GetListFromFile(recording.ctx, dir / "list.enc", list, true,
                            [&](FileList&, FileNode& node) { added.push_back(node.path); }),
            1);
  // two.txt sorts above one.txt, so it comes first in the descending chain.
  EXPECT_EQ(Paths(list), (std::vector<std::string>{dir / "two.txt", dir / "one.txt"}));
  // The add routine sees the nodes in final chain order, not in the order the lines were read.
  EXPECT_EQ(added, Paths(list));
  EXPECT_EQ(list.count, 2u);
  // 1 byte for one.txt plus 2 for two.txt.
  EXPECT_EQ(list.byte_total, 3u);
  using Field = std::pair<int, std::string>;
  // Field 2189 first shows the list file's name with its line count, then the byte text given
  // here.
  EXPECT_EQ(recording.host.field_history,
            (std::vector<Field>{{2189, "list.enc (2 files) "}, {2189, "0 Byte "}}));
  // No message box appears for a list whose lines all name existing files.
  EXPECT_TRUE(recording.host.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(LineEnds, ListFileTest,
                         testing::Values(ListFileCase{"LF", "\n", "", true},
                                         ListFileCase{"CR", "\r", "", true},
                                         ListFileCase{"CRLF", "\r\n", "", true},
                                         ListFileCase{"TrailingBlanks", "\n", "  \t ", true},
                                         ListFileCase{"NoFinalLineEnd", "\n", "", false},
                                         ListFileCase{"CRLFBlanksNoFinalEnd", "\r\n", " ", false}),
                         [](const testing::TestParamInfo<ListFileCase>& info) {
                           // The case name becomes the suffix of each test name.
                           return info.param.name;
                         });

TEST(ListFile, ShowsTheLineCountAndKeepsDuplicateLinesWhenUnsorted) {
  ScopedAbortingHost recording;
  ScratchDir dir;
  WriteText(dir / "one.txt", "1");
  // Four lines: a file, an empty line, the same file again, and a path that does not exist.
  WriteText(dir / "list.enc", dir / "one.txt\n\n" + dir / "one.txt\n" + dir / "nothing\n");
  FileList list;
  // An unsorted load keeps both copies of one.txt. The empty line and the missing path add no
  // node.
  ASSERT_EQ(GetListFromFile(recording.ctx, dir / "list.enc", list, false), 1);
  EXPECT_EQ(Paths(list), (std::vector<std::string>{dir / "one.txt", dir / "one.txt"}));
  using Field = std::pair<int, std::string>;
  // "(4 files)" counts lines read, including the empty and the missing one, not nodes added.
  EXPECT_EQ(recording.host.field_history,
            (std::vector<Field>{{2189, "list.enc (4 files) "}, {2189, "0 Byte "}}));
  FileList sorted;
  // A sorted load of the same file merges the duplicate lines into one node.
  ASSERT_EQ(GetListFromFile(recording.ctx, dir / "list.enc", sorted, true), 1);
  EXPECT_EQ(Paths(sorted), (std::vector<std::string>{dir / "one.txt"}));
}

TEST(ListFile, LineAsLongAsALinuxPath) {
  ScopedRecordingHost recording;
  ScratchDir dir;
  std::string folder = dir.path();
  // Each step adds 101 characters and creates that folder, so the loop stops once the path is at
  // least 600 characters long.
  while (folder.size() < 600) {
    folder += "/" + std::string(100, 'f');
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  }
  const std::string path = folder + "/deep.txt";
  WriteText(path, "deep");
  WriteText(dir / "list.enc", path + "\n");
  FileList list;
  ASSERT_EQ(GetListFromFile(recording.job, dir / "list.enc", list, true), 1);
  EXPECT_EQ(Paths(list), std::vector<std::string>{path});
  // Saving the loaded list writes the long path back unchanged, so neither direction cuts long
  // lines.
  ASSERT_EQ(SaveListToFile(recording.job, dir / "again.enc", list), 1);
  EXPECT_EQ(Text(ReadBytes(dir / "again.enc")), path + "\n");
}

TEST(ListFile, OnlyMissingFilesGive1711AndLeaveTheListAlone) {
  ScopedRecordingHost recording;
  ScratchDir dir;
  WriteText(dir / "kept.txt", "k");
  WriteText(dir / "list.enc", dir / "gone1\n" + dir / "gone2\n");
  FileList list;
  // A node already in the list before the load, used to show the failed load leaves it untouched.
  InsertFile(list, dir / "kept.txt", true);
  // 0 is returned only because no listed file exists. The single message box below is
  // informational.
  EXPECT_EQ(GetListFromFile(recording.job, dir / "list.enc", list, true), 0);
  EXPECT_EQ(GetLastErrorCode(), 1711u);
  EXPECT_EQ(Paths(list), std::vector<std::string>{dir / "kept.txt"});
  ASSERT_EQ(recording.host.messages.size(), 1u);
  EXPECT_EQ(recording.host.messages[0].caption, "GetListFromFile()");
  EXPECT_EQ(recording.host.messages[0].icon, kIconInfo);
  EXPECT_EQ(recording.host.messages[0].text,
            "None of the files listed in '" + (dir / "list.enc") + "' does exist");
}

TEST(ListFile, UnreadableListFileFailsWithoutAMessage) {
  ScopedRecordingHost recording;
  ScratchDir dir;
  FileList list;
  // A list file that cannot be opened returns 0 and raises no message box.
  EXPECT_EQ(GetListFromFile(recording.job, dir / "none.enc", list, true), 0);
  EXPECT_FALSE(Failed(0));
  EXPECT_TRUE(recording.host.messages.empty());
}

TEST(ListFile, LoadingShowsEveryNodeOfTheListAgain) {
  ScopedRecordingHost recording;
  ScratchDir dir;
  WriteText(dir / "old.txt", "old");
  WriteText(dir / "new.txt", "new!");
  WriteText(dir / "list.enc", dir / "new.txt\n");
  FileList list;
  // Counts old.txt into the totals before the load, as one node with 3 bytes.
  AddToTotals(list, *InsertFile(list, dir / "old.txt", true));
  int calls = 0;
  ASSERT_EQ(GetListFromFile(recording.job, dir / "list.enc", list, true,
                            [&](FileList&, FileNode&) { ++calls; }),
            1);
  // The add routine runs once for each node of the final list, including old.txt, not only for
  // new.txt.
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(list.count, 2u);
  // 3 + 4 bytes over 2 nodes. Had the load added onto the earlier totals, old.txt would count
  // twice, giving 3 nodes and 10 bytes.
  EXPECT_EQ(list.byte_total, 7u);
}

TEST(ListFile, SaveFailures) {
  ScopedRecordingHost recording;
  ScratchDir dir;
  WriteText(dir / "a.txt", "a");
  FileList list;
  InsertFile(list, dir / "a.txt", true);
  // The folder "no" does not exist, so creating the file fails with errno 2 and code 2000.
  EXPECT_EQ(SaveListToFile(recording.job, dir / "no/list.enc", list), 0);
  EXPECT_EQ(GetLastErrorCode(), 2000u);
  EXPECT_EQ(
      recording.host.messages.back().text,
      "SaveListToFile() : CreateFile(write) failed for " + (dir / "no/list.enc") + " with errno 2");
  // Makes the first write fail with EIO. The fault is cleared right after, so later writes in this
  // test succeed.
  SetWriteFault(1, EIO);
  EXPECT_EQ(SaveListToFile(recording.job, dir / "list.enc", list), 0);
  SetWriteFault(0, 0);
  EXPECT_EQ(GetLastErrorCode(), 2001u);
  // The failed write is one whole line: the path plus its line end.
  EXPECT_EQ(recording.host.messages.back().text, "SaveListToFile() : WriteFile() failed for " +
                                                     std::to_string((dir / "a.txt").size() + 1) +
                                                     " bytes with errno 5");
  // An empty list gives an empty file.
  FileList empty;
  ASSERT_EQ(SaveListToFile(recording.job, dir / "empty.enc", empty), 1);
  EXPECT_TRUE(ReadBytes(dir / "empty.enc").empty());
}

// A list file of n existing files.
std::string MakeListOfFiles(const ScratchDir& dir, int n) {
  std::string text;
  for (int i = 0; i < n; ++i) {
    // Four-digit numbers from 1000 give names of equal length, so name order matches number order.
    std::string path = dir / ("f" + std::to_string(1000 + i));
    WriteText(path, "x");
    text += path + "\n";
  }
  WriteText(dir / "list.enc", text);
  return dir / "list.enc";
}

TEST(ListFile, ConfirmedAbortWhileReadingKeepsWhatWasRead) {
  ScopedAbortingHost aborting;
  ScratchDir dir;
  const std::string list_file = MakeListOfFiles(dir, 60);
  aborting.host.abort_on_field = 2188;  // "50 file(s) read": after the 50th line
  // The answer queued for the confirmation question, here Yes.
  aborting.host.answers = {kAnswerYes};
  FileList list;
  // The last argument asks for confirmation before an abort takes effect. Without it, the abort
  // stops the read at once, as a later test shows.
  ASSERT_EQ(GetListFromFile(aborting.ctx, list_file, list, true, AddRoutine(), true), 1);
  // A confirmed abort keeps the 50 files read so far and still returns 1.
  EXPECT_EQ(CountFiles(list), 50u);
  ASSERT_EQ(aborting.host.messages.size(), 1u);
  EXPECT_EQ(aborting.host.messages[0].caption, "Confirm Cancel");
  EXPECT_EQ(aborting.host.messages[0].text, "Do you want to abort the read operation ?");
  // The abort flag is cleared once the abort has been handled.
  EXPECT_FALSE(aborting.ctx.Aborted());
}

TEST(ListFile, DeclinedAbortGoesOn) {
  ScopedAbortingHost aborting;
  ScratchDir dir;
  const std::string list_file = MakeListOfFiles(dir, 60);
  aborting.host.abort_on_field = 2188;
  // No is given as the answer, so the read goes on after the question.
  aborting.host.answers = {kAnswerNo};
  FileList list;
  ASSERT_EQ(GetListFromFile(aborting.ctx, list_file, list, true, AddRoutine(), true), 1);
  // After the declined abort all 60 lines are read.
  EXPECT_EQ(CountFiles(list), 60u);
  EXPECT_EQ(aborting.host.messages.size(), 1u);
  EXPECT_EQ(aborting.host.fields[2188], "Reading, 50 file(s) read ");
}

TEST(ListFile, AbortWithoutConfirmationStopsReadingAtOnce) {
  ScopedAbortingHost aborting;
  ScratchDir dir;
  const std::string list_file = MakeListOfFiles(dir, 60);
  // The abort is raised while the line count is being shown, before any line has been read.
  aborting.host.abort_on_field = 2189;  // the line count, shown before the first line is read
  FileList list;
  ASSERT_EQ(GetListFromFile(aborting.ctx, list_file, list, true), 1);
  // One file is still taken before the flag stops the read, and no question is asked without
  // confirmation.
  EXPECT_EQ(CountFiles(list), 1u);
  EXPECT_TRUE(aborting.host.messages.empty());
}

TEST(ListFile, ConfirmedAbortWhileAddingCutsTheList) {
  ScopedAbortingHost aborting;
  ScratchDir dir;
  // 120 files, so the add routine crosses the 50-node check before the end.
  const std::string list_file = MakeListOfFiles(dir, 120);
  aborting.host.answers = {kAnswerYes};
  FileList list;
  int added = 0;
  // Raised at the first node added; the flag is checked every 50 nodes.
  EXPECT_EQ(GetListFromFile(
                aborting.ctx, list_file, list, true,
                [&](FileList&, FileNode&) {
                  // The add routine raises the abort on the first node.
                  if (++added == 1) aborting.ctx.RequestAbort();
                },
                true),
            0);
  // Unlike an abort while reading, a confirmed abort while adding makes the load fail with code
  // 2581.
  EXPECT_EQ(GetLastErrorCode(), 2581u);
  EXPECT_EQ(added, 50);
  EXPECT_EQ(CountFiles(list), 50u);
  // The adding follows the descending chain, so the 50 kept nodes run from f1119 down to f1070
  // (1119 - 1070 + 1 = 50).
  EXPECT_EQ(list.nodes.back().path, dir / "f1070");  // descending: f1119 ... f1070
  EXPECT_EQ(aborting.host.messages.back().text, "Do you want to abort the add operation ?");
}

// root/a.txt, root/b.doc, root/sub/c.txt, root/sub/deeper/d.txt, root/.hidden/e.txt and a link
// root/link to root/sub.
class WalkTest : public testing::Test {
 protected:
  // Each file's content is its own relative path, so file sizes differ and can be summed in the
  // output list test.
  void SetUp() override {
    root = dir.path() + "/root";
    for (const char* folder : {"", "/sub", "/sub/deeper", "/.hidden"})
      ASSERT_EQ(mkdir((root + folder).c_str(), 0755), 0);
    for (const char* file :
         {"/a.txt", "/b.doc", "/sub/c.txt", "/sub/deeper/d.txt", "/.hidden/e.txt"})
      WriteText(root + file, file);
    // A symbolic link that walks must not follow, or sub's files would be listed twice.
    ASSERT_EQ(symlink((root + "/sub").c_str(), (root + "/link").c_str()), 0);
    walk.list = &list;
    walk.sorted = true;
    walk.add = [this](FileList&, FileNode& node) { added.push_back(node.path); };
    // Fills the filter with its built-in defaults. Tests change only the parts they need.
    AllocateFilterMember(&filter);
  }

  // Prefixes each relative name with the root folder so expected lists can be written briefly.
  std::vector<std::string> Expect(std::vector<std::string> names) {
    for (std::string& name : names) name = root + "/" + name;
    return names;
  }

  ScopedRecordingHost recording;
  // Declared after recording, so the host address it takes is already built.
  Context ctx{&recording.host};  // a walk is work outside a run
  ScratchDir dir;
  std::string root;
  FileList list;
  // Walk settings: sorted is on, and recurse and the filter stay off unless a test turns them on.
  WalkContext walk;
  FilterSet filter;
  std::vector<std::string> added;
};

TEST_F(WalkTest, RecursiveWalkAddsEveryFileAndFollowsNoLink) {
  walk.recurse = true;
  // With recursion only files become nodes. The link is neither walked nor listed.
  ASSERT_EQ(AddFolderWalk(ctx, walk, root), 1);
  EXPECT_EQ(Paths(list),
            Expect({"sub/deeper/d.txt", "sub/c.txt", "b.doc", "a.txt", ".hidden/e.txt"}));
  EXPECT_EQ(list.count, 5u);
  EXPECT_EQ(added.size(), 5u);
  // Walking again adds nothing that is listed already.
  ASSERT_EQ(AddFolderWalk(ctx, walk, root), 1);
  EXPECT_EQ(list.count, 5u);
}

TEST_F(WalkTest, WithoutRecursionSubfoldersAreEntries) {
  ASSERT_EQ(AddFolderWalk(ctx, walk, root), 1);
  // Without recursion the folders, the link and the hidden folder are entries themselves, and none
  // of their files appear.
  EXPECT_EQ(Paths(list), Expect({"sub", "link", "b.doc", "a.txt", ".hidden"}));
}

TEST_F(WalkTest, UnsortedChainIsTheReverseOfTheWalk) {
  walk.sorted = false;
  walk.recurse = true;
  // .hidden is walked before sub because '.' sorts before 's'.
  ASSERT_EQ(AddFolderWalk(ctx, walk, root), 1);
  // Files of a folder in name order, then its subfolders.
  EXPECT_EQ(added, Expect({"a.txt", "b.doc", ".hidden/e.txt", "sub/c.txt", "sub/deeper/d.txt"}));
  // Each unsorted insert goes in front, so the chain is the walk order reversed.
  EXPECT_EQ(Paths(list),
            Expect({"sub/deeper/d.txt", "sub/c.txt", ".hidden/e.txt", "b.doc", "a.txt"}));
}

TEST_F(WalkTest, FilterDecidesWhatIsAdded) {
  // With all at 0 the name pattern applies.
  filter.name.all = 0;
  filter.name.pattern = "*.txt";
  walk.apply_filter = true;
  walk.filter = &filter;
  walk.recurse = true;
  ASSERT_EQ(AddFolderWalk(ctx, walk, root), 1);
  // Only b.doc fails *.txt, and recursion reaches the files inside every folder.
  EXPECT_EQ(Paths(list), Expect({"sub/deeper/d.txt", "sub/c.txt", "a.txt", ".hidden/e.txt"}));

  // Without recursion folders pass the name filter unless "Check Sub-Folder too" is on.
  FreeFileList(list);
  walk.recurse = false;
  ASSERT_EQ(AddFolderWalk(ctx, walk, root), 1);
  // The folders and the link pass the name filter, while b.doc is still dropped.
  EXPECT_EQ(Paths(list), Expect({"sub", "link", "a.txt", ".hidden"}));

  // Hidden entries only: the attribute filter with the hidden bit finds the hidden folder.
  FreeFileList(list);
  // Names all pass again. The attribute filter with only the hidden bit now decides.
  filter.name.all = 1;
  filter.attrib.all = 0;
  filter.attrib.attribute = FILE_ATTRIBUTE_HIDDEN;
  ASSERT_EQ(AddFolderWalk(ctx, walk, root), 1);
  // Only the folder named with a leading dot carries the hidden bit. Without recursion its file
  // e.txt is never reached.
  EXPECT_EQ(Paths(list), Expect({".hidden"}));
}

TEST_F(WalkTest, ProgressLabelsEveryTwentyFiles) {
  std::string many = root + "/many";
  ASSERT_EQ(mkdir(many.c_str(), 0755), 0);
  // 25 files of 5 bytes each.
  for (int i = 0; i < 25; ++i) WriteText(many + "/m" + std::to_string(i), "12345");
  ASSERT_EQ(AddFolderWalk(ctx, walk, many), 1);
  // The label is updated every 20 files, so the 25th file leaves it at 20.
  EXPECT_EQ(recording.host.fields[2188], "Reading, 20 file(s) read ");
  // The byte text is set together with the label: 20 files × 5 bytes = 100, not the 125 of all
  // files.
  EXPECT_EQ(recording.host.fields[2189], "100 bytes ");
}

TEST(Walk, AbortStopsIt) {
  ScopedAbortingHost aborting;
  ScratchDir dir;
  for (const char* name : {"a", "b", "c"}) WriteText(dir / name, name);
  FileList list;
  WalkContext walk;
  walk.list = &list;
  // The user aborts as the first entry is added.
  walk.add = [&](FileList&, FileNode&) { aborting.ctx.RequestAbort(); };
  // An abort during the walk makes it return 0.
  EXPECT_EQ(AddFolderWalk(aborting.ctx, walk, dir.path()), 0);
  // The walk stops right after the first entry, so no later entry is inserted.
  EXPECT_EQ(Paths(list), std::vector<std::string>{dir / "a"});
}

TEST_F(WalkTest, AddingStepTakesFilesAndWalksFoldersOnlyWithRecursion) {
  // Without recursion a folder given to AddItem adds nothing.
  ASSERT_EQ(AddItem(ctx, walk, root + "/sub"), 1);
  EXPECT_TRUE(list.nodes.empty());
  ASSERT_EQ(AddItem(ctx, walk, root + "/a.txt"), 1);
  // Adding the same file again returns 1 but adds no node.
  ASSERT_EQ(AddItem(ctx, walk, root + "/a.txt"), 1);
  walk.recurse = true;
  // With recursion the folder is walked and its files, not the folder itself, are added.
  ASSERT_EQ(AddItem(ctx, walk, root + "/sub"), 1);
  EXPECT_EQ(Paths(list), Expect({"sub/deeper/d.txt", "sub/c.txt", "a.txt"}));
  // The add routine ran only for new nodes: the second a.txt did not reach it.
  EXPECT_EQ(added.size(), 3u);
}

// A link to a folder that became an entry of its own (a walk without recursion) is passed on as
// it is, not walked: a wipe run would otherwise destroy the files of a folder that was never
// chosen, which a walk with recursion leaves alone.
TEST_F(WalkTest, RunsDoNotWalkIntoALinkedFolder) {
  // Without recursion, sub, link and .hidden become folder entries.
  ASSERT_EQ(AddFolderWalk(ctx, walk, root), 1);
  std::vector<std::string> files;
  // Flattening replaces each folder entry, in place, by the files under it in name order,
  // including deeper levels.
  ASSERT_EQ(FlattenFileList(ctx, list, &files), 1);
  // link stays a single path between sub's files and b.doc, so its target is not reached a second
  // time.
  EXPECT_EQ(files,
            Expect({"sub/c.txt", "sub/deeper/d.txt", "link", "b.doc", "a.txt", ".hidden/e.txt"}));
}

TEST_F(WalkTest, OutputListForBothModes) {
  Job& job = recording.job;  // the output list is built inside a run
  walk.sorted = false;
  // Unsorted inserts put a.txt in front, so outputs start with a.txt before the files under sub.
  InsertFile(list, root + "/sub", false);
  InsertFile(list, root + "/a.txt", false);  // in front of sub
  std::vector<OutputEntry> outputs;
  // Per-file mode gives one output for each file, with the folder entry expanded. Each output is
  // named after its input plus "." and the extension.
  ASSERT_EQ(BuildOutputList(job, list, OutputMode::kPerFile, "crv98", "", &outputs), 1);
  ASSERT_EQ(outputs.size(), 3u);
  const std::vector<std::string> inputs = Expect({"a.txt", "sub/c.txt", "sub/deeper/d.txt"});
  for (size_t i = 0; i < inputs.size(); ++i) {
    EXPECT_EQ(outputs[i].name, inputs[i] + ".crv98");
    EXPECT_EQ(outputs[i].inputs, std::vector<std::string>{inputs[i]});
  }
  // Building the list also sets the run's counters.
  EXPECT_EQ(job.files_left.load(), 3u);
  // Each file holds its own relative path, so the byte total is 6 + 10 + 17 = 33, the length of
  // the three paths joined.
  EXPECT_EQ(job.total_bytes.load(), std::string("/a.txt/sub/c.txt/sub/deeper/d.txt").size());

  // Single mode gives one output under the given name, holding every input in the same order.
  ASSERT_EQ(BuildOutputList(job, list, OutputMode::kSingle, "crv98", dir / "all.crv98", &outputs),
            1);
  ASSERT_EQ(outputs.size(), 1u);
  EXPECT_EQ(outputs[0].name, dir / "all.crv98");
  EXPECT_EQ(outputs[0].inputs, inputs);

  // An empty list gives no outputs even in single mode, and the outputs from the call before are
  // cleared.
  FileList empty;
  ASSERT_EQ(BuildOutputList(job, empty, OutputMode::kSingle, "crv98", dir / "all.crv98", &outputs),
            1);
  EXPECT_TRUE(outputs.empty());

  // With the run already aborted, building fails with code 2581.
  job.RequestAbort();
  EXPECT_EQ(BuildOutputList(job, list, OutputMode::kPerFile, "crv98", "", &outputs), 0);
  EXPECT_EQ(GetLastErrorCode(), 2581u);
}

}  // namespace
