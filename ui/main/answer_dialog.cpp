// Dialogs that stay open between answers.
#include "answer_dialog.h"

#include <QEventLoop>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>

#include "app_icon.h"
#include "help_window.h"
#include "modal_hook.h"

namespace crv {

AnswerDialog::AnswerDialog(QWidget* owner, int help_topic)
    : QDialog(owner), help_topic_(help_topic) {
  setWindowIcon(AppIcon());
  // Application modality blocks input to every other window, not just the owner.
  setWindowModality(Qt::ApplicationModal);
}

int AnswerDialog::WaitForAnswer() {
  // The dialog is shown only while hidden, so a second call reuses the same window with its fields
  // as typed; raise and activate bring it forward each time.
  if (!isVisible()) show();
  raise();
  activateWindow();
  // A local event loop is used instead of exec, whose ending would hide the dialog; the loop's
  // exit code is the answer.
  QEventLoop loop;
  loop_ = &loop;
  NotifyModalShown(this);
  int answer = loop.exec();
  // Clearing loop_ after the loop ends means a late Answer, when no wait is running, is ignored.
  loop_ = nullptr;
  return answer;
}

void AnswerDialog::Answer(int answer) {
  if (loop_) loop_->exit(answer);
}

// These overrides replace QDialog's hide-and-set-result with ending the wait, so the dialog stays
// visible.
void AnswerDialog::accept() {
  Answer(1);
}

void AnswerDialog::reject() {
  Answer(0);
}

QLineEdit* AnswerDialog::AddPasswordField(const QString& object_name) {
  auto* field = new QLineEdit(this);
  field->setObjectName(object_name);
  field->setEchoMode(QLineEdit::Password);
  field->setMaxLength(32);
  field->setMinimumWidth(220);
  return field;
}

QLayout* AnswerDialog::MakeButtons() {
  auto* ok = new QPushButton(tr("OK"), this);
  ok->setObjectName(QStringLiteral("ok"));
  ok->setDefault(true);
  auto* cancel = new QPushButton(tr("&Cancel"), this);
  cancel->setObjectName(QStringLiteral("cancel"));
  auto* help = new QPushButton(tr("&Help"), this);
  help->setObjectName(QStringLiteral("help"));
  // With autoDefault off on Cancel and Help, Enter keeps going to OK even when one of them has
  // focus.
  help->setAutoDefault(false);
  cancel->setAutoDefault(false);
  connect(ok, &QPushButton::clicked, this, &AnswerDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &AnswerDialog::reject);
  connect(help, &QPushButton::clicked, this, [this] { HelpWindow::Show(help_topic_, this); });
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  row->addWidget(ok);
  row->addWidget(cancel);
  row->addWidget(help);
  return row;
}

void AnswerDialog::keyPressEvent(QKeyEvent* event) {
  // F1 opens the dialog's help topic and is consumed; every other key goes to QDialog, which turns
  // Escape into reject.
  if (event->key() == Qt::Key_F1) {
    HelpWindow::Show(help_topic_, this);
    return;
  }
  QDialog::keyPressEvent(event);
}

Secret FieldSecret(const QLineEdit* field) {
  QByteArray bytes = field->text().toUtf8();
  Secret secret;
  secret.assign(bytes.constData(), static_cast<size_t>(bytes.size()));
  // The temporary UTF-8 byte array is zeroed before it is freed, so only the Secret keeps the
  // text.
  bytes.fill('\0');
  return secret;
}

}  // namespace crv
