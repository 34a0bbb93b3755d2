// The log files: the working copy's lifecycle, appending from two threads, merging back with the
// save-as answer of the host, trimming, logging levels and time stamps.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "file.h"
#include "job.h"
#include "log.h"
#include "recording_host.h"
#include "registry.h"
#include "scratch.h"
#include "settings_table.h"
#include "status.h"

using namespace crv;

namespace {
// A recording host that also answers the save-as question from a script (empty: cancel).
class SaveAsHost : public RecordingHost {
 public:
  // Records every question, even a cancelled one, as title|filter|ext|incoming path, then answers
  // from the front of save_answers. An empty script or an empty front answer returns 0 without
  // popping, so a scripted cancel stays in place for every later question.
  int AskSaveFileName(const std::string& title, const std::string& filter,
                      const std::string& default_ext, std::string* path) override {
    // Recorded before *path is overwritten, so tests see the name that was offered as the default,
    // which is the name that just failed.
    asked.push_back(title + "|" + filter + "|" + default_ext + "|" + *path);
    if (save_answers.empty() || save_answers.front().empty()) return 0;
    *path = save_answers.front();
    save_answers.pop_front();
    return 1;
  }
  // Answers given in order, one per question that is not cancelled.
  std::deque<std::string> save_answers;
  // One joined entry per AskSaveFileName call, in call order.
  std::vector<std::string> asked;
};

// "*** Program <verb> at <date> , hh:mm:ss ***".
bool IsStampLine(const std::string& line, const std::string& verb) {
  // The 13 in the size check is the shortest stamp: " , " plus eight time characters is 11,
  // leaving at least two for the date. That also keeps the substr and compare offsets below inside
  // the stamp.
  const std::string head = "*** Program " + verb + " at ", tail = " ***";
  if (line.size() < head.size() + 13 + tail.size() || line.compare(0, head.size(), head) != 0 ||
      line.compare(line.size() - tail.size(), tail.size(), tail) != 0)
    return false;
  // stamp is everything between head and tail, for example "<date> , 12:34:56".
  std::string stamp = line.substr(head.size(), line.size() - head.size() - tail.size());
  // The last eight characters must be hh:mm:ss. Index 2 and index 5 are the colons.
  std::string time = stamp.substr(stamp.size() - 8);
  // " , " must sit right before the time: it starts 11 characters from the end of the stamp.
  if (stamp.compare(stamp.size() - 11, 3, " , ") != 0 || time[2] != ':' || time[5] != ':')
    return false;
  // Every position except the two colons must be a decimal digit. The date part is not checked.
  for (int i : {0, 1, 3, 4, 6, 7})
    if (time[i] < '0' || time[i] > '9') return false;
  return true;
}

// Each test runs against fresh global state and its own scratch folders. Log functions report
// failures to host_ through ctx_.
class LogTest : public ::testing::Test {
 protected:
  // Clears globals a previous test may have left: the last error code, the injected write fault,
  // the logged-in flag and the settings. XDG_CONFIG_HOME points registry writes at this test's
  // scratch folder.
  void SetUp() override {
    SetLastErrorCode(0);
    SetWriteFault(0, 0);
    g_logged_in = false;
    g_settings = Settings();
    setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
  }
  // CloseRegistry drops the open store, so the next test opens one under its own XDG_CONFIG_HOME.
  void TearDown() override {
    SetWriteFault(0, 0);
    g_logged_in = false;
    CloseRegistry();
    unsetenv("XDG_CONFIG_HOME");
  }
  std::string Text(const std::string& path) {
    std::vector<uint8_t> bytes = ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
  }

