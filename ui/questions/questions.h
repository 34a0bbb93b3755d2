// The conflict and confirmation questions, each a modal dialog owned by owner, and the message box
// and save dialog they use. Interface thread only. Each question writes the remembered choice into
// the value it is given, only on the answers that remember it (and then sets *remembered).
#pragma once
#include <QString>
#include <cstdint>
#include <functional>
#include <string>

#include "choices.h"
#include "secure.h"

class QWidget;

namespace crv {

// "Confirm Cancel": text with the check box "Confirm Cancel" at *confirm_cancel. "&Yes" 1 and
// "&No" 0 both write the check box into *confirm_cancel; a close writes nothing and answers 0.
int AskCancel(QWidget* owner, const QString& text, uint32_t* confirm_cancel);

// A yes/no question with its own caption ("Confirm Folder Creation"): "&Yes" 1, "&No" 0,
// "Cancel" 0.
int AskGeneral(QWidget* owner, const QString& caption, const QString& text);
// The folder-creation question for folder: "Folder '%s' does not exist ! Do you want to create
// it ?" captioned "Confirm Folder Creation".
int AskCreateFolder(QWidget* owner, const std::string& folder);

// "Confirm item wipe" for path with its date and size text: "&Yes" 1, "&No" 0, "Cancel" 0. The
// check box "&Confirm each item" writes *confirm (and on_toggle with it) the moment it changes.
int AskWipeItem(QWidget* owner, const std::string& path, const std::string& info, uint32_t* confirm,
                std::function<void(uint32_t)> on_toggle = {});

// "Confirm Item Replace": "&Yes" 1 (replace), "&Skip" 0, both storing the choice into *mode;
// "Cancel" 0 stores nothing.
int AskReplaceItem(QWidget* owner, const std::string& member, const std::string& member_info,
                   const std::string& input_info, ReplaceMode* mode, bool* remembered = nullptr);

// "Output file already exists" for *path: 1 "&Add" (enabled for containers only), 2 "&Overwrite",
// 3 "&New" (a name that does not exist, in *path; with sfx ".exe" is added unless the name ends
// in it), 0 "&Cancel". The first three store the choice into *mode.
int AskOutputFile(QWidget* owner, std::string* path, const std::string& info, bool is_container,
                  bool sfx, OutputQuestion* mode, bool* remembered = nullptr);

// "Confirm File Overwrite": "&Yes" 1, "&Skip" 0, both storing the choice into *mode; "Cancel" 0
// stores nothing.
int AskOverwriteFile(QWidget* owner, const std::string& path, const std::string& existing_info,
                     const std::string& incoming_info, OverwriteMode* mode,
                     bool* remembered = nullptr);

// "Confirmation Required": the run key *run_key (hex digits) is kept aside and cleared; "OK"
// converts the typed key of key_index's length and closes with 1 when it equals the kept key (the
// run key is back), else shows "Keys do not match" and stays; "&Cancel" restores the key and
// closes with 0.
int ConfirmKey(QWidget* owner, Secret* run_key, int key_index);
// The hex-key entry that "He&x" opens: index, the field's key as hex digits in and out; returns
// true on OK. Until one is set, "He&x" is disabled.
void SetHexKeyEntry(std::function<bool(QWidget*, int, Secret*)> entry);

// A message box: caption, text and icon (kIconInfo ...); returns the host's answer code.
int ShowMessageBox(QWidget* owner, const std::string& caption, const std::string& text, int icon);
// Test hook: when set, message boxes are handed to it instead of being shown.
void SetMessageBoxHook(std::function<int(const std::string&, const std::string&, int)> hook);

// A save dialog: title, "label|pattern|..." filter, default extension, starting at *path; returns
// 1 with the name in *path, 0 on cancel.
int AskSaveName(QWidget* owner, const std::string& title, const std::string& filter,
                const std::string& default_ext, std::string* path);
// Test hook: when set, save dialogs are answered by it (true with a name, false to cancel).
void SetSaveNameHook(std::function<bool(std::string*)> hook);

// "Date: %s, Size: %s bytes" of an existing file; empty fields when they cannot be read.
std::string FileDateSizeText(const std::string& path);

}  // namespace crv
