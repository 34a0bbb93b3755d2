// Terminal I/O over the standard descriptors; echo is switched off through termios and switched
// back on by every exit path, including an interrupt while a key is typed.
#include "terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace crv {

namespace {
// The settings to restore from the signal handler; valid while g_echo_off is set.
struct termios g_saved;
volatile sig_atomic_t g_echo_off = 0;
// Where prompts go (see PromptTarget); read by the signal handler.
volatile sig_atomic_t g_prompt_fd = STDERR_FILENO;

extern "C" void RestoreAndRaise(int sig) {
  if (g_echo_off) {
    tcsetattr(STDIN_FILENO, TCSANOW, &g_saved);
    // The line of the prompt is ended, as Enter would have ended it, for what follows.
    ssize_t written = write(g_prompt_fd, "\n", 1);
    (void)written;
  }
  signal(sig, SIG_DFL);
  raise(sig);
}

// Echo off for its lifetime when active; the line end itself is still echoed (ECHONL).
class NoEcho {
 public:
  explicit NoEcho(bool active) {
    if (!active) return;
    struct termios quiet;
    if (tcgetattr(STDIN_FILENO, &g_saved) != 0) return;
    quiet = g_saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    quiet.c_lflag |= ECHONL;
    struct sigaction action = {};
    action.sa_handler = RestoreAndRaise;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &action, &old_[i]);
    active_ = true;
    g_echo_off = 1;
    if (tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) != 0) g_echo_off = 0;
  }
  ~NoEcho() {
    if (!active_) return;
    if (g_echo_off) tcsetattr(STDIN_FILENO, TCSANOW, &g_saved);
    g_echo_off = 0;
    for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &old_[i], nullptr);
  }
  NoEcho(const NoEcho&) = delete;
  NoEcho& operator=(const NoEcho&) = delete;

 private:
  static constexpr int kSignals[3] = {SIGINT, SIGTERM, SIGQUIT};
  struct sigaction old_[3] = {};
  bool active_ = false;
};
}  // namespace

bool StdinIsTerminal() {
  return isatty(STDIN_FILENO) == 1;
}

namespace {
void WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}
}  // namespace

void WriteStderr(const std::string& text) {
  WriteAll(STDERR_FILENO, text);
}

void WriteStdout(const std::string& text) {
  WriteAll(STDOUT_FILENO, text);
}

namespace {
// The terminal of stdin opened for writing, for the life of the program.
struct PromptTerminal {
  int fd = -1;
  PromptTerminal() {
    const char* name = ttyname(STDIN_FILENO);
    if (name) fd = open(name, O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) g_prompt_fd = fd;
  }
  ~PromptTerminal() {
    if (fd < 0) return;
    g_prompt_fd = STDERR_FILENO;
    close(fd);
  }
  PromptTerminal(const PromptTerminal&) = delete;
  PromptTerminal& operator=(const PromptTerminal&) = delete;
};

bool g_prompts_follow_stdin = false;

int PromptTarget() {
  if (!g_prompts_follow_stdin || isatty(STDERR_FILENO) == 1 || isatty(STDIN_FILENO) != 1)
    return STDERR_FILENO;
  static PromptTerminal terminal;
  return terminal.fd >= 0 ? terminal.fd : STDERR_FILENO;
}
}  // namespace

void WritePrompt(const std::string& text) {
  WriteAll(PromptTarget(), text);
}

void PromptsFollowStdin() {
  g_prompts_follow_stdin = true;
}

namespace {
// One byte at a time, so that nothing after the line is taken from a pipe. The wait looks at
// the abort flag as it goes: Ctrl-C during a run raises it, and the read itself is restarted.
// Text is std::string or Secret.
template <typename Text>
int ReadInto(Text* line, const std::atomic<uint32_t>* abort, bool echo) {
  line->clear();
  NoEcho guard(!echo && StdinIsTerminal());
  bool any = false;
  for (;;) {
    if (abort && abort->load(std::memory_order_relaxed)) {
      line->clear();
      return 0;
    }
    pollfd ready = {STDIN_FILENO, POLLIN, 0};
    int waiting = poll(&ready, 1, 100);
    if (waiting == 0 || (waiting < 0 && errno == EINTR)) continue;
    char c;
    ssize_t n = read(STDIN_FILENO, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    any = true;
    if (c == '\n') break;
    line->push_back(c);
  }
  if (!line->empty() && (*line)[line->size() - 1] == '\r') line->resize(line->size() - 1);
  return any ? 1 : 0;
}
}  // namespace

int ReadLine(std::string* line, const std::atomic<uint32_t>* abort, bool echo) {
  return ReadInto(line, abort, echo);
}

int ReadSecretLine(Secret* line, const std::atomic<uint32_t>* abort) {
  return ReadInto(line, abort, false);
}

}  // namespace crv
