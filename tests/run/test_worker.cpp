// The worker routines on real files: how each run ends, the abort check between files, the
// ".exe" naming, the output list file, wiping after success, and the worker thread itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "decode.h"
#include "file.h"
#include "file_append.h"
#include "filelist.h"
#include "job.h"
#include "listing.h"
#include "recording_host.h"
#include "scratch.h"
#include "status.h"
#include "thread_level.h"
#include "wipe.h"
#include "worker.h"

using namespace crv;

namespace {
// Blowfish CBC with compression, the built-in choice of an encryption run.
void SetUpEncryption(Job& job, const ScratchDir& dir) {
  job.encryption_type = CipherType::kBlowfish;
  job.encryption_mode = CipherMode::kCbc;
  job.compression_type = Compression::kDeflate;
  // 112 characters, the key length the Blowfish case uses in the stream tests.
  job.current_key = std::string(112, 'A');
  job.current_iv = "0123456789ABCDEF";
  job.temp_folder = dir.path();
  // With kOverwrite, an existing output is replaced without a question.
  job.output_question_mode = OutputQuestion::kOverwrite;
}

FileList Select(const std::vector<std::string>& paths) {
  FileList list;
  for (const std::string& path : paths) {
    // InsertFile may return null; that path then adds nothing to the totals.
    FileNode* node = InsertFile(list, path, true);
    if (node) AddToTotals(list, *node);
  }
  return list;
}

std::vector<std::string> MemberNames(const std::string& container) {
  Context ctx;
  std::vector<MemberEntry> members;
  // GetArcFiles' result is ignored, so a container that cannot be read gives an empty list; the
  // fresh Context has no host to show messages through.
  GetArcFiles(ctx, &members, container, false);
  std::vector<std::string> names;
  for (const MemberEntry& m : members) names.push_back(m.name);
  return names;
}

std::string ReadText(const std::string& path) {
  std::vector<uint8_t> bytes = ReadBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// Raises the abort flag of its run as soon as the first file is counted done, as a user pressing
// Abort between two files would.
class CancellingHost : public RecordingHost {
 public:
  explicit CancellingHost(Job* job) : job(job) {}
  void SetProgressField(int field, const std::string& text) override {
    RecordingHost::SetProgressField(field, text);
    // The base class runs first, so field 2188 is still recorded before the abort is requested.
    if (field == 2188) job->RequestAbort();
  }
  // Not owned; the job must outlive this host.
  Job* job;
};

class WorkerTest : public ::testing::Test {
 protected:
  // Declared first, because job below is a reference into it and members are built in declaration
  // order.
  ScopedRecordingHost recording;
  Job& job = recording.job;
  ScratchDir dir;
  // Clears any wipe hook, so a lambda capturing a finished test's locals is never called by a
  // later test.
  void TearDown() override { SetWipePassHook(nullptr); }
};

TEST_F(WorkerTest, EmptySelectionCompletesAtOnceInBothOutputModes) {
  SetUpEncryption(job, dir);
  job.single_output_name = dir / "out.crv98";
  FileList empty;
  // Setting 7 beforehand proves that each empty run clears the code itself, and writes no file,
  // not even single_output_name.
  SetLastErrorCode(7);
  EXPECT_EQ(EncryptPerFile(job, empty), 1);
  EXPECT_EQ(GetLastErrorCode(), 0u);
  SetLastErrorCode(7);
  EXPECT_EQ(EncryptSingle(job, empty), 1);
  EXPECT_EQ(GetLastErrorCode(), 0u);
  EXPECT_TRUE(dir.List().empty());
}

TEST_F(WorkerTest, PerFileRunWritesOneContainerPerInputAndTheOutputListFile) {
  SetUpEncryption(job, dir);
  WriteBytes(dir / "a.txt", RandomBytes(3000, 1));
  WriteBytes(dir / "b.txt", RandomBytes(10, 2));
  LogRecord list_file;
  list_file.path = dir / "CRV98.DEC";
  ASSERT_TRUE(OpenFileAppend(list_file.path, &list_file.file));
  job.output_list_file = &list_file;
  FileList produced;

  // produced receives the container paths the run wrote.
  EXPECT_EQ(EncryptPerFile(job, Select({dir / "a.txt", dir / "b.txt"}), &produced), 1);
  EXPECT_EQ(GetLastErrorCode(), 0u);
  // A member keeps the full input path as its name.
  EXPECT_EQ(MemberNames(dir / "a.txt.crv98"), std::vector<std::string>{dir / "a.txt"});
  EXPECT_EQ(MemberNames(dir / "b.txt.crv98"), std::vector<std::string>{dir / "b.txt"});
  // The selection is kept in descending order, and so are the lines.
  EXPECT_EQ(ReadText(list_file.path), dir / "b.txt.crv98\r\n" + dir / "a.txt.crv98\r\n");
  ASSERT_EQ(CountFiles(produced), 2u);
  EXPECT_EQ(produced.nodes.front().path, dir / "b.txt.crv98");
  // Detached before list_file leaves scope, because the job belongs to the fixture and lives
  // longer.
  job.output_list_file = nullptr;
}

TEST_F(WorkerTest, CancellingBetweenTwoFilesStopsBeforeTheNextFile) {
  CancellingHost host(&job);
  // Swapped in after the job was built; from here on the job reports progress to this host.
  job.host = &host;
  SetUpEncryption(job, dir);
  std::vector<uint8_t> first = RandomBytes(500, 3);
  WriteBytes(dir / "a.txt", first);
  WriteBytes(dir / "b.txt", RandomBytes(500, 4));

  // The run returns 0 and sets 2581, which EndOf with exit code 0 maps to aborted.
  EXPECT_EQ(EncryptPerFile(job, Select({dir / "a.txt", dir / "b.txt"})), 0);
  EXPECT_EQ(GetLastErrorCode(), 2581u);
  EXPECT_EQ(EndOf(0, GetLastErrorCode()), kRunAborted);
  // b.txt comes first in the descending selection; its container stays.
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"a.txt", "b.txt", "b.txt.crv98"}));
  // The second output was never started.
  EXPECT_NE(host.fields[2187].find("b.txt.crv98"), std::string::npos) << host.fields[2187];
  // The input whose turn never came is unchanged.
  EXPECT_EQ(ReadBytes(dir / "a.txt"), first);
}

