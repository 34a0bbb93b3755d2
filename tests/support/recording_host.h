// A host for tests: keeps every message and progress line, answers from a script.
#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host.h"
#include "job.h"

namespace crv {

struct RecordedMessage {
  std::string caption;
  std::string text;
  int icon;
};

// One scripted answer to a conflict question: the result, the choice to remember in *mode
// (-1 leaves it as it was) and, for a "new name" answer, the new output path.
struct ScriptedAnswer {
  ScriptedAnswer(int result = 0, int remember = -1, std::string path = std::string())
      : result(result), remember(remember), path(std::move(path)) {}
  int result;
  int remember;
  std::string path;
};

// A conflict question as it was asked.
struct AskedQuestion {
  std::string question;  // "replace", "output" or "overwrite"
  std::string subject;   // member name or path
  std::string first_info;
  std::string second_info;  // empty for the output question
  bool is_container = false;
  uint32_t mode = 0;  // the stored number of *mode when asked
};

class RecordingHost : public Host {
 public:
  int MessageBox(const std::string& caption, const std::string& text, int icon) override;
  void SetProgressField(int field, const std::string& text) override { fields[field] = text; }
  int AddProgressLine(const std::string& text) override;
  void DeleteProgressLine(int index) override;
  int AskReplace(const std::string& member, const std::string& member_info,
                 const std::string& input_info, ReplaceMode* mode) override;
  int AskOutputExists(std::string* path, const std::string& info, bool is_container,
                      OutputQuestion* mode) override;
  int AskOverwrite(const std::string& path, const std::string& existing_info,
                   const std::string& incoming_info, OverwriteMode* mode) override;
  int AskPassword(const std::string& caption, const std::string& prompt, Secret* password) override;

  std::vector<RecordedMessage> messages;
  std::vector<std::string> lines;
  std::map<int, std::string> fields;
  std::deque<int> answers;  // next message box answers; OK when empty
  // Next answers of each question; 0 (cancel or skip) when a deque is empty.
  std::deque<ScriptedAnswer> replace_answers;
  std::deque<ScriptedAnswer> output_answers;
  std::deque<ScriptedAnswer> overwrite_answers;
  std::vector<AskedQuestion> questions;
  // Next password answers (nullopt, or none left, cancels) and the questions as
  // "caption / prompt".
  std::deque<std::optional<std::string>> passwords;
  std::vector<std::string> password_prompts;
};

// A recording host and a fresh job that shows through it, for the lifetime of a test; injected
// file faults are cleared on both ends so that one test's faults never reach another.
class ScopedRecordingHost {
 public:
  ScopedRecordingHost();
  ~ScopedRecordingHost();
  ScopedRecordingHost(const ScopedRecordingHost&) = delete;
  ScopedRecordingHost& operator=(const ScopedRecordingHost&) = delete;
  RecordingHost host;
  Job job{&host};  // host set, no log; a Job& passes where a Context& is wanted
};

}  // namespace crv
