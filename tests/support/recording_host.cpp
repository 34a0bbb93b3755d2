// Recording host for tests.
#include "recording_host.h"

#include "file.h"
#include "status.h"

namespace crv {

// Records each host callback in the public containers and answers from scripts popped from the
// front. Message boxes take queued answers, or OK when none are left. The three conflict questions
// share Answer, which pops a ScriptedAnswer, may set *mode and the output path, and returns its
// result. Password prompts pop optional strings. The scoped host resets the last error code and
// clears injected file faults when it is created, and clears them again when it is destroyed.
int RecordingHost::MessageBox(const std::string& caption, const std::string& text, int icon) {
  messages.push_back({caption, text, icon});
  if (answers.empty()) return kAnswerOk;
  int answer = answers.front();
  answers.pop_front();
  return answer;
}

int RecordingHost::AddProgressLine(const std::string& text) {
  lines.push_back(text);
  // The returned index is the line's position, 0 for the first line; erasing an earlier line
  // shifts every later index down by one.
  return static_cast<int>(lines.size()) - 1;
}

void RecordingHost::DeleteProgressLine(int index) {
  // Indexes outside the list, such as -1, are ignored rather than erasing anything.
  if (index >= 0 && index < static_cast<int>(lines.size())) lines.erase(lines.begin() + index);
}

namespace {
template <typename Mode>
int Answer(std::deque<ScriptedAnswer>* script, Mode* mode, std::string* path) {
  if (script->empty()) return 0;
  ScriptedAnswer next = script->front();
  script->pop_front();
  // A negative remember leaves *mode as it was, and a null mode is never written.
  if (next.remember >= 0 && mode) *mode = static_cast<Mode>(next.remember);
  if (path && !next.path.empty()) *path = next.path;
  return next.result;
}

template <typename Mode>
uint32_t AskedMode(const Mode* mode) {
  return mode ? Number(*mode) : 0;
}
}  // namespace

int RecordingHost::AskReplace(const std::string& member, const std::string& member_info,
                              const std::string& input_info, ReplaceMode* mode) {
  // The mode is read before Answer may overwrite it, so the record holds the value as it was when
  // asked.
  questions.push_back({"replace", member, member_info, input_info, false, AskedMode(mode)});
  return Answer(&replace_answers, mode, nullptr);
}

int RecordingHost::AskOutputExists(std::string* path, const std::string& info, bool is_container,
                                   OutputQuestion* mode) {
  questions.push_back({"output", *path, info, "", is_container, AskedMode(mode)});
  return Answer(&output_answers, mode, path);
}

int RecordingHost::AskOverwrite(const std::string& path, const std::string& existing_info,
                                const std::string& incoming_info, OverwriteMode* mode) {
  questions.push_back({"overwrite", path, existing_info, incoming_info, false, AskedMode(mode)});
  return Answer(&overwrite_answers, mode, nullptr);
}

int RecordingHost::AskPassword(const std::string& caption, const std::string& prompt,
                               Secret* password) {
  password_prompts.push_back(caption + " / " + prompt);
  if (passwords.empty()) return 0;
  std::optional<std::string> answer = passwords.front();
  passwords.pop_front();
  if (!answer) return 0;
  *password = *answer;
  return 1;
}

ScopedRecordingHost::ScopedRecordingHost() {
  SetLastErrorCode(0);
  ClearFileFaults();
}

ScopedRecordingHost::~ScopedRecordingHost() {
  ClearFileFaults();
}

}  // namespace crv