TEST_F(WorkerTest, CancellingBetweenTwoContainersLeavesTheSecondUntouched) {
  SetUpEncryption(job, dir);
  WriteBytes(dir / "a.txt", RandomBytes(100, 5));
  WriteBytes(dir / "b.txt", RandomBytes(100, 6));
  job.output_extension = "crv98";
  // The containers are made under the plain recording host, so no abort is raised while they are
  // written.
  ASSERT_EQ(EncryptPerFile(job, Select({dir / "a.txt", dir / "b.txt"})), 1);

  CancellingHost host(&job);
  job.host = &host;
  ScratchDir out;
  job.output_folder = out.path();
  std::vector<ContainerEntry> containers(2);
  containers[0].path = dir / "a.txt.crv98";
  containers[1].path = dir / "b.txt.crv98";
  // The number of leading characters cut from each member path: with dir "/tmp/s" (6 characters),
  // drop is 7 and "/tmp/s/a.txt" comes out as "a.txt".
  uint32_t drop = static_cast<uint32_t>(dir.path().size() + 1);
  containers[0].members = {{dir / "a.txt", drop}};
  containers[1].members = {{dir / "b.txt", drop}};
  EXPECT_EQ(DecryptContainers(job, containers), 0);
  EXPECT_EQ(GetLastErrorCode(), 2581u);
  // Containers are decrypted in the given order, and the abort after the first finished file keeps
  // the second from being written.
  EXPECT_EQ(out.List(), std::vector<std::string>{"a.txt"});
}

