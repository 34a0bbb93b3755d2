// crv98-cli end to end: the built program run on real files, with keys on pipes, its exit status,
// its messages and the files it leaves.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"  // OpenSSL's RIPEMD160() is the oracle
#include <fcntl.h>
#include <gtest/gtest.h>
#include <locale.h>
#include <openssl/ripemd.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "filter.h"
#include "hex.h"
#include "keyfile.h"
#include "registry.h"
#include "scratch.h"
#include "status.h"

// Declared here because POSIX leaves `environ` out of the headers; ChildEnvironment copies the
// test process's own environment through it.
extern char** environ;

using namespace crv;

namespace {
// The outcome of one run. `status` stays -1 unless the child was spawned, reaped and exited
// normally, so a run ended by a signal also shows -1. `out` and `err` hold the whole files that
// the child's stdout and stderr were sent to.
struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

// How to start the program: what its stdin, descriptor 3 and environment get.
struct Launch {
  std::string stdin_text;
  // Both this flag and the one for descriptor 3 or 4 decide whether a pipe is made. A flag that is
  // set with an empty text gives a pipe that reads end-of-file at once.
  bool has_stdin = false;  // otherwise stdin is /dev/null
  std::string fd3_text;
  bool has_fd3 = false;
  std::string fd4_text;
  bool has_fd4 = false;
  std::string tmpdir;
  // Empty: the child keeps the test's working folder, against which relative arguments such as
  // "in" are resolved.
  std::string cwd;
  std::string config_home;  // XDG_CONFIG_HOME; empty: a folder that does not exist
  std::string locale;       // LC_ALL; empty: C
};

// The file's bytes as they are, with no change of line ends or encoding, so that messages can be
// compared exactly.
std::string ReadText(const std::string& path) {
  std::vector<uint8_t> bytes = ReadBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// A pipe already holding text and closed for writing; returns its read end.
int FilledPipe(const std::string& text) {
  // The whole text is written before any child reads it, so it must fit in the pipe's buffer or
  // the write would block. Closing the write end gives the reader end-of-file right after the
  // text. Returns -1 when the pipe cannot be made or the write is short.
  int fds[2];
  if (pipe(fds) != 0) return -1;
  if (write(fds[1], text.data(), text.size()) != static_cast<ssize_t>(text.size())) return -1;
  close(fds[1]);
  return fds[0];
}

// Text lines as the NULL-ended char* array that posix_spawn takes.
struct SpawnList {
  std::vector<std::string> text;
  std::vector<char*> pointers;
  // The pointers are rebuilt on each call because they point into the strings in `text`. `text`
  // must not change, and the SpawnList must stay alive, until posix_spawn has used the array.
  char** data() {
    pointers.clear();
    for (std::string& t : text) pointers.push_back(t.data());
    pointers.push_back(nullptr);
    return pointers.data();
  }
};

// The test's environment with TMPDIR replaced by the launch's (left out when empty), and the
// settings folder and the locale the launch's, so that neither the developer's settings store
// nor locale changes what the program does.
SpawnList ChildEnvironment(const Launch& launch) {
  // Each inherited entry is kept unless it starts with one of the listed prefixes. Those variables
  // are then added again with the launch's values, so each of them appears once.
  SpawnList env;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    bool replaced = false;
    // `rfind(name, 0) == 0` is a starts-with test. The bare "LC_" prefix removes every LC_*
    // variable, LC_ALL among them, so the only locale setting the child sees is the LC_ALL added
    // below.
    for (const char* name : {"TMPDIR=", "XDG_CONFIG_HOME=", "LANG=", "LANGUAGE=", "LC_"})
      replaced = replaced || entry.rfind(name, 0) == 0;
    if (!replaced) env.text.push_back(entry);
  }
  // With an empty launch.tmpdir, TMPDIR is absent from the child's environment rather than set to
  // an empty value.
  if (!launch.tmpdir.empty()) env.text.push_back("TMPDIR=" + launch.tmpdir);
  // A folder that does not exist makes the program find no settings store, whatever the developer
  // has stored.
  env.text.push_back("XDG_CONFIG_HOME=" + (launch.config_home.empty()
                                               ? std::string("/nonexistent/crv98-test-config")
                                               : launch.config_home));
  env.text.push_back("LC_ALL=" + (launch.locale.empty() ? std::string("C") : launch.locale));
  return env;
}

// argv[0] is the program path itself, followed by the arguments in order.
SpawnList ChildArguments(const std::string& program, const std::vector<std::string>& args) {
  SpawnList argv;
  argv.text = {program};
  argv.text.insert(argv.text.end(), args.begin(), args.end());
  return argv;
}

// Starts the program in the constructor and reaps it in Wait, so a test can act on the running
// child between the two, for example by sending it SIGINT. stdout and stderr go to fixed file
// names in `logs` and are truncated on each spawn, so only one Child per `logs` folder may run at
// a time. Its output must be read through Wait before the next run.
class Child {
 public:
  Child(const std::string& program, const std::vector<std::string>& args, const Launch& launch,
        const ScratchDir& logs)
      : out_(logs / "stdout"), err_(logs / "stderr") {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Without a stdin text, stdin is /dev/null, so the program sees end-of-file and no terminal.
    int in = launch.has_stdin ? FilledPipe(launch.stdin_text) : -1;
    if (in >= 0)
      posix_spawn_file_actions_adddup2(&actions, in, 0);
    else
      posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The key and IV pipes are dup'ed onto descriptors 3 and 4 only when asked for. Otherwise
    // those descriptors are simply not opened in the child.
    int key = launch.has_fd3 ? FilledPipe(launch.fd3_text) : -1;
    if (key >= 0) posix_spawn_file_actions_adddup2(&actions, key, 3);
    int iv = launch.has_fd4 ? FilledPipe(launch.fd4_text) : -1;
    if (iv >= 0) posix_spawn_file_actions_adddup2(&actions, iv, 4);
    // The 0600 mode and O_TRUNC mean each run starts with empty log files, and the files are
    // readable only by the test's user.
    posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // posix_spawn_file_actions_addchdir_np is a glibc extension. The folder change happens in the
    // child before exec, so the test's own working folder is left unchanged.
    if (!launch.cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, launch.cwd.c_str());
    SpawnList env = ChildEnvironment(launch);
    SpawnList argv = ChildArguments(program, args);
    // posix_spawn returns an error number rather than setting errno. Marking pid_ as -1 makes Wait
    // skip waitpid and leaves status at -1.
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), env.data()) != 0)
      pid_ = -1;
    // The parent's copies of the pipe read ends are closed once the child holds its own copies, so
    // no reader is left in the test process.
    posix_spawn_file_actions_destroy(&actions);
    if (in >= 0) close(in);
    if (key >= 0) close(key);
    if (iv >= 0) close(iv);
  }
  pid_t pid() const { return pid_; }
  // Blocks until the child ends, then reads both log files whatever happened. A child killed by a
  // signal therefore still shows its output, with status -1.
  RunResult Wait() {
    RunResult result;
    int wstatus = 0;
    if (pid_ > 0 && waitpid(pid_, &wstatus, 0) == pid_ && WIFEXITED(wstatus))
      result.status = WEXITSTATUS(wstatus);
    result.out = ReadText(out_);
    result.err = ReadText(err_);
    return result;
  }

 private:
  std::string out_, err_;
  pid_t pid_ = -1;
};

// One answer typed at the terminal once wait_for has appeared (and, for a key, once echo is off).
struct Typed {
  // Searched for in the screen text only after where the previous answer's prompt was found, so a
  // prompt that repeats needs a new occurrence before it is answered again.
  std::string wait_for;
  std::string text;
  // A secret answer also waits until the terminal's ECHO flag is off. Typed any earlier, the
  // terminal itself would echo it onto the screen, and the key-not-shown checks would see it.
  bool secret = false;
};

// A run with stdin and stderr on an 80-column terminal and stdout in a file: what the terminal
// showed, and the exit status.
struct TerminalRun {
  int status = -1;
  // Zero when the program exited normally, and also when it was killed after the 30-second
  // deadline.
  int signal = 0;     // the signal that ended the program
  bool echo = false;  // the terminal echoes typing after the program ended
  std::string screen;
  std::string out;
  std::string err;  // with stderr in a file
};

