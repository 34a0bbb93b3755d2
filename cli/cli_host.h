// The host of crv98-cli: the terminal host, with the wipe question and a progress bar on stderr
// that every message and question first clears.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "job.h"
#include "terminal_host.h"

namespace crv {

class CliHost : public TerminalHost {
 public:
  // work: the work whose abort flag a cancel at a question raises; run: the run whose counters the
  // bar shows and whose thread the abort line names (nullptr for work outside a run).
  CliHost(Context* work, const Job* run) : TerminalHost(&work->abort), run_(run) {}
  explicit CliHost(Job* run) : CliHost(run, run) {}
  ~CliHost() override { StopProgress(); }

  int MessageBox(const std::string& caption, const std::string& text, int icon) override;
  // A progress line is held back until the next text: the engine deletes a line that a better
  // one replaces ("Compressing x" before "Compressing x, Ratio: ..."), and a held line that is
  // deleted is never shown.
  int AddProgressLine(const std::string& text) override;
  void DeleteProgressLine(int index) override;
  int AskSaveFileName(const std::string& title, const std::string& filter,
                      const std::string& default_ext, std::string* path) override;
  int AskReplace(const std::string& member, const std::string& member_info,
                 const std::string& input_info, ReplaceMode* mode) override;
  int AskOutputExists(std::string* path, const std::string& info, bool is_container,
                      OutputQuestion* mode) override;
  int AskOverwrite(const std::string& path, const std::string& existing_info,
                   const std::string& incoming_info, OverwriteMode* mode) override;
  // On a terminal: yes, no, all (no more questions) or cancel; elsewhere the file stays.
  int AskWipe(const std::string& path, const std::string& info, uint32_t* confirm) override;

  // While the run goes on, a bar with the bytes done of the run's total, the throughput and
  // the time, redrawn on stderr every quarter second; only for a run, when stderr is a terminal.
  void StartProgress();
  // Ends the bar and shows the held progress line; with show_final the final statistics stay
  // on the line.
  void StopProgress(bool show_final = false);
  // Whether the engine has said that the run was aborted.
  bool abort_told() const { return abort_told_; }

 private:
  void ClearBar();      // with mutex_ held
  void DrawBar();       // with mutex_ held
  void ShowHeldLine();  // with mutex_ held

  const Job* run_;
  std::mutex mutex_;
  std::thread bar_thread_;
  std::atomic<bool> bar_running_{false};
  bool bar_shown_ = false;
  bool bar_final_ = false;  // the end: bytes done alone
  std::chrono::steady_clock::time_point start_;
  uint64_t shown_done_ = 0;  // the bytes done that the bar has shown
  std::string held_line_;
  int held_index_ = -1;  // -1: no line held
  int next_index_ = 0;
  // A question was answered by cancelling because nobody could be asked: the engine's line
  // that the user aborted would be untrue.
  bool cancelled_unasked_ = false;
  bool abort_told_ = false;
};

// The line that tells that the user aborted the run on worker thread thread_id.
std::string AbortLine(uint32_t thread_id);

// The bar's text for a width of columns: "[####....]  40%  n of m bytes  r bytes/s  hh:mm:ss".
// Bytes per second use at least one second.
std::string ProgressText(uint64_t done, uint64_t total, double seconds, int columns);

}  // namespace crv
