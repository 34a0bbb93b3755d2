// The host: whoever runs the engine (desktop interface, terminal, tests) and shows its messages,
// progress and questions.
#pragma once
#include <cstdint>
#include <string>

#include "choices.h"
#include "secure.h"

namespace crv {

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
  // Save-as dialog starting at *path; filter holds "label|pattern|..." pairs. Returns 1 with the
  // chosen name in *path, or 0 when the user cancels (a host that cannot ask cancels).
  virtual int AskSaveFileName(const std::string& /*title*/, const std::string& /*filter*/,
                              const std::string& /*default_ext*/, std::string* /*path*/) {
    return 0;
  }
  // A password question without echo: caption, one prompt line. Returns 1 with the typed text in
  // *password, or 0 when the user cancels (a host that cannot ask cancels).
  virtual int AskPassword(const std::string& /*caption*/, const std::string& /*prompt*/,
                          Secret* /*password*/) {
    return 0;
  }

  // Conflict questions, asked from the worker thread, which waits for the answer. Each shows a
  // choice that starts at *mode and, on the answers that remember it, writes the chosen value
  // back into *mode, so that it decides the later conflicts of the run. A host that cannot ask
  // answers the way that loses nothing.

  // "Confirm Item Replace": a member named member is already in the output container. Returns
  // 1 to replace it, 0 to skip (or cancel, which stores nothing).
  virtual int AskReplace(const std::string& /*member*/, const std::string& /*member_info*/,
                         const std::string& /*input_info*/, ReplaceMode* /*mode*/) {
    return 0;
  }
  // "Output file already exists": returns 0 cancel, 1 add (only offered when is_container),
  // 2 overwrite, 3 new name (then *path holds a name that does not exist).
  virtual int AskOutputExists(std::string* /*path*/, const std::string& /*info*/,
                              bool /*is_container*/, OutputQuestion* /*mode*/) {
    return 0;
  }
  // "Confirm File Overwrite": returns 1 to overwrite the existing file, 0 to skip it.
  virtual int AskOverwrite(const std::string& /*path*/, const std::string& /*existing_info*/,
                           const std::string& /*incoming_info*/, OverwriteMode* /*mode*/) {
    return 0;
  }
  // "Confirm item wipe": path with its "Date: ..., Size: ... bytes" text. Returns 1 to wipe the
  // file, 0 to leave it; the "Confirm each item" box writes 0 or 1 into *confirm.
  virtual int AskWipe(const std::string& /*path*/, const std::string& /*info*/,
                      uint32_t* /*confirm*/) {
    return 0;
  }
};

}  // namespace crv
