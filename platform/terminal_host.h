// The host of the terminal programs: messages and progress lines on stderr, questions as prompts
// answered on stdin.
#pragma once
#include <string>

#include "host.h"

class TerminalHost : public Host {
 public:
  // "caption: text" on stderr (the text alone when it starts with the caption). A question asks
  // for y/n on a terminal and answers No elsewhere.
  int MessageBox(const std::string& caption, const std::string& text, int icon) override;
  int AddProgressLine(const std::string& text) override;
  // On a terminal a prompt for the name; an empty answer cancels.
  int AskSaveFileName(const std::string& title, const std::string& filter,
                      const std::string& default_ext, std::string* path) override;
  // On a terminal "caption: prompt" and a line typed without echo; elsewhere a cancel.
  int AskPassword(const std::string& caption, const std::string& prompt,
                  std::string* password) override;

  // The conflict questions: on a terminal a prompt whose answers "always" and "never" also set
  // *mode; without a terminal the answer that loses nothing (skip, cancel).
  int AskReplace(const std::string& member, const std::string& member_info,
                 const std::string& input_info, uint32_t* mode) override;
  int AskOutputExists(std::string* path, const std::string& info, bool is_container,
                      uint32_t* mode) override;
  int AskOverwrite(const std::string& path, const std::string& existing_info,
                   const std::string& incoming_info, uint32_t* mode) override;

  // Messages shown with the error icon so far.
  int errors() const { return errors_; }

 private:
  int errors_ = 0;
  int lines_ = 0;
};
