// The terminal host's questions: the password typed without echo on a terminal and cancelled
// without one; the answers of a conflict question and the abort flag that its cancel raises.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "job.h"
#include "scratch.h"
#include "terminal_host.h"

using namespace crv;

namespace {
// Puts fd in place of the standard descriptor target for the object's lifetime.
class Redirect {
 public:
  // Keeps a duplicate of the target descriptor so it can be put back later, then dup2 makes the
  // target refer to whatever fd refers to until the destructor runs.
  Redirect(int fd, int target) : target_(target), saved_(dup(target)) { dup2(fd, target); }
  ~Redirect() {
    // Restores the saved descriptor onto the target before closing the duplicate. Closing first
    // would lose the original stream.
    dup2(saved_, target_);
    close(saved_);
  }
  // Copying is deleted because two copies would each restore and close the same saved descriptor.
  Redirect(const Redirect&) = delete;
  Redirect& operator=(const Redirect&) = delete;

 private:
  int target_;
  int saved_;
};

// What the terminal shows: everything readable from the master side within a short wait.
std::string Drain(int master) {
  std::string shown;
  char buffer[256];
  pollfd p = {master, POLLIN, 0};
  // Each poll waits at most 100 ms. The loop ends once the master side stays quiet that long, or
  // when read reports end of input or an error.
  while (poll(&p, 1, 100) > 0) {
    ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    shown.append(buffer, static_cast<size_t>(n));
  }
  return shown;
}

TEST(TerminalHostTest, PasswordIsTypedWithoutEchoOnATerminal) {
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  ScratchDir dir;
  // Standard error goes to a file so the prompt can be read back exactly. This also keeps the
  // prompt apart from what the terminal shows on the master side.
  int err = open((dir / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(err, 0);
  Secret password;
  int answer = -1;
  {
    Redirect in(slave, STDIN_FILENO);
    Redirect out(err, STDERR_FILENO);
    TerminalHost host(nullptr);
    // AskPassword blocks while reading the slave, so it runs on its own thread while this thread
    // plays the user at the master side.
    std::thread asker([&] { answer = host.AskPassword("Login", "Password:", &password); });
    // Type only once echo is off: switching it off discards what was typed before.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    termios mode{};
    // Checks the slave's mode every 2 ms for up to 10 seconds. If echo never goes off, the loop
    // stops at the deadline and the expectation below fails.
    while (std::chrono::steady_clock::now() < deadline) {
      tcgetattr(slave, &mode);
      if (!(mode.c_lflag & ECHO)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_FALSE(mode.c_lflag & ECHO);
    // Writing to the master delivers these seven bytes as typed input on the slave, and the
    // newline ends the answer.
    ASSERT_EQ(write(master, "s3cret\n", 7), 7);
    asker.join();
    tcgetattr(slave, &mode);
    EXPECT_TRUE(mode.c_lflag & ECHO) << "echo is back on afterwards";
  }
  EXPECT_EQ(answer, 1);
  EXPECT_EQ(password.str(), "s3cret");
  // With echo off, nothing typed is copied back to the master, so the secret must not appear among
  // what it shows.
  EXPECT_EQ(Drain(master).find("s3cret"), std::string::npos);
  std::vector<uint8_t> prompt = ReadBytes(dir / "stderr");
  EXPECT_EQ(std::string(prompt.begin(), prompt.end()), "Login: Password: ");
  close(err);
  close(slave);
  close(master);
}

TEST(TerminalHostTest, PasswordQuestionIsCancelledWithoutATerminal) {
  // /dev/null is not a terminal, so the question must be cancelled. The answer is 0 and the secret
  // keeps the value it had before.
  int null = open("/dev/null", O_RDONLY);
  ASSERT_GE(null, 0);
  Secret password = "unchanged";
  int answer = -1;
  {
    Redirect in(null, STDIN_FILENO);
    TerminalHost host(nullptr);
    answer = host.AskPassword("Login", "Password:", &password);
  }
  close(null);
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(password.str(), "unchanged");
}

TEST(TerminalHostTest, ConflictAnswersSetTheModeAndCancelRaisesTheGivenFlag) {
  const struct {
    const char* typed;
    int answer;
    ReplaceMode mode;
    bool aborted;
  } kCases[] = {
      {"y\n", 1, ReplaceMode::kAsk, false},    {"s\n", 0, ReplaceMode::kAsk, false},
      {"a\n", 1, ReplaceMode::kAlways, false}, {"n\n", 0, ReplaceMode::kNever, false},
      {"c\n", 0, ReplaceMode::kAsk, true},
  };
  ScratchDir dir;
  // Each case opens a new pseudo terminal and truncates the stderr file, so neither input nor
  // prompt carries over between cases.
  for (const auto& t : kCases) {
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    int err = open((dir / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(err, 0);
    std::string typed = t.typed;
    // The answer is queued on the master before the question is asked, so AskReplace finds it
    // already waiting in the slave's input.
    ASSERT_EQ(write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    Context run;
    ReplaceMode mode = ReplaceMode::kAsk;
    int answer = -1;
    {
      Redirect in(slave, STDIN_FILENO);
      Redirect out(err, STDERR_FILENO);
      // The host gets a pointer to this run's abort flag. Only the "c" case expects Aborted() to
      // report it raised, and the mode stays kAsk there.
      TerminalHost host(&run.abort);
      answer = host.AskReplace("a.txt", "member info", "input info", &mode);
    }
    EXPECT_EQ(answer, t.answer) << t.typed;
    EXPECT_EQ(mode, t.mode) << t.typed;
    EXPECT_EQ(run.Aborted(), t.aborted) << t.typed;
    close(err);
    close(slave);
    close(master);
  }
}
}  // namespace