// With stderr_to_file, stderr goes to a file (run.err) and only stdin is the terminal.
TerminalRun RunAtTerminal(const std::vector<std::string>& args, const Launch& launch,
                          const std::vector<Typed>& answers, const ScratchDir& logs,
                          bool stderr_to_file = false) {
  TerminalRun run;
  int master = -1, slave = -1;
  // An 80-by-24 window is set so that the program sizes its progress bar to a known width, which
  // the bar test checks against 80.
  winsize size = {};
  size.ws_row = 24;
  size.ws_col = 80;
  // Without a pty the run is returned untouched: status -1, empty screen.
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return run;
  std::string out_path = logs / "tty-stdout";
  std::string err_path = logs / "tty-stderr";
  // A session of its own whose controlling terminal is the pty, so that Ctrl-C typed there
  // reaches it as a person's would.
  std::string slave_name = ttyname(slave) ? ttyname(slave) : "";
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Opened read-write so that the same terminal can also serve as stderr through the dup2 below.
  posix_spawn_file_actions_addopen(&actions, 0, slave_name.c_str(), O_RDWR, 0);
  if (stderr_to_file)
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
  else
    posix_spawn_file_actions_adddup2(&actions, 0, 2);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  // The child must not hold the master. Only the test reads and writes that side.
  posix_spawn_file_actions_addclose(&actions, master);
  int key = launch.has_fd3 ? FilledPipe(launch.fd3_text) : -1;
  if (key >= 0) posix_spawn_file_actions_adddup2(&actions, key, 3);
  if (!launch.cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, launch.cwd.c_str());
  SpawnList env = ChildEnvironment(launch);
  // CRV_CLI names the program to run. It is used both as argv[0] and as the path to spawn.
  SpawnList argv = ChildArguments(CRV_CLI, args);
  pid_t pid = -1;
  if (posix_spawn(&pid, CRV_CLI, &actions, &attr, argv.data(), env.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (key >= 0) close(key);

  // `next` indexes the answer to type next. `seen` is the screen offset just past the last prompt
  // that was answered. For example, with two answers both waiting for "[c]ancel? ", the first
  // match at offset p sets seen to p+10, so the second answer waits for a later prompt.
  size_t next = 0, seen = 0;
  int wstatus = 0;
  // A failed spawn counts as already ended, so the loop only drains the (empty) terminal once and
  // leaves.
  bool ended = pid < 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p = {master, POLLIN, 0};
    char buffer[4096];
    // Reading the master also keeps the program from blocking on a full pty buffer. The poll waits
    // 20 ms while the program runs and 200 ms after it ended, to collect output still in transit.
    while (poll(&p, 1, ended ? 200 : 20) > 0) {
      ssize_t n = read(master, buffer, sizeof buffer);
      // A failed read or zero bytes ends only this round of draining; the outer loop goes on.
      if (n <= 0) break;
      run.screen.append(buffer, static_cast<size_t>(n));
    }
    // Once the end has been seen, one more drain has just run, so nothing more is left to collect.
    if (ended) break;
    if (next < answers.size()) {
      size_t at = run.screen.find(answers[next].wait_for, seen);
      termios mode = {};
      // The slave's modes are read from the test's own descriptor, which stays open for the whole
      // run. ECHO cleared in c_lflag means the program has turned echo off.
      bool quiet = tcgetattr(slave, &mode) == 0 && !(mode.c_lflag & ECHO);
      // Answers that are not secret are typed as soon as their prompt appears.
      if (at != std::string::npos && (!answers[next].secret || quiet)) {
        seen = at + answers[next].wait_for.size();
        // Writing to the master is typing at the terminal. A "\x03" in the text reaches the
        // program as Ctrl-C through the line discipline, not as a byte.
        if (write(master, answers[next].text.data(), answers[next].text.size()) < 0) break;
        ++next;
      }
    }
    // WNOHANG keeps the loop from blocking. After the end, the loop goes round once more to drain
    // before breaking above.
    if (waitpid(pid, &wstatus, WNOHANG) == pid) ended = true;
  }
  // On the deadline, the program is killed and reaped. `ended` stays false, so status and signal
  // keep their defaults, and the assertions then show the screen.
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &wstatus, 0);
  }
  termios after = {};
  // Read after the program has ended, from the slave the test still holds. This tells whether the
  // program left the terminal echoing.
  run.echo = tcgetattr(slave, &after) == 0 && (after.c_lflag & ECHO);
  close(slave);
  close(master);
  if (ended && WIFEXITED(wstatus)) run.status = WEXITSTATUS(wstatus);
  if (ended && WIFSIGNALED(wstatus)) run.signal = WTERMSIG(wstatus);
  run.out = ReadText(out_path);
  // `err` is filled only when stderr went to a file. Otherwise stderr's text is part of `screen`.
  if (stderr_to_file) run.err = ReadText(err_path);
  return run;
}

// Each test gets a scratch folder with "in", "out" and "tmp" inside it, a folder for the run logs
// and an empty settings parent. `in`, `out` and `tmp` are initialized from `dir`, so `dir` must
// stay declared before them.
class CliTest : public ::testing::Test {
 protected:
  ScratchDir dir;
  ScratchDir logs;
  // The child's XDG_CONFIG_HOME points here, so the child finds no store unless a test makes one.
  ScratchDir config;  // the settings folder's parent: no store unless a test makes one
  std::string in = dir / "in";
  std::string out = dir / "out";
  // The child's TMPDIR by default. Tests check that it is empty after a run to show that no
  // temporary file was left.
  std::string tmp = dir / "tmp";

  void SetUp() override {
    std::filesystem::create_directory(in);
    std::filesystem::create_directory(out);
    std::filesystem::create_directory(tmp);
  }

  // `launch` is taken by value, so filling in the defaults does not change the caller's copy. The
  // defaults are: temporary files in `tmp`, `dir` as the working folder, and `config` as the
  // settings parent.
  RunResult Cli(const std::vector<std::string>& args, Launch launch = Launch()) {
    if (launch.tmpdir.empty()) launch.tmpdir = tmp;
    if (launch.cwd.empty()) launch.cwd = dir.path();
    if (launch.config_home.empty()) launch.config_home = config.path();
    return Child(CRV_CLI, args, launch, logs).Wait();
  }
  // The program with key on descriptor 3.
  TerminalRun AtTerminal(const std::vector<std::string>& args, const std::vector<Typed>& answers) {
    Launch launch;
    launch.tmpdir = tmp;
    launch.cwd = dir.path();
    launch.config_home = config.path();
    return RunAtTerminal(args, launch, answers, logs);
  }
  // The options are inserted right after the first argument, so `args` must start with the
  // command. For example, {"encrypt", "in"} becomes {"encrypt", "--key-fd", "3", "in"}. The key
  // text goes to the pipe as it is, with or without a line end.
  RunResult CliKey(std::vector<std::string> args, const std::string& key) {
    Launch launch;
    launch.has_fd3 = true;
    launch.fd3_text = key;
    args.insert(args.begin() + 1, {"--key-fd", "3"});
    return Cli(args, launch);
  }
  // Every file and folder below `folder`, relative to it and sorted, with folders as entries of
  // their own, for example "in" and "in/a.txt". std::filesystem throws when `folder` does not
  // exist.
  std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
      names.push_back(std::filesystem::relative(e.path(), folder).string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

struct RoundTrip {
  std::vector<std::string> options;  // encrypt options besides the key
  // With "-e", each input gets its own output beside it, so one case can list several outputs.
  std::vector<std::string> outputs;  // in dir, relative
  const char* encryption;            // as `list` shows it
};

TEST_F(CliTest, EncryptListDecryptRoundTripsInBothOutputModes) {
  const RoundTrip cases[] = {
      {{}, {"archive.crv98"}, "BF-CBC"},
      {{"-o", "both.crv98", "-c", "3des-eee", "-m", "ecb", "--no-compress"},
       {"both.crv98"},
       "DES3-ECB"},
      {{"-e", "enc", "-c", "des"}, {"in/a.bin.enc", "in/b.txt.enc"}, "DES-CBC"},
  };
  // A large random file and a three-byte text, so that both a multi-block member and a tiny one
  // are round-tripped.
  std::vector<uint8_t> a = RandomBytes(150000, 1), b = {'h', 'i', '\n'};
  WriteBytes(in + "/a.bin", a);
  WriteBytes(in + "/b.txt", b);
  for (const RoundTrip& c : cases) {
    SCOPED_TRACE(c.outputs[0]);
    std::vector<std::string> args = {"encrypt"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back("in");
    // The key goes in with a line end here and without one for decrypting below. Both runs must
    // give the same key, so a trailing line end is not part of it.
    RunResult enc = CliKey(args, "open sesame\n");
    ASSERT_EQ(enc.status, 0) << enc.err;
    // Each step is told once: a line that the next one completes ("Compressing x using ZIP",
    // then the same with its ratio) is not shown, and the last step of the run is not lost.
    EXPECT_EQ(enc.err.find("using ZIP\n"), std::string::npos) << enc.err;
    EXPECT_NE(enc.err.find("Encrypting b.txt using"), std::string::npos) << enc.err;

    for (const std::string& output : c.outputs) {
      RunResult list = Cli({"list", dir / output});
      ASSERT_EQ(list.status, 0) << list.err;
      EXPECT_EQ(list.out.rfind("Name", 0), 0u);
      // Besides the fixed headings, the case's encryption name must appear, which shows that the
      // cipher and mode options reached the container.
      for (const char* column :
           {"Modified", "OrgSize", "ArcSize", "CRC", "Encryption", "Compression", c.encryption})
        EXPECT_NE(list.out.find(column), std::string::npos) << column;
    }
    // `out` is emptied so each case's decryption is checked on its own.
    std::filesystem::remove_all(out);
    std::filesystem::create_directory(out);
    std::vector<std::string> dec = {"decrypt", "-C", out, "--folders", "none"};
    for (const std::string& output : c.outputs) dec.push_back(dir / output);
    RunResult run = CliKey(dec, "open sesame");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadBytes(out + "/a.bin"), a);
    EXPECT_EQ(ReadBytes(out + "/b.txt"), b);
    // A successful run leaves nothing in TMPDIR.
    EXPECT_TRUE(Entries(tmp).empty());
  }
}

TEST_F(CliTest, ListKeepsItsColumnsAlignedForNamesBeyondAscii) {
  WriteBytes(in + "/\xC3\xBC\xC3\xB1\xC3\xAF.txt", {1});  // "üñï.txt"
  WriteBytes(in + "/abc.txt", {2});
  ASSERT_EQ(CliKey({"encrypt", "in"}, "k").status, 0);
  RunResult list = Cli({"list", "archive.crv98"});
  ASSERT_EQ(list.status, 0) << list.err;
  // The column where "Modified" starts, in characters, is where every date starts.
  auto column = [](const std::string& line, size_t byte) {
    size_t chars = 0;
    for (size_t i = 0; i < byte; ++i)
      if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) ++chars;
    return chars;
  };
  std::vector<std::string> lines;
  // Splits on '\n'. A last line without a line end is not taken.
  for (size_t at = 0, end; (end = list.out.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(list.out.substr(at, end - at));
  // The heading line and one line for each of the two members.
  ASSERT_EQ(lines.size(), 3u) << list.out;
  size_t header = column(lines[0], lines[0].find("Modified"));
  for (size_t i = 1; i < lines.size(); ++i) {
    // The date "dd/mm/yyyy" follows the name: its first '/' after ".txt" is 2 characters in.
    size_t date = lines[i].find('/', lines[i].find(".txt")) - 2;
    EXPECT_EQ(column(lines[i], date), header) << list.out;
  }
}

TEST_F(CliTest, PathsWithDotDotAreStoredAsThePlainPath) {
  WriteBytes(in + "/a.txt", {1, 2});
  Launch launch;
  launch.has_fd3 = true;
  launch.fd3_text = "k";
  // The working folder is `out`, so both input spellings go through "..", and the output lands in
  // `dir` as x.crv98.
  launch.cwd = out;
  RunResult enc =
      Cli({"encrypt", "--key-fd", "3", "-o", "../x.crv98", "../in/./a.txt", "../out/../in/a.txt"},
          launch);
  ASSERT_EQ(enc.status, 0) << enc.err;
  RunResult list = Cli({"list", "x.crv98"});
  ASSERT_EQ(list.status, 0) << list.err;
  // One member, named by where the file is, not by the way there.
  EXPECT_EQ(list.out.find(".."), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("\n" + in + "/a.txt "), std::string::npos) << list.out;
  // Two line ends: the heading and exactly one member, since both arguments name the same file.
  EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), 2) << list.out;
}

TEST_F(CliTest, TheContainerIsNotAddedToItself) {
  WriteBytes(in + "/a.txt", {1, 2});
  // The container is written inside the very folder being encrypted. Adding to it later walks that
  // folder again.
  ASSERT_EQ(CliKey({"encrypt", "-o", "in/x.crv98", "in"}, "k").status, 0);
  WriteBytes(in + "/b.txt", {3});
  RunResult add = CliKey({"encrypt", "-o", "in/x.crv98", "--if-exists", "add", "in"}, "k");
  ASSERT_EQ(add.status, 0) << add.err;
  RunResult list = Cli({"list", "in/x.crv98"});
  EXPECT_EQ(list.out.find("x.crv98"), std::string::npos) << list.out;
  // The file added later is in the container, while the container itself is not.
  EXPECT_NE(list.out.find(in + "/b.txt"), std::string::npos) << list.out;
}

TEST_F(CliTest, OneKeyServesMembersOfEveryCipher) {
  WriteBytes(in + "/des.txt", RandomBytes(1000, 2));
  WriteBytes(in + "/bf.txt", RandomBytes(1000, 3));
  ASSERT_EQ(CliKey({"encrypt", "-o", "mix.crv98", "-c", "des", "in/des.txt"}, "k3y").status, 0);
  RunResult add = CliKey(
      {"encrypt", "-o", "mix.crv98", "--if-exists", "add", "-c", "3des-ede", "in/bf.txt"}, "k3y");
  ASSERT_EQ(add.status, 0) << add.err;
  // The hex digits of "k3y": padded with "0" digits they are the text key padded with zeros.
  Launch launch;
  launch.has_fd3 = true;
  launch.fd3_text = "6B3379\n";
  // Decrypting both members with the one hex key shows that the text key and its hex form give the
  // same key for an 8-byte and a longer cipher.
  RunResult run =
      Cli({"decrypt", "--key-hex-fd", "3", "-C", out, "--folders", "none", "mix.crv98"}, launch);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadBytes(out + "/des.txt"), ReadBytes(in + "/des.txt"));
  EXPECT_EQ(ReadBytes(out + "/bf.txt"), ReadBytes(in + "/bf.txt"));
}