struct ExeCase {
  const char* entry;
  bool sfx;
  const char* expected;
};

// The suffix must be ".exe" with its dot, in any letter case: "xexe" and "exe" still get ".exe",
// and ".exe" in the middle of a name does not count. With sfx false the name stays as it is.
TEST(OutputNameFor, AppendsExeUnlessTheNameEndsInExeInAnyCase) {
  const ExeCase cases[] = {
      {"/d/a.txt.crv98", true, "/d/a.txt.crv98.exe"},
      {"/d/x.exe", true, "/d/x.exe"},
      {"/d/X.EXE", true, "/d/X.EXE"},
      {"/d/x.ExE", true, "/d/x.ExE"},
      {"/d/x.exe.crv98", true, "/d/x.exe.crv98.exe"},
      {"/d/xexe", true, "/d/xexe.exe"},
      {"exe", true, "exe.exe"},
      {"/d/a.txt.crv98", false, "/d/a.txt.crv98"},
  };
  for (const ExeCase& c : cases) EXPECT_EQ(OutputNameFor(c.entry, c.sfx), c.expected) << c.entry;
}

TEST_F(WorkerTest, SelfExtractingOutputsFollowTheExeRule) {
  SetUpEncryption(job, dir);
  job.sfx = true;
  WriteBytes(dir / "a.txt", RandomBytes(100, 7));
  EXPECT_EQ(EncryptPerFile(job, Select({dir / "a.txt"})), 1);
  EXPECT_TRUE(FileExists(dir / "a.txt.crv98.exe"));

  // A single output name that already ends in ".EXE" is used as it stands.
  job.single_output_name = dir / "x.EXE";
  EXPECT_EQ(EncryptSingle(job, Select({dir / "a.txt"})), 1);
  EXPECT_EQ(MemberNames(dir / "x.EXE"), std::vector<std::string>{dir / "a.txt"});
  EXPECT_FALSE(FileExists(dir / "x.EXE.exe"));
}

TEST_F(WorkerTest, SingleContainerWipesInputsOnlyAfterTheWholeContainerWasWritten) {
  SetUpEncryption(job, dir);
  ScratchDir inputs;
  WriteBytes(inputs / "keep", {1});  // the folder itself is not left empty
  WriteBytes(inputs / "a.txt", RandomBytes(2000, 8));
  WriteBytes(inputs / "b.txt", RandomBytes(2000, 9));
  job.single_output_name = dir / "out.crv98";
  job.wipe_on_success = 1;
  job.wipe_passes = 2;
  job.wipe_zeros = 1;
  std::vector<std::vector<std::string>> members_at_pass;
  // The hook runs at each wipe pass and records the container's members at that moment; its
  // arguments are ignored here.
  SetWipePassHook([&](int, bool) { members_at_pass.push_back(MemberNames(dir / "out.crv98")); });

  EXPECT_EQ(EncryptSingle(job, Select({inputs / "a.txt", inputs / "b.txt"})), 1);
  EXPECT_EQ(GetLastErrorCode(), 0u);
  ASSERT_FALSE(members_at_pass.empty());
  // Both members are present at every pass, stored in descending order, so no input was wiped
  // before the whole container existed.
  std::vector<std::string> both = {inputs / "b.txt", inputs / "a.txt"};
  for (const auto& names : members_at_pass) EXPECT_EQ(names, both);
  // Both wiped inputs are gone; only the file made to stay is left.
  EXPECT_EQ(inputs.List(), std::vector<std::string>{"keep"});
}

