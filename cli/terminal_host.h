// The host of the terminal programs (crv98-cli and the self-extracting stub): messages and
// progress lines on stderr, questions as prompts answered on stdin.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "host.h"

namespace crv {

class TerminalHost : public Host {
 public:
  // abort: the flag of the work the questions belong to (a run's job.abort), raised by a cancel
  // answer and watched while a prompt waits for its line; nullptr when there is none.
  explicit TerminalHost(std::atomic<uint32_t>* abort) : abort_(abort) {}

  // "caption: text" on stderr (the text alone when it starts with the caption). A question asks
  // for y/n on a terminal and answers No elsewhere.
  int MessageBox(const std::string& caption, const std::string& text, int icon) override;
  int AddProgressLine(const std::string& text) override;
  // On a terminal a prompt for the name; an empty answer cancels.
  int AskSaveFileName(const std::string& title, const std::string& filter,
                      const std::string& default_ext, std::string* path) override;
  // On a terminal "caption: prompt" and a line typed without echo; elsewhere a cancel.
  int AskPassword(const std::string& caption, const std::string& prompt, Secret* password) override;

  // The conflict questions: on a terminal a prompt whose answers "always" and "never" also set
  // *mode; without a terminal the answer that loses nothing (skip, cancel).
  int AskReplace(const std::string& member, const std::string& member_info,
                 const std::string& input_info, ReplaceMode* mode) override;
  int AskOutputExists(std::string* path, const std::string& info, bool is_container,
                      OutputQuestion* mode) override;
  int AskOverwrite(const std::string& path, const std::string& existing_info,
                   const std::string& incoming_info, OverwriteMode* mode) override;

  // Messages shown with the error icon so far.
  int errors() const { return errors_; }

 protected:
  // Shows prompt until one of the letters in choices is typed; 0 at end of input or abort.
  char Choose(const std::string& prompt, const std::string& choices);
  // Reads one line typed at the terminal; 0 at end of input or when the abort flag is raised.
  int ReadAnswer(std::string* line);
  // Raises the abort flag: a cancel stops the whole run at its next check, not just this file.
  void Cancel();

 private:
  // The replace and overwrite questions share their answers: yes, skip, always, never, cancel.
  template <typename Mode>
  int AskYesSkip(const std::string& text, Mode* mode);

  std::atomic<uint32_t>* abort_;
  int errors_ = 0;
  int lines_ = 0;
};

}  // namespace crv
