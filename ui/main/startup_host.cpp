// The interface thread's host for start-up, shutdown and the main window.
#include "startup_host.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QStringList>

#include "app_icon.h"
#include "modal_hook.h"

namespace crv {

namespace {
// These are the library's captions, matched exactly in AskPassword to pick the login dialog or the
// first-run dialog.
constexpr const char* kLoginCaption = "Enter your Login Password";
constexpr const char* kFirstRunCaption = "Please choose your Login Password";

// "label|pattern|label|pattern|" as Qt's "label (pattern);;..." (the label's own pattern in
// parentheses gives way to the one that follows it).
QString QtFilter(const std::string& filter) {
  // Example: "Text files (*.txt)|*.txt;*.log|" splits into a label and a pattern and gives "Text
  // files (*.txt *.log)". A label left at the end without a pattern is dropped by the loop's
  // bound.
  QStringList parts = QString::fromUtf8(filter).split(QLatin1Char('|'), Qt::SkipEmptyParts);
  QStringList filters;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString label = parts[i];
    int open = label.indexOf(QLatin1String(" ("));
    if (open >= 0) label.truncate(open);
    filters << QStringLiteral("%1 (%2)").arg(label, QString(parts[i + 1]).replace(';', ' '));
  }
  return filters.join(QStringLiteral(";;"));
}

// A modal message box above parent: caption, text and the icon's buttons (a question asks Yes or
// No). Returns the answer as the Host's MessageAnswer.
int ShowStartupMessage(QWidget* parent, const std::string& caption, const std::string& text,
                       int icon) {
  QMessageBox box(parent);
  box.setWindowTitle(QString::fromUtf8(caption));
  box.setText(QString::fromUtf8(text));
  box.setWindowIcon(AppIcon());
  // The first-run set-up's closing notice carries the question icon but asks nothing.
  bool asks = icon == kIconQuestion && caption != "FirstRunSetup()";
  // Any icon value other than warning, error or question shows as information.
  switch (icon) {
    case kIconWarning:
      box.setIcon(QMessageBox::Warning);
      break;
    case kIconError:
      box.setIcon(QMessageBox::Critical);
      break;
    case kIconQuestion:
      box.setIcon(QMessageBox::Question);
      break;
    default:
      box.setIcon(QMessageBox::Information);
  }
  box.setStandardButtons(asks ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok);
  NotifyModalShown(&box);
  int answer = box.exec();
  // Only a question returns Yes or No. Every other box returns kAnswerOk, however it was closed.
  if (asks) return answer == QMessageBox::Yes ? kAnswerYes : kAnswerNo;
  return kAnswerOk;
}
}  // namespace

StartupHost::~StartupHost() {
  CloseDialogs();
}

QWidget* StartupHost::MessageParent() const {
  // QPointer turns null once a dialog is deleted, so a deleted or hidden dialog falls through to
  // the owner. The first-run dialog wins when both are visible.
  if (first_run_ && first_run_->isVisible()) return first_run_;
  if (login_ && login_->isVisible()) return login_;
  return owner_;
}

int StartupHost::MessageBox(const std::string& caption, const std::string& text, int icon) {
  return ShowStartupMessage(MessageParent(), caption, text, icon);
}

int StartupHost::AskPassword(const std::string& caption, const std::string& prompt,
                             Secret* password) {
  if (caption == kLoginCaption) {
    // After a wrong answer the library asks again with the same caption. The open dialog is then
    // reused with its password selected, rather than a new one being made.
    if (login_)
      login_->SelectPassword();
    else
      login_ = new LoginPasswordDialog(owner_);
    // A dialog left without an answer closes both dialogs, and the question returns 0.
    if (!login_->WaitForAnswer()) {
      CloseDialogs();
      return 0;
    }
    *password = login_->Password();
    return 1;
  }
  if (caption == kFirstRunCaption) {
    // The first-run dialog collects the password and the confirmation together. The library's
    // second question, "Confirmation:", is answered from the stored copy without showing anything,
    // and the copy is cleared so it serves only once.
    if (prompt == "Confirmation:" && confirmation_pending_) {
      *password = confirmation_;
      confirmation_.clear();
      confirmation_pending_ = false;
      return 1;
    }
    if (!first_run_) first_run_ = new FirstRunDialog(owner_);
    if (!first_run_->WaitForAnswer()) {
      CloseDialogs();
      return 0;
    }
    *password = first_run_->Password();
    confirmation_ = first_run_->Confirmation();
    confirmation_pending_ = true;
    return 1;
  }
  // Any other password question: one field without echo.
  QInputDialog dialog(MessageParent());
  dialog.setWindowTitle(QString::fromUtf8(caption));
  dialog.setLabelText(QString::fromUtf8(prompt));
  dialog.setTextEchoMode(QLineEdit::Password);
  NotifyModalShown(&dialog);
  if (dialog.exec() != QDialog::Accepted) return 0;
  // The UTF-8 copy is zeroed once its bytes are in the Secret.
  QByteArray bytes = dialog.textValue().toUtf8();
  password->assign(bytes.constData(), static_cast<size_t>(bytes.size()));
  bytes.fill('\0');
  return 1;
}

int StartupHost::AskSaveFileName(const std::string& title, const std::string& filter,
                                 const std::string& default_ext, std::string* path) {
  // The current *path serves as both the starting place and the preselected file.
  QFileDialog dialog(MessageParent(), QString::fromUtf8(title), QString::fromUtf8(*path),
                     QtFilter(filter));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setDefaultSuffix(QString::fromUtf8(default_ext));
  dialog.selectFile(QString::fromUtf8(*path));
  NotifyModalShown(&dialog);
  // On cancel, or with no file chosen, the result is 0 and *path keeps its old value.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return 0;
  *path = dialog.selectedFiles().first().toStdString();
  return 1;
}

void StartupHost::CloseDialogs() {
  // Any confirmation not yet handed to the library is dropped along with the dialogs.
  confirmation_.clear();
  confirmation_pending_ = false;
  for (AnswerDialog* dialog :
       {static_cast<AnswerDialog*>(login_.data()), static_cast<AnswerDialog*>(first_run_.data())}) {
    if (!dialog) continue;
    // The fields are emptied before the hide, so typed passwords do not sit in the widgets until
    // deleteLater runs.
    for (QLineEdit* field : dialog->findChildren<QLineEdit*>()) field->clear();
    dialog->hide();
    // Deletion waits for the event loop. The pointers are nulled below so that the next question
    // builds a fresh dialog.
    dialog->deleteLater();
  }
  login_ = nullptr;
  first_run_ = nullptr;
}

}  // namespace crv
