// The terminal host with a progress bar: the bar lives on the last line of stderr and is wiped
// before any other text is written, so messages and questions never mix with it.
#include "cli_host.h"

#include <algorithm>
#include <cctype>

#include "console.h"
#include "status.h"
#include "terminal.h"

namespace crv {

namespace {
// A carriage return and then erase-to-end-of-line, so each frame overwrites the bar in place.
constexpr char kClearLine[] = "\r\033[K";
}

// The rate divides by whole seconds, floored at 1, to avoid dividing by zero. A zero total shows
// 100%. For example, done 512, total 2048 and 2.5 s give 25% and 256 bytes/s, with each number
// padded to four characters.
std::string ProgressText(uint64_t done, uint64_t total, double seconds, int columns) {
  uint64_t whole = seconds < 1 ? 1 : static_cast<uint64_t>(seconds);
  uint32_t elapsed = static_cast<uint32_t>(seconds);
  uint64_t percent = total == 0 ? 100 : std::min<uint64_t>(done, total) * 100 / total;
  // The numbers take the width of the total, which neither of them exceeds, so that the text
  // and the bar keep their length and place from the first frame to the last.
  size_t digits = std::to_string(total).size();
  auto number = [digits](uint64_t value) {
    std::string text = std::to_string(value);
    return text.size() < digits ? std::string(digits - text.size(), ' ') + text : text;
  };
  std::string text =
      FormatMsg("%3d%%  %s of %s bytes  %s bytes/s  %02d:%02d:%02d",
                {static_cast<unsigned>(percent), number(done), std::to_string(total),
                 number(done / whole), elapsed / 3600, (elapsed / 60) % 60, elapsed % 60});
  // The width left for the bar is what remains after the text and five more characters. The bar is
  // dropped below 10 and capped at 40.
  int width = columns - static_cast<int>(text.size()) - 5;
  if (width >= 10) {
    if (width > 40) width = 40;
    // For example, 25% of a width of 40 fills 10 '#' and 30 '.'.
    uint64_t filled = std::min<uint64_t>(percent, 100) * static_cast<uint64_t>(width) / 100;
    text = "[" + std::string(filled, '#') + std::string(width - filled, '.') + "]  " + text;
  }
  // The line is kept at least one column short of the terminal width.
  if (static_cast<int>(text.size()) >= columns) text.resize(columns > 1 ? columns - 1 : 0);
  return text;
}

std::string AbortLine(uint32_t thread_id) {
  return FormatMsg("Current thread %d aborted by user !", {thread_id});
}

void CliHost::ClearBar() {
  if (!bar_shown_) return;
  WriteStderr(kClearLine);
  bar_shown_ = false;
}

// Called with mutex_ held. On the final frame the stage's partial bytes are left out, so only
// bytes_done counts.
void CliHost::DrawBar() {
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  // Files are counted done as a whole; the stage running on the current one adds what it has
  // read so far, so that one large file moves the bar too.
  uint64_t total = run_->total_bytes.load(std::memory_order_relaxed);
  uint64_t done = run_->bytes_done.load(std::memory_order_relaxed);
  if (!bar_final_) done = std::min(total, done + run_->stage_bytes.load(std::memory_order_relaxed));
  // Each stage on a file (compressing, then encrypting) counts its bytes from zero again: the
  // bar holds what it has shown rather than going back.
  done = std::max(done, shown_done_);
  shown_done_ = done;
  WriteStderr(kClearLine + ProgressText(done, total, seconds, StderrColumns()));
  bar_shown_ = true;
}

// Does nothing without a run, when stderr is not a terminal, or when the bar is already running.
// The thread redraws about every 250 ms, in 50 ms sleeps, so a stop waits at most about 50 ms.
void CliHost::StartProgress() {
  if (!run_ || !StderrIsTerminal() || bar_running_) return;
  start_ = std::chrono::steady_clock::now();
  shown_done_ = 0;
  bar_running_ = true;
  bar_thread_ = std::thread([this] {
    while (bar_running_) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        // bar_running_ is checked again under the lock, because StopProgress may have cleared it
        // while the thread waited.
        if (bar_running_) DrawBar();
      }
      for (int i = 0; i < 5 && bar_running_; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
}

// The held line is the latest progress line not yet written. Callers hold mutex_, and it is
// written only once the bar is wiped.
void CliHost::ShowHeldLine() {
  if (held_index_ < 0) return;
  ClearBar();
  TerminalHost::AddProgressLine(held_line_);
  held_index_ = -1;
}

// The thread is joined before mutex_ is taken: the thread locks mutex_ itself, so joining while
// holding it would deadlock. A final frame ends with a newline and stays on screen.
void CliHost::StopProgress(bool show_final) {
  bool bar = bar_thread_.joinable();
  if (bar) {
    bar_running_ = false;
    bar_thread_.join();
  }
  std::lock_guard<std::mutex> lock(mutex_);
  ShowHeldLine();
  if (!bar) return;
  if (show_final) {
    bar_final_ = true;
    DrawBar();
    WriteStderr("\n");
    bar_shown_ = false;
  } else {
    ClearBar();
  }
}

// Like the questions below, this writes the held line and wipes the bar before the base host
// writes, under mutex_, so the drawing thread cannot interleave.
int CliHost::MessageBox(const std::string& caption, const std::string& text, int icon) {
  std::lock_guard<std::mutex> lock(mutex_);
  ShowHeldLine();
  ClearBar();
  return TerminalHost::MessageBox(caption, text, icon);
}

// Once an output-exists question was cancelled without asking, the abort line is swallowed and -1
// is returned. Each new line first writes the previous held one, so only the newest waits, and
// indexes grow by one per line.
int CliHost::AddProgressLine(const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (text == AbortLine(run_ ? run_->thread_id.load() : 0)) {
    if (cancelled_unasked_) return -1;
    abort_told_ = true;
  }
  ShowHeldLine();
  held_line_ = text;
  held_index_ = next_index_++;
  return held_index_;
}

// Deleting the held line drops it unwritten. Indexes of lines already written are ignored.
void CliHost::DeleteProgressLine(int index) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (index >= 0 && index == held_index_) held_index_ = -1;
}

int CliHost::AskSaveFileName(const std::string& title, const std::string& filter,
                             const std::string& default_ext, std::string* path) {
  std::lock_guard<std::mutex> lock(mutex_);
  ShowHeldLine();
  ClearBar();
  return TerminalHost::AskSaveFileName(title, filter, default_ext, path);
}

int CliHost::AskReplace(const std::string& member, const std::string& member_info,
                        const std::string& input_info, ReplaceMode* mode) {
  std::lock_guard<std::mutex> lock(mutex_);
  ShowHeldLine();
  ClearBar();
  // With no terminal on stdin, the line is first written to stderr so the log shows the member was
  // kept.
  if (!StdinIsTerminal()) WriteStderr("Confirm Item Replace: " + member + " kept\n");
  return TerminalHost::AskReplace(member, member_info, input_info, mode);
}

int CliHost::AskOutputExists(std::string* path, const std::string& info, bool is_container,
                             OutputQuestion* mode) {
  std::lock_guard<std::mutex> lock(mutex_);
  ShowHeldLine();
  ClearBar();
  if (!StdinIsTerminal()) {
    WriteStderr("Output file already exists: " + *path + " (" + info + ") cancel\n");
    // The later abort line is suppressed because of this flag (see AddProgressLine).
    cancelled_unasked_ = true;
  }
  return TerminalHost::AskOutputExists(path, info, is_container, mode);
}

int CliHost::AskOverwrite(const std::string& path, const std::string& existing_info,
                          const std::string& incoming_info, OverwriteMode* mode) {
  std::lock_guard<std::mutex> lock(mutex_);
  ShowHeldLine();
  ClearBar();
  if (!StdinIsTerminal())
    WriteStderr("Confirm File Overwrite: " + path + " (" + existing_info + ") skipped\n");
  return TerminalHost::AskOverwrite(path, existing_info, incoming_info, mode);
}

// With no terminal on stdin, nothing is wiped and 0 is returned. Otherwise the prompt repeats on
// an empty or unknown answer, and end of input answers no. 'a' sets *confirm to 0 and returns 1;
// 'c' cancels the run and returns 0.
int CliHost::AskWipe(const std::string& path, const std::string& info, uint32_t* confirm) {
  std::lock_guard<std::mutex> lock(mutex_);
  ShowHeldLine();
  ClearBar();
  std::string text = "Confirm item wipe: " + path + "\n  " + info + "\n";
  if (!StdinIsTerminal()) {
    WriteStderr("Confirm item wipe: " + path + " (" + info + ") not wiped\n");
    return 0;
  }
  std::string line;
  for (;;) {
    WritePrompt(text + "[y]es, [n]o, [a]ll, [c]ancel? ");
    if (!ReadAnswer(&line)) {
      WritePrompt("\n");
      return 0;
    }
    char c =
        line.empty() ? 0 : static_cast<char>(std::tolower(static_cast<unsigned char>(line[0])));
    if (c == 'y') return 1;
    if (c == 'n') return 0;
    if (c == 'a') {
      *confirm = 0;
      return 1;
    }
    if (c == 'c') {
      Cancel();
      return 0;
    }
  }
}

}  // namespace crv
