// A host for tests: keeps every message and progress line, answers from a script.
#pragma once
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "host.h"

struct RecordedMessage {
  std::string caption;
  std::string text;
  int icon;
};

class RecordingHost : public Host {
 public:
  int MessageBox(const std::string& caption, const std::string& text, int icon) override;
  void SetProgressField(int field, const std::string& text) override { fields[field] = text; }
  int AddProgressLine(const std::string& text) override;
  void DeleteProgressLine(int index) override;

  std::vector<RecordedMessage> messages;
  std::vector<std::string> lines;
  std::map<int, std::string> fields;
  std::deque<int> answers;  // next message box answers; OK when empty
};

// Installs a recording host in the job record for the lifetime of a test and resets the job.
class ScopedRecordingHost {
 public:
  ScopedRecordingHost();
  ~ScopedRecordingHost();
  RecordingHost host;
};
