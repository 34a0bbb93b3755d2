// The terminal host. Prompts go to stderr so that stdout stays free for a program's own output.
#include "terminal_host.h"

#include <cctype>

#include "file.h"
#include "terminal.h"

namespace crv {

// Only the first character counts, lowercased, so "Yes" answers 'y'. Empty lines and letters
// outside choices prompt again. End of input or a raised abort prints a newline, so later output
// starts on its own line, and returns 0.
char TerminalHost::Choose(const std::string& prompt, const std::string& choices) {
  std::string line;
  for (;;) {
    WritePrompt(prompt);
    if (!ReadAnswer(&line)) {
      WritePrompt("\n");
      return 0;
    }
    if (line.empty()) continue;
    char c = static_cast<char>(std::tolower(static_cast<unsigned char>(line[0])));
    if (choices.find(c) != std::string::npos) return c;
  }
}

int TerminalHost::ReadAnswer(std::string* line) {
  return ReadLine(line, abort_);
}

// Without a flag (abort_ null) a cancel only makes this one question return 0.
void TerminalHost::Cancel() {
  if (abort_) abort_->store(1, std::memory_order_relaxed);
}

// Returns 1 for yes and always, and 0 for skip, never, cancel and end of input. Only always and
// never write *mode, so a skip asks again at the next conflict. Cancel also raises the abort flag.
template <typename Mode>
int TerminalHost::AskYesSkip(const std::string& text, Mode* mode) {
  switch (Choose(text + "[y]es, [s]kip, [a]lways, [n]ever, [c]ancel? ", "ysanc")) {
    case 'y':
      return 1;
    case 'a':
      *mode = Mode::kAlways;
      return 1;
    case 'n':
      *mode = Mode::kNever;
      return 0;
    case 'c':
      Cancel();
      return 0;
    default:
      return 0;
  }
}

int TerminalHost::MessageBox(const std::string& caption, const std::string& text, int icon) {
  if (icon == kIconError) ++errors_;
  // A failure message already starts with its operation's name, which is also its caption.
  std::string shown = text.compare(0, caption.size(), caption) == 0 ? text : caption + ": " + text;
  if (icon != kIconQuestion) {
    WriteStderr(shown + "\n");
    return kAnswerOk;
  }
  // Without a terminal a question is answered No, and " no" is printed after it so stderr shows
  // the choice that was made.
  if (!StdinIsTerminal()) {
    WriteStderr(shown + " no\n");
    return kAnswerNo;
  }
  return Choose(shown + " [y/n] ", "yn") == 'y' ? kAnswerYes : kAnswerNo;
}

int TerminalHost::AddProgressLine(const std::string& text) {
  WriteStderr(text + "\n");
  // Returns the count before incrementing, so the first line gets index 0.
  return lines_++;
}

int TerminalHost::AskSaveFileName(const std::string& title, const std::string& /*filter*/,
                                  const std::string& /*default_ext*/, std::string* path) {
  // Returning 0 leaves *path unchanged, the same as a cancel.
  if (!StdinIsTerminal()) return 0;
  std::string name;
  WritePrompt(title + " (instead of " + *path + "): ");
  if (!ReadAnswer(&name) || name.empty()) return 0;
  *path = name;
  return 1;
}

int TerminalHost::AskPassword(const std::string& caption, const std::string& prompt,
                              Secret* password) {
  if (!StdinIsTerminal()) return 0;
  WritePrompt(caption + ": " + prompt + " ");
  return ReadSecretLine(password, abort_);
}

int TerminalHost::AskReplace(const std::string& member, const std::string& member_info,
                             const std::string& input_info, ReplaceMode* mode) {
  if (!StdinIsTerminal()) return 0;
  return AskYesSkip(
      "Confirm Item Replace: the following filename already appears in the "
      "selected output archive:\n  " +
          member + "\n  " + member_info +
          "\nWould you like to replace that item with the current input file\n  " + input_info +
          "\n",
      mode);
}

int TerminalHost::AskOutputExists(std::string* path, const std::string& info, bool is_container,
                                  OutputQuestion* /*mode*/) {
  if (!StdinIsTerminal()) return 0;
  std::string text = "Output file already exists: the given output file already exists:\n  " +
                     *path + "\n  " + info + "\n";
  // The letters map onto Host's codes: a→1, o→2, c or end of input→0. Only n goes on to the name
  // loop, which returns 3 only with a name that does not exist yet.
  char c = is_container ? Choose(text + "[a]dd, [o]verwrite, [n]ew name, [c]ancel? ", "aonc")
                        : Choose(text + "[o]verwrite, [n]ew name, [c]ancel? ", "onc");
  if (c == 'a') return 1;
  if (c == 'o') return 2;
  if (c != 'n') return 0;
  // A new name must not exist; an empty line cancels.
  std::string name;
  for (;;) {
    WritePrompt("New name: ");
    if (!ReadAnswer(&name) || name.empty()) return 0;
    if (!FileExists(name)) break;
    WritePrompt(name + " already exists.\n");
  }
  *path = name;
  return 3;
}

int TerminalHost::AskOverwrite(const std::string& path, const std::string& existing_info,
                               const std::string& incoming_info, OverwriteMode* mode) {
  if (!StdinIsTerminal()) return 0;
  return AskYesSkip("Confirm File Overwrite: the following file already exists:\n  " + path +
                        "\n  " + existing_info +
                        "\nWould you like to overwrite that item with the current input file\n  " +
                        incoming_info + "\n",
                    mode);
}

}  // namespace crv