TEST_F(CliTest, SelfExtractingOutputRunsAsAProgram) {
  std::vector<uint8_t> data = RandomBytes(20000, 4);
  WriteBytes(in + "/a.bin", data);
  // With --sfx the output name gains ".exe". The name given without it must not be made.
  RunResult enc = CliKey({"encrypt", "--sfx", "-o", "self", "in/a.bin"}, "pw");
  ASSERT_EQ(enc.status, 0) << enc.err;
  ASSERT_FALSE(std::filesystem::exists(dir / "self"));
  ASSERT_EQ(access((dir / "self.exe").c_str(), X_OK), 0);

  Launch launch;
  launch.has_stdin = true;
  // The self-extracting program reads its two answers from stdin in this order: the key, then the
  // folder to extract into.
  launch.stdin_text = "pw\n" + out + "\n";
  launch.cwd = dir.path();
  // Run with no arguments. The member was stored as "in/a.bin", so it lands under `out` with that
  // relative path.
  RunResult run = Child(dir / "self.exe", {}, launch, logs).Wait();
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadBytes(out + "/in/a.bin"), data);
}

TEST_F(CliTest, MembersAreChosenByNameAndExistingFilesKeptWithoutATerminal) {
  WriteBytes(in + "/a.txt", RandomBytes(100, 10));
  WriteBytes(in + "/b.txt", RandomBytes(100, 11));
  ASSERT_EQ(CliKey({"encrypt", "in"}, "k").status, 0);
  RunResult one = CliKey(
      {"decrypt", "-C", out, "--folders", "none", "--member", "b.txt", "archive.crv98"}, "k");
  ASSERT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(Entries(out), std::vector<std::string>{"b.txt"});
  // Asking for a member the container does not have fails with status 1.
  EXPECT_EQ(CliKey({"decrypt", "-C", out, "--member", "c.txt", "archive.crv98"}, "k").status, 1);

  // Nobody can answer the overwrite question: the existing file stays as it is.
  WriteBytes(out + "/b.txt", {'o', 'l', 'd'});
  // stdin is /dev/null here, so the overwrite question cannot be answered and counts as a no,
  // while the other members are still extracted.
  RunResult all = CliKey({"decrypt", "-C", out, "--folders", "none", "archive.crv98"}, "k");
  EXPECT_EQ(all.status, 0) << all.err;
  EXPECT_NE(all.err.find("Confirm File Overwrite"), std::string::npos) << all.err;
  EXPECT_EQ(ReadBytes(out + "/b.txt"), (std::vector<uint8_t>{'o', 'l', 'd'}));
  EXPECT_EQ(ReadBytes(out + "/a.txt"), ReadBytes(in + "/a.txt"));
}

// The bar's frames on the terminal: the texts between the line clearings that start with "[".
std::vector<std::string> BarFrames(const std::string& screen) {
  std::vector<std::string> frames;
  const std::string clear = "\r\033[K";
  for (size_t at = screen.find(clear); at != std::string::npos; at = screen.find(clear, at)) {
    at += clear.size();
    size_t end = screen.find_first_of("\r\n", at);
    // npos as the length takes the rest of the screen when the last frame has no line end.
    std::string frame = screen.substr(at, end == std::string::npos ? end : end - at);
    if (!frame.empty() && frame[0] == '[') frames.push_back(frame);
  }
  return frames;
}

TEST_F(CliTest, AtATerminalTheKeyIsNotEchoedAndTheBarMovesForwardInPlace) {
  // Large enough for several frames over the compressing and the encrypting of one file.
  std::vector<uint8_t> data = RandomBytes(24u << 20, 30);
  WriteBytes(in + "/big.bin", data);
  TerminalRun run =
      AtTerminal({"encrypt", "-o", "t.crv98", "in/big.bin"},
                 {{"Key: ", "hunter2-x\n", true}, {"Confirm key: ", "hunter2-x\n", true}});
  ASSERT_EQ(run.status, 0) << run.screen;
  EXPECT_EQ(run.screen.find("hunter2"), std::string::npos) << run.screen;
  // Progress and messages go to stderr, the terminal, and stdout stays empty.
  EXPECT_TRUE(run.out.empty());

  std::vector<std::string> frames = BarFrames(run.screen);
  ASSERT_GE(frames.size(), 3u) << run.screen;
  int last_percent = -1;
  for (const std::string& frame : frames) {
    SCOPED_TRACE(frame);
    // The bar keeps its place and width on the line, and never goes back.
    EXPECT_EQ(frame.find(']'), frames[0].find(']'));
    EXPECT_EQ(frame.size(), frames[0].size());
    EXPECT_LT(frame.size(), 80u);
    // The percentage is the number that follows the bar's closing ']'. atoi skips leading spaces,
    // so padding does not matter.
    int percent = std::atoi(frame.substr(frame.find(']') + 1).c_str());
    EXPECT_GE(percent, last_percent);
    last_percent = percent;
  }
  // The last frame drawn must show completion.
  EXPECT_EQ(last_percent, 100);
  RunResult dec = CliKey({"decrypt", "-C", out, "--folders", "none", "t.crv98"}, "hunter2-x");
  ASSERT_EQ(dec.status, 0) << dec.err;
  EXPECT_EQ(ReadBytes(out + "/big.bin"), data);
}

TEST_F(CliTest, CtrlCWhileTheKeyIsTypedRestoresEchoAndEndsTheLine) {
  WriteBytes(in + "/a.txt", {1});
  // Ctrl-C typed at the terminal: the terminal sends SIGINT to the program.
  TerminalRun run =
      AtTerminal({"encrypt", "-o", "x.crv98", "in/a.txt"}, {{"Key: ", "abc\x03", true}});
  // The program must end by SIGINT itself rather than by calling exit, so a calling shell sees an
  // interrupted program.
  EXPECT_EQ(run.signal, SIGINT) << run.screen;
  // Echo was off while the key was typed. It must be back on once the program has gone.
  EXPECT_TRUE(run.echo);
  EXPECT_EQ(run.screen.find("abc"), std::string::npos) << run.screen;
  // The shell's prompt that follows starts on a line of its own.
  ASSERT_GT(run.screen.size(), 0u);
  EXPECT_EQ(run.screen.back(), '\n') << run.screen;
  // Interrupted before any work, so no container exists.
  EXPECT_FALSE(std::filesystem::exists(dir / "x.crv98"));
}

TEST_F(CliTest, WithStderrInAFileTheQuestionsAreStillAskedAtTheTerminal) {
  WriteBytes(in + "/a.txt", RandomBytes(100, 34));
  Launch launch;
  launch.tmpdir = tmp;
  launch.cwd = dir.path();
  TerminalRun enc =
      RunAtTerminal({"encrypt", "in"}, launch,
                    {{"Key: ", "pass-1\n", true}, {"Confirm key: ", "pass-1\n", true}}, logs, true);
  ASSERT_EQ(enc.status, 0) << enc.screen << enc.err;
  EXPECT_EQ(enc.err.find("Key:"), std::string::npos) << enc.err;
  EXPECT_NE(enc.err.find("Encrypting a.txt"), std::string::npos) << enc.err;

  WriteBytes(out + "/a.txt", {'o', 'l', 'd'});
  TerminalRun dec =
      RunAtTerminal({"decrypt", "-C", out, "--folders", "none", "archive.crv98"}, launch,
                    {{"Key: ", "pass-1\n", true}, {"[c]ancel? ", "y\n"}}, logs, true);
  ASSERT_EQ(dec.status, 0) << dec.screen << dec.err;
  EXPECT_NE(dec.screen.find("Confirm File Overwrite: the following file already exists:"),
            std::string::npos)
      << dec.screen;
  EXPECT_EQ(ReadBytes(out + "/a.txt"), ReadBytes(in + "/a.txt"));
}

TEST_F(CliTest, CancelAtTheOverwriteQuestionStopsTheRun) {
  WriteBytes(in + "/a.txt", RandomBytes(100, 31));
  WriteBytes(in + "/b.txt", RandomBytes(100, 32));
  ASSERT_EQ(CliKey({"encrypt", "in"}, "k").status, 0);
  const std::vector<uint8_t> old = {'o', 'l', 'd'};
  WriteBytes(out + "/a.txt", old);
  WriteBytes(out + "/b.txt", old);
  Launch launch;
  launch.has_fd3 = true;
  launch.fd3_text = "k";
  launch.tmpdir = tmp;
  launch.cwd = dir.path();
  TerminalRun run =
      RunAtTerminal({"decrypt", "--key-fd", "3", "-C", out, "--folders", "none", "archive.crv98"},
                    launch, {{"[c]ancel? ", "c\n"}, {"[c]ancel? ", "y\n"}}, logs);
  // 130 is the status for a run the user stopped. Here it comes from answering "c", not from a
  // signal.
  EXPECT_EQ(run.status, 130) << run.screen;
  EXPECT_NE(run.screen.find("aborted by user !"), std::string::npos) << run.screen;
  // One question, and after the cancel nothing more is written.
  EXPECT_EQ(run.screen.find("[c]ancel? ", run.screen.find("[c]ancel? ") + 1), std::string::npos)
      << run.screen;
  EXPECT_EQ(ReadBytes(out + "/a.txt"), old);
  EXPECT_EQ(ReadBytes(out + "/b.txt"), old);
  // The cancel left no temporary file behind.
  EXPECT_TRUE(Entries(tmp).empty());
}

