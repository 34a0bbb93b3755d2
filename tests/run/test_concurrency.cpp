// Runs that share nothing: an encryption run on its worker thread while the interface thread, at
// the same time, lists another container, loads a list file, walks a folder, creates a key file,
// stops work of its own and fails, each under a context of its own.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "decode.h"
#include "filelist.h"
#include "job.h"
#include "keyfile.h"
#include "listing.h"
#include "recording_host.h"
#include "scratch.h"
#include "status.h"
#include "worker.h"

using namespace crv;

namespace {
// Blowfish CBC with compression, the built-in choice of an encryption run.
void SetUpEncryption(Job& job, const std::string& temp_folder) {
  job.encryption_type = CipherType::kBlowfish;
  job.encryption_mode = CipherMode::kCbc;
  job.compression_type = Compression::kDeflate;
  job.current_key = std::string(112, 'A');
  job.current_iv = "0123456789ABCDEF";
  job.temp_folder = temp_folder;
  job.output_question_mode = OutputQuestion::kOverwrite;
}

FileList Select(const std::vector<std::string>& paths) {
  FileList list;
  for (const std::string& path : paths) {
    FileNode* node = InsertFile(list, path, true);
    if (node) AddToTotals(list, *node);
  }
  return list;
}

std::vector<std::string> Paths(const FileList& list) {
  std::vector<std::string> paths;
  for (const FileNode& node : list.nodes) paths.push_back(node.path);
  return paths;
}

std::vector<std::string> Names(const std::vector<MemberEntry>& members) {
  std::vector<std::string> names;
  for (const MemberEntry& m : members) names.push_back(m.name);
  return names;
}

// Writes size seeded random bytes to each of names in folder; returns the paths.
std::vector<std::string> MakeFiles(const std::string& folder, const std::vector<std::string>& names,
                                   size_t size, uint32_t seed) {
  EXPECT_EQ(mkdir(folder.c_str(), 0755), 0);
  std::vector<std::string> paths;
  for (const std::string& name : names) {
    paths.push_back(folder + "/" + name);
    WriteBytes(paths.back(), RandomBytes(size, seed++));
  }
  return paths;
}

TEST(Concurrency, ARunAndTheInterfaceThreadsWorkShareNothing) {
  ScopedRecordingHost ui;  // the interface thread's host
  ScratchDir dir;
  ASSERT_EQ(mkdir((dir / "tmp").c_str(), 0700), 0);

  // The run's inputs: a few MiB.
  const std::vector<std::string> inputs =
      MakeFiles(dir / "inputs", {"a.bin", "b.bin", "c.bin"}, 1 << 20, 100);

  // Made before the run: another container, a list file, a folder to walk, a key-file source.
  const std::vector<std::string> other_inputs =
      MakeFiles(dir / "other", {"x.txt", "y.txt"}, 3000, 200);
  const std::string other = dir / "other.crv98";
  {
    RecordingHost host;
    Job job(&host);
    SetUpEncryption(job, dir / "tmp");
    job.single_output_name = other;
    ASSERT_EQ(EncryptSingle(job, Select(other_inputs)), 1);
  }
  const std::vector<std::string> listed = MakeFiles(dir / "listed", {"l1", "l2", "l3"}, 10, 300);
  const std::string list_file = dir / "list.enc";
  ASSERT_EQ(SaveListToFile(ui.job, list_file, Select(listed)), 1);
  const std::vector<std::string> tree = MakeFiles(dir / "tree", {"t1", "t2"}, 20, 400);
  MakeFiles(dir / "tree/sub", {"t3"}, 30, 500);
  WriteBytes(dir / "source.bin", RandomBytes(4096, 600));
  const std::string key_path = dir / "keys.key";
  const std::string missing = dir / "missing.crv98";
  std::vector<std::string> other_members;
  {
    Context listing(&ui.host);
    std::vector<ContainerEntry> containers(1);
    containers[0].path = other;
    std::vector<MemberEntry> members;
    ASSERT_EQ(ListArcFiles(listing, &containers, &members, FolderMode::kMinimal), 1);
    other_members = Names(members);
  }
  std::vector<std::string> sorted_members = other_members;
  std::sort(sorted_members.begin(), sorted_members.end());
  ASSERT_EQ(sorted_members, other_inputs);

  // The run: its own job, host and thread.
  RecordingHost run_host;
  Job run(&run_host);
  SetUpEncryption(run, dir / "tmp");
  run.single_output_name = dir / "run.crv98";
  const FileList selection = Select(inputs);
  WorkerThread worker;
  ASSERT_EQ(StartWorker(
                run, &worker, [&] { return EncryptSingle(run, selection); }, 1),
            1);

  int rounds = 0;
  int rounds_during_run = 0;
  std::vector<uint8_t> first_keys;
  do {
    SCOPED_TRACE(testing::Message() << "round " << rounds);
    // (a) The other container, listed under a context of its own.
    Context listing(&ui.host);
    std::vector<ContainerEntry> containers(1);
    containers[0].path = other;
    std::vector<MemberEntry> members;
    ASSERT_EQ(ListArcFiles(listing, &containers, &members, FolderMode::kMinimal), 1);
    EXPECT_EQ(GetLastErrorCode(), 0u);
    EXPECT_EQ(Names(members), other_members);

    // (b) The list file.
    Context loading(&ui.host);
    FileList loaded;
    ASSERT_EQ(GetListFromFile(loading, list_file, loaded, true), 1);
    EXPECT_EQ(GetLastErrorCode(), 0u);
    EXPECT_EQ(Paths(loaded), (std::vector<std::string>{listed[2], listed[1], listed[0]}));

    // (c) The folder walk.
    Context walking(&ui.host);
    FileList walked;
    WalkContext walk;
    walk.list = &walked;
    walk.recurse = true;
    walk.sorted = true;
    ASSERT_EQ(AddFolderWalk(walking, walk, dir / "tree"), 1);
    EXPECT_EQ(Paths(walked),
              (std::vector<std::string>{dir / "tree/t2", dir / "tree/t1", dir / "tree/sub/t3"}));

    // (d) A key file.
    Context keys(&ui.host);
    ASSERT_EQ(CreateKeyFile(keys, key_path, dir / "source.bin", "key text", "iv text", 64), 1);
    EXPECT_EQ(GetLastErrorCode(), 0u);
    std::vector<uint8_t> made = ReadBytes(key_path);
    EXPECT_EQ(made.size(), 64u * 8);
    if (first_keys.empty()) first_keys = made;
    EXPECT_EQ(made, first_keys);

    // Work of its own stopped by the user: the run goes on.
    Context stopped(&ui.host);
    stopped.RequestAbort();
    FileList partial;
    WalkContext stopped_walk;
    stopped_walk.list = &partial;
    EXPECT_EQ(AddFolderWalk(stopped, stopped_walk, dir / "tree"), 0);

    // A failure of its own: a container that does not exist.
    Context failing(&ui.host);
    std::vector<ContainerEntry> nothing(1);
    nothing[0].path = missing;
    std::vector<MemberEntry> none;
    EXPECT_EQ(ListArcFiles(failing, &nothing, &none, FolderMode::kMinimal), 0);
    EXPECT_EQ(GetLastErrorCode(), 2014u);

    // The run never reached into this thread's work.
    for (const Context* ctx : {&listing, &loading, &walking, &keys, &failing})
      EXPECT_FALSE(ctx->Aborted());
    EXPECT_FALSE(run.Aborted());
    ++rounds;
    if (!worker.ended.load()) ++rounds_during_run;
  } while (!worker.ended.load());

  EXPECT_EQ(JoinWorker(&worker), 1);
  EXPECT_GE(rounds_during_run, 1);
  // Each thread kept its own last error code: the run ended clean while this thread's last
  // failure is still its own.
  EXPECT_EQ(run.last_error.load(), 0u);
  EXPECT_EQ(EndOf(worker.exit_code, run.last_error.load()), kRunCompleted);
  EXPECT_EQ(GetLastErrorCode(), 2014u);
  EXPECT_FALSE(run.Aborted());
  // Each failure showed through the host of the work that failed, never through the run's.
  EXPECT_TRUE(run_host.messages.empty());
  ASSERT_EQ(ui.host.messages.size(), static_cast<size_t>(rounds));
  for (const RecordedMessage& m : ui.host.messages)
    EXPECT_EQ(m.text, "ListArcFiles() : CreateFile(read) failed for " + missing + " with errno 2");

  // The run's container decrypts, with a fresh job, to the inputs byte for byte.
  ScratchDir out;
  RecordingHost decode_host;
  Job decoding(&decode_host);
  decoding.current_key = std::string(112, 'A');
  decoding.temp_folder = dir / "tmp";
  decoding.output_folder = out.path();
  ContainerEntry entry;
  entry.path = dir / "run.crv98";
  const uint32_t drop = static_cast<uint32_t>((dir / "inputs").size() + 1);
  for (const std::string& input : inputs) entry.members.push_back({input, drop});
  bool whole = false;
  ASSERT_EQ(decode(decoding, entry, &whole), 1);
  EXPECT_TRUE(whole);
  EXPECT_EQ(out.List(), (std::vector<std::string>{"a.bin", "b.bin", "c.bin"}));
  for (const std::string& input : inputs)
    EXPECT_TRUE(ReadBytes(out / input.substr(drop)) == ReadBytes(input)) << input;
  EXPECT_TRUE(decode_host.messages.empty());
}

}  // namespace