  // Declared before host_ and ctx_ so it is constructed first and destroyed last.
  ScratchDir dir_;
  SaveAsHost host_;
  // ctx_ keeps a pointer to host_. Members are built in declaration order, so host_ must stay
  // declared above ctx_.
  Context ctx_{&host_};  // the host shows; no log unless a test sets one
};

TEST_F(LogTest, WorkingCopyStartsAsTheLogAndIsMergedBack) {
  ScratchDir temp;
  std::string target = dir_ / "CRV98.LOG";
  // The old lines and 0644 mode show that the working copy copies the content but not the
  // permissions.
  WriteBytes(target, {'o', 'l', 'd', '\r', '\n'});
  chmod(target.c_str(), 0644);
  // The working copy is made in the folder given as the last argument, not next to the log.
  std::unique_ptr<LogRecord> log = CreateFileLog(ctx_, target, temp.path());
  ASSERT_TRUE(log);
  // One file in the folder: the temporary name with ".txt" in place of the reserved name.
  ASSERT_EQ(temp.List().size(), 1u);
  const std::string name = temp.List()[0];
  EXPECT_EQ(name.substr(0, 6), "crv98c");
  // find('.') equals size-4, so the only dot is the one that starts ".txt".
  EXPECT_EQ(name.find('.'), name.size() - 4);
  EXPECT_EQ(name.substr(name.size() - 4), ".txt");
  EXPECT_EQ(log->path, temp / temp.List()[0]);
  // The working copy starts as a copy of the existing log, so new lines are appended after the old
  // ones.
  EXPECT_EQ(Text(log->path), "old\r\n");
  struct stat st;
  ASSERT_EQ(stat(log->path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);  // private, whatever the log's own permissions

  EXPECT_EQ(AddMsgToLog(ctx_, log.get(), "first"), 1);
  // An empty message is still written as a line: it shows up as the second "\r\n" below.
  EXPECT_EQ(AddMsgToLog(ctx_, log.get(), ""), 1);
  EXPECT_EQ(Text(target), "old\r\n");  // the log itself is untouched until the merge
  // The working copy already holds "old", so the merge puts it in place of the target. An append
  // would show "old" twice.
  EXPECT_EQ(MergeAndCloseLogFile(ctx_, std::move(log), target, kLogFile), 1);
  EXPECT_EQ(Text(target), "old\r\nfirst\r\n\r\n");
  // The merge deletes the working copy from the temporary folder.
  EXPECT_TRUE(temp.List().empty());
  EXPECT_TRUE(host_.messages.empty());
}

TEST_F(LogTest, WithoutALogTheWorkingCopyStartsEmptyAndTheMergeCreatesIt) {
  ScratchDir temp;
  std::string target = dir_ / "new.log";
  // The target does not exist yet, so there is nothing to copy.
  std::unique_ptr<LogRecord> log = CreateFileLog(ctx_, target, temp.path());
  ASSERT_TRUE(log);
  EXPECT_EQ(Text(log->path), "");
  AddMsgToLog(ctx_, log.get(), "line");
  // The kind argument (here kDecryptionList) does not change a successful merge: the target is
  // created.
  MergeAndCloseLogFile(ctx_, std::move(log), target, kDecryptionList);
  EXPECT_EQ(Text(target), "line\r\n");
}

TEST_F(LogTest, ProgramLogHasStartAndStopLines) {
  // OpenProgramLog takes the log name and the folder for the working copy from g_settings.
  g_settings.general.log_file = dir_ / "CRV98.LOG";
  g_settings.encryption.temp_folder = dir_.path();
  std::unique_ptr<LogRecord> log = OpenProgramLog(ctx_);
  ASSERT_TRUE(log);
  // Set so that CloseProgramLog has a ctx_.log to clear, which is checked below.
  ctx_.log = log.get();
  AddMsgToLog(ctx_, ctx_.log, "between");
  CloseProgramLog(ctx_, std::move(log));
  EXPECT_EQ(ctx_.log, nullptr);
  std::string text = Text(dir_ / "CRV98.LOG");
  // first ends the start line. second ends the "between" line.
  size_t first = text.find("\r\n"), second = text.find("\r\n", first + 2);
  ASSERT_NE(second, std::string::npos) << text;
  EXPECT_TRUE(IsStampLine(text.substr(0, first), "started")) << text;
  EXPECT_EQ(text.substr(first, second - first), "\r\nbetween");
  // The stop line runs from after the second "\r\n" up to the final "\r\n": its length is size -
  // second - 4.
  EXPECT_TRUE(IsStampLine(text.substr(second + 2, text.size() - second - 4), "stopped")) << text;
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  // The working copy was made in dir_ too, and only the merged log remains.
  EXPECT_EQ(dir_.List(), std::vector<std::string>{"CRV98.LOG"});
}

TEST_F(LogTest, LinesFromTwoThreadsNeverInterleave) {
  WriteBytes(dir_ / "x.log", {'o', 'l', 'd', '\r', '\n'});
  std::unique_ptr<LogRecord> log = CreateFileLog(ctx_, dir_ / "x.log", dir_.path());
  ASSERT_TRUE(log);
  auto writer = [&](char c) {
    // Line lengths cycle from 1 to 300 characters, so long and short writes overlap between the
    // threads.
    for (int i = 0; i < 2000; ++i) AddMsgToLog(ctx_, log.get(), std::string(1 + i % 300, c));
  };
  std::thread a(writer, 'a'), b(writer, 'b');
  a.join();
  b.join();
  std::string text = Text(log->path);
  ASSERT_EQ(text.substr(0, 5), "old\r\n");  // appended after the old lines, never over them
  size_t lines = 0;
  // Parsing starts at offset 5, just past "old\r\n". Every line must end in "\r\n".
  for (size_t start = 5; start < text.size(); ++lines) {
    size_t end = text.find("\r\n", start);
    ASSERT_NE(end, std::string::npos);
    std::string line = text.substr(start, end - start);
    ASSERT_FALSE(line.empty());
    // A line made of one repeated character was written whole. A split write would mix 'a' and 'b'
    // in one line.
    ASSERT_EQ(line.find_first_not_of(line[0]), std::string::npos) << "mixed line " << lines;
    start = end + 2;
  }
  // 2000 lines from each of the two threads: none lost, none joined.
  EXPECT_EQ(lines, 4000u);
}

TEST_F(LogTest, AppendingWithoutALogOrOnAFailedWrite) {
  // Both a null log and a default-constructed record return 0 and show nothing.
  EXPECT_EQ(AddMsgToLog(ctx_, nullptr, "x"), 0);
  LogRecord closed;
  EXPECT_EQ(AddMsgToLog(ctx_, &closed, "x"), 0);
  EXPECT_TRUE(host_.messages.empty());

  std::unique_ptr<LogRecord> log = CreateFileLog(ctx_, dir_ / "x.log", dir_.path());
  ASSERT_TRUE(log);
  // The failing log is also ctx_.log, so the failure could be reported into the same log. The
  // check at the end shows that it is not.
  ctx_.log = log.get();
  // Injects EIO into the write.
  SetWriteFault(1, EIO);
  EXPECT_EQ(AddMsgToLog(ctx_, log.get(), "hello"), 0);
  EXPECT_EQ(GetLastErrorCode(), 2001u);
  ASSERT_EQ(host_.messages.size(), 1u);
  EXPECT_EQ(host_.messages[0].caption, "AddMsgToLog()");
  // 7 bytes is "hello" (5) plus "\r\n" (2). errno 5 is EIO.
  EXPECT_EQ(host_.messages[0].text, "AddMsgToLog() : WriteFile() failed for 7 bytes with errno 5");
  EXPECT_EQ(Text(log->path), "");  // its own failure is never logged
  // Cleared before log goes out of scope, so ctx_ holds no pointer to a destroyed record.
  ctx_.log = nullptr;
}

TEST_F(LogTest, LoggingLevelsLetRunLinesThrough) {
  // A run line is written only when the log's level reaches the needed one, ordered kNothing <
  // kSummary < kAll.
  const struct {
    LogLevel level;
    LogLevel needed;
    bool written;
  } kCases[] = {
      {LogLevel::kNothing, LogLevel::kSummary, false}, {LogLevel::kNothing, LogLevel::kAll, false},
      {LogLevel::kSummary, LogLevel::kSummary, true},  {LogLevel::kSummary, LogLevel::kAll, false},
      {LogLevel::kAll, LogLevel::kSummary, true},      {LogLevel::kAll, LogLevel::kAll, true},
  };
  for (const auto& c : kCases) {
    // The two level numbers make a separate target file for each case.
    std::string target =
        dir_ / ("levels" + std::to_string(Number(c.level)) + std::to_string(Number(c.needed)));
    std::unique_ptr<LogRecord> log = CreateFileLog(ctx_, target, dir_.path());
    ASSERT_TRUE(log);
    // The return is 1 whether or not the line was written.
    EXPECT_EQ(AddRunLineToLog(ctx_, log.get(), c.level, c.needed, "run"), 1);
    MergeAndCloseLogFile(ctx_, std::move(log), target, kLogFile);
    EXPECT_EQ(Text(target), c.written ? "run\r\n" : "") << target;
  }
}

// The log's folder cannot be written: the host is asked for another name until a copy works.
TEST_F(LogTest, UnwritableFolderFallsBackToTheSaveAsAnswer) {
  // The folder "gone" does not exist, so copying there fails with errno 2.
  std::string target = dir_ / "gone/CRV98.LOG";
  std::string elsewhere = dir_ / "saved.log";
  // The first answer is also in a missing folder, so the host is asked twice. The second answer
  // works.
  host_.save_answers = {dir_ / "also-gone/a.log", elsewhere};
  std::unique_ptr<LogRecord> log = CreateFileLog(ctx_, target, dir_.path());
  ASSERT_TRUE(log);
  // Saved before the move, because the record is gone once the merge takes it.
  std::string working = log->path;
  AddMsgToLog(ctx_, log.get(), "kept");
  std::string merged_to;
  // The optional last argument receives the name the lines finally went to.
  EXPECT_EQ(MergeAndCloseLogFile(ctx_, std::move(log), target, kLogFile, &merged_to), 1);
  EXPECT_EQ(merged_to, elsewhere);
  EXPECT_EQ(Text(elsewhere), "kept\r\n");
  EXPECT_FALSE(FileExists(working));

  // One copy-failure message for each name that failed, the log's own name first.
  ASSERT_EQ(host_.messages.size(), 2u);
  EXPECT_EQ(host_.messages[0].caption, "MergeAndCloseLogFile()");
  EXPECT_EQ(host_.messages[0].text, "MergeAndCloseLogFile() : CopyFile() failed for " + working +
                                        " to " + target + " with errno 2");
  EXPECT_EQ(host_.messages[1].text, "MergeAndCloseLogFile() : CopyFile() failed for " + working +
                                        " to " + dir_ / "also-gone/a.log" + " with errno 2");
  // The filter holds '|' itself, so the recorded entry has more separators than its four parts.
  const std::string ask =
      "Please give me a filename for logging informations|Log Files (*.LOG)|*.log|All Files "
      "(*.*)|*.*||log|";
  // Each question offers, as the default name, the name whose copy just failed.
  EXPECT_EQ(host_.asked, (std::vector<std::string>{ask + target, ask + dir_ / "also-gone/a.log"}));
}

TEST_F(LogTest, CancelledSaveAsLosesTheLinesAndStillDeletesTheWorkingCopy) {
  g_settings.general.log_file = dir_ / "gone/CRV98.LOG";
  g_settings.encryption.temp_folder = dir_.path();
  // Trimming is switched on, but no trim message appears: the log was never written.
  g_settings.general.limit_log_size = 1;
  g_settings.general.max_log_size_kb = 50;
  std::unique_ptr<LogRecord> log = OpenProgramLog(ctx_);
  ASSERT_TRUE(log);
  CloseProgramLog(ctx_, std::move(log));
  // Cancelling loses the lines, but the working copy is still deleted, leaving dir_ empty.
  EXPECT_TRUE(dir_.List().empty());
  // With no scripted answers, the first question is cancelled.
  ASSERT_EQ(host_.asked.size(), 1u);
  // Only the copy failure: no trimming of a log that was not written.
  ASSERT_EQ(host_.messages.size(), 1u);
  EXPECT_EQ(GetLastErrorCode(), 2013u);
}

TEST_F(LogTest, SavedElsewhereWhileLoggedInOffersToStoreTheName) {
  const struct {
    int kind;
    int answer;
    const char* section;
    const char* value;
    bool stored;
  } kCases[] = {
      {kLogFile, kAnswerYes, "General", "LogFile", true},
      {kLogFile, kAnswerNo, "General", "LogFile", false},
      {kDecryptionList, kAnswerYes, "Decryption", "ListFile", true},
  };
  // The offer to store a new name is made only while g_logged_in is true.
  g_logged_in = true;
  for (const auto& c : kCases) {
    host_.messages.clear();
    // Each case saves to its own file, named from the value name and the answer.
    std::string elsewhere = dir_ / (std::string(c.value) + std::to_string(c.answer));
    host_.save_answers = {elsewhere};
    host_.answers = {kAnswerOk, c.answer};  // the copy failure, then the question
    std::unique_ptr<LogRecord> log = CreateFileLog(ctx_, dir_ / "gone/x", dir_.path());
    ASSERT_TRUE(log);
    MergeAndCloseLogFile(ctx_, std::move(log), dir_ / "gone/x", c.kind);
    // The second message is the question. The first is the copy failure.
    ASSERT_EQ(host_.messages.size(), 2u);
    EXPECT_EQ(host_.messages[1].text, "Do you want to update your registry key '" +
                                          std::string(c.value) + "' with '" + elsewhere + "'");
    EXPECT_EQ(host_.messages[1].icon, kIconQuestion);

    RegKey key;
    char stored[4096] = "";
    uint32_t size = sizeof stored;
    // Reads the stored name back from the registry itself, not from g_settings.
    bool found = OpenRegKey(ctx_, &key, kRegProduct, c.section) &&
                 QueryRegValue(ctx_, key, c.value, stored, REG_SZ, &size);
    EXPECT_EQ(found && elsewhere == stored, c.stored) << c.value << " " << c.answer;
    // The kind of file decides which setting the stored name updates.
    const std::string& current =
        c.kind == kLogFile ? g_settings.general.log_file : g_settings.decryption.list_file;
    // The setting in memory changes only when the answer was yes.
    EXPECT_EQ(current == elsewhere, c.stored);
  }
}

TEST_F(LogTest, TrimmingKeepsExactlyTheLastKilobytes) {
  std::string path = dir_ / "big.log";
  // 100 KiB plus 17 bytes of seeded random data, so the cut point is not at a line or block
  // boundary.
  std::vector<uint8_t> bytes = RandomBytes(100 * 1024 + 17, 7);
  WriteBytes(path, bytes);
  ASSERT_EQ(LimitLogFileSize(ctx_, path, 50), 1);
  // 50 KB is 51200 bytes: exactly the last 51200 bytes remain, in the same order.
  EXPECT_EQ(ReadBytes(path), std::vector<uint8_t>(bytes.end() - 51200, bytes.end()));
  // At or under the limit nothing changes.
  ASSERT_EQ(LimitLogFileSize(ctx_, path, 50), 1);
  EXPECT_EQ(ReadBytes(path).size(), 51200u);
  // A limit far above the size leaves the file alone.
  ASSERT_EQ(LimitLogFileSize(ctx_, path, 32767), 1);
  EXPECT_EQ(ReadBytes(path).size(), 51200u);
  // Trimming leaves no temporary file behind.
  EXPECT_EQ(dir_.List(), std::vector<std::string>{"big.log"});
  EXPECT_TRUE(host_.messages.empty());

  // A missing file returns 0 and reports that it could not be opened for reading.
  EXPECT_EQ(LimitLogFileSize(ctx_, dir_ / "none.log", 50), 0);
  ASSERT_EQ(host_.messages.size(), 1u);
  EXPECT_EQ(host_.messages[0].text, "LimitLogFileSize() : CreateFile(read) failed for " +
                                        dir_ / "none.log" + " with errno 2");
}
}  // namespace