TEST_F(CliTest, CtrlCAtAQuestionStopsTheRunWithoutAnAnswer) {
  WriteBytes(in + "/a.txt", RandomBytes(100, 33));
  ASSERT_EQ(CliKey({"encrypt", "in"}, "k").status, 0);
  const std::vector<uint8_t> old = {'o', 'l', 'd'};
  WriteBytes(out + "/a.txt", old);
  Launch launch;
  launch.has_fd3 = true;
  launch.fd3_text = "k";
  launch.tmpdir = tmp;
  launch.cwd = dir.path();
  TerminalRun run =
      RunAtTerminal({"decrypt", "--key-fd", "3", "-C", out, "--folders", "none", "archive.crv98"},
                    launch, {{"[c]ancel? ", "\x03"}}, logs);
  EXPECT_EQ(run.status, 130) << run.screen;
  EXPECT_NE(run.screen.find("aborted by user !"), std::string::npos) << run.screen;
  EXPECT_EQ(ReadBytes(out + "/a.txt"), old);
  EXPECT_TRUE(Entries(tmp).empty());
}

TEST_F(CliTest, AMissingOutputFolderIsMadeAndAFileIsRefused) {
  WriteBytes(in + "/a.txt", RandomBytes(100, 14));
  ASSERT_EQ(CliKey({"encrypt", "in/a.txt"}, "k").status, 0);
  RunResult made =
      CliKey({"decrypt", "-C", out + "/new/deeper", "--folders", "none", "archive.crv98"}, "k");
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(ReadBytes(out + "/new/deeper/a.txt"), ReadBytes(in + "/a.txt"));

  WriteBytes(out + "/plain", {1});
  // An existing file named as the output folder is refused with status 1.
  RunResult refused = CliKey({"decrypt", "-C", out + "/plain", "archive.crv98"}, "k");
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("not a folder: " + out + "/plain"), std::string::npos) << refused.err;
}

TEST_F(CliTest, AnExistingOutputIsLeftAloneWithoutATerminal) {
  WriteBytes(in + "/a.txt", RandomBytes(100, 12));
  ASSERT_EQ(CliKey({"encrypt", "-o", "x.crv98", "in/a.txt"}, "k").status, 0);
  std::vector<uint8_t> before = ReadBytes(dir / "x.crv98");
  WriteBytes(in + "/b.txt", RandomBytes(100, 13));
  // Same output, no --if-exists, and no terminal: the run fails with status 1 and the old
  // container stays.
  RunResult again = CliKey({"encrypt", "-o", "x.crv98", "in/b.txt"}, "k");
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.err.find("Output file already exists"), std::string::npos) << again.err;
  // Nobody aborted: the question was answered for want of a terminal, and that alone is said.
  EXPECT_EQ(again.err.find("aborted by user"), std::string::npos) << again.err;
  EXPECT_EQ(ReadBytes(dir / "x.crv98"), before);

  // --if-exists add appends to the container instead of replacing it, so both members are listed
  // afterwards.
  RunResult added = CliKey({"encrypt", "-o", "x.crv98", "--if-exists", "add", "in/b.txt"}, "k");
  EXPECT_EQ(added.status, 0) << added.err;
  RunResult list = Cli({"list", "x.crv98"});
  EXPECT_NE(list.out.find(in + "/a.txt"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find(in + "/b.txt"), std::string::npos) << list.out;
}

TEST_F(CliTest, WrongKeyFailsWithTheCrcMessageAndWritesNothing) {
  WriteBytes(in + "/a.txt", RandomBytes(5000, 5));
  ASSERT_EQ(CliKey({"encrypt", "in/a.txt"}, "right").status, 0);
  // A wrong key is only noticed through the CRC check on the decrypted data.
  RunResult run = CliKey({"decrypt", "-C", out, "archive.crv98"}, "wrong");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("CRC error"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("-> corruption of"), std::string::npos) << run.err;
  // The operation's name starts the message once, not once more as its caption.
  EXPECT_NE(run.err.find("extract() : CRC error"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("extract(): "), std::string::npos) << run.err;
  // No output file remains from the failed member, in `out` or in TMPDIR.
  EXPECT_TRUE(Entries(out).empty());
  EXPECT_TRUE(Entries(tmp).empty());
}

TEST_F(CliTest, WipeRemovesFilesOnlyWhenConfirmed) {
  WriteBytes(in + "/keep", {1});
  WriteBytes(in + "/a.txt", RandomBytes(3000, 6));
  // Without a terminal nobody can say yes: the file stays.
  RunResult asked = Cli({"wipe", "in/a.txt"});
  EXPECT_EQ(asked.status, 0) << asked.err;
  EXPECT_NE(asked.err.find("not wiped"), std::string::npos) << asked.err;
  EXPECT_TRUE(std::filesystem::exists(in + "/a.txt"));

  // "-y" answers yes ahead of time.
  RunResult wiped = Cli({"wipe", "-y", "--passes", "2", "in/a.txt"});
  EXPECT_EQ(wiped.status, 0) << wiped.err;
  // Wiping removed the file, while the file that was not named stays.
  EXPECT_EQ(Entries(in), std::vector<std::string>{"keep"});
}

TEST_F(CliTest, EncryptWipesInputsAfterSuccess) {
  WriteBytes(dir / "keep", {1});
  std::filesystem::create_directories(in + "/sub");
  WriteBytes(in + "/sub/a.txt", RandomBytes(3000, 7));
  WriteBytes(in + "/b.txt", RandomBytes(30, 8));
  // "--wipe 1" wipes the inputs after a successful encryption. With "-r" that includes the
  // subfolder, and the whole "in" folder is gone.
  RunResult enc = CliKey({"encrypt", "-r", "--wipe", "1", "-o", "w.crv98", "in"}, "k");
  ASSERT_EQ(enc.status, 0) << enc.err;
  EXPECT_FALSE(std::filesystem::exists(in));
  RunResult run = CliKey({"decrypt", "-C", out, "--folders", "none", "w.crv98"}, "k");
  EXPECT_EQ(run.status, 0) << run.err;
  // With "--folders none", both members land in `out` itself, the one from the subfolder too.
  EXPECT_EQ(Entries(out), (std::vector<std::string>{"a.txt", "b.txt"}));
}

TEST_F(CliTest, CtrlCAbortsWithStatus130AndLeavesNothingHalfWritten) {
  // 48 MiB, so the encryption is still running when the signal arrives.
  std::vector<uint8_t> data = RandomBytes(48u << 20, 9);
  WriteBytes(in + "/big.bin", data);
  Launch launch;
  launch.has_fd3 = true;
  launch.fd3_text = "k";
  launch.tmpdir = tmp;
  launch.cwd = dir.path();
  // A snapshot of the scratch folder taken before the run. The run must end with the folder
  // exactly like this.
  const std::vector<std::string> before = Entries(dir.path());
  Child child(CRV_CLI, {"encrypt", "--key-fd", "3", "-o", "big.crv98", "in/big.bin"}, launch, logs);
  ASSERT_GT(child.pid(), 0);
  // The run is under way once its container under construction exists beside the output.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Polls every 5 ms until a new entry appears, the container being built, so the signal lands
  // during the work.
  while (Entries(dir.path()) == before && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_NE(Entries(dir.path()), before);
  // SIGINT goes straight to the process here, not through a terminal as in the pty tests.
  kill(child.pid(), SIGINT);
  RunResult run = child.Wait();
  EXPECT_EQ(run.status, 130) << run.err;
  EXPECT_NE(run.err.find("aborted by user"), std::string::npos) << run.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "big.crv98"));
  // The half-built container is gone, and only the snapshot's entries remain.
  EXPECT_EQ(Entries(dir.path()), before);
  EXPECT_TRUE(Entries(tmp).empty());
  EXPECT_EQ(ReadBytes(in + "/big.bin"), data);
}

TEST_F(CliTest, UsageErrorsExitWith2AndTouchNothing) {
  WriteBytes(in + "/a.txt", {1, 2, 3});
  // Every one of these commands must be refused as a usage error, status 2, with a message on
  // stderr.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"shred", "in/a.txt"},
      {"shred", "--help"},
      {"help", "shred"},
      {"encrypt", "--key-fd", "0"},
      {"encrypt", "--key-fd", "0", "-c", "rot13", "in/a.txt"},
      {"encrypt", "--key-fd", "0", "-m", "ctr", "in/a.txt"},
      {"encrypt", "--key-fd", "0", "-o", "x", "-e", "y", "in/a.txt"},
      {"encrypt", "--key-fd", "0", "--wipe", "many", "in/a.txt"},
      {"encrypt", "--key-fd", "0", "--no-zeros", "in/a.txt"},
      {"encrypt", "--key-fd", "0", "-o"},
      {"encrypt", "--key", "secret", "in/a.txt"},
      {"encrypt", "in/a.txt"},  // no key option and no terminal
      {"decrypt", "--key-fd", "0"},
      {"decrypt", "--overwrite", "sometimes", "--key-fd", "0", "x.crv98"},
      {"list"},
      {"list", "--long", "x.crv98"},
      {"wipe", "--passes", "0", "in/a.txt"},
      {"wipe", "--skip", "archive", "in/a.txt"},
  };
  for (const auto& args : cases) {
    Launch launch;
    // stdin holds a key line, so the cases with "--key-fd 0" would have a key. They must fail on
    // the options alone.
    launch.has_stdin = true;
    launch.stdin_text = "key\n";
    RunResult run = Cli(args, launch);
    std::string line;
    for (const std::string& a : args) line += a + " ";
    EXPECT_EQ(run.status, 2) << line << run.err;
    EXPECT_FALSE(run.err.empty()) << line;
  }
  // None of the refused runs made a file or a folder, not even a temporary one.
  EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"in", "in/a.txt", "out", "tmp"}));
}

