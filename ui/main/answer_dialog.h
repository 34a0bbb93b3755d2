// A modal dialog that stays open between answers: a caller asks, gets OK or Cancel, and may
// show a message and ask again while the dialog keeps its fields as they were typed.
#pragma once
#include <QDialog>
#include <QLineEdit>

#include "secure.h"

class QEventLoop;

namespace crv {

class AnswerDialog : public QDialog {
  Q_OBJECT

 public:
  explicit AnswerDialog(QWidget* owner, int help_topic);
  // Shows the dialog (application-modal, centred on its owner) when it is hidden and waits for
  // OK (1) or Cancel, Escape or the close button (0). The dialog stays open either way.
  int WaitForAnswer();

  void accept() override;
  void reject() override;

 protected:
  // A password field: no echo, at most 32 characters.
  QLineEdit* AddPasswordField(const QString& object_name);
  // The buttons "OK", "&Cancel" and "&Help" in a row.
  QLayout* MakeButtons();
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Answer(int answer);
  QEventLoop* loop_ = nullptr;
  int help_topic_;
};

// The field's text as UTF-8 in a Secret.
Secret FieldSecret(const QLineEdit* field);

}  // namespace crv
