// Recording host for tests.
#include "recording_host.h"

#include "file.h"
#include "job.h"

int RecordingHost::MessageBox(const std::string& caption, const std::string& text, int icon) {
  messages.push_back({caption, text, icon});
  if (answers.empty()) return kAnswerOk;
  int answer = answers.front();
  answers.pop_front();
  return answer;
}

int RecordingHost::AddProgressLine(const std::string& text) {
  lines.push_back(text);
  return static_cast<int>(lines.size()) - 1;
}

void RecordingHost::DeleteProgressLine(int index) {
  if (index >= 0 && index < static_cast<int>(lines.size())) lines.erase(lines.begin() + index);
}

ScopedRecordingHost::ScopedRecordingHost() {
  ResetJob();
  SetWriteFault(0, 0);
  g_job.host = &host;
}

ScopedRecordingHost::~ScopedRecordingHost() {
  SetWriteFault(0, 0);
  ResetJob();
}