TEST_F(CliTest, AnOutputThatCannotBeWrittenIsRefusedBeforeTheWork) {
  WriteBytes(in + "/a.txt", RandomBytes(100, 15));
  // A folder named as the --sfx output will be, so that "-o box --sfx" points at a folder only
  // after ".exe" is added.
  std::filesystem::create_directory(dir / "box.exe");
  struct Case {
    std::vector<std::string> options;
    std::string message;
  };
  const Case cases[] = {
      {{"-o", "out"}, "is a folder: " + out},
      {{"-o", "out", "--if-exists", "overwrite"}, "is a folder: " + out},
      {{"-o", "box", "--sfx"}, "is a folder: " + dir / "box.exe"},
      {{"-o", "none/x.crv98"}, "has no such folder: " + dir / "none"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"encrypt"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back("in/a.txt");
    RunResult run = CliKey(args, "k");
    SCOPED_TRACE(c.options[1]);
    EXPECT_EQ(run.status, 1) << run.err;
    // The whole of stderr is that one line, so no work started before the refusal.
    EXPECT_EQ(run.err, "crv98-cli: the output " + c.message + "\n");
  }
  EXPECT_TRUE(Entries(out).empty());
  EXPECT_TRUE(Entries(tmp).empty());
}

TEST_F(CliTest, ACutShortContainerIsNamedAndTheOthersStillListed) {
  WriteBytes(in + "/a.txt", RandomBytes(3000, 16));
  ASSERT_EQ(CliKey({"encrypt", "in/a.txt"}, "k").status, 0);
  std::vector<uint8_t> whole = ReadBytes(dir / "archive.crv98");
  // The first 200 bytes of a valid container: a container that is cut short.
  WriteBytes(dir / "cut.crv98", std::vector<uint8_t>(whole.begin(), whole.begin() + 200));
  RunResult list = Cli({"list", "cut.crv98", "archive.crv98"});
  // One failed container makes the status 1, even though the other is still listed below.
  EXPECT_EQ(list.status, 1);
  // The engine's reading failure does not say which container; the line after it does.
  EXPECT_NE(list.err.find("crv98-cli: cannot list the members of " + dir / "cut.crv98"),
            std::string::npos)
      << list.err;
  EXPECT_NE(list.out.find("archive.crv98:\n"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find(in + "/a.txt"), std::string::npos) << list.out;
  RunResult dec = CliKey({"decrypt", "-C", out, "cut.crv98"}, "k");
  // Decryption stops at the same damaged container and extracts nothing.
  EXPECT_EQ(dec.status, 1);
  EXPECT_NE(dec.err.find("cannot list the members of " + dir / "cut.crv98"), std::string::npos)
      << dec.err;
  EXPECT_TRUE(Entries(out).empty());
}

TEST_F(CliTest, MissingInputsAndNonContainersFail) {
  EXPECT_EQ(CliKey({"encrypt", "in/none.txt"}, "k").status, 1);
  // A folder without files gives nothing to encrypt: said so, not a success without an output.
  std::filesystem::create_directories(in + "/empty/sub");
  WriteBytes(in + "/empty/sub/deep.txt", {1});
  RunResult empty = CliKey({"encrypt", "in/empty"}, "k");
  EXPECT_EQ(empty.status, 1);
  EXPECT_EQ(empty.err,
            "crv98-cli: no file to encrypt (the files of subfolders are taken with -r)\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "archive.crv98"));
  std::filesystem::remove_all(in + "/empty");
  WriteBytes(in + "/plain.txt", {'x'});
  RunResult list = Cli({"list", "in/plain.txt"});
  EXPECT_EQ(list.status, 1);
  EXPECT_NE(list.err.find("not a Corvid 98 container"), std::string::npos) << list.err;
  EXPECT_EQ(CliKey({"decrypt", "-C", out, "in/plain.txt"}, "k").status, 1);
  EXPECT_TRUE(Entries(out).empty());
  // A run that fails before extracting anything leaves no new output folder behind.
  RunResult missing = CliKey({"decrypt", "-C", out + "/new", "in/none.crv98"}, "k");
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("no such file: " + in + "/none.crv98"), std::string::npos)
      << missing.err;
  EXPECT_TRUE(Entries(out).empty());
}

TEST_F(CliTest, HelpDocumentsEveryCommandAndOption) {
  RunResult help = Cli({"--help"});
  EXPECT_EQ(help.status, 0);
  // "130" must appear in the help, since that is the status of a run the user stopped.
  for (const char* word : {"encrypt", "decrypt", "list", "wipe", "keyfile", "130"})
    EXPECT_NE(help.out.find(word), std::string::npos) << word;
  const std::vector<std::pair<std::string, std::vector<std::string>>> options = {
      {"encrypt",
       {"-o CONTAINER", "-e EXT", "--sfx", "-c ", "-m ", "--no-compress", "--replace",
        "--if-exists", "--wipe PASSES", "--no-zeros", "-r", "--key-fd", "--key-hex-fd",
        "--iv-hex-fd"}},
      {"decrypt",
       {"-C FOLDER", "--folders", "--overwrite", "--times", "--member NAME", "--key-fd"}},
      {"list", {"Name", "Modified", "OrgSize", "ArcSize", "CRC", "Encryption", "Compression"}},
      {"wipe", {"--passes N", "--no-zeros", "--keep-folders", "--skip", "-r"}},
      {"keyfile",
       {"create KEYFILE", "--data FILE", "--key-fd N", "--iv-fd N", "--count N", "get KEYFILE N",
        "--length 8|16|24|56", "fingerprint KEYFILE", "current time", "secret", "130"}},
  };
  for (const auto& [command, words] : options) {
    RunResult run = Cli({command, "--help"});
    EXPECT_EQ(run.status, 0) << command;
    for (const std::string& word : words)
      EXPECT_NE(run.out.find(word), std::string::npos) << command << " " << word;
  }
}

// The user's settings store, the program log, filters, folder modes over several containers,
// test, list --json and the locale.

class CliStoreTest : public CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
  }
  void TearDown() override {
    // The store is closed while XDG_CONFIG_HOME still names this test's folder, and only then is
    // the variable removed.
    CloseRegistry();
    unsetenv("XDG_CONFIG_HOME");
  }
  // A value of the user's store, which is made on the first.
  void Store(const char* section, const char* name, uint32_t value) {
    Context ctx;
    ASSERT_EQ(StoreRegDword(ctx, kRegProduct, section, name, value), 1);
  }
  void Store(const char* section, const char* name, const std::string& text) {
    Context ctx;
    ASSERT_EQ(StoreRegString(ctx, kRegProduct, section, name, text), 1);
  }
  // The sorted file names of a container's members. The first line of `list` is skipped as the
  // heading, and each later line up to its line end gives one name.
  std::vector<std::string> Members(const std::string& container) {
    RunResult list = Cli({"list", container});
    EXPECT_EQ(list.status, 0) << list.err;
    std::vector<std::string> names;
    for (size_t at = list.out.find('\n') + 1, end;
         (end = list.out.find('\n', at)) != std::string::npos; at = end + 1)
      names.push_back(StoredName(list.out.substr(at, end - at)));
    std::sort(names.begin(), names.end());
    return names;
  }
  // The file name of a member line of `list`.
  static std::string StoredName(const std::string& line) {
    std::string name = line.substr(0, line.find("  "));
    return name.substr(name.find_last_of('/') + 1);
  }
};