TEST_F(WorkerTest, SingleContainerFailingWhileWrittenWipesNothing) {
  SetUpEncryption(job, dir);
  ScratchDir inputs;
  std::vector<uint8_t> a = RandomBytes(2000, 10), b = RandomBytes(2000, 11);
  WriteBytes(inputs / "a.txt", a);
  WriteBytes(inputs / "b.txt", b);
  job.single_output_name = dir / "out.crv98";
  job.wipe_on_success = 1;
  bool wiped = false;
  SetWipePassHook([&](int, bool) { wiped = true; });
  // The third write after this call fails, while the container is still being written.
  SetWriteFault(3, ENOSPC);

  EXPECT_EQ(EncryptSingle(job, Select({inputs / "a.txt", inputs / "b.txt"})), 0);
  EXPECT_NE(GetLastErrorCode(), 0u);
  EXPECT_EQ(EndOf(0, GetLastErrorCode()), kRunFailed);
  EXPECT_FALSE(wiped);
  EXPECT_EQ(ReadBytes(inputs / "a.txt"), a);
  EXPECT_EQ(ReadBytes(inputs / "b.txt"), b);
  // The failed container is not left behind under its final name.
  EXPECT_FALSE(FileExists(dir / "out.crv98"));
}

TEST_F(WorkerTest, DecryptionWipesTheContainerAfterItWasDecrypted) {
  SetUpEncryption(job, dir);
  std::vector<uint8_t> data = RandomBytes(700, 12);
  WriteBytes(dir / "a.txt", data);
  ASSERT_EQ(EncryptPerFile(job, Select({dir / "a.txt"})), 1);
  ScratchDir out;
  job.output_folder = out.path();
  job.wipe_on_success = 1;
  job.wipe_passes = 1;
  std::vector<ContainerEntry> containers(1);
  containers[0].path = dir / "a.txt.crv98";
  containers[0].members = {{dir / "a.txt", static_cast<uint32_t>(dir.path().size() + 1)}};

  EXPECT_EQ(DecryptContainers(job, containers), 1);
  EXPECT_EQ(ReadBytes(out / "a.txt"), data);
  // The decrypted container was wiped away once its member came out.
  EXPECT_FALSE(FileExists(dir / "a.txt.crv98"));
}

// Wiping after success must never destroy the only copy of something: an input kept out of the
// container by the replace decision, or a container whose members did not all come out.
TEST_F(WorkerTest, InputKeptOutByTheReplaceDecisionIsNotWiped) {
  SetUpEncryption(job, dir);
  ScratchDir inputs;
  std::vector<uint8_t> a = RandomBytes(900, 20), b = RandomBytes(900, 21);
  WriteBytes(inputs / "a.txt", a);
  job.single_output_name = dir / "out.crv98";
  ASSERT_EQ(EncryptSingle(job, Select({inputs / "a.txt"})), 1);

  // a.txt changes; with "never replace" its new contents are stored nowhere.
  std::vector<uint8_t> changed = RandomBytes(900, 22);
  WriteBytes(inputs / "a.txt", changed);
  WriteBytes(inputs / "b.txt", b);
  // Add mode with "never replace" keeps the old copy of a.txt in the container and stores nothing
  // of its new contents.
  job.output_question_mode = OutputQuestion::kAdd;
  job.replace_mode = ReplaceMode::kNever;
  job.wipe_on_success = 1;
  job.wipe_passes = 1;
  // Runs first as a single container, then as one container per input.
  for (int single : {1, 0}) {
    SCOPED_TRACE(single ? "single container" : "one container per input");
    job.output_extension = "crv98";
    // b.txt is written again because the previous round wiped it.
    WriteBytes(inputs / "b.txt", b);
    if (!single) {
      // For the per-file round, a.txt.crv98 already exists holding the old a.txt, so the replace
      // decision applies there too.
      ASSERT_EQ(CopyFileReplace(dir / "out.crv98", inputs / "a.txt.crv98"), 1);
    }
    FileList selection = Select({inputs / "a.txt", inputs / "b.txt"});
    EXPECT_EQ(single ? EncryptSingle(job, selection) : EncryptPerFile(job, selection), 1);
    EXPECT_EQ(ReadBytes(inputs / "a.txt"), changed);
    EXPECT_FALSE(FileExists(inputs / "b.txt"));  // stored, so wiped
  }
}

