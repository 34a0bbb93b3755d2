// The conflict and confirmation questions.
#include "questions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "display.h"
#include "file.h"
#include "filetime.h"
#include "host.h"
#include "keyset.h"
#include "question_dialog.h"
#include "settings_table.h"
#include "status.h"

namespace crv {

namespace {
QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

// The path as the questions show it: 50 characters at most.
QString Shown(const std::string& path) {
  return Q(ShortenPath(path));
}

const QStringList& ReplaceChoices() {
  static const QStringList items = {"Ask", "Never", "Always", "Newer", "Older"};
  return items;
}

std::function<bool(QWidget*, int, Secret*)>& HexKeyEntry() {
  static std::function<bool(QWidget*, int, Secret*)> entry;
  return entry;
}
std::function<int(const std::string&, const std::string&, int)>& MessageBoxHook() {
  static std::function<int(const std::string&, const std::string&, int)> hook;
  return hook;
}
std::function<bool(std::string*)>& SaveNameHook() {
  static std::function<bool(std::string*)> hook;
  return hook;
}

bool EndsWithExe(const std::string& name) {
  return QString::fromStdString(name).endsWith(QStringLiteral(".exe"), Qt::CaseInsensitive);
}
}  // namespace

// The check box starts ticked only when *confirm_cancel is exactly 1, so a stored 2 shows
// unticked, and either button then writes back 0 or 1.
int AskCancel(QWidget* owner, const QString& text, uint32_t* confirm_cancel) {
  QuestionDialog dialog(owner, QStringLiteral("Confirm Cancel"));
  dialog.AddText(text);
  QCheckBox* check = dialog.AddCheck(QStringLiteral("Confirm Cancel"), *confirm_cancel == 1);
  // Captured by reference and run by both buttons before the dialog ends; returning true means
  // neither button can keep the question open.
  auto store = [&] {
    *confirm_cancel = check->isChecked() ? 1 : 0;
    return true;
  };
  // As the default button, Enter answers 1.
  dialog.AddButton(QStringLiteral("&Yes"), 1, store)->setDefault(true);
  dialog.AddButton(QStringLiteral("&No"), 0, store);
  return dialog.Ask();
}

int AskGeneral(QWidget* owner, const QString& caption, const QString& text) {
  QuestionDialog dialog(owner, caption);
  dialog.AddText(text);
  dialog.AddButton(QStringLiteral("&Yes"), 1)->setDefault(true);
  dialog.AddButton(QStringLiteral("&No"), 0);
  // "Cancel" answers 0 like "&No", so a caller cannot tell the two apart; a close without a button
  // also gives 0.
  dialog.AddButton(QStringLiteral("Cancel"), 0);
  return dialog.Ask();
}

int AskCreateFolder(QWidget* owner, const std::string& folder) {
  return AskGeneral(
      owner, QStringLiteral("Confirm Folder Creation"),
      Q(FormatMsg("Folder '%s' does not exist ! Do you want to create it ?", {folder})));
}

int AskWipeItem(QWidget* owner, const std::string& path, const std::string& info, uint32_t* confirm,
                std::function<void(uint32_t)> on_toggle) {
  QuestionDialog dialog(owner, QStringLiteral("Confirm item wipe"));
  dialog.AddText(QStringLiteral("Would you like to wipe out the following item:"));
  dialog.AddText(Shown(path));
  dialog.AddText(Q(info));
  // Ticked only when *confirm is exactly 1. The toggled connection below uses the dialog as its
  // context, so it ends when the dialog is destroyed at return and never outlives the references
  // it captures.
  QCheckBox* check = dialog.AddCheck(QStringLiteral("&Confirm each item"), *confirm == 1);
  // The box changes the setting at once: unchecked, no more files of the run are asked about.
  QObject::connect(check, &QCheckBox::toggled, &dialog, [&](bool on) {
    *confirm = on ? 1 : 0;
    // Called after *confirm is written, so the callback sees the new 0 or 1; an empty on_toggle is
    // skipped.
    if (on_toggle) on_toggle(*confirm);
  });
  QPushButton* yes = dialog.AddButton(QStringLiteral("&Yes"), 1);
  yes->setDefault(true);
  // Keyboard focus starts on "&Yes" as well as Enter defaulting to it.
  yes->setFocus();
  dialog.AddButton(QStringLiteral("&No"), 0);
  dialog.AddButton(QStringLiteral("Cancel"), 0);
  return dialog.Ask();
}

int AskReplaceItem(QWidget* owner, const std::string& member, const std::string& member_info,
                   const std::string& input_info, ReplaceMode* mode, bool* remembered) {
  QuestionDialog dialog(owner, QStringLiteral("Confirm Item Replace"));
  dialog.AddText(
      QStringLiteral("The following filename already appears in the selected output archive:"));
  dialog.AddText(Shown(member));
  dialog.AddText(Q(member_info));
  dialog.AddText(QStringLiteral("Would you like to replace that item with the current input file"));
  dialog.AddText(Q(input_info));
  // The box starts at the index Number(*mode) gives, and store casts the chosen index straight
  // back to ReplaceMode.
  QComboBox* choice = dialog.AddChoice(
      QStringLiteral("If other files already exists in the output file proceed as follows:"),
      ReplaceChoices(), static_cast<int>(Number(*mode)));
  auto store = [&] {
    *mode = static_cast<ReplaceMode>(choice->currentIndex());
    // remembered is optional; it is set only by the two buttons that run store.
    if (remembered) *remembered = true;
    return true;
  };
  dialog.AddButton(QStringLiteral("&Yes"), 1, store)->setDefault(true);
  dialog.AddButton(QStringLiteral("&Skip"), 0, store);
  // No before function, so *mode and *remembered stay as they were.
  dialog.AddButton(QStringLiteral("Cancel"), 0);
  return dialog.Ask();
}

int AskOutputFile(QWidget* owner, std::string* path, const std::string& info, bool is_container,
                  bool sfx, OutputQuestion* mode, bool* remembered) {
  // name and name_info are what the current turn shows; *path is written only once "&New" finds a
  // free name.
  std::string name = *path;
  std::string name_info = info;
  // Each turn builds a fresh dialog. For example, if "&New" picks b.crv98 and it exists, the next
  // turn asks about b.crv98 with its own date and size; picking a free c.crv98 then stores it in
  // *path and returns 3.
  for (;;) {
    QuestionDialog dialog(owner, QStringLiteral("Output file already exists"));
    dialog.AddText(QStringLiteral("The given output file already exists:"));
    dialog.AddText(Shown(name));
    dialog.AddText(Q(name_info));
    dialog.AddText(QStringLiteral("Do you want to add the input files to this output file ?"));
    QComboBox* choice =
        dialog.AddChoice(QStringLiteral("In the future proceed as follows:"),
                         {"Ask", "Add", "Overwrite"}, static_cast<int>(Number(*mode)));
    auto store = [&] {
      *mode = static_cast<OutputQuestion>(choice->currentIndex());
      if (remembered) *remembered = true;
      return true;
    };
    // Filled only when the "&New" button's before function succeeds, so it is read only after an
    // answer of 3.
    std::string new_name;
    QPushButton* add = dialog.AddButton(QStringLiteral("&Add"), 1, store);
    // For a file that is not a container, "&Add" cannot be pressed and is not made the default.
    add->setEnabled(is_container);
    dialog.AddButton(QStringLiteral("&Overwrite"), 2, store);
    // "&New" asks for the name first; a cancelled save dialog keeps the question open.
    dialog.AddButton(QStringLiteral("&New"), 3, [&] {
      // The save dialog starts at the name currently shown, so a cancel leaves new_name empty and
      // the question open.
      std::string chosen = name;
      if (!AskSaveName(&dialog, std::string(),
                       "Corvid 98 Files (*.crv98)|*.crv98|All Files (*.*)|*.*|", "crv98", &chosen))
        return false;
      // With sfx, "out" becomes "out.exe", while "OUT.EXE" passes unchanged because the check
      // ignores case.
      if (sfx && !EndsWithExe(chosen)) chosen += ".exe";
      new_name = chosen;
      // store writes the mode and returns true, so the question closes with 3.
      return store();
    });
    dialog.AddButton(QStringLiteral("&Cancel"), 0);
    if (is_container) add->setDefault(true);
    int answer = dialog.Ask();
    // 1, 2 and 0 (cancel or a plain close) are returned as they are.
    if (answer != 3) return answer;
    if (!FileExists(new_name)) {
      *path = new_name;
      return 3;
    }
    // The new name exists too: the same question for it.
    name = new_name;
    name_info = FileDateSizeText(name);
  }
}

int AskOverwriteFile(QWidget* owner, const std::string& path, const std::string& existing_info,
                     const std::string& incoming_info, OverwriteMode* mode, bool* remembered) {
  QuestionDialog dialog(owner, QStringLiteral("Confirm File Overwrite"));
  dialog.AddText(QStringLiteral("The following file already exists:"));
  dialog.AddText(Shown(path));
  dialog.AddText(Q(existing_info));
  dialog.AddText(
      QStringLiteral("Would you like to overwrite that item with the current input file"));
  dialog.AddText(Q(incoming_info));
  QComboBox* choice = dialog.AddChoice(QStringLiteral("In the future proceed as follows:"),
                                       ReplaceChoices(), static_cast<int>(Number(*mode)));
  auto store = [&] {
    *mode = static_cast<OverwriteMode>(choice->currentIndex());
    if (remembered) *remembered = true;
    return true;
  };
  // As in AskReplaceItem, the list index is cast straight to OverwriteMode, so the item order
  // follows that enum's values.
  dialog.AddButton(QStringLiteral("&Yes"), 1, store)->setDefault(true);
  dialog.AddButton(QStringLiteral("&Skip"), 0, store);
  dialog.AddButton(QStringLiteral("Cancel"), 0);
  return dialog.Ask();
}

int ConfirmKey(QWidget* owner, Secret* run_key, int key_index) {
  // The key length of key_index caps the characters that can be typed and sets how many bytes each
  // conversion produces.
  size_t length = KeyLength(key_index);
  // The typed key must match the kept one; the run key is empty while the question is open.
  Secret kept = *run_key;
  // Cleared before the dialog opens; the copy in kept is what the typed key is compared against.
  run_key->clear();
  QuestionDialog dialog(owner, QStringLiteral("Confirmation Required"));
  dialog.AddText(QStringLiteral("Enter your key for verification again:"));
  QLineEdit* edit = dialog.AddEdit();
  edit->setEchoMode(QLineEdit::Password);
  edit->setMaxLength(static_cast<int>(length));
  edit->setMinimumWidth(320);
  // The key length, with "He&x" and "&Default" beside it.
  QHBoxLayout* row = dialog.AddRow();
  row->addWidget(new QLabel(Q(FormatMsg("Key Length: %d Bytes", {static_cast<int>(length)}))));
  row->addStretch(1);
  QPushButton* hex = dialog.AddActionButton(
      QStringLiteral("He&x"),
      [&] {
        // The text typed so far goes to the hex entry as hex digits. Only when the entry returns
        // true is the field replaced by its result, converted back to text.
        Secret digits = TextKeyToHex(edit->text().toStdString(), length);
        if (HexKeyEntry() && HexKeyEntry()(&dialog, key_index, &digits))
          edit->setText(Q(HexKeyToText(digits.str(), length)));
      },
      row);
  hex->setEnabled(static_cast<bool>(HexKeyEntry()));
  QPushButton* fill = dialog.AddActionButton(
      QStringLiteral("&Default"),
      [&] {
        // A negative slot means key_index has no stored key, and the field is left as it is.
        int slot = KeySlotOfIndex(key_index);
        if (slot >= 0)
          edit->setText(Q(HexKeyToText(g_settings.passwords.keys[slot].str(), length)));
      },
      row);
  fill->setEnabled(g_logged_in);
  Secret typed;
  dialog
      .AddButton(QStringLiteral("OK"), 1,
                 [&] {
                   QByteArray bytes = edit->text().toUtf8();
                   typed = TextKeyToHex(
                       std::string(bytes.constData(), static_cast<size_t>(bytes.size())), length);
                   // The UTF-8 copy of the field is zeroed once it has been converted.
                   SecureZero(bytes.data(), static_cast<size_t>(bytes.size()));
                   // A match ends the dialog with 1. A mismatch shows the message and returns
                   // false, so the question stays open for another try.
                   if (typed == kept) return true;
                   ShowMessageBox(&dialog, "OnOK()", "Keys do not match", kIconInfo);
                   return false;
                 })
      ->setDefault(true);
  dialog.AddButton(QStringLiteral("&Cancel"), 0);
  edit->setFocus();
  int answer = dialog.Ask();
  // Matched or cancelled, the run key is the kept one again.
  *run_key = kept;
  // Only "OK" gives 1; every other result becomes 0.
  return answer == 1 ? 1 : 0;
}

void SetHexKeyEntry(std::function<bool(QWidget*, int, Secret*)> entry) {
  HexKeyEntry() = std::move(entry);
}

int ShowMessageBox(QWidget* owner, const std::string& caption, const std::string& text, int icon) {
  // The hook's return value is passed back as it is, and no box is shown.
  if (MessageBoxHook()) return MessageBoxHook()(caption, text, icon);
  // An icon code outside the four known ones shows as information.
  QMessageBox::Icon kind = QMessageBox::Information;
  if (icon == kIconWarning) kind = QMessageBox::Warning;
  if (icon == kIconError) kind = QMessageBox::Critical;
  if (icon == kIconQuestion) kind = QMessageBox::Question;
  QMessageBox box(kind, Q(caption), Q(text), QMessageBox::NoButton, owner);
  // Only the question icon gets Yes and No buttons; any other icon gets a single Ok and always
  // answers kAnswerOk.
  if (icon == kIconQuestion) {
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    return box.exec() == QMessageBox::Yes ? kAnswerYes : kAnswerNo;
  }
  box.setStandardButtons(QMessageBox::Ok);
  box.exec();
  return kAnswerOk;
}

void SetMessageBoxHook(std::function<int(const std::string&, const std::string&, int)> hook) {
  MessageBoxHook() = std::move(hook);
}

int AskSaveName(QWidget* owner, const std::string& title, const std::string& filter,
                const std::string& default_ext, std::string* path) {
  std::string name = *path;
  bool chosen = false;
  if (SaveNameHook()) {
    chosen = SaveNameHook()(&name);
  } else {
    // "label|pattern|label|pattern|" becomes Qt's "label;;label" (the labels name the patterns).
    QStringList parts = Q(filter).split(QLatin1Char('|'), Qt::SkipEmptyParts);
    QStringList filters;
    // Stepping by two with i + 1 < size drops a trailing label that has no pattern.
    for (int i = 0; i + 1 < parts.size(); i += 2) filters.append(parts[i]);
    QFileDialog dialog(owner, Q(title), Q(name));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(filters);
    // Qt adds this extension when the typed name has none.
    dialog.setDefaultSuffix(Q(default_ext));
    // Only the first selected file is taken.
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
      name = dialog.selectedFiles().front().toStdString();
      chosen = true;
    }
  }
  // On cancel, *path is not touched.
  if (!chosen) return 0;
  *path = name;
  return 1;
}

void SetSaveNameHook(std::function<bool(std::string*)> hook) {
  SaveNameHook() = std::move(hook);
}

std::string FileDateSizeText(const std::string& path) {
  FileTimes times;
  uint64_t size = 0;
  // Both the times and the size must be read; if either fails, both fields are left empty.
  if (!GetFileTimes(path, &times) || !GetFileSizeByName(path, &size))
    return FormatMsg("Date: %s, Size: %s bytes", {"", ""});
  return FormatMsg("Date: %s, Size: %s bytes",
                   {FormatDateText(times.write), FormatThousands(size)});
}

}  // namespace crv