TEST_F(CliStoreTest, StoredValuesAreTheDefaultsAndOptionsOverrideThem) {
  WriteBytes(in + "/a.txt", RandomBytes(3000, 40));
  // Without a store the built-in values hold, and none is made.
  RunResult plain = Cli({"settings"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_NE(plain.out.find("encrypt.cipher = blowfish (built-in)\n"), std::string::npos);
  // Showing the settings without a store creates none.
  EXPECT_TRUE(config.List().empty());

  Store("Encryption", "Encryption Type", 1);
  Store("Encryption", "Encryption Mode", 0);
  Store("Encryption", "Compression Type", 0);
  Store("Encryption", "Output Mode", 0);
  Store("Encryption", "Extension Name", "sec");
  Store("Decryption", "Create Folder", 2);
  Store("Wipe", "Wipe Passes", 5);
  // An out-of-range stored value is ignored rather than refused.
  Store("Encryption", "Encryption Order", 7);  // out of range: the built-in value holds
  RunResult shown = Cli({"settings"});
  ASSERT_EQ(shown.status, 0) << shown.err;
  for (const char* line :
       {"encrypt.cipher = des (store)", "encrypt.mode = ecb (store)",
        "encrypt.compression = none (store)", "encrypt.output = per-file (store)",
        "encrypt.extension = sec (store)", "encrypt.replace = ask (built-in)",
        "decrypt.folders = none (store)", "wipe.passes = 5 (store)", "wipe.zeros = yes (built-in)"})
    EXPECT_NE(shown.out.find(std::string(line) + "\n"), std::string::npos) << line << shown.out;
  // With a command, only that command's settings are shown, and the options given beside it
  // override the store.
  RunResult with = Cli({"settings", "encrypt", "-c", "3des-ede", "--compress"});
  ASSERT_EQ(with.status, 0) << with.err;
  EXPECT_NE(with.out.find("encrypt.cipher = 3des-ede (option)\n"), std::string::npos) << with.out;
  EXPECT_NE(with.out.find("encrypt.compression = zip (option)\n"), std::string::npos) << with.out;
  EXPECT_NE(with.out.find("encrypt.mode = ecb (store)\n"), std::string::npos) << with.out;
  EXPECT_EQ(with.out.find("wipe."), std::string::npos) << with.out;

  // The stored choices make the container; options change them.
  ASSERT_EQ(CliKey({"encrypt", "in/a.txt"}, "k").status, 0);
  RunResult list = Cli({"list", "in/a.txt.sec"});
  ASSERT_EQ(list.status, 0) << list.err;
  // The stored per-file output mode and "sec" extension put the container beside the input as
  // a.txt.sec, with DES-ECB and no compression.
  EXPECT_NE(list.out.find("DES-ECB       ---\n"), std::string::npos) << list.out;
  ASSERT_EQ(
      CliKey({"encrypt", "-o", "x.crv98", "-c", "blowfish", "-m", "cbc", "--compress", "in/a.txt"},
             "k")
          .status,
      0);
  list = Cli({"list", "x.crv98"});
  EXPECT_NE(list.out.find("BF-CBC        ZIP\n"), std::string::npos) << list.out;
  // The stored folder mode "None" puts the file right in the output folder.
  RunResult dec = CliKey({"decrypt", "-C", out, "in/a.txt.sec"}, "k");
  ASSERT_EQ(dec.status, 0) << dec.err;
  EXPECT_EQ(Entries(out), std::vector<std::string>{"a.txt"});
  EXPECT_EQ(ReadBytes(out + "/a.txt"), ReadBytes(in + "/a.txt"));
}

TEST_F(CliStoreTest, TheLogGainsARunsLinesAtTheStoredLevel) {
  WriteBytes(in + "/a.txt", RandomBytes(500, 41));
  const std::string log = dir / "crv98.log";
  Store("General", "LogFile", log);
  struct Case {
    uint32_t level;
    std::vector<std::string> present, absent;
  };
  const Case cases[] = {
      {0, {}, {"Encryption of", "Encrypting a.txt", "Thread "}},
      {1,
       {"*** Program started at ", "Encryption of 1 files, 500 bytes ...",
        "Output mode: single Corvid 98 file (" + dir / "x.crv98" + ")", " Encryption: BlowFish CBC",
        " Compression: ZIP", " at priority 1 created", " successfully completed !",
        " 500 of 500 bytes processed ", "*** Program stopped at "},
       {"Encrypting a.txt"}},
      {2, {"Encryption of 1 files", "Encrypting a.txt using BlowFish CBC"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    // The log is removed before each case, so its text is that one run's lines. Without a log file
    // the text counts as empty.
    std::filesystem::remove(log);
    Store("Encryption", "Logging Level", c.level);
    ASSERT_EQ(
        CliKey({"encrypt", "-o", "x.crv98", "--if-exists", "overwrite", "in/a.txt"}, "k").status,
        0);
    std::string text = std::filesystem::exists(log) ? ReadText(log) : "";
    // At level 0 the run writes nothing to the log.
    if (c.level == 0) {
      EXPECT_EQ(text, "");
    }
    for (const std::string& line : c.present)
      EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    for (const std::string& line : c.absent)
      EXPECT_EQ(text.find(line), std::string::npos) << line << "\n" << text;
    if (!text.empty()) {
      // Every log ends its lines with CR LF.
      EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    }
  }
  // A run appends: the next one's lines follow.
  Store("Wipe", "Logging Level", 2);
  RunResult wipe = Cli({"wipe", "-y", "in/a.txt"});
  ASSERT_EQ(wipe.status, 0) << wipe.err;
  std::string text = ReadText(log);
  EXPECT_NE(text.find("Encrypting a.txt"), std::string::npos);
  EXPECT_NE(text.find("Wiping of 1 files, 500 bytes ..."), std::string::npos) << text;
  EXPECT_GT(text.find("Wiping of 1 files"), text.find("Encrypting a.txt"));
}

TEST_F(CliStoreTest, AWalkWithAFilterKeepsExactlyWhatItAdmits) {
  std::filesystem::create_directory(in + "/sub");
  WriteBytes(in + "/small.txt", RandomBytes(100, 42));
  WriteBytes(in + "/sub/notes.log", RandomBytes(200, 43));
  WriteBytes(in + "/big.txt", RandomBytes(3000, 44));  // 2 KB
  WriteBytes(in + "/old.txt", RandomBytes(100, 45));
  WriteBytes(in + "/ro.txt", RandomBytes(100, 46));
  // 400 days old, so outside the 30-day filter.
  std::filesystem::last_write_time(in + "/old.txt", std::filesystem::file_time_type::clock::now() -
                                                        std::chrono::hours(24 * 400));
  // Mode 0444 makes the file read-only, which the attribute filter admits.
  chmod((in + "/ro.txt").c_str(), 0444);

  struct Case {
    const char* what;
    void (*set)(FilterSet*);
    std::vector<std::string> kept;
  };
  // Each case sets one filter on a set whose defaults are otherwise admit-all, and lists the
  // members the filter must keep.
  const Case cases[] = {
      {"name *.TXT, case ignored",
       [](FilterSet* f) {
         f->name.all = 0;
         f->name.pattern = "*.TXT";
       },
       {"big.txt", "old.txt", "ro.txt", "small.txt"}},
      {"at most 1 KB",
       [](FilterSet* f) {
         f->size.all = 0;
         f->size.type = kSizeAtMost;
         // big.txt has 3000 bytes, so it is the only file left out by the size limit.
         f->size.at_most = 1;
       },
       {"notes.log", "old.txt", "ro.txt", "small.txt"}},
      {"the previous 30 days",
       [](FilterSet* f) {
         f->date.all = 0;
         f->date.type = kDatePreviousDays;
         f->date.days = 30;
       },
       {"big.txt", "notes.log", "ro.txt", "small.txt"}},
      {"read-only",
       [](FilterSet* f) {
         f->attrib.all = 0;
         f->attrib.attribute = 1;
       },
       {"ro.txt"}},
  };
  Context ctx;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FilterSet set;
    // The set is prepared by the library before a case changes it.
    AllocateFilterMember(&set);
    c.set(&set);
    ASSERT_EQ(SaveFilterToFile(ctx, dir / "f.flt", set), 1);
    // "--if-exists overwrite" rebuilds the container for each case, so the members are that
    // filter's alone.
    RunResult enc = CliKey({"encrypt", "-o", "f.crv98", "--if-exists", "overwrite", "--filter-file",
                            "f.flt", "-r", "in"},
                           "k");
    ASSERT_EQ(enc.status, 0) << enc.err;
    EXPECT_EQ(Members(dir / "f.crv98"), c.kept);
  }

  // The stored set, and the same filter for wiping: what it admits goes, the rest stays.
  Store("Filter Name", "All", 0);
  Store("Filter Name", "Name", "*.log");
  ASSERT_EQ(CliKey({"encrypt", "-o", "s.crv98", "--filters", "stored", "-r", "in"}, "k").status, 0);
  EXPECT_EQ(Members(dir / "s.crv98"), std::vector<std::string>{"notes.log"});
  // "--keep-folders" leaves "sub" in place after its only file is wiped, while the files the
  // filter does not admit stay.
  RunResult wipe = Cli({"wipe", "-y", "--keep-folders", "--filters", "stored", "-r", "in"});
  ASSERT_EQ(wipe.status, 0) << wipe.err;
  EXPECT_EQ(Entries(in),
            (std::vector<std::string>{"big.txt", "old.txt", "ro.txt", "small.txt", "sub"}));
}

TEST_F(CliTest, TwoContainersDecryptedTogetherDropTheFoldersAllMembersShare) {
  std::filesystem::create_directories(in + "/p/q");
  std::filesystem::create_directories(in + "/s");
  WriteBytes(in + "/p/q/x.txt", {1});
  WriteBytes(in + "/s/y.txt", {2});
  ASSERT_EQ(CliKey({"encrypt", "-o", "c1.crv98", "in/p/q/x.txt"}, "k").status, 0);
  ASSERT_EQ(CliKey({"encrypt", "-o", "c2.crv98", "in/s/y.txt"}, "k").status, 0);
  // Alone, a container drops the folders of its own members.
  ASSERT_EQ(CliKey({"decrypt", "-C", out + "/one", "--folders", "minimal", "c1.crv98"}, "k").status,
            0);
  EXPECT_EQ(Entries(out + "/one"), (std::vector<std::string>{"q", "q/x.txt"}));
  // Together, only the folder that the members of both share.
  RunResult both =
      CliKey({"decrypt", "-C", out + "/two", "--folders", "minimal", "c1.crv98", "c2.crv98"}, "k");
  ASSERT_EQ(both.status, 0) << both.err;
  EXPECT_EQ(Entries(out + "/two"),
            (std::vector<std::string>{"p", "p/q", "p/q/x.txt", "s", "s/y.txt"}));
  // "Maximal" keeps the whole path below the root.
  ASSERT_EQ(
      CliKey({"decrypt", "-C", out + "/max", "--folders", "maximal", "c1.crv98", "c2.crv98"}, "k")
          .status,
      0);
  // "maximal" keeps the whole stored path, and `in` is absolute, so the files land below `out/max`
  // followed by `in`'s full path.
  EXPECT_TRUE(std::filesystem::exists(out + "/max" + in + "/s/y.txt"));
  EXPECT_TRUE(std::filesystem::exists(out + "/max" + in + "/p/q/x.txt"));
}

TEST_F(CliTest, TestTellsIntactMembersAWrongKeyAndDamage) {
  std::vector<uint8_t> marked(4000, 'm');
  WriteBytes(in + "/a.bin", RandomBytes(20000, 47));
  WriteBytes(in + "/b.txt", marked);
  ASSERT_EQ(CliKey({"encrypt", "-o", "x.crv98", "in"}, "k").status, 0);
  // A container without cipher or compression, so member data appears in the file byte for byte.
  // No key is needed.
  ASSERT_EQ(Cli({"encrypt", "-o", "plain.crv98", "-c", "none", "--no-compress", "in"}).status, 0);

  RunResult good = CliKey({"test", "x.crv98"}, "k");
  EXPECT_EQ(good.status, 0) << good.err;
  // One line per member, in the order of the container, and the summary.
  EXPECT_EQ(good.out, "OK      " + in + "/b.txt\nOK      " + in +
                          "/a.bin\n2 member(s) tested: 2 intact, 0 failed\n");
  EXPECT_TRUE(Entries(tmp).empty());
  RunResult wrong = CliKey({"test", "x.crv98"}, "not k");
  EXPECT_EQ(wrong.status, 1);
  EXPECT_NE(wrong.out.find("FAILED  " + in + "/a.bin: "), std::string::npos) << wrong.out;
  EXPECT_NE(wrong.out.find("0 intact, 2 failed\n"), std::string::npos) << wrong.out;

  // One byte of b.txt changed in a container without cipher or compression.
  std::vector<uint8_t> bytes = ReadBytes(dir / "plain.crv98");
  // Finds b.txt's data by its run of 4000 'm' bytes, which the plain container holds unchanged,
  // and changes one byte 100 bytes into it.
  auto at = std::search(bytes.begin(), bytes.end(), marked.begin(), marked.end());
  ASSERT_NE(at, bytes.end());
  at[100] = 'M';
  WriteBytes(dir / "damaged.crv98", bytes);
  RunResult damaged = Cli({"test", "damaged.crv98"});
  EXPECT_EQ(damaged.status, 1);
  EXPECT_NE(damaged.out.find("OK      " + in + "/a.bin\n"), std::string::npos) << damaged.out;
  EXPECT_NE(damaged.out.find("FAILED  " + in + "/b.txt: verify() : CRC error"), std::string::npos)
      << damaged.out;
  // Cut short inside the second member's data.
  bytes.resize(static_cast<size_t>(at - bytes.begin()) + 10);
  WriteBytes(dir / "cut.crv98", bytes);
  RunResult cut = Cli({"test", "cut.crv98"});
  EXPECT_EQ(cut.status, 1);
  EXPECT_NE(cut.out.find("FAILED  " + in + "/b.txt"), std::string::npos) << cut.out;
  // A file that is not a container fails the test command.
  EXPECT_EQ(Cli({"test", "in/a.bin"}).status, 1);
  EXPECT_TRUE(Entries(tmp).empty());
}

// A small JSON reader for what list --json writes.
struct Json {
  // `text` holds a string's value or a number's digits. A number is only a run of digits: no sign,
  // fraction or exponent.
  enum Kind { kNull, kBool, kNumber, kString, kArray, kObject } kind = kNull;
  std::string text;  // string value, or the digits of a number
  std::vector<Json> items;
  std::vector<std::pair<std::string, Json>> fields;
  // A missing key gives a shared static value of kind kNull. A field that is absent and one that
  // is null therefore look alike.
  const Json& operator[](const std::string& key) const {
    for (const auto& [name, value] : fields)
      if (name == key) return value;
    static const Json none;
    return none;
  }
};

// Reads from a string it does not own, so the string must outlive the reader. `ok` goes false on
// input it cannot read. Callers check `ok`, and whether `i` reached the end, after the top value.
struct JsonReader {
  const std::string& s;
  size_t i = 0;
  bool ok = true;
  void Space() {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  }
  // Encodes a code point below 0x10000 as 1 to 3 UTF-8 bytes. For U+00FF: 0xC0 | (0xFF >> 6) is
  // 0xC3, and 0x80 | (0xFF & 0x3F) is 0xBF.
  void Utf8(uint32_t c, std::string* out) {
    if (c < 0x80) {
      *out += static_cast<char>(c);
    } else if (c < 0x800) {
      *out += static_cast<char>(0xC0 | c >> 6);
      *out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      *out += static_cast<char>(0xE0 | c >> 12);
      *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  std::string String() {
    std::string out;
    ++i;
    while (i < s.size() && s[i] != '"') {
      unsigned char c = static_cast<unsigned char>(s[i++]);
      if (c < 0x20) ok = false;
      if (c != '\\') {
        out += static_cast<char>(c);
        continue;
      }
      char e = s[i++];
      if (e == 'u') {
        Utf8(static_cast<uint32_t>(std::stoul(s.substr(i, 4), nullptr, 16)), &out);
        i += 4;
      } else {
        out += e == 'n' ? '\n' : e == 't' ? '\t' : e;
      }
    }
    ++i;
    return out;
  }
  // Chooses by the first character after whitespace: a string, an array or an object, null, or
  // else a run of digits. No digits marks the input bad.
  Json Value() {
    Json v;
    Space();
    if (i >= s.size()) {
      ok = false;
      return v;
    }
    if (s[i] == '"') {
      v.kind = Json::kString;
      v.text = String();
    } else if (s[i] == '[' || s[i] == '{') {
      bool object = s[i++] == '{';
      v.kind = object ? Json::kObject : Json::kArray;
      Space();
      // Items are read until the closing bracket. A comma after an item is skipped if present.
      while (ok && i < s.size() && s[i] != (object ? '}' : ']')) {
        std::string key;
        if (object) {
          Space();
          key = String();
          Space();
          // In an object, each key must be followed by ':'.
          ok = ok && s[i++] == ':';
        }
        Json item = Value();
        if (object)
          v.fields.emplace_back(key, item);
        else
          v.items.push_back(item);
        Space();
        if (s[i] == ',') ++i;
      }
      ++i;
    } else if (s.compare(i, 4, "null") == 0) {
      i += 4;
    } else {
      v.kind = Json::kNumber;
      while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) v.text += s[i++];
      ok = ok && !v.text.empty();
    }
    return v;
  }
};

TEST_F(CliTest, ListJsonParsesBackToTheMembers) {
  // A name with a quote, a backslash, a two-byte UTF-8 letter and a byte that starts no valid
  // UTF-8 sequence, so the JSON output must both escape it and stand in for the bad byte.
  const std::string odd = "quote\" back\\slash \xC3\xBC \xFF.txt";
  WriteBytes(in + "/" + odd, RandomBytes(1234, 48));
  WriteBytes(in + "/b.txt", RandomBytes(10, 49));
  // A fixed modification time, so that the "modified" field can be compared exactly in UTC.
  std::filesystem::last_write_time(
      in + "/b.txt",
      std::filesystem::file_time_type::clock::from_sys(
          std::chrono::sys_days{std::chrono::year{2001} / 2 / 3} + std::chrono::hours(4) +
          std::chrono::minutes(5) + std::chrono::seconds(6)));
  ASSERT_EQ(CliKey({"encrypt", "-o", "j.crv98", "-c", "3des-eee", "-m", "ecb", "in"}, "k").status,
            0);
  RunResult json = Cli({"list", "--json", "j.crv98"});
  ASSERT_EQ(json.status, 0) << json.err;
  JsonReader reader{json.out};
  Json doc = reader.Value();
  reader.Space();
  // The whole output must be read as one value followed only by whitespace.
  ASSERT_TRUE(reader.ok && reader.i == json.out.size()) << json.out;
  // One entry for each container listed.
  ASSERT_EQ(doc.items.size(), 1u);
  EXPECT_EQ(doc.items[0]["container"].text, dir / "j.crv98");
  const std::vector<Json>& members = doc.items[0]["members"].items;
  ASSERT_EQ(members.size(), 2u) << json.out;
  RunResult list = Cli({"list", "j.crv98"});
  for (const Json& m : members) {
    std::string name = m["name"].text;
    bool is_odd = name.find("quote") != std::string::npos;
    SCOPED_TRACE(name);
    // The byte that is no UTF-8 comes back as U+00FF; the exact bytes are in name_hex.
    if (is_odd) {
      EXPECT_EQ(name, in + "/quote\" back\\slash \xC3\xBC \xC3\xBF.txt");
      std::string exact = in + "/" + odd;
      EXPECT_EQ(m["name_hex"].text,
                bytes_to_hex(reinterpret_cast<const uint8_t*>(exact.data()), exact.size()));
    } else {
      EXPECT_EQ(name, in + "/b.txt");
      EXPECT_EQ(m["name_hex"].kind, Json::kNull);
      EXPECT_EQ(m["modified"].text, "2001-02-03T04:05:06Z");
    }
    EXPECT_EQ(m["original_size"].text, is_odd ? "1234" : "10");
    EXPECT_EQ(m["cipher"].text, "3des-eee");
    EXPECT_EQ(m["mode"].text, "ecb");
    EXPECT_EQ(m["encryption"].text, "DES3-ECB");
    EXPECT_EQ(m["compression"].text, "ZIP");
    // The JSON's stored size and CRC must be the same texts as in the plain list's line for that
    // member.
    EXPECT_NE(list.out.find(m["stored_size"].text + "  " + m["crc"].text + "  DES3-ECB"),
              std::string::npos)
        << list.out;
  }
}

TEST_F(CliTest, AGermanLocaleChangesDatesAndGroupingAndTheCLocaleKeepsThem) {
  locale_t german = newlocale(LC_ALL_MASK, "de_DE.UTF-8", nullptr);
  // Checked in the test's own process first, since the child could not use a locale that is not
  // installed.
  if (!german) GTEST_SKIP() << "the locale de_DE.UTF-8 is not installed";
  freelocale(german);
  WriteBytes(in + "/a.bin", RandomBytes(150000, 50));
  std::filesystem::last_write_time(
      in + "/a.bin",
      std::filesystem::file_time_type::clock::from_sys(
          std::chrono::sys_days{std::chrono::year{2003} / 11 / 25} + std::chrono::hours(17) +
          std::chrono::minutes(8) + std::chrono::seconds(9)));
  // No cipher and no compression, so both sizes shown are the original 150000 bytes.
  ASSERT_EQ(Cli({"encrypt", "-o", "g.crv98", "-c", "none", "--no-compress", "in"}).status, 0);
  // `c_locale` left empty gives the child LC_ALL=C.
  Launch c_locale, de;
  de.locale = "de_DE.UTF-8";
  RunResult c = Cli({"list", "g.crv98"}, c_locale);
  RunResult g = Cli({"list", "g.crv98"}, de);
  ASSERT_EQ(c.status, 0) << c.err;
  ASSERT_EQ(g.status, 0) << g.err;
  // The C locale groups no digits. The German one uses '.' for thousands and day-first dates.
  EXPECT_NE(c.out.find("  11/25/2003  17:08:09      150000      150000  "), std::string::npos)
      << c.out;
  EXPECT_NE(g.out.find("  25.11.2003  17:08:09     150.000     150.000  "), std::string::npos)
      << g.out;
}

// Key files.

class CliKeyfileTest : public CliTest {
 protected:
  // keyfile create with key and IV texts on descriptors 3 and 4.
  RunResult Create(const std::string& key_file, const std::vector<std::string>& more,
                   const std::string& key, const std::string& iv) {
    Launch launch;
    launch.has_fd3 = launch.has_fd4 = true;
    launch.fd3_text = key;
    launch.fd4_text = iv;
    std::vector<std::string> args = {"keyfile", "create",  key_file, "--key-fd",
                                     "3",       "--iv-fd", "4"};
    args.insert(args.end(), more.begin(), more.end());
    return Cli(args, launch);
  }
  // A key file of count 8-byte keys from a random data file.
  std::string MakeKeyFile(uint64_t count) {
    WriteBytes(dir / "data", RandomBytes(3000, 20));
    std::string path = dir / "k.key";
    RunResult run = Create(path, {"--data", dir / "data", "--count", std::to_string(count)},
                           "swordfish\n", "salt\n");
    EXPECT_EQ(run.status, 0) << run.err;
    return path;
  }
};

TEST_F(CliKeyfileTest, CreateGetAndFingerprintAgreeWithTheLibrary) {
  std::vector<uint8_t> data = RandomBytes(5000, 21);
  WriteBytes(dir / "data", data);
  // The line ends of the texts are not part of them; of the key only 8 characters count.
  RunResult run =
      Create("new.key", {"--data", "data", "--count", "1001"}, "swordfish-long\n", "iv\n");
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<uint8_t> bytes = ReadBytes(dir / "new.key");
  // 1001 keys of 8 bytes each.
  ASSERT_EQ(bytes.size(), 8008u);
  // The key file is readable and writable by its owner only.
  EXPECT_EQ(std::filesystem::status(dir / "new.key").permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  Context ctx;
  // The library, given the key cut to 8 characters and the IV without its line end, must make the
  // same bytes.
  ASSERT_EQ(CreateKeyFile(ctx, dir / "lib.key", dir / "data", "swordfis", "iv", 1001), 1);
  EXPECT_EQ(bytes, ReadBytes(dir / "lib.key"));
  // Only the two key files were added, with no temporary file left.
  EXPECT_EQ(Entries(dir.path()),
            (std::vector<std::string>{"data", "in", "lib.key", "new.key", "out", "tmp"}));

  // Key n of length L is read at offset (n-1)·L. For example, key 143 of 56 bytes starts at 7952
  // and ends at 8008, the file's last byte.
  const std::pair<uint64_t, uint32_t> keys[] = {{1, 8}, {1001, 8}, {2, 16}, {333, 24}, {143, 56}};
  for (const auto& [n, length] : keys) {
    RunResult get =
        Cli({"keyfile", "get", "new.key", std::to_string(n), "--length", std::to_string(length)});
    ASSERT_EQ(get.status, 0) << n << " " << get.err;
    Secret expected;
    ASSERT_EQ(GetKeyFilePassword(ctx, dir / "new.key", n, &expected, length), 1);
    EXPECT_EQ(get.out, expected.str() + "\n");
    EXPECT_EQ(get.out, bytes_to_hex(bytes.data() + (n - 1) * length, length) + "\n");
  }

  uint8_t digest[20];
  // The fingerprint is the hex of the RIPEMD-160 digest of the whole key file, here computed
  // independently with OpenSSL.
  RIPEMD160(bytes.data(), bytes.size(), digest);
  RunResult fingerprint = Cli({"keyfile", "fingerprint", "new.key"});
  EXPECT_EQ(fingerprint.status, 0) << fingerprint.err;
  EXPECT_EQ(fingerprint.out, bytes_to_hex(digest, 20) + "\n");
  // A key file that does not exist fails with status 1.
  EXPECT_EQ(Cli({"keyfile", "fingerprint", "none.key"}).status, 1);
}

TEST_F(CliKeyfileTest, EncryptAndDecryptWithAKeyFileKey) {
  std::string key_file = MakeKeyFile(100);
  WriteBytes(in + "/a.bin", RandomBytes(4000, 22));
  WriteBytes(in + "/b.bin", RandomBytes(4000, 23));
  auto key = [&](const std::string& n) {
    return std::vector<std::string>{"--keyfile", key_file, "--key-number", n};
  };
  auto with = [](std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
  };
  // Key 3 of 8 bytes and key 2 of 24 bytes lie elsewhere in the file than the first bytes of
  // the 56-byte keys of the same numbers: decryption must pick the length of each cipher.
  ASSERT_EQ(Cli(with({"encrypt", "-o", "x.crv98", "-c", "des", "in/a.bin"}, key("3"))).status, 0);
  ASSERT_EQ(Cli(with({"encrypt", "-o", "y.crv98", "-c", "3des-eee", "in/b.bin"}, key("2"))).status,
            0);
  RunResult des = Cli(with({"decrypt", "-C", out, "--folders", "none", "x.crv98"}, key("3")));
  ASSERT_EQ(des.status, 0) << des.err;
  EXPECT_EQ(ReadBytes(out + "/a.bin"), ReadBytes(in + "/a.bin"));
  RunResult eee = Cli(with({"decrypt", "-C", out, "--folders", "none", "y.crv98"}, key("2")));
  ASSERT_EQ(eee.status, 0) << eee.err;
  EXPECT_EQ(ReadBytes(out + "/b.bin"), ReadBytes(in + "/b.bin"));

  std::filesystem::remove_all(out);
  std::filesystem::create_directory(out);
  // Key 4 is not the key the container was made with, so decryption gets a CRC error.
  RunResult wrong = Cli(with({"decrypt", "-C", out, "x.crv98"}, key("4")));
  EXPECT_EQ(wrong.status, 1);
  EXPECT_NE(wrong.err.find("CRC error"), std::string::npos) << wrong.err;
  EXPECT_TRUE(Entries(out).empty());

  // One key-file key cannot serve members whose ciphers differ in key length.
  ASSERT_EQ(
      Cli(with({"encrypt", "-o", "x.crv98", "--if-exists", "add", "-c", "blowfish", "in/b.bin"},
               key("3")))
          .status,
      0);
  // DES needs 8 bytes and Blowfish needs 56, so one key number cannot give both. This is refused
  // as a usage error, status 2.
  RunResult mixed = Cli(with({"decrypt", "-C", out, "x.crv98"}, key("3")));
  EXPECT_EQ(mixed.status, 2);
  EXPECT_NE(mixed.err.find("different lengths (8, 56 bytes)"), std::string::npos) << mixed.err;
  // Choosing only the Blowfish member leaves one key length, so the run succeeds.
  RunResult chosen = Cli(
      with({"decrypt", "-C", out, "--folders", "none", "--member", "b.bin", "x.crv98"}, key("3")));
  ASSERT_EQ(chosen.status, 0) << chosen.err;
  EXPECT_EQ(Entries(out), std::vector<std::string>{"b.bin"});
}

TEST_F(CliKeyfileTest, UsageErrorsExitWith2AndWriteNothing) {
  std::string key_file = MakeKeyFile(10);  // 80 bytes: ten keys of 8, one of 56
  WriteBytes(in + "/a.txt", {1, 2, 3});
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{"keyfile"}, "create, get or fingerprint"},
      {{"keyfile", "make", "n.key"}, "unknown keyfile command"},
      {{"keyfile", "get", key_file, "1", "--length", "12"}, "takes 8|16|24|56"},
      {{"keyfile", "get", key_file, "1"}, "--length 8|16|24|56 is needed"},
      {{"keyfile", "get", key_file, "0", "--length", "8"}, "counted from 1"},
      {{"keyfile", "get", key_file, "11", "--length", "8"},
       "holds 10 keys of 8 bytes: there is no key number 11"},
      {{"keyfile", "get", key_file, "2", "--length", "56"}, "there is no key number 2"},
      {{"keyfile", "get", dir / "none.key", "1", "--length", "8"}, "no such key file"},
      {{"keyfile", "create", "n.key", "--key-fd", "0", "--iv-fd", "0"}, "different descriptors"},
      {{"keyfile", "create", "n.key", "--count", "0"},
       "You need to give a valid number (1-100000000) of 8 byte keys !"},
      {{"keyfile", "create", "n.key", "--count", "100000001"},
       "Maximal number of 8 byte keys: 100000000"},
      {{"keyfile", "create", "n.key"}, "no --key-fd given and no terminal"},
      {{"encrypt", "--keyfile", key_file, "in/a.txt"}, "go together"},
      {{"encrypt", "--key-number", "1", "in/a.txt"}, "go together"},
      {{"encrypt", "--keyfile", key_file, "--key-number", "0", "in/a.txt"}, "from 1 to"},
      {{"encrypt", "--keyfile", key_file, "--key-number", "1", "--key-fd", "0", "in/a.txt"},
       "cannot be given with"},
      {{"encrypt", "-c", "des", "--keyfile", key_file, "--key-number", "11", "in/a.txt"},
       "holds 10 keys of 8 bytes"},
      {{"encrypt", "--keyfile", key_file, "--key-number", "2", "in/a.txt"},
       "holds 1 keys of 56 bytes"},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    // No stdin and no terminal, so every case must fail on its options before asking for anything.
    RunResult run = Cli(c.args);
    EXPECT_EQ(run.status, 2) << line << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << line << run.err;
    EXPECT_TRUE(run.out.empty()) << line;
  }
  // No refused run created a key file, so only the helper's own files are there.
  EXPECT_EQ(Entries(dir.path()),
            (std::vector<std::string>{"data", "in", "in/a.txt", "k.key", "out", "tmp"}));
}

TEST_F(CliKeyfileTest, AtATerminalTheTextsAreNotEchoedAndTheCountEndsAtTheTotal) {
  WriteBytes(dir / "data", RandomBytes(3000, 24));
  TerminalRun run = AtTerminal({"keyfile", "create", "t.key", "--data", "data", "--count", "2500"},
                               {{"Key (empty: the current time): ", "swordfish\n", true},
                                {"Init vector (empty: the current time): ", "saltpepper\n", true}});
  ASSERT_EQ(run.status, 0) << run.screen;
  EXPECT_EQ(run.screen.find("swordfish"), std::string::npos) << run.screen;
  EXPECT_EQ(run.screen.find("saltpepper"), std::string::npos) << run.screen;
  // The count shown last is the whole: 2,500 keys, not the last thousand reached.
  size_t last = run.screen.rfind("Keys created: ");
  ASSERT_NE(last, std::string::npos) << run.screen;
  // The text up to the line's end or carriage return, that is, the last count shown.
  EXPECT_EQ(run.screen.substr(last, run.screen.find_first_of("\r\n", last) - last),
            "Keys created: 2500 of 2500");
  Context ctx;
  ASSERT_EQ(CreateKeyFile(ctx, dir / "lib.key", dir / "data", "swordfis", "saltpepp", 2500), 1);
  EXPECT_EQ(ReadBytes(dir / "t.key"), ReadBytes(dir / "lib.key"));
}

TEST_F(CliKeyfileTest, CtrlCStopsCreationAndKeepsTheOldKeyFile) {
  std::string key_file = MakeKeyFile(5);
  std::vector<uint8_t> before = ReadBytes(key_file);
  Launch launch;
  launch.has_fd3 = launch.has_fd4 = true;
  launch.cwd = dir.path();
  launch.tmpdir = tmp;
  // 100000000 keys, so the creation is still running when the signal arrives. The key and IV pipes
  // are opened but given no text.
  Child child(CRV_CLI,
              {"keyfile", "create", key_file, "--data", dir / "data", "--key-fd", "3", "--iv-fd",
               "4", "--count", "100000000"},
              launch, logs);
  ASSERT_GT(child.pid(), 0);
  // Creation is under way once its temporary file beside the key file holds keys.
  auto growing = [&] {
    for (const std::string& name : Entries(dir.path()))
      if (name.rfind("crv98c", 0) == 0 && std::filesystem::file_size(dir / name) > 0) return true;
    return false;
  };
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!growing() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(growing());
  kill(child.pid(), SIGINT);
  RunResult run = child.Wait();
  EXPECT_EQ(run.status, 130) << run.err;
  EXPECT_NE(run.err.find("aborted"), std::string::npos) << run.err;
  // The old key file is unchanged, and the partly written temporary is gone.
  EXPECT_EQ(ReadBytes(key_file), before);
  EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"data", "in", "k.key", "out", "tmp"}));
}
}  // namespace
