// The first-run dialog "Please choose your Login Password": the password and its confirmation,
// OK, Cancel and Help.
#pragma once
#include "answer_dialog.h"

namespace crv {

class FirstRunDialog : public AnswerDialog {
  Q_OBJECT

 public:
  explicit FirstRunDialog(QWidget* owner);
  Secret Password() const { return FieldSecret(password_); }
  Secret Confirmation() const { return FieldSecret(confirmation_); }
  QLineEdit* password_field() const { return password_; }
  QLineEdit* confirmation_field() const { return confirmation_; }

 private:
  QLineEdit* password_;
  QLineEdit* confirmation_;
};

}  // namespace crv