TEST_F(WorkerTest, DecryptionKeepsAContainerThatDidNotComeOutWhole) {
  SetUpEncryption(job, dir);
  WriteBytes(dir / "a.txt", RandomBytes(700, 23));
  WriteBytes(dir / "b.txt", RandomBytes(700, 24));
  job.single_output_name = dir / "two.crv98";
  ASSERT_EQ(EncryptSingle(job, Select({dir / "a.txt", dir / "b.txt"})), 1);
  std::vector<uint8_t> whole = ReadBytes(dir / "two.crv98");
  // Cut inside the second member: the first still comes out, the second is lost.
  std::vector<uint8_t> cut(whole.begin(), whole.end() - 300);
  WriteBytes(dir / "cut.crv98", cut);
  WriteBytes(dir / "notes.txt", {'n', 'o', 't', 'e', 's'});

  ScratchDir out;
  job.output_folder = out.path();
  job.wipe_on_success = 1;
  job.wipe_passes = 1;
  // Extracting must not stop to ask about existing files.
  job.overwrite_mode = OverwriteMode::kAlways;
  uint32_t drop = static_cast<uint32_t>(dir.path().size() + 1);
  std::vector<ContainerEntry> containers(2);
  containers[0].path = dir / "cut.crv98";
  containers[0].members = {{dir / "a.txt", drop}, {dir / "b.txt", drop}};
  containers[1].path = dir / "notes.txt";  // no container at all

  // The run as a whole still returns 1, even with a cut container and a file that is no container.
  EXPECT_EQ(DecryptContainers(job, containers), 1);
  EXPECT_EQ(out.List(), std::vector<std::string>{"b.txt"});
  // The cut container and the plain file are both left byte for byte as they were.
  EXPECT_EQ(ReadBytes(dir / "cut.crv98"), cut);
  EXPECT_EQ(ReadBytes(dir / "notes.txt"), (std::vector<uint8_t>{'n', 'o', 't', 'e', 's'}));
  const auto& lines = recording.host.lines;
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "Not wiping cut.crv98: not all of it could be extracted"),
            lines.end());
}

TEST(RunEnd, ExitCodeAndStatusGiveTheEndState) {
  EXPECT_EQ(EndOf(1, 0), kRunCompleted);
  EXPECT_EQ(EndOf(0, 2581), kRunAborted);
  EXPECT_EQ(EndOf(0, 2001), kRunFailed);
}

TEST(WorkerThread, RunsTheRoutineOnItsOwnThreadAtTheLowestPriority) {
  Job job;
  WorkerThread worker;
  uint32_t caller = CurrentThreadId();
  uint32_t ran_on = 0;
  int nice = 0;
  SetLastErrorCode(0);
  ASSERT_EQ(StartWorker(
                job, &worker,
                [&] {
                  ran_on = CurrentThreadId();
                  nice = CurrentThreadNice();
                  SetLastErrorCode(2001);
                  return 7;
                },
                0),
            1);
  EXPECT_EQ(JoinWorker(&worker), 7);
  EXPECT_NE(ran_on, caller);
  // StartWorker records the worker's thread id in the job.
  EXPECT_EQ(job.thread_id.load(), ran_on);
  // 19 is the lowest scheduling priority of a POSIX nice value.
  EXPECT_EQ(nice, 19);
  // Set by the time JoinWorker returns the routine's value, 7 here.
  EXPECT_EQ(worker.ended.load(), 1);
  // The routine's last error code is handed to the job; the caller's own stays as it was.
  EXPECT_EQ(job.last_error.load(), 2001u);
  EXPECT_EQ(GetLastErrorCode(), 0u);
}
}  // namespace
