// The host: whoever runs the engine (desktop interface, terminal, tests) and shows its messages,
// progress and questions.
#pragma once
#include <string>

enum MessageIcon { kIconInfo = 0, kIconWarning = 1, kIconError = 2, kIconQuestion = 3 };

// Buttons a message box can return.
enum MessageAnswer { kAnswerOk = 1, kAnswerCancel = 2, kAnswerYes = 6, kAnswerNo = 7 };

class Host {
 public:
  virtual ~Host() = default;
  // Modal message; callable from the worker thread. Returns the button pressed.
  virtual int MessageBox(const std::string& caption, const std::string& text, int icon) = 0;
  // Progress page fields by number (2186 input, 2187 output, 2188 files, ...).
  virtual void SetProgressField(int /*field*/, const std::string& /*text*/) {}
  // Adds a line to the progress list and returns its index.
  virtual int AddProgressLine(const std::string& /*text*/) { return -1; }
  virtual void DeleteProgressLine(int /*index*/) {}
  // Lets pending interface events run during long loops on the interface thread.
  virtual void PumpMessages() {}
};
